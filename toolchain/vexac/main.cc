// vexac: the embedded-SQL preprocessor. Writes <base>.c into the current
// directory from one .vq source.
#include <string>
#include <vector>

#include "toolchain/vexac/tool.h"

int main(int argc, char** argv) { return vexac::run(std::vector<std::string>(argv + 1, argv + argc)); }
