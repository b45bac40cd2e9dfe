// cl.exe and bcc32.exe: compile each C or C++ file named with the system
// compiler into <name>.obj in the current directory. Include directories and
// macro definitions are passed on; Windows-only options are ignored with one
// warning; any other word is an error.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend.h"

namespace {

#if VEXA_FE_BORLAND
constexpr const char* kTool = "bcc32.exe";
constexpr const char* kRole = "the Borland compiler family's compile step (bcc32.exe)";
// Options of this family that only mean something to a Windows compiler.
constexpr const char* kWindowsOnly[] = {"W", "t", "v", "y", "O", "w", "a", "A", "x", "X", "H", "k",
                                        "r", "K", "b", "d", "f", "p", "j", "g", "3", "4", "5", "6"};
constexpr const char* kAccepted[] = {"c"};
#else
constexpr const char* kTool = "cl.exe";
constexpr const char* kRole = "the Microsoft compiler family's compile step (cl.exe)";
constexpr const char* kWindowsOnly[] = {"M",   "LD",    "nologo",  "W",   "G",      "Z",
                                        "O",   "EH",    "F",       "Y",   "T",      "J",
                                        "RTC", "arch:", "analyze", "sdl", "bigobj", "favor:"};
constexpr const char* kAccepted[] = {"c"};
#endif

bool is_c(const std::string& ext) { return ext == ".c"; }
bool is_cxx(const std::string& ext) {
  return ext == ".cpp" || ext == ".cc" || ext == ".cxx" || ext == ".cp" || ext == ".c++";
}

// A word starting with / is an absolute POSIX path when it names a file or a
// source file; otherwise it is an option of the / form.
bool is_path(const std::string& word) {
  if (word[0] != '/') return true;
  std::string ext = frontend::extension(word);
  return frontend::is_file(word) || is_c(ext) || is_cxx(ext);
}

struct Request {
  std::vector<std::string> options;  // for the system compiler
  std::vector<std::string> sources;  // POSIX paths
  std::vector<std::string> dropped;
};

// Sorts the words; false (message printed) at a word that has no place.
bool parse(const std::vector<std::string>& words, Request* r) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.empty()) continue;
    if ((word[0] == '-' || word[0] == '/') && !(word[0] == '/' && is_path(word))) {
      std::string_view opt = std::string_view(word).substr(1);
      char letter = opt.empty() ? '\0' : opt[0];
      if (letter == 'I' || letter == 'D' || letter == 'U') {
        std::string value(opt.substr(1));
        if (value.empty()) {
          if (i + 1 == words.size()) {
            frontend::error(kTool, "option " + word + " needs a value");
            return false;
          }
          value = words[++i];
        }
        r->options.push_back(std::string("-") + letter +
                             (letter == 'I' ? frontend::posix_path(value) : value));
      } else if (frontend::listed(opt, kAccepted) || (letter == 'e' && VEXA_FE_BORLAND)) {
        // -c is what this tool always does; -e names the program, which the link step decides
      } else if (!opt.empty() && frontend::prefixed(opt, kWindowsOnly)) {
        r->dropped.push_back(word);
      } else {
        frontend::error(kTool, "unknown option " + word);
        return false;
      }
      continue;
    }
    std::string path = frontend::posix_path(word);
    std::string ext = frontend::extension(path);
    if (!is_c(ext) && !is_cxx(ext)) {
      frontend::error(kTool, "not a C or C++ source file: " + word);
      return false;
    }
    r->sources.push_back(path);
  }
  if (r->sources.empty()) {
    frontend::error(kTool, "no C or C++ source file given");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  int status = 0;
  if (!frontend::command_words(kTool, kRole, argc, argv, &words, &status)) return status;
  Request r;
  if (!parse(words, &r)) return frontend::kFailed;
  frontend::warn_dropped(kTool, r.dropped);
  for (const std::string& source : r.sources) {
    if (!frontend::is_file(source)) {
      frontend::error(kTool, "cannot open source file " + source);
      status = frontend::kFailed;
      continue;
    }
    std::vector<std::string> cmd = frontend::system_compiler(is_cxx(frontend::extension(source)));
    // Position-independent code, so the same objects can go into a DLL.
    cmd.insert(cmd.end(), {"-c", "-fPIC"});
    cmd.insert(cmd.end(), r.options.begin(), r.options.end());
    cmd.insert(cmd.end(), {source, "-o", frontend::stem(source) + ".obj"});
    if (frontend::run(cmd) != 0) status = frontend::kFailed;
  }
  return status;
}
