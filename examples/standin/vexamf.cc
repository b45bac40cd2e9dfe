// Stand-in for the multibyte filter: the generated C file needs no change
// here, so it only checks that the file is there.
#include <cstdio>
#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string file;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') file = argv[i];
  if (file.empty() || !plat_can_read(file.c_str())) {
    std::printf("vexamf: cannot read %s\n", file.empty() ? "(no file)" : file.c_str());
    return 1;
  }
  return 0;
}
