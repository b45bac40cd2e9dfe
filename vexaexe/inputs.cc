#include "vexaexe/inputs.h"

#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "vexaexe/emit.h"
#include "vexaexe/help.h"
#include "vexaexe/message_numbers.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

namespace {

const char* const extension_names[] = {".c", ".cpp", ".def", ".vq", ".lib", ".obj", ".rc"};

bool forbidden(unsigned char c) { return c <= 32 || c >= 0x80 || std::strchr("\"*+,;<=>?[]|", c); }

// A directory separator after the last dot means there is no extension. On
// Windows only the backslash counts here; on POSIX the slash, which names
// directories there, counts as well.
bool ends_extension(char c) {
#ifdef _WIN32
  return c == '\\';
#else
  return plat_is_separator(c);
#endif
}

void set_default_target(const char* base) {
  if (build_settings.target_name.empty()) build_settings.target_name.assign(base, extension_of(base));
}

}  // namespace

std::size_t extension_of(const char* name) {
  std::size_t end = std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  if (!dot) return end;
  for (const char* p = dot + 1; *p; ++p)
    if (ends_extension(*p)) return end;
  return static_cast<std::size_t>(dot - name);
}

int classify_extension(const char* extension) {
  for (int k = 0; k < EXT_OTHER; ++k)
    if (ascii_equal_nocase(extension, extension_names[k])) return k;
  return EXT_OTHER;
}

std::size_t base_position(const char* path) {
  std::size_t pos = 0;
  for (std::size_t i = 0; path[i]; ++i)
    if (plat_is_separator(path[i])) pos = i + 1;
  return pos;
}

int add_input_file(const char* path) { return add_input_file(path, std::strlen(path)); }

int add_input_file(const char* path, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (forbidden(static_cast<unsigned char>(path[i]))) emit_message(MSG_FORBIDDEN_CHARACTER, path, 1);
  build_state& s = build_settings;
  s.file_seen = true;
  std::size_t ext = extension_of(path);
  int k = classify_extension(path + ext);
  const char* base = path + base_position(path);
  switch (k) {
    case EXT_C:
    case EXT_CPP:
      s.compile_needed = s.link_needed = true;
      push_arg(s.compiler_args, path);
      push_arg(s.linker_inputs, base);
      break;
    case EXT_DEF:
      s.def_file = path;
      return k;
    case EXT_VQ:
      preprocess_source(path, ext);
      break;
    case EXT_LIB:
      s.link_needed = true;
      push_arg(s.library_inputs, path);
      return k;
    case EXT_OBJ:
      s.link_needed = true;
      push_arg(s.linker_inputs, path);
      break;
    case EXT_RC:
      s.rc_needed = true;
      s.rc_file = path;
      return k;
    default:
      push_arg(s.library_inputs, path);
      return k;
  }
  set_default_target(base);
  return k;
}

void preprocess_source(const char* path, std::size_t ext) {
  build_state& s = build_settings;
  // The current-file slot: the position right after the options met so far,
  // set for this run only, so a later option or file takes the same position.
  // It lies beyond the vector's capacity for options, so it always fits.
  arg_vector& pre = s.preprocessor_args;
  pre.words[pre.count++] = path;
  pre.words[pre.count] = nullptr;
  s.vq_seen = s.compile_needed = s.link_needed = true;
  if (!s.logo_shown) {
    show_logo();
    s.logo_shown = true;
  }
  if (run_tool(pre, 0) != 0) s.preprocess_failed = true;
  pre.words[--pre.count] = nullptr;

  std::string generated(path, ext);
  generated += ".c";
  const char* c_path = keep_text(generated);
  const char* base = c_path + base_position(c_path);

  if (s.filter_setting && s.filter_setting[0] != '1') s.eight_bit_level = "3";
  if (!s.eight_bit_level) s.eight_bit_level = "2";
  // Each filter run gets only the words of its own file.
  arg_vector& f = s.filter_args;
  f.count = f.leading;
  f.words[f.count] = nullptr;
  bool run_filter = true;
  switch (s.eight_bit_level[0]) {
    case '0':
      push_arg(f, "-comm");
      push_arg(f, "-all");
      break;
    case '1':
      push_arg(f, "-all");
      break;
    case '2':
      break;
    default:
      run_filter = false;
  }
  if (run_filter) {
    push_arg(f, base);
    if (run_tool(f, 0) != 0) s.filter_failed = true;
  }
  push_arg(s.compiler_args, base);
  push_arg(s.linker_inputs, base);
}
