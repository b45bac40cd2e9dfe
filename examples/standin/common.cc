/*
 * Finds the compiler, starts a tool and waits for it, and takes apart the paths and response files
 * that the tools are given.
 */
#include "examples/standin/common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace standin {

std::string c_compiler() {
  const char* cc = plat_getenv("VEXA_STANDIN_CC");
  // A variable set to nothing counts as unset.
  return cc && *cc ? cc : "cc";
}

int run(const std::vector<std::string>& argv) {
  std::string path;
  if (!plat_find_executable(argv[0].c_str(), &path)) {
    std::fprintf(stderr, "stand-in: %s not found on PATH\n", argv[0].c_str());
    return -1;
  }
  // These pointers borrow from argv, which must hold at least the program name.
  std::vector<const char*> list;
  for (const auto& a : argv) list.push_back(a.c_str());
  list.push_back(nullptr);
  PlatStartError error = PLAT_START_NONE;
  // Lines already printed must come out before the tool's own output.
  std::fflush(stdout);
  return plat_spawn_wait(path.c_str(), list.data(), &error);
}

std::string slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string extension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t sep = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
  // slash at 3, so the result is "".
  if (dot == std::string::npos || (sep != std::string::npos && sep > dot)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::vector<std::string> response_words(const std::string& path, bool* ok) {
  std::ifstream in(path);
  *ok = static_cast<bool>(in);
  std::vector<std::string> words;
  std::string word;
  while (in >> word)
    if (word != "+") words.push_back(word);
  return words;
}

}  // namespace standin
