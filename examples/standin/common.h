// Helpers shared by the stand-in tools.
#pragma once

#include <string>
#include <vector>

namespace standin {

/// The system C compiler: $VEXA_STANDIN_CC, else "cc".
std::string c_compiler();

/// Runs `argv` (argv[0] searched on PATH); yields its exit status, -1 when it
/// could not be started (with a line on standard error).
int run(const std::vector<std::string>& argv);

/// `path` with backslashes turned into slashes.
std::string slashes(std::string path);

/// Lower-case extension of `path` with its dot, "" when none.
std::string extension(const std::string& path);

/// Words of a response file: split at blanks, tabs and line ends, with the
/// Borland line continuation "+" dropped.
std::vector<std::string> response_words(const std::string& path, bool* ok);

}  // namespace standin
