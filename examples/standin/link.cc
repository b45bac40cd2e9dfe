// Stand-in for link.exe: reads the @response file, links the object files and
// the libraries that exist on this system with the system compiler, and
// writes the program named by -OUT:. Windows-only libraries are skipped.
#include <cstdio>
#include <string>
#include <vector>

#include "examples/standin/common.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg[0] == '@') {
      bool ok = false;
      std::vector<std::string> more = standin::response_words(arg.substr(1), &ok);
      if (!ok) {
        std::printf("link: cannot open %s\n", arg.c_str() + 1);
        return 1;
      }
      words.insert(words.end(), more.begin(), more.end());
    } else {
      words.push_back(arg);
    }
  }
  std::string out;
  std::vector<std::string> inputs;
  bool dll = false;
  for (const auto& w : words) {
    std::string ext = standin::extension(w);
    if (w.rfind("-OUT:", 0) == 0) {
      out = w.substr(5);
    } else if (w == "-DLL") {
      dll = true;
    } else if (ext == ".obj" || ((ext == ".lib" || ext == ".a") && plat_can_read(standin::slashes(w).c_str()))) {
      inputs.push_back(standin::slashes(w));
    }
  }
  if (out.empty()) out = "a.exe";
  std::vector<std::string> cmd = {standin::c_compiler()};
  if (dll) cmd.push_back("-shared");
  cmd.insert(cmd.end(), inputs.begin(), inputs.end());
  cmd.insert(cmd.end(), {"-o", out});
  return standin::run(cmd) == 0 ? 0 : 1;
}
