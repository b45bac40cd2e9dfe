// Windows file opening for the client support code.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// Only a file on disk counts: a device name such as NUL or CON opens as a
// character device, and a pipe would block its reader.
int open_regular(const char* path) {
  if (!path || !*path) return -1;
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
    _close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool plat_is_readable_file(const char* path) {
  int fd = open_regular(path);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

std::FILE* plat_open_regular_file(const char* path) {
  int fd = open_regular(path);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "rb");
  if (!f) _close(fd);
  return f;
}

std::FILE* plat_create_private_file(const char* path) {
  if (!path || !*path) return nullptr;
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
}
