// Windows implementation of the platform layer.
#include "platform/platform.h"

#include <cerrno>
#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <process.h>
#include <windows.h>

namespace {

PlatStartError map_start_errno(int e) {
  switch (e) {
    case ENOENT:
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

// True when `path` names a .exe file that does not start with the
// executable signature "MZ"; the C runtime's report of such a file varies.
bool bad_exe_format(const char* path) {
  std::size_t len = std::strlen(path);
  if (len < 4 || _stricmp(path + len - 4, ".exe") != 0) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char sig[2] = {0, 0};
  std::size_t n = std::fread(sig, 1, 2, f);
  std::fclose(f);
  return n != 2 || sig[0] != 'M' || sig[1] != 'Z';
}

}  // namespace

bool plat_find_executable(const char* name, std::string* path) {
  if (!name || !*name || !path) return false;
  // A null search path gives the system's own order: the program's
  // directory, the current directory, the system directories, then PATH.
  char found[MAX_PATH];
  DWORD n = SearchPathA(nullptr, name, nullptr, sizeof found, found, nullptr);
  if (n == 0 || n >= sizeof found) return false;
  DWORD attrs = GetFileAttributesA(found);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  *path = found;
  return true;
}

int plat_spawn_wait(const char* path, const char* const* argv, PlatStartError* error) {
  PlatStartError dummy;
  if (!error) error = &dummy;
  *error = PLAT_START_NONE;
  if (!path || !argv) {
    *error = PLAT_START_OTHER;
    return -1;
  }
  // The joined command line must fit the system's limit of 32767
  // characters with its terminating zero.
  std::size_t line = 0;
  for (const char* const* w = argv; *w; ++w) line += std::strlen(*w) + 1;
  if (line > 32767) {
    *error = PLAT_START_2BIG;
    return -1;
  }
  if (bad_exe_format(path)) {
    *error = PLAT_START_NOEXEC;
    return -1;
  }
  // Output written so far must come out before the child's own output.
  std::fflush(nullptr);
  // _spawnv joins the words with single blanks and adds no quotes: a word
  // holding blanks reaches the tool as several arguments.
  errno = 0;
  intptr_t rc = _spawnv(_P_WAIT, path, argv);
  if (rc == -1) {
    // errno untouched: the child ran and its exit code was -1.
    if (errno != 0) *error = map_start_errno(errno);
    return -1;
  }
  return static_cast<int>(rc);
}

std::FILE* plat_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // "N": the C runtime's no-inherit flag, so started tools do not get it.
  std::string no_inherit = std::string(mode) + "N";
  return std::fopen(path, no_inherit.c_str());
}

std::FILE* plat_replace_file(const char* path) { return plat_fopen(path, "w"); }

// A Windows program started without standard handles has nothing that a
// later open could take the place of: the C runtime leaves them unset.
void plat_fill_standard_streams() {}

const char* plat_getenv(const char* name) { return name ? std::getenv(name) : nullptr; }

int plat_putenv(char* text) {
  // A text without "=" or without a name before it is not a setting.
  return text && *text != '=' && std::strchr(text, '=') && _putenv(text) == 0 ? 0 : -1;
}

void plat_unsetenv(const char* name) {
  if (!name || !*name || std::strchr(name, '=')) return;
  std::string text = std::string(name) + "=";
  _putenv(text.c_str());
}

bool plat_can_read(const char* path) {
  if (!path || !*path) return false;
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return _access(path, 4) == 0;
}

long plat_process_id() { return static_cast<long>(GetCurrentProcessId()); }

namespace {

// A console handle, unlike _isatty, is not fooled by character devices such as NUL.
bool is_console(DWORD std_handle) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(std_handle), &mode) != 0;
}

}  // namespace

bool plat_stdout_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

int plat_console_rows() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.dwSize.Y;
}

namespace {

// Keystrokes come from the console itself (_getch reads it even when
// standard input is redirected) whenever the process has one.
bool has_console() { return is_console(STD_INPUT_HANDLE) || is_console(STD_OUTPUT_HANDLE); }

}  // namespace

int plat_read_key() {
  std::fflush(stdout);
  if (has_console()) return _getch();
  int c = std::getchar();
  return c == EOF ? -1 : c;
}

void plat_discard_keys() {
  if (!has_console()) return;
  while (_kbhit()) _getch();
}

std::string plat_program_path() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "";
  return std::string(buf, n);
}
