// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

PlatStartError map_start_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return PLAT_START_NOENT;
    case E2BIG:
      return PLAT_START_2BIG;
    case ENOEXEC:
      return PLAT_START_NOEXEC;
    case ENOMEM:
      return PLAT_START_NOMEM;
    default:
      return PLAT_START_OTHER;
  }
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool plat_find_executable(const char* name, std::string* path) {
  if (plat_seam().find_executable) return plat_seam().find_executable(name, path);
  if (!name || !*name || !path) return false;
  if (std::strchr(name, '/')) {
    if (!is_executable_file(name)) return false;
    *path = name;
    return true;
  }
  const char* dirs = std::getenv("PATH");
  if (!dirs) dirs = "/bin:/usr/bin";
  for (const char* p = dirs;; ++p) {
    const char* end = std::strchr(p, ':');
    std::string dir(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
    // An empty PATH entry stands for the current directory.
    std::string candidate = dir.empty() ? std::string("./") + name : dir + "/" + name;
    if (is_executable_file(candidate)) {
      *path = candidate;
      return true;
    }
    if (!end) return false;
    p = end;
  }
}

int plat_spawn_wait(const char* path, const char* const* argv, PlatStartError* error) {
  if (plat_seam().spawn_wait) return plat_seam().spawn_wait(path, argv, error);
  PlatStartError dummy;
  if (!error) error = &dummy;
  *error = PLAT_START_NONE;
  if (!path || !argv) {
    *error = PLAT_START_OTHER;
    return -1;
  }
  // Check the file first, so the start errors do not depend on how the C
  // library reports a failed exec in the child.
  struct stat st;
  if (::stat(path, &st) != 0) {
    *error = map_start_errno(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || ::access(path, X_OK) != 0) {
    *error = PLAT_START_OTHER;
    return -1;
  }
  // Output written so far must come out before the child's own output.
  std::fflush(nullptr);
  pid_t pid;
  int rc = ::posix_spawn(&pid, path, nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (rc != 0) {
    *error = map_start_errno(rc);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = PLAT_START_OTHER;
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by a signal reports the shell-style status 128 + signal,
  // so it never reads as success.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::FILE* plat_fopen(const char* path, const char* mode) {
  if (plat_seam().open) return plat_seam().open(path, mode);
  if (!path || !mode) return nullptr;
  // "e" opens with O_CLOEXEC, so no started tool inherits the descriptor.
  std::string cloexec = std::string(mode) + "e";
  return std::fopen(path, cloexec.c_str());
}

namespace {

// The file plat_replace_file is writing, and the name it goes to.
struct pending_replacement {
  std::FILE* file = nullptr;
  std::string fresh, path;
};
pending_replacement pending;

// Empties an existing regular file at `path` in place, for a directory the
// process may not create files in. A link or FIFO there is refused without
// blocking.
int truncate_in_place(const char* path) {
  int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

std::FILE* plat_replace_file(const char* path) {
  if (plat_seam().open) return plat_seam().open(path, "w");
  if (!path || !*path) return nullptr;
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  // The file is written under a short name of its own beside `path` (room
  // left however long the last part of `path` is) and renamed over it when
  // complete: whatever stood there (a link, a FIFO) is replaced, never
  // written through or waited on, and a tool of another run reading the old
  // file never sees it emptied or half written.
  const char* slash = std::strrchr(path, '/');
  std::string fresh = std::string(path, slash ? static_cast<std::size_t>(slash + 1 - path) : 0) + ".vexa" +
                      std::to_string(::getpid()) + ".tmp";
  ::unlink(fresh.c_str());               // left by an earlier process of this id
  constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as fopen does
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  const bool beside = fd >= 0;
  if (!beside) fd = truncate_in_place(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    if (beside) ::unlink(fresh.c_str());
    return nullptr;
  }
  if (beside) pending = {file, fresh, path};
  return file;
}

bool plat_finish_replace(std::FILE* file) {
  if (!file) return false;
  const bool mine = file == pending.file;
  const std::string fresh = mine ? pending.fresh : std::string(), path = mine ? pending.path : std::string();
  if (mine) pending = {};
  bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0) written = false;
  if (!mine) return written;
  if (written && ::rename(fresh.c_str(), path.c_str()) == 0) return true;
  ::unlink(fresh.c_str());
  return false;
}

void plat_fill_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open yields the lowest free descriptor, which is this one.
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

const char* plat_getenv(const char* name) { return name ? std::getenv(name) : nullptr; }

int plat_putenv(char* text) {
  // A text without "=" or without a name before it is not a setting.
  return text && *text != '=' && std::strchr(text, '=') && ::putenv(text) == 0 ? 0 : -1;
}

void plat_unsetenv(const char* name) {
  if (name && *name && !std::strchr(name, '=')) ::unsetenv(name);
}

bool plat_can_read(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode) && ::access(path, R_OK) == 0;
}

long plat_process_id() { return static_cast<long>(::getpid()); }

bool plat_stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

int plat_console_rows() {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_row;
}

namespace {

// The terminal keystrokes are read from: standard input when it is one,
// else the process's controlling terminal; -1 when there is none.
int keyboard_fd() {
  if (::isatty(STDIN_FILENO) == 1) return STDIN_FILENO;
  static int tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  return tty;
}

}  // namespace

int plat_read_key() {
  std::fflush(stdout);
  int fd = keyboard_fd();
  struct termios saved;
  const bool tty = fd >= 0 && ::tcgetattr(fd, &saved) == 0;
  if (!tty) fd = STDIN_FILENO;
  if (tty) {
    // Raw single-key read: no echo, no line buffering, and Ctrl-C arrives as
    // the character 3 instead of a signal.
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  unsigned char c;
  ssize_t n;
  do {
    n = ::read(fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (tty) ::tcsetattr(fd, TCSANOW, &saved);
  return n == 1 ? c : -1;
}

void plat_discard_keys() {
  int fd = keyboard_fd();
  if (fd >= 0 && ::isatty(fd) == 1) ::tcflush(fd, TCIFLUSH);
}

std::string plat_program_path() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<std::size_t>(n));
}
