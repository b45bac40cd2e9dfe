// The vexa-settings command: lists, reads and changes the stored per-user
// settings that vexa reads at start-up.
#pragma once

#include <cstdio>

/// Exit statuses of the command.
enum ToolStatus {
  TOOL_OK = 0,
  TOOL_NOT_SET = 1,      ///< get: the setting has no stored value
  TOOL_USAGE = 2,        ///< bad command line, unknown or process-only name, value vexa refuses
  TOOL_STORE_FAIL = 3,   ///< the store cannot be read or written
  TOOL_OUTPUT_FAIL = 4,  ///< the results cannot be written to the output
};

/// Runs the command with `argv` (argv[0] is the program name), writing
/// results to `out` and messages to `err`, and flushes `out`. Yields a
/// ToolStatus; a failed write to `out` yields TOOL_OUTPUT_FAIL.
int settings_tool_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
