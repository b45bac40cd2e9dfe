// Stand-in for cl.exe: compiles each C or C++ file with the system compiler
// into <base>.obj in the current directory. The Windows-only options are
// dropped; -I and -D options are passed on with slashes for backslashes.
#include <cstdio>
#include <string>
#include <vector>

#include "examples/standin/common.h"

int main(int argc, char** argv) {
  std::vector<std::string> options, sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'I' || arg[1] == 'D'))
      options.push_back("-" + standin::slashes(arg.substr(1)));
    else if (arg[0] != '-' && arg[0] != '/')
      sources.push_back(arg);
  }
  for (const auto& source : sources) {
    std::string base = standin::slashes(source);
    base = base.substr(base.find_last_of('/') + 1);
    base = base.substr(0, base.size() - standin::extension(base).size());
    std::vector<std::string> cmd = {standin::c_compiler(), "-c", "-w"};
    cmd.insert(cmd.end(), options.begin(), options.end());
    if (standin::extension(source) == ".cpp") cmd.insert(cmd.end(), {"-x", "c++"});
    cmd.insert(cmd.end(), {standin::slashes(source), "-o", base + ".obj"});
    std::printf("%s\n", source.c_str());
    int status = standin::run(cmd);
    if (status != 0) return status < 0 ? 2 : status;
  }
  return 0;
}
