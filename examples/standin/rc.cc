// Stand-in for rc.exe: writes an empty <script>.res next to the script, which
// the link stand-in then ignores.
#include <cstdio>
#include <fstream>
#include <string>

#include "examples/standin/common.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string script = argc > 1 ? standin::slashes(argv[argc - 1]) : "";
  if (script.empty() || !plat_can_read(script.c_str())) {
    std::printf("rc: cannot open %s\n", script.empty() ? "(no script)" : script.c_str());
    return 1;
  }
  std::string res = script.substr(0, script.size() - standin::extension(script).size()) + ".res";
  return std::ofstream(res) ? 0 : 1;
}
