// What the compiler-family front ends share: turning the driver's words
// (Windows-style or POSIX paths, response files) into POSIX ones, and running
// the system compiler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frontend {

/// Exit status of a front end for a usage error or a failed tool.
constexpr int kFailed = 2;

/// A path in POSIX form: backslashes become slashes and a drive letter goes ("c:\x" gives "/x").
std::string posix_path(std::string_view path);

/// Lower-case extension of path with its dot ("" when none).
std::string extension(std::string_view path);

/// The file name of path without its directory and extension.
std::string stem(std::string_view path);

/// text in lower case (ASCII).
std::string lower(std::string_view text);

/// Whether path names an existing regular file.
bool is_file(const std::string& path);

/// The words of a response file: separated by blanks, tabs and line ends (LF or CR LF);
/// a lone "+" (the line continuation of one family) is dropped; "..." keeps blanks in a word.
std::vector<std::string> response_words(std::string_view text);

/// argv[1..] with each @file replaced by the words of that response file; false (message
/// printed) when one cannot be read.
bool expand_arguments(const char* tool, int argc, char** argv, std::vector<std::string>* words);

/// The system C or C++ compiler: $CC / $CXX split at blanks, else cc / c++.
std::vector<std::string> system_compiler(bool cxx);

/// Runs argv (argv[0] searched on PATH) and waits; its exit status, or -1 when it did not start.
int run(const std::vector<std::string>& argv);

/// Prints one warning naming every Windows-only word that was dropped (nothing when none).
void warn_dropped(const char* tool, const std::vector<std::string>& dropped);

/// Prints "tool: error: message".
void error(const char* tool, const std::string& message);

/// Handles --help and --version as the only argument; true when it did (the program then ends with 0).
bool standard_option(const char* tool, const char* role, int argc, char** argv);

/// The words of a front end's command line, after --help or --version and @files; false when the
/// program ends here, with *status (0 after --help or --version, kFailed when a file cannot be read).
bool command_words(const char* tool, const char* role, int argc, char** argv, std::vector<std::string>* words,
                   int* status);

/// Whether text is one of the words of table.
bool listed(std::string_view text, const auto& table) {
  for (std::string_view t : table)
    if (text == t) return true;
  return false;
}

/// Whether text starts with one of the words of table.
bool prefixed(std::string_view text, const auto& table) {
  for (std::string_view t : table)
    if (text.substr(0, t.size()) == t) return true;
  return false;
}

}  // namespace frontend
