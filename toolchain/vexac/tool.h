// The preprocessor as a program: its command line, the include search and
// the files it reads and writes.
#pragma once

#include <string>
#include <vector>

#include "toolchain/vexac/translate.h"

namespace vexac {

struct Command {
  Options options;
  std::string source;  // the .vq file as given
  std::string log;     // -log: messages are appended to this file
  bool mserr = false;
  bool version = false;
  std::string error;  // a bad command line: what is wrong
};

/// Reads the preprocessor's arguments (without the program name).
Command parse_command(const std::vector<std::string>& args);

/// The generated file's name: the source's base name with ".c" for its extension.
std::string output_name(const std::string& source);

/// Looks for an included file in the current directory, then in each of `dirs`.
IncludeFinder file_finder(const std::vector<std::string>& dirs);

/// Runs the preprocessor; yields its exit status.
int run(const std::vector<std::string>& args);

}  // namespace vexac
