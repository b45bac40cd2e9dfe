// Running one tool as a child process, and the compile step.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "vexaexe/state.h"

/// Runs the tool of the null-terminated word list `words` (word 0 is a path
/// or a bare program name) and waits for it. Yields its exit status, or -1
/// when it was not found or could not be started. `not_found` is the message
/// for a tool that is not found (0: none); with a non-zero `not_found` a
/// failing tool also prints -55904. Never ends the run.
int run_tool(const char* const* words, int not_found);
inline int run_tool(const arg_vector& v, int not_found) { return run_tool(v.words, not_found); }

/// The argument list handed to a child where the platform passes a list: the
/// words split at blanks, with no empty pieces (the same arguments the
/// joined command line gives).
std::vector<std::string> split_tool_words(const char* const* words);

/// Stable partition of the words from `first` on: option words (`-`, `/`)
/// first, the others after them, each group in its own order.
void options_first(arg_vector& v, int first);

/// Runs the compiler of the current family once for all queued sources.
int compile_sources();
