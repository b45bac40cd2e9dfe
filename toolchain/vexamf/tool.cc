#include "toolchain/vexamf/tool.h"

#include <cstdio>

#include "toolchain/ctext/files.h"
#include "toolchain/vexamf/filter.h"

namespace vexamf {

namespace {

// Rewrites one file through a fresh file renamed over it, so a failed
// write leaves the original as it was and a link in its place is not
// written through.
bool filter_file(const std::string& path, bool comments) {
  std::string text;
  if (!ctext::read_regular_file(path, &text)) {
    std::fprintf(stderr, "vexamf: cannot read %s\n", path.c_str());
    return false;
  }
  std::string result = filter(text, comments);
  if (result == text) return true;
  if (!ctext::replace_file(path, result, ctext::file_mode(path))) {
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
