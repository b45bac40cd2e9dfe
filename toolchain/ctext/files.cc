#include "toolchain/ctext/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace ctext {

namespace {

constexpr unsigned kNewFileMode = 0666;  // before the umask, as a file opened for writing gets
constexpr unsigned kPermissionBits = 07777;

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

unsigned umasked(unsigned mode) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~static_cast<unsigned>(mask);
}

}  // namespace

bool read_regular_file(const std::string& path, std::string* text) {
  // Opened without blocking and checked on the open file, so a FIFO never
  // holds the tool up and nothing changes between the check and the read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  text->clear();
  char buffer[1 << 16];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

unsigned file_mode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) & kPermissionBits : 0;
}

bool replace_file(const std::string& path, const std::string& text, unsigned mode) {
  // The fresh file goes beside the old one (rename stays in one file system),
  // under a short name so that a long file name does not make it too long.
  std::size_t slash = path.find_last_of('/');
  std::string temp_name = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".vexa-XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, text);
  ok = ::fchmod(fd, static_cast<mode_t>(mode ? mode : umasked(kNewFileMode))) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.data(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.data());
  return ok;
}

}  // namespace ctext
