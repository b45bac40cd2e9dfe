/*
 * Turns a vector of words into changes to `build_settings`. parse_vector walks the words from left
 * to right: a file goes to add_input_file, an option outside a list goes to perform, and words
 * inside an option list are queued for the tool of that list. An `@` word goes through
 * parse_command_file, which calls parse_vector again for the words of that file. The state of an
 * open list is local to one vector, while the settings and the stack of open command files are
 * shared by all of them. Options act when met, so their order matters.
 */
#include "vexaexe/parse.h"

#include <cstdio>
#include <cstring>

#include "vexaexe/cmdfiles.h"
#include "vexaexe/emit.h"
#include "vexaexe/inputs.h"
#include "vexaexe/message_numbers.h"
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
  // Null means not chosen yet. Texts are compared, not pointers, so giving the same choice twice
  // is accepted.
  if (field && std::strcmp(field, value) != 0) emit_message(message, nullptr, 1);
  field = value;
}

// Zero means not chosen yet, so no real choice may have the value 0.
void choose(int& field, int value, int message) {
  if (field != 0 && field != value) emit_message(message, nullptr, 1);
  field = value;
}

// The first three full run-time names are Microsoft's; the Borland family
// takes its own three in their place.
constexpr int kMicrosoftRuntimes = 3;

// The family is read at the moment the option is met. `-rt:d` gives msvcrt, but after `-bc` the
// index moves on by three and gives cw32mti. A `-bc` that comes later does not change a run-time
// already chosen. A name of the Borland family itself, such as `-rt:cw32`, needs `-bc` before it.
void choose_runtime(int action) {
  int p = action - ACT_RUNTIME;
  if (build_settings.compiler_family == FAMILY_BORLAND) {
    if (p < kMicrosoftRuntimes) p += kMicrosoftRuntimes;
  } else if (p >= kMicrosoftRuntimes) {
    emit_message(MSG_RUNTIME_MISFIT, nullptr, 1);
  }
  choose(build_settings.runtime, runtime_names[p], MSG_RUNTIME_MISFIT);
}

// Overwrites the words after the program name, so options queued earlier are not passed: `-ansi
// -v` runs the tool with `-V` alone. The run ends with that tool's status.
void show_version() {
  arg_vector& v = build_settings.preprocessor_args;
  v.words[1] = "-V";
  v.words[2] = nullptr;
  v.count = 2;
  driver_exit(run_tool(v, MSG_PREPROCESSOR_FAILED));
}

void log_file(const char* word, const char* name) {
  push_arg(build_settings.preprocessor_args, word);
  push_arg(build_settings.preprocessor_args, name);
  // Opening for writing creates the file or empties an old one. It is closed again at once, as
  // this code writes nothing to it.
  std::FILE* file = driver_open(name, "w");
  if (!file) emit_message(MSG_LOG_OPEN, nullptr, 2);
  std::fclose(file);
}

// `next` is used only by the options that take a file. parse_vector rejects MISSING_FILE before
// calling here, and steps over `next` afterwards.
void perform(int act, const char* word, const char* next) {
  build_state& s = build_settings;
  switch (act) {
    case ACT_COMPILER_ARG:
      push_arg(s.compiler_args, word);
      break;
    case ACT_BORLAND:
      choose(s.compiler_family, FAMILY_BORLAND, MSG_SECOND_FAMILY);
      break;
    case ACT_MICROSOFT:
      choose(s.compiler_family, FAMILY_MICROSOFT, MSG_SECOND_FAMILY);
      break;
    case ACT_CPU_ALPHA:
    case ACT_CPU_I386:
    case ACT_CPU_MIPS:
      // The index works only while the ACT_CPU codes are consecutive and in the order of
      // cpu_names. The subsystem names below depend on the same rule.
      choose(s.cpu, cpu_names[act - ACT_CPU_ALPHA], MSG_SECOND_CPU);
      break;
    case ACT_SHOW_COMMANDS:
      s.show_commands = true;
      break;
    case ACT_TARGET_DLL:
      choose(s.target_type, TARGET_DLL, MSG_SECOND_TARGET_TYPE);
      break;
    case ACT_TARGET_EXE:
      choose(s.target_type, TARGET_EXE, MSG_SECOND_TARGET_TYPE);
      break;
    case ACT_NAME_FILE:
      read_name_file(next);
      break;
    case ACT_OBSOLETE_LM:
    case ACT_OBSOLETE_MM:
      // Status 0 makes this a warning: the parse goes on.
      emit_message(MSG_OPTION_IGNORED, word, 0);
      break;
    case ACT_LOG_FILE:
      log_file(word, next);
      break;
    case ACT_COMPILE_ONLY:
      s.compile_only = true;
      break;
    case ACT_NO_LOGO:
      s.logo_shown = true;
      break;
    case ACT_TARGET_NAME:
      s.target_name = next;
      break;
    case ACT_PREPROCESSOR_ARG:
      push_arg(s.preprocessor_args, word);
      break;
    case ACT_INCLUDE_DIR:
      // Both tools get the directory, but the preprocessor sees it only for files that come later,
      // since those are processed as they are met.
      push_arg(s.preprocessor_args, word);
      push_arg(s.compiler_args, word);
      break;
    case ACT_PREPROCESS_ONLY:
      s.preprocess_only = true;
      break;
    case ACT_CONSOLE:
    case ACT_WINDOWS:
      choose(s.subsystem, subsystem_names[act - ACT_CONSOLE], MSG_SECOND_SUBSYSTEM);
      break;
    case ACT_VERSION:
      show_version();
      break;
    case ACT_WINDOWS_EXE:
      choose(s.target_type, TARGET_EXE, MSG_SECOND_TARGET_TYPE);
      choose(s.subsystem, subsystem_names[ACT_WINDOWS - ACT_CONSOLE], MSG_SECOND_SUBSYSTEM);
      break;
    case ACT_LIST_LIBRARIES:
      s.list_libraries = true;
      break;
    case ACT_PREPROCESS_PASSED:
      s.preprocess_only = true;
      push_arg(s.preprocessor_args, word);
      break;
    default:
      // The run-time choices; no row yields the codes between the others.
      if (act >= ACT_RUNTIME && act <= ACT_RUNTIME_LAST) choose_runtime(act);
      break;
  }
}

// The option list a file of extension class k may stand in.
list_kind list_of_class(int k) {
  if (k == EXT_C || k == EXT_CPP || k == EXT_VQ) return LIST_COMPILER;
  if (k == EXT_RC) return LIST_RESOURCE;
  // Everything else belongs to the linker, including names with an extension of no known class.
  return LIST_LINKER;
}

// The stack holds the files being read now, compared by the text of their names. If `a` names `b`
// and `b` names `@a`, the stack is {a, b} and the second `a` ends the run. Naming one file twice
// in a row is fine, because it is popped in between. The stack keeps pointers, so `path` must stay
// valid until the nested parse returns.
void parse_command_file(const char* path) {
  build_state& s = build_settings;
  if (s.command_depth >= kMaxCommandDepth) emit_message(MSG_FILE_IO, path, 1);
  for (int i = 0; i < s.command_depth; ++i)
    if (std::strcmp(s.command_files[i], path) == 0) emit_message(MSG_FILE_IO, path, 1);
  command_words cmd = read_command_file(path);
  s.command_files[s.command_depth++] = path;
  parse_vector(cmd.count, cmd.words, cmd.lengths);
  --s.command_depth;
}

}  // namespace

void parse_arguments(int count, const char* const* words) { parse_vector(count, words, nullptr); }

void parse_vector(int count, const char* const* words, const std::size_t* lengths) {
  build_state& s = build_settings;
  // `list_mode` says which tool gets the next option; `list_pending` says that a list was opened
  // and has had no word yet. They are separate because an `@` word or a name file closes the list
  // without counting as its word.
  list_kind list_mode = LIST_NONE;
  bool list_pending = false;
  for (int i = 1; i < count;) {
    const char* w = words[i];
    const char* next = i + 1 < count ? words[i + 1] : nullptr;
    // strlen stops at the first zero byte, so a shorter result than the stored length shows that
    // the word contains one.
    if (lengths && lengths[i] != std::strlen(w)) {
      // A zero byte stays in its word; no option or command file name holds
      // one, so the word is a file name, and a forbidden one.
      add_input_file(w, lengths[i]);
      ++i;
      continue;
    }
    if (w[0] == '@') {
      if (!w[1]) emit_message(MSG_COMMAND_FILE_MISSING, nullptr, 1);
      list_mode = LIST_NONE;
      parse_command_file(w + 1);
      ++i;
      continue;
    }
    // One number carries two things: the class in the high bits and the action in the low bits.
    int code = classify_option(w, next);
    int cls = code & ~ACTION_MASK;
    int act = code & ACTION_MASK;
    int step = cls == WITH_FILE || cls == MISSING_FILE ? 2 : 1;
    if (cls == FILE_ARG) {
      int k = classify_extension(w + extension_of(w));
      // The first file ends the list and must be of its kind. After `-cc -O2 prog.c`, options are
      // read in the normal way again.
      if (list_mode != LIST_NONE) {
        if (list_of_class(k) != list_mode) emit_message(MSG_NOT_IN_LIST, w, 1);
        list_mode = LIST_NONE;
        list_pending = false;
      }
      add_input_file(w);
    } else if (cls == LIST_START) {
      // A list directly after another, as in `-cc -l`, leaves the first one empty.
      if (list_pending) emit_message(MSG_LIST_EMPTY, nullptr, 1);
      list_mode = act == ACT_COMPILER_LIST ? LIST_COMPILER
                  : act == ACT_LINKER_LIST ? LIST_LINKER
                                           : LIST_RESOURCE;
      list_pending = true;
    } else {
      // A name file may stand in a compiler list but not in the other two. It leaves
      // `list_pending` set, so `-cc -f names` fails at the end, while `-cc -f names -O2` passes.
      if (act == ACT_NAME_FILE) {
        if (list_mode == LIST_LINKER || list_mode == LIST_RESOURCE) emit_message(MSG_NOT_IN_LIST, w, 1);
        list_mode = LIST_NONE;
      } else {
        list_pending = false;
      }
      // Inside a list, words are queued without being carried out. The exception is `-c` in a
      // compiler list, which sets the flag and is not queued.
      if (list_mode == LIST_COMPILER) {
        if (act == ACT_COMPILE_ONLY)
          s.compile_only = true;
        else
          push_arg(s.compiler_args, w);
      } else if (list_mode == LIST_LINKER) {
        push_arg(s.linker_inputs, w);
      } else if (list_mode == LIST_RESOURCE) {
        s.rc_needed = true;
        push_arg(s.resource_args, w);
      } else if (cls == MISSING_FILE) {
        emit_message(act == ACT_NAME_FILE  ? MSG_NAME_FILE_MISSING
                     : act == ACT_LOG_FILE ? MSG_LOG_NAME_MISSING
                                           : MSG_TARGET_NAME_MISSING,
                     nullptr, 1);
      } else if (cls == BAD_KEYWORD) {
        emit_message(MSG_BAD_KEYWORD, w, 1);
      } else {
        perform(act, w, next);
      }
    }
    i += step;
  }
  // The flags are not cleared here, so a failure inside a command file is reported by its own
  // vector and again by the one that named it.
  if (s.preprocess_failed) emit_message(MSG_PREPROCESSOR_FAILED, nullptr, 0);
  if (s.filter_failed) emit_message(MSG_FILTER_FAILED, nullptr, 0);
  if (list_pending) emit_message(MSG_LIST_EMPTY, nullptr, 1);
}
