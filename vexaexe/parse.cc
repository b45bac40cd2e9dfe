#include "vexaexe/parse.h"

#include <cstdio>
#include <cstring>

#include "vexaexe/cmdfiles.h"
#include "vexaexe/emit.h"
#include "vexaexe/inputs.h"
#include "vexaexe/options.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

namespace {

enum list_kind { LIST_NONE, LIST_COMPILER, LIST_LINKER, LIST_RESOURCE };

// Command files may name command files. A file that names one already being
// read, or nesting deeper than the stack holds, would recur without end, so
// it ends the run as a file that cannot be read.
constexpr int kMaxCommandDepth = static_cast<int>(sizeof build_state::command_files / sizeof(const char*));

// Sets a choice that may be given only once; a different second value ends
// the run with `message`.
void choose(const char*& field, const char* value, int message) {
  if (field && std::strcmp(field, value) != 0) emit_message(message, nullptr, 1);
  field = value;
}

void choose(int& field, int value, int message) {
  if (field != 0 && field != value) emit_message(message, nullptr, 1);
  field = value;
}

void choose_runtime(int action) {
  int p = action - 10;
  if (build_settings.compiler_family == FAMILY_BORLAND) {
    if (p < 3) p += 3;
  } else if (p >= 3) {
    emit_message(-55906, nullptr, 1);
  }
  choose(build_settings.runtime, runtime_names[p], -55906);
}

void show_version() {
  arg_vector& v = build_settings.preprocessor_args;
  v.words[1] = "-V";
  v.words[2] = nullptr;
  v.count = 2;
  driver_exit(run_tool(v, -55922));
}

void log_file(const char* word, const char* name) {
  push_arg(build_settings.preprocessor_args, word);
  push_arg(build_settings.preprocessor_args, name);
  std::FILE* file = driver_open(name, "w");
  if (!file) emit_message(-55911, nullptr, 2);
  std::fclose(file);
}

void perform(int act, const char* word, const char* next) {
  build_state& s = build_settings;
  switch (act) {
    case 0: push_arg(s.compiler_args, word); break;
    case 1: choose(s.compiler_family, FAMILY_BORLAND, -55917); break;
    case 2: choose(s.compiler_family, FAMILY_MICROSOFT, -55917); break;
    case 3: case 4: case 5: choose(s.cpu, cpu_names[act - 3], -55903); break;
    case 6: s.show_commands = true; break;
    case 7: choose(s.target_type, TARGET_DLL, -55919); break;
    case 8: choose(s.target_type, TARGET_EXE, -55919); break;
    case 9: read_name_file(next); break;
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: choose_runtime(act); break;
    case 17: case 19: emit_message(-55910, word, 0); break;
    case 18: log_file(word, next); break;
    case 20: s.compile_only = true; break;
    case 21: s.logo_shown = true; break;
    case 22: s.target_name = next; break;
    case 26: push_arg(s.preprocessor_args, word); break;
    case 27:
      push_arg(s.preprocessor_args, word);
      push_arg(s.compiler_args, word);
      break;
    case 28: s.preprocess_only = true; break;
    case 31: case 32: choose(s.subsystem, subsystem_names[act - 31], -55907); break;
    case 33: show_version(); break;
    case 35:
      choose(s.target_type, TARGET_EXE, -55919);
      choose(s.subsystem, subsystem_names[1], -55907);
      break;
    case 36: s.list_libraries = true; break;
    case 37:
      s.preprocess_only = true;
      push_arg(s.preprocessor_args, word);
      break;
    default: break;  // 29, 30, 34: no row yields them
  }
}

// The option list a file of extension class k may stand in.
list_kind list_of_class(int k) {
  if (k == EXT_C || k == EXT_CPP || k == EXT_VQ) return LIST_COMPILER;
  if (k == EXT_RC) return LIST_RESOURCE;
  return LIST_LINKER;
}

void parse_command_file(const char* path) {
  build_state& s = build_settings;
  if (s.command_depth >= kMaxCommandDepth) emit_message(-55909, path, 1);
  for (int i = 0; i < s.command_depth; ++i)
    if (std::strcmp(s.command_files[i], path) == 0) emit_message(-55909, path, 1);
  command_words cmd = read_command_file(path);
  s.command_files[s.command_depth++] = path;
  parse_vector(cmd.count, cmd.words, cmd.lengths);
  --s.command_depth;
}

}  // namespace

void parse_arguments(int count, const char* const* words) { parse_vector(count, words, nullptr); }

void parse_vector(int count, const char* const* words, const std::size_t* lengths) {
  build_state& s = build_settings;
  list_kind list_mode = LIST_NONE;
  bool list_pending = false;
  for (int i = 1; i < count;) {
    const char* w = words[i];
    const char* next = i + 1 < count ? words[i + 1] : nullptr;
    if (lengths && lengths[i] != std::strlen(w)) {
      // A zero byte stays in its word; no option or command file name holds
      // one, so the word is a file name, and a forbidden one.
      add_input_file(w, lengths[i]);
      ++i;
      continue;
    }
    if (w[0] == '@') {
      if (!w[1]) emit_message(-55929, nullptr, 1);
      list_mode = LIST_NONE;
      parse_command_file(w + 1);
      ++i;
      continue;
    }
    int code = classify_option(w, next);
    int cls = code & ~0xFF;
    int act = code & 0xFF;
    int step = cls == WITH_FILE || cls == MISSING_FILE ? 2 : 1;
    if (cls == FILE_ARG) {
      int k = classify_extension(w + extension_of(w));
      if (list_mode != LIST_NONE) {
        if (list_of_class(k) != list_mode) emit_message(-55902, w, 1);
        list_mode = LIST_NONE;
        list_pending = false;
      }
      add_input_file(w);
    } else if (cls == LIST_START) {
      if (list_pending) emit_message(-55900, nullptr, 1);
      list_mode = act == 23 ? LIST_COMPILER : act == 24 ? LIST_LINKER : LIST_RESOURCE;
      list_pending = true;
    } else {
      if (act == 9) {
        if (list_mode == LIST_LINKER || list_mode == LIST_RESOURCE) emit_message(-55902, w, 1);
        list_mode = LIST_NONE;
      } else {
        list_pending = false;
      }
      if (list_mode == LIST_COMPILER) {
        if (act == 20)
          s.compile_only = true;
        else
          push_arg(s.compiler_args, w);
      } else if (list_mode == LIST_LINKER) {
        push_arg(s.linker_inputs, w);
      } else if (list_mode == LIST_RESOURCE) {
        s.rc_needed = true;
        push_arg(s.resource_args, w);
      } else if (cls == MISSING_FILE) {
        emit_message(act == 9 ? -55918 : act == 18 ? -55915 : -55913, nullptr, 1);
      } else if (cls == BAD_KEYWORD) {
        emit_message(-55901, w, 1);
      } else {
        perform(act, w, next);
      }
    }
    i += step;
  }
  if (s.preprocess_failed) emit_message(-55922, nullptr, 0);
  if (s.filter_failed) emit_message(-55933, nullptr, 0);
  if (list_pending) emit_message(-55900, nullptr, 1);
}
