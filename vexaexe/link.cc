/*
 * Writes the linker's response file and runs the linker on it, and runs the resource compiler.
 * Both steps read the shared build_settings and expand the current templates for their options.
 * When both are wanted the resource step must come first, because outside the Borland family it
 * adds the .res file to the linker inputs that link_target writes out.
 */
#include "vexaexe/link.h"

#include <cctype>
#include <cstring>

#include "platform/platform.h"
#include "vexaexe/emit.h"
#include "vexaexe/inputs.h"
#include "vexaexe/message_numbers.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"
#include "vexaexe/templates.h"

namespace {

void put(std::FILE* file, const char* data, std::size_t n) {
  if (std::fwrite(data, 1, n, file) != n) {
    plat_finish_replace(file);
    emit_message(MSG_FILE_IO, nullptr, 1);
  }
}

// Object file name a compiled C or C++ source leaves for the linker.
std::string linker_word(const char* word) {
  std::size_t ext = extension_of(word);
  int k = classify_extension(word + ext);
  if (k == EXT_C || k == EXT_CPP) return with_extension(word, ".obj");
  return word;
}

}  // namespace

std::string with_extension(const char* name, const char* ext) {
  return std::string(name, extension_of(name)) + ext;
}

void write_words(std::FILE* file, int& column, const char* text) {
  const char* line_break = build_settings.compiler_family == FAMILY_BORLAND ? "+\n" : "\n";
  while (*text) {
    const char* end = text + std::strcspn(text, " \t");
    const char* rest = end;
    // Steps over one blank or tab and then only blanks, so a tab after a blank begins an empty
    // word, which still writes its own blank.
    if (*rest) {
      ++rest;
      while (*rest == ' ') ++rest;
    }
    int n = static_cast<int>(end - text) + 1;
    // The length includes the trailing blank: at column 70 an eight-letter word needs 9, reaches
    // 79 and moves to a new line. An overlong word stays whole, since an empty line is not broken
    // again.
    if (column != 0 && column + n >= 79) {
      put(file, line_break, std::strlen(line_break));
      column = 0;
    }
    put(file, text, static_cast<std::size_t>(end - text));
    put(file, " ", 1);
    const char* last_lf = nullptr;
    for (const char* p = text; p < end; ++p)
      if (*p == '\n') last_lf = p;
    // After a newline inside the word only the tail counts: "ab", newline, "cd" leaves column 3,
    // two letters and the blank.
    column = last_lf ? static_cast<int>(end - last_lf) : column + n;
    text = rest;
  }
}

int link_target() {
  build_state& s = build_settings;
  std::string response = with_extension(s.target_name.c_str(), ".lnk");
  std::FILE* file = driver_replace(response.c_str());
  if (!file) emit_message(MSG_FILE_OPEN, response.c_str(), 1);

  const tool_template_row& row = current_templates();
  int column = 0;
  write_words(file, column, expand_template(row.link_options));
  options_first(s.linker_inputs, 0);
  for (int i = 0; i < s.linker_inputs.count; ++i)
    write_words(file, column, linker_word(s.linker_inputs.words[i]).c_str());
  write_words(file, column, expand_template(row.startup_object));
  for (int i = 0; i < s.library_inputs.count; ++i) write_words(file, column, s.library_inputs.words[i]);
  write_words(file, column, expand_template(row.libraries));
  put(file, "\n", 1);
  // The file must be complete before the linker reads it, so a failure here ends the run ahead of
  // run_tool.
  if (!plat_finish_replace(file)) emit_message(MSG_FILE_IO, nullptr, 1);

  std::string at_file = "@" + response;
  const char* words[] = {current_tools().linker, at_file.c_str(), nullptr};
  return run_tool(words, MSG_NO_LINKER);
}

int compile_resources() {
  build_state& s = build_settings;
  if (s.rc_file.empty()) s.rc_file = with_extension(s.target_name.c_str(), ".rc");
  bool microsoft = s.compiler_family != FAMILY_BORLAND;
  // The word order depends on the family: here the .rc file precedes the options, while for
  // Borland it follows them and the target name comes last.
  if (microsoft) push_arg(s.resource_args, keep_text(s.rc_file));
  s.resource_args.words[0] = current_tools().resource_compiler;
  if (const char* options = current_templates().resource_options)
    push_arg(s.resource_args, keep_text(std::string(expand_template(options))));
  if (!microsoft) {
    push_arg(s.resource_args, keep_text(s.rc_file));
    push_arg(s.resource_args, keep_text(s.target_name));
  }
  int result = run_tool(s.resource_args, MSG_NO_RESOURCE_COMPILER);
  if (result != 0) return result;
  if (microsoft) push_arg(s.linker_inputs, keep_text(with_extension(s.rc_file.c_str(), ".res")));
  return 0;
}
