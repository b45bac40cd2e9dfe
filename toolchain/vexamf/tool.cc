#include "toolchain/vexamf/tool.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "toolchain/vexamf/filter.h"

namespace vexamf {

namespace {

// Rewrites one file through a temporary beside it, so a failed write
// leaves the original as it was.
bool filter_file(const std::string& path, bool comments) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vexamf: cannot read %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::string result = filter(text.str(), comments);
  if (result == text.str()) return true;
  std::string temp = path + ".vexamf";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << result;
  out.close();
  if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "vexamf: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  bool comments = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "-comm") {
      comments = true;
    } else if (a == "-all") {
      // Every byte outside ASCII is escaped in any case.
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vexamf: unknown option '%s'\nusage: vexamf [-comm] [-all] file.c ...\n",
                   a.c_str());
      return 1;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "vexamf: no file given\nusage: vexamf [-comm] [-all] file.c ...\n");
    return 1;
  }
  bool ok = true;
  for (const auto& f : files) ok = filter_file(f, comments) && ok;
  return ok ? 0 : 1;
}

}  // namespace vexamf
