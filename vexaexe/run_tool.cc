/*
 * Starts one tool, waits for it and reports a failure in one of three ways: not found, could not
 * be started, or ended with a non-zero status. compile_sources completes the compiler's argument
 * vector, reorders it for one family and hands it to run_tool. A word may hold several options
 * separated by blanks, and split_tool_words takes such words apart where the child needs separate
 * arguments.
 */
#include "vexaexe/run_tool.h"

#include <cstdio>
#include <cstring>

#include "vexaexe/emit.h"
#include "vexaexe/message_numbers.h"
#include "vexaexe/options.h"
#include "vexaexe/templates.h"

namespace {

// The texts begin with the quote that closes the name run_tool prints. Null means there was no
// start error, so run_tool falls back on the `not_found` message.
const char* start_error_text(PlatStartError error) {
  switch (error) {
    case PLAT_START_NONE:
      return nullptr;
    case PLAT_START_NOENT:
      return "' - Executable not found\n";
    case PLAT_START_2BIG:
      return "' - Arg list or environment too big\n";
    case PLAT_START_NOEXEC:
      return "' - Invalid file format\n";
    case PLAT_START_NOMEM:
      return "' - Not enough memory to execute\n";
    default:
      return "' - Unknown Spawn error\n";
  }
}

}  // namespace

std::vector<std::string> split_tool_words(const char* const* words) {
  std::vector<std::string> out;
  for (; *words; ++words) {
    for (const char* p = *words; *p;) {
      while (*p == ' ') ++p;
      const char* start = p;
      while (*p && *p != ' ') ++p;
      // After trailing blanks `p` has not moved past `start`, so nothing is added.
      if (p > start) out.emplace_back(start, p);
    }
  }
  return out;
}

int run_tool(const char* const* words, int not_found) {
  const char* name = words[0];
  if (build_settings.show_commands) {
    for (const char* const* w = words; *w; ++w) std::printf("%s ", *w);
    std::printf("\n");
  }
  PlatStartError error = PLAT_START_NONE;
  int result = -1;
  std::string path;
  bool found = true;
  // A name with a drive or directory part is used as it stands; a bare name is searched for.
  if (std::strpbrk(name, ":/\\")) {
    path = name;
  } else {
    found = plat_find_executable(name, &path);
  }
  if (found) {
    // Where the child receives one command line, the platform joins the
    // words as they stand; elsewhere they are split into the arguments that
    // line would give.
    std::vector<std::string> pieces;
    std::vector<const char*> argv;
    if (plat_child_gets_command_line) {
      for (const char* const* w = words; *w; ++w) argv.push_back(*w);
    } else {
      pieces = split_tool_words(words);
      argv.reserve(pieces.size() + 1);
      // `argv` points into `pieces`, so the pointers are taken only once that vector is complete,
      // and it must live until the child has ended.
      for (const auto& piece : pieces) argv.push_back(piece.c_str());
    }
    argv.push_back(nullptr);
    // Puts our own output, such as the command line shown above, before the child's.
    std::fflush(stdout);
    result = plat_spawn_wait(path.c_str(), argv.data(), &error);
  }
  // A found tool whose own exit status is -1 (possible on Windows) started
  // fine: it is reported as a failing tool, not as a missing one.
  if (result == -1 && (error != PLAT_START_NONE || !found)) {
    if (const char* text = start_error_text(error)) {
      std::printf("'%s%s", name, text);
    } else if (not_found != 0) {
      emit_message(not_found, nullptr, 0);
    }
  } else if (result != 0 && not_found != 0) {
    emit_message(MSG_TOOL_FAILED, nullptr, 0);
  }
  std::fflush(stdout);
  return result;
}

// `kept` never gets ahead of `i`, so options can be moved forward in place while the other words
// wait in `others`. The count stays the same.
void options_first(arg_vector& v, int first) {
  const char* others[ARG_STORAGE + 1];
  int kept = first, moved = 0;
  for (int i = first; i < v.count; ++i) {
    if (is_option_word(v.words[i]))
      v.words[kept++] = v.words[i];
    else
      others[moved++] = v.words[i];
  }
  for (int i = 0; i < moved; ++i) v.words[kept++] = others[i];
}

int compile_sources() {
  build_state& s = build_settings;
  s.compiler_args.words[0] = current_tools().compiler;
  const char* options = expand_template(current_templates().compile_options);
  // The whole option text goes into one word; run_tool splits it where needed.
  s.compiler_args.words[1] = keep_text(options, std::strlen(options));
  if (s.compiler_family == FAMILY_BORLAND) options_first(s.compiler_args, 2);
  return run_tool(s.compiler_args, MSG_NO_COMPILER);
}
