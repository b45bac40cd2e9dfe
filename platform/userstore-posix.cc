// POSIX settings store: a per-user text file of NAME=value lines.
#include "platform/userstore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string redirected;  // test seam: the file used instead, "" for none

std::string default_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/orvant";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/orvant";
  return "";
}

// Reads a regular file only: a FIFO would block the reader for good and a
// device such as /dev/zero would never end; both count as unreadable.
bool read_whole_file(const std::string& path, std::string* data) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    data->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// Creates every missing directory of `dir` with owner-only permissions.
bool make_dirs(const std::string& dir) {
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string plat_store_location() {
  if (!redirected.empty()) return redirected;
  std::string dir = default_dir();
  return dir.empty() ? dir : dir + "/environment";
}

void plat_store_redirect_for_test(const char* location) { redirected = location ? location : ""; }

bool plat_store_read(std::vector<PlatStoreEntry>* out) {
  std::string path = plat_store_location(), data;
  if (path.empty() || !read_whole_file(path, &data)) return false;
  plat_store_parse(data.data(), data.size(), out);
  return true;
}

int plat_store_write(const char* name, const char* value) {
  if (!name || !*name || std::strpbrk(name, "=\r\n# \t")) return -1;
  if (value && std::strpbrk(value, "\r\n")) return -1;
  std::string path = plat_store_location(), text;
  std::size_t slash = path.find_last_of('/');
  if (path.empty() || (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))))
    return -1;
  if (::access(path.c_str(), F_OK) == 0 && !read_whole_file(path, &text)) return -1;
  text = plat_store_edit(text, name, value);

  std::string temp = path + ".tmp." + std::to_string(static_cast<long>(::getpid()));
  ::unlink(temp.c_str());  // left over by an interrupted run of the same id
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -1;
  }
  return 0;
}
