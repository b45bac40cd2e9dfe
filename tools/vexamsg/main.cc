// vexamsg: compiles message text sources into .vxm message files, lists a
// message file back as a source, and checks one for corruption.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tools/vexamsg/msgsrc.h"

namespace {

enum Exit { EXIT_OK = 0, EXIT_BAD_INPUT = 1, EXIT_USAGE = 2, EXIT_IO = 3 };

// The name that stands for standard input (as the input) or output (after -o).
const char STANDARD_STREAM[] = "-";
const int STDIN_FD = 0;

const char USAGE[] =
    "usage: vexamsg [-o OUTPUT.vxm] SOURCE     compile a message source\n"
    "       vexamsg --list FILE.vxm [-o OUT]   write a message file back as a source\n"
    "       vexamsg --check FILE.vxm           check a message file for corruption\n"
    "       vexamsg --help | --version\n"
    "\n"
    "Source lines read  NUMBER \"TEXT\"  (signed 32-bit number; escapes \\n \\t \\r\n"
    "\\\\ \\\" \\ooo \\xHH); blank lines and lines starting with # are ignored.\n"
    "Without -o, the output is SOURCE with its extension replaced by .vxm.\n"
    "The short format is chosen when every number fits 16 bits, else the long one.\n"
    "A file named - is standard input as the input and standard output after -o;\n"
    "a source read from standard input is written to standard output without -o.\n"
    "Every other input must be a regular file.\n"
    "\n"
    "Exit status: 0 success; 1 bad source (syntax, duplicate number, text too long)\n"
    "or corrupt message file; 2 usage error; 3 a file cannot be read or written.\n";

#ifdef _WIN32
using Stat = struct _stat;
int stat_fd(int fd, Stat* st) { return _fstat(fd, st); }
bool is_regular(const Stat& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
int open_input(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int read_some(int fd, char* buf, unsigned n) { return _read(fd, buf, n); }
void close_fd(int fd) { _close(fd); }
void binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
#else
using Stat = struct stat;
int stat_fd(int fd, Stat* st) { return ::fstat(fd, st); }
bool is_regular(const Stat& st) { return S_ISREG(st.st_mode); }
// Non-blocking, so that a FIFO without a writer is refused instead of waited on.
int open_input(const char* path) { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
long read_some(int fd, char* buf, unsigned n) {
  ssize_t r;
  while ((r = ::read(fd, buf, n)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(r);
}
void close_fd(int fd) { ::close(fd); }
void binary_stdio() {}
#endif

// Reads all of `fd`, at most `limit` bytes; false with errno set on a read
// error, and with *too_large set when there is more.
bool read_fd(int fd, uint64_t limit, std::string* data, bool* too_large) {
  char buf[65536];
  for (;;) {
    long n = read_some(fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    if (data->size() + static_cast<uint64_t>(n) > limit) {
      *too_large = true;
      return false;
    }
    data->append(buf, static_cast<size_t>(n));
  }
}

// Reads the input named `path` ("-": standard input), at most `limit`
// bytes. A named input must be a regular file: a directory, FIFO or device
// is refused without blocking. Yields EXIT_OK or EXIT_IO after a message.
int read_input(const std::string& path, uint64_t limit, std::string* data) {
  const bool standard = path == STANDARD_STREAM;
  const char* shown = standard ? "the standard input" : path.c_str();
  int fd = standard ? STDIN_FD : open_input(path.c_str());
  if (fd < 0) {
    std::fprintf(stderr, "vexamsg: cannot read %s: %s\n", shown, std::strerror(errno));
    return EXIT_IO;
  }
  Stat st;
  const bool have_stat = stat_fd(fd, &st) == 0;
  // Standard input may be a pipe; a named input must be a regular file.
  if (!standard && (!have_stat || !is_regular(st))) {
    close_fd(fd);
    std::fprintf(stderr, "vexamsg: cannot read %s: not a regular file\n", shown);
    return EXIT_IO;
  }
#ifndef _WIN32
  if (!standard) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  bool too_large = have_stat && is_regular(st) && static_cast<uint64_t>(st.st_size) > limit;
  bool ok = !too_large && read_fd(fd, limit, data, &too_large);
  if (!standard) close_fd(fd);
  if (too_large) {
    std::fprintf(stderr, "vexamsg: cannot read %s: larger than %llu bytes, the largest valid input\n", shown,
                 static_cast<unsigned long long>(limit));
    return EXIT_IO;
  }
  if (!ok) {
    std::fprintf(stderr, "vexamsg: cannot read %s: %s\n", shown, std::strerror(errno));
    return EXIT_IO;
  }
  return EXIT_OK;
}

// Writes to standard output and checks that every byte got there.
bool write_stdout(const std::string& data) {
  std::fwrite(data.data(), 1, data.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool write_file(const std::string& path, const std::string& data) {
  if (path == STANDARD_STREAM) return write_stdout(data);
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

int cannot_write(const std::string& file) {
  const char* why = errno ? std::strerror(errno) : "write failed";
  std::fprintf(stderr, "vexamsg: cannot write %s: %s\n",
               file == STANDARD_STREAM ? "the standard output" : file.c_str(), why);
  return EXIT_IO;
}

int usage_error(const char* why) {
  std::fprintf(stderr, "vexamsg: %s (vexamsg --help shows the usage)\n", why);
  return EXIT_USAGE;
}

std::string default_output(const std::string& source) {
  if (source == STANDARD_STREAM) return STANDARD_STREAM;
  size_t slash = source.find_last_of("/\\");
  size_t dot = source.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return source + ".vxm";
  return source.substr(0, dot) + ".vxm";
}

int run(int argc, char** argv) {
  enum { COMPILE, LIST, CHECK } mode = COMPILE;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return write_stdout("") ? EXIT_OK : cannot_write(STANDARD_STREAM);
    } else if (a == "--version") {
      return write_stdout("vexamsg " VEXA_VERSION "\n") ? EXIT_OK : cannot_write(STANDARD_STREAM);
    } else if (a == "--list") {
      mode = LIST;
    } else if (a == "--check") {
      mode = CHECK;
    } else if (a == "-o") {
      if (++i >= argc) return usage_error("-o needs a file name");
      output = argv[i];
    } else if (!a.empty() && a[0] == '-' && a != STANDARD_STREAM) {
      return usage_error(("unknown option " + a).c_str());
    } else if (input.empty()) {
      input = a;
    } else {
      return usage_error("more than one input file");
    }
  }
  if (input.empty()) return usage_error("no input file");
  if (mode == CHECK && !output.empty()) return usage_error("--check takes no -o");

  // A message file is never larger than a full index with every text at
  // full length; a source has no such bound short of memory.
  const uint64_t limit = mode == COMPILE ? UINT64_MAX : VXM_MAX_FILE_SIZE;
  std::string data;
  if (int r = read_input(input, limit, &data)) return r;
  const std::string shown = input == STANDARD_STREAM ? "(standard input)" : input;
  std::vector<MsgEntry> entries;
  MsgError error;
  errno = 0;
  if (mode == COMPILE) {
    std::string bytes;
    if (!parse_msg_source(data, &entries, &error) || !build_vxm(entries, &bytes, &error))
      return report(shown, error);
    if (output.empty()) output = default_output(input);
    return write_file(output, bytes) ? EXIT_OK : cannot_write(output);
  }
  if (!read_vxm(data, &entries, &error)) return report(shown, error);
  if (mode == CHECK) {
    char line[64];
    std::snprintf(
        line, sizeof line, ": %zu messages, %s format, no faults\n", entries.size(),
        vxm_get16(reinterpret_cast<const unsigned char*>(data.data())) == VXM_MAGIC_LONG ? "long" : "short");
    return write_stdout(shown + line) ? EXIT_OK : cannot_write(STANDARD_STREAM);
  }
  if (output.empty()) output = STANDARD_STREAM;
  return write_file(output, format_msg_source(entries)) ? EXIT_OK : cannot_write(output);
}

}  // namespace

int main(int argc, char** argv) {
  binary_stdio();
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("vexamsg: out of memory\n", stderr);
    status = EXIT_IO;
  }
  // A full disk may only show when the output is closed. Standard output
  // closed from the start (>&-) fails only when something was written to it.
  bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (((std::fclose(stdout) != 0 && errno != EBADF) || lost) && status == EXIT_OK) {
    std::fprintf(stderr, "vexamsg: cannot write the standard output: %s\n", std::strerror(errno));
    status = EXIT_IO;
  }
  return status;
}
