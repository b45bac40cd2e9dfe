// Shared helpers of the driver's unit tests: fatal messages become a thrown
// `driver_exited`, and tool runs are recorded instead of started.
#pragma once

#include <string>
#include <vector>

struct driver_exited {
  int status;
};

/// A fresh run: empty settings, installation directory "c:\orvant", the exit
/// hook that throws, and the recording tool seam (every tool exits with the
/// status set in `tool_status`, by program base name; 0 otherwise).
void fresh_run();

/// Messages printed since `fresh_run`: "number" or "number:argument".
extern std::vector<std::string> messages;

/// Command lines started since `fresh_run`, each joined with blanks.
extern std::vector<std::string> started_tools;
/// Exit statuses of the fake tools, looked up by the first word.
void set_tool_status(const std::string& name, int status);

/// Parses `words` (word 0 is added) and yields the exit status a fatal
/// message gave, or -1000 when the parse ended normally.
int parse_words(const std::vector<std::string>& words);
