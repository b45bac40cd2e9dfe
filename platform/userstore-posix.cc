// POSIX settings store: a per-user text file of NAME=value lines.
#include "platform/userstore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t OWNER_ONLY_FILE = 0600;
constexpr mode_t OWNER_ONLY_DIR = 0700;
// Links followed from the store's path before giving up (a loop).
constexpr int MAX_LINK_HOPS = 40;

std::string redirected;  // test seam: the file used instead, "" for none

std::string default_dir() {
  // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say:
  // the store (which names the programs the driver runs) must not come from
  // whatever directory the user happens to run in.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/orvant";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/orvant";
  return "";
}

// Reads a regular file only: a FIFO would block the reader for good and a
// device such as /dev/zero would never end; both count as unreadable. So
// does a file over the size bound, before any of it is held in memory.
PlatStoreState read_whole_file(const std::string& path, std::string* data) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? PLAT_STORE_MISSING : PLAT_STORE_UNREADABLE;
  struct stat st;
  PlatStoreState state = PLAT_STORE_READ;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    state = PLAT_STORE_UNREADABLE;
  else if (static_cast<unsigned long long>(st.st_size) > PLAT_STORE_MAX_SIZE)
    state = PLAT_STORE_TOO_LARGE;
  char buf[4096];
  while (state == PLAT_STORE_READ) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) state = PLAT_STORE_UNREADABLE;
      break;
    }
    data->append(buf, static_cast<std::size_t>(n));
    if (data->size() > PLAT_STORE_MAX_SIZE) state = PLAT_STORE_TOO_LARGE;  // grew while read
  }
  ::close(fd);
  if (state != PLAT_STORE_READ) data->clear();
  return state;
}

// Creates every missing directory of `dir` with owner-only permissions.
bool make_dirs(const std::string& dir) {
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), OWNER_ONLY_DIR) != 0 && errno != EEXIST) return false;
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

std::string directory_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links at `path` ends at (the path itself when
// it is no link): the store is replaced there, so a link to it stays a link.
std::string link_target(std::string path) {
  char buf[PATH_MAX];
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) break;
    std::string target(buf, static_cast<std::size_t>(n));
    if (target[0] != '/') {
      std::string dir = directory_of(path);
      if (!dir.empty()) target = (dir == "/" ? dir : dir + "/") + target;
    }
    path = target;
  }
  return path;
}

// Takes the writers' lock: an exclusive flock on `path`.lock. The lock file
// is opened without following a link planted at its name and must be a
// regular file. Yields the descriptor (closing it releases the lock), or -1.
int take_lock(const std::string& path) {
  std::string lock = path + ".lock";
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, OWNER_ONLY_FILE);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The read-edit-replace of one update, made while the lock is held.
int update_file(const std::string& path, const char* name, const char* value) {
  std::string text;
  PlatStoreState state = read_whole_file(path, &text);
  if (state != PLAT_STORE_READ && state != PLAT_STORE_MISSING) return -1;
  text = plat_store_edit(text, name, value);
  if (text.size() > PLAT_STORE_MAX_SIZE) return -1;  // it would read as unreadable

  std::string temp = path + ".tmp." + std::to_string(static_cast<long>(::getpid()));
  ::unlink(temp.c_str());  // left over by an interrupted run of the same id
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, OWNER_ONLY_FILE);
  if (fd < 0) return -1;
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

std::string plat_store_location() {
  if (!redirected.empty()) return redirected;
  std::string dir = default_dir();
  return dir.empty() ? dir : dir + "/environment";
}

void plat_store_redirect_for_test(const char* location) { redirected = location ? location : ""; }

bool plat_store_read(std::vector<PlatStoreEntry>* out, PlatStoreState* state) {
  std::string path = plat_store_location(), data;
  PlatStoreState found = path.empty() ? PLAT_STORE_MISSING : read_whole_file(path, &data);
  if (state) *state = found;
  if (found != PLAT_STORE_READ) return false;
  plat_store_parse(data.data(), data.size(), out);
  return true;
}

int plat_store_write(const char* name, const char* value) {
  if (!name || !*name || std::strpbrk(name, "=\r\n# \t")) return -1;
  if (value && std::strpbrk(value, "\r\n")) return -1;
  std::string location = plat_store_location();
  if (location.empty()) return -1;
  const std::string path = link_target(location);
  const std::string dir = directory_of(path);
  if (!dir.empty() && !make_dirs(dir)) return -1;
  int lock = take_lock(path);
  if (lock < 0) return -1;
  int r = update_file(path, name, value);
  ::close(lock);
  return r;
}
