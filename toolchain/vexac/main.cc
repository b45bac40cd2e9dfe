// vexac: the embedded-SQL preprocessor. Writes <base>.c into the current
// directory from one .vq source.
#include <cstdio>
#include <string>
#include <vector>

#include "toolchain/vexac/tool.h"

int main(int argc, char** argv) {
  int status = vexac::run(std::vector<std::string>(argv + 1, argv + argc));
  // The version line is the only thing written to standard output: a line
  // that could not be written (a full device, a closed descriptor) fails.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("vexac: cannot write standard output\n", stderr);
    if (status == 0) status = 1;
  }
  return status;
}
