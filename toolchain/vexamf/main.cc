// vexamf: the multibyte filter over generated C files.
#include <string>
#include <vector>

#include "toolchain/vexamf/tool.h"

int main(int argc, char** argv) { return vexamf::run(std::vector<std::string>(argv + 1, argv + argc)); }
