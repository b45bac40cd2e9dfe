// The one in-process harness of the driver, for its unit tests and its fuzz
// targets: fatal messages become a thrown `driver_exited`, tool runs are
// recorded instead of started, and files may be served from memory.
#pragma once

#include <map>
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
/// The exit status of every tool without one of its own; -1 makes every
/// start fail as if the program file were missing.
void set_every_tool_status(int status);

/// Files the run opens come from `files` instead of the disk: a name listed
/// there reads as its bytes, any other read fails to open, and writes go
/// nowhere. Lasts until the next `fresh_run`.
void serve_files_from_memory(const std::map<std::string, std::string>& files);

/// Parses `words` (word 0 is added) and yields the exit status a fatal
/// message gave, or -1000 when the parse ended normally.
int parse_words(const std::vector<std::string>& words);
