// POSIX file opening for the client support code.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t OWNER_ONLY = 0600;

// Opens without blocking (a FIFO with no writer would wait for one for good)
// and keeps the descriptor only when it is a regular file.
int open_regular(const char* path) {
  if (!path || !*path) return -1;
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool plat_is_readable_file(const char* path) {
  int fd = open_regular(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::FILE* plat_open_regular_file(const char* path) {
  int fd = open_regular(path);
  if (fd < 0) return nullptr;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

std::FILE* plat_create_private_file(const char* path) {
  if (!path || !*path) return nullptr;
  // Non-blocking, so a FIFO planted at the name is refused instead of waited
  // on; only a regular file is emptied.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, OWNER_ONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}
