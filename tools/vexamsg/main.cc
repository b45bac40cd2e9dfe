// vexamsg: compiles message text sources into .vxm message files, lists a
// message file back as a source, and checks one for corruption.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vexamsg/msgsrc.h"

namespace {

enum Exit { EXIT_OK = 0, EXIT_BAD_INPUT = 1, EXIT_USAGE = 2, EXIT_IO = 3 };

const char USAGE[] =
    "usage: vexamsg [-o OUTPUT.vxm] SOURCE     compile a message source\n"
    "       vexamsg --list FILE.vxm [-o OUT]   write a message file back as a source\n"
    "       vexamsg --check FILE.vxm           check a message file for corruption\n"
    "       vexamsg --help\n"
    "\n"
    "Source lines read  NUMBER \"TEXT\"  (signed 32-bit number; escapes \\n \\t \\r\n"
    "\\\\ \\\" \\ooo \\xHH); blank lines and lines starting with # are ignored.\n"
    "Without -o, the output is SOURCE with its extension replaced by .vxm.\n"
    "The short format is chosen when every number fits 16 bits, else the long one.\n"
    "\n"
    "Exit status: 0 success; 1 bad source (syntax, duplicate number, text too long)\n"
    "or corrupt message file; 2 usage error; 3 a file cannot be read or written.\n";

bool read_file(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

int report(const std::string& file, const MsgError& error) {
  if (error.line > 0)
    std::fprintf(stderr, "vexamsg: %s:%d: %s\n", file.c_str(), error.line, error.what.c_str());
  else
    std::fprintf(stderr, "vexamsg: %s: %s\n", file.c_str(), error.what.c_str());
  return EXIT_BAD_INPUT;
}

int cannot(const char* verb, const std::string& file) {
  std::fprintf(stderr, "vexamsg: cannot %s %s: %s\n", verb, file.c_str(), std::strerror(errno));
  return EXIT_IO;
}

int usage_error(const char* why) {
  std::fprintf(stderr, "vexamsg: %s (vexamsg --help shows the usage)\n", why);
  return EXIT_USAGE;
}

std::string default_output(const std::string& source) {
  size_t slash = source.find_last_of("/\\");
  size_t dot = source.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return source + ".vxm";
  return source.substr(0, dot) + ".vxm";
}

}  // namespace

int main(int argc, char** argv) {
  enum { COMPILE, LIST, CHECK } mode = COMPILE;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return EXIT_OK;
    } else if (a == "--list") {
      mode = LIST;
    } else if (a == "--check") {
      mode = CHECK;
    } else if (a == "-o") {
      if (++i >= argc) return usage_error("-o needs a file name");
      output = argv[i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return usage_error(("unknown option " + a).c_str());
    } else if (input.empty()) {
      input = a;
    } else {
      return usage_error("more than one input file");
    }
  }
  if (input.empty()) return usage_error("no input file");
  if (mode == CHECK && !output.empty()) return usage_error("--check takes no -o");

  std::string data;
  if (!read_file(input, &data)) return cannot("read", input);
  std::vector<MsgEntry> entries;
  MsgError error;
  if (mode == COMPILE) {
    std::string bytes;
    if (!parse_msg_source(data, &entries, &error) || !build_vxm(entries, &bytes, &error))
      return report(input, error);
    if (output.empty()) output = default_output(input);
    if (!write_file(output, bytes)) return cannot("write", output);
    return EXIT_OK;
  }
  if (!read_vxm(data, &entries, &error)) return report(input, error);
  if (mode == CHECK) {
    std::printf("%s: %zu messages, %s format, no faults\n", input.c_str(), entries.size(),
                static_cast<unsigned char>(data[1]) == (VXM_MAGIC_LONG & 0xFF) ? "long" : "short");
    return EXIT_OK;
  }
  std::string text = format_msg_source(entries);
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_IO;
  }
  return write_file(output, text) ? EXIT_OK : cannot("write", output);
}
