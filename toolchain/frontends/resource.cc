// rc.exe and brc32.exe: take a resource script and write its compiled form,
// <script>.res next to it, as an empty resource file (a POSIX program carries
// no Windows resources). brc32.exe also names the program to bind it into,
// which must exist and is left as it is. Windows-only options are ignored
// with one warning; any other word is an error.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend.h"

namespace {

#if VEXA_FE_BORLAND
constexpr const char* kTool = "brc32.exe";
constexpr const char* kRole = "the Borland compiler family's resource step (brc32.exe)";
constexpr const char* kWindowsOnly[] = {"d", "i", "I", "v", "x", "k",  "w",
                                        "3", "c", "l", "m", "t", "31", "w32"};
constexpr std::size_t kMaxFiles = 2;  // the script and the program
#else
constexpr const char* kTool = "rc.exe";
constexpr const char* kRole = "the Microsoft compiler family's resource step (rc.exe)";
constexpr const char* kWindowsOnly[] = {"d", "D", "i", "I", "u", "U", "l",
                                        "L", "v", "x", "n", "c", "w", "nologo"};
constexpr std::size_t kMaxFiles = 1;  // the script
#endif

// An empty resource file: the one null entry a compiled resource file starts with.
constexpr unsigned char kEmptyResource[] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,
                                            0, 0, 0, 0, 0,    0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0};

struct Request {
  std::string out;  // -fo
  std::vector<std::string> files, dropped;
};

bool parse(const std::vector<std::string>& words, Request* r) {
  for (const std::string& word : words) {
    if (word.empty()) continue;
    bool option = word[0] == '-' ||
                  (word[0] == '/' && !frontend::is_file(word) && word.find('/', 1) == std::string::npos);
    if (option) {
      std::string opt = word.substr(1);
      if (opt == "r") {
        // compiling to a .res file is all this tool does
      } else if (frontend::lower(opt).rfind("fo", 0) == 0 && opt.size() > 2) {
        r->out = frontend::posix_path(opt.substr(2));
      } else if (frontend::prefixed(opt, kWindowsOnly)) {
        r->dropped.push_back(word);
      } else {
        frontend::error(kTool, "unknown option " + word);
        return false;
      }
      continue;
    }
    if (r->files.size() == kMaxFiles) {
      frontend::error(kTool, "one file too many: " + word);
      return false;
    }
    r->files.push_back(frontend::posix_path(word));
  }
  if (r->files.empty()) {
    frontend::error(kTool, "no resource script given");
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
  const std::string& script = r.files[0];
  if (!frontend::is_file(script)) {
    frontend::error(kTool, "cannot open the resource script " + script);
    return frontend::kFailed;
  }
  if (r.files.size() > 1 && !frontend::is_file(r.files[1])) {
    frontend::error(kTool, "cannot open the program " + r.files[1]);
    return frontend::kFailed;
  }
  frontend::warn_dropped(kTool, r.dropped);
  std::string out = r.out;
  if (out.empty()) out = script.substr(0, script.size() - frontend::extension(script).size()) + ".res";
  if (frontend::extension(script) == ".res") return 0;  // already compiled: nothing to bind here
  std::ofstream res(out, std::ios::binary | std::ios::trunc);
  res.write(reinterpret_cast<const char*>(kEmptyResource), sizeof kEmptyResource);
  res.close();
  if (!res) {
    frontend::error(kTool, "cannot write " + out);
    return frontend::kFailed;
  }
  return 0;
}
