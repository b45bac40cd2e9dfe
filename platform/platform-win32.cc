// Windows implementation of the platform layer.
#include "platform/platform.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The system's limit for a command line, with its terminating zero.
constexpr std::size_t kMaxCommandLine = 32767;

// Maps why CreateProcess or the file checks before it failed to the start
// errors the driver reports.
PlatStartError map_start_error(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return PLAT_START_NOENT;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_INVALID_ORDINAL:
      return PLAT_START_NOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return PLAT_START_NOMEM;
    default:
      return PLAT_START_OTHER;
  }
}

// True when `path` names an existing file; a directory counts as access denied.
bool is_plain_file(const std::string& path, DWORD* error) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    *error = GetLastError();
    return false;
  }
  *error = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  return *error == ERROR_SUCCESS;
}

// The file a start of `path` runs: the name itself when it has an
// extension; otherwise the first of the name with ".com" or ".exe" that
// exists, else the name as it stands. Yields false, with the reason, when
// that is not an existing file.
bool file_to_start(const char* path, std::string* file, DWORD* error) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (plat_is_separator(*p) || *p == ':') base = p + 1;
  *file = path;
  if (!std::strchr(base, '.')) {
    for (const char* ext : {".com", ".exe"}) {
      std::string candidate = std::string(path) + ext;
      if (is_plain_file(candidate, error)) {
        *file = candidate;
        return true;
      }
    }
  }
  return is_plain_file(*file, error);
}

// True when `file` starts with the executable signature "MZ". Checked
// before the start, since the system's report of other files varies (and
// Wine runs some of them as programs of its host).
bool is_executable_image(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return true;  // CreateProcess reports what keeps it from the file
  char sig[2] = {0, 0};
  std::size_t n = std::fread(sig, 1, 2, f);
  std::fclose(f);
  return n == 2 && sig[0] == 'M' && sig[1] == 'Z';
}

// The child's command line: the words joined with single blanks, without
// quotes, so a word holding blanks reaches the child as several arguments.
std::string command_line(const char* const* argv) {
  std::string line;
  for (const char* const* w = argv; *w; ++w) {
    if (w != argv) line += ' ';
    line += *w;
  }
  return line;
}

}  // namespace

bool plat_find_executable(const char* name, std::string* path) {
  if (plat_seam().find_executable) return plat_seam().find_executable(name, path);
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
  if (plat_seam().spawn_wait) return plat_seam().spawn_wait(path, argv, error);
  PlatStartError dummy;
  if (!error) error = &dummy;
  *error = PLAT_START_NONE;
  if (!path || !argv || !argv[0]) {
    *error = PLAT_START_OTHER;
    return -1;
  }
  std::string line = command_line(argv);
  if (line.size() + 1 > kMaxCommandLine) {
    *error = PLAT_START_2BIG;
    return -1;
  }
  std::string file;
  DWORD why = ERROR_SUCCESS;
  if (!file_to_start(path, &file, &why)) {
    *error = map_start_error(why);
    return -1;
  }
  if (!is_executable_image(file)) {
    *error = PLAT_START_NOEXEC;
    return -1;
  }
  // Output written so far must come out before the child's own output.
  std::fflush(nullptr);
  // The child gets this process's standard handles, environment and
  // current directory; the system passes the line as it stands.
  STARTUPINFOA start;
  ZeroMemory(&start, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  if (!CreateProcessA(file.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child)) {
    *error = map_start_error(GetLastError());
    return -1;
  }
  CloseHandle(child.hThread);
  // From here on the child has started: whatever it ends with is its status,
  // -1 included, and never a start error.
  // A wait that fails leaves the status unknown: a failure, not a success.
  DWORD status = 1;
  if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.hProcess, &status))
    status = 1;
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

std::FILE* plat_fopen(const char* path, const char* mode) {
  if (plat_seam().open) return plat_seam().open(path, mode);
  if (!path || !mode) return nullptr;
  // "N": the C runtime's no-inherit flag, so started tools do not get it.
  std::string no_inherit = std::string(mode) + "N";
  return std::fopen(path, no_inherit.c_str());
}

std::FILE* plat_replace_file(const char* path) { return plat_fopen(path, "w"); }

bool plat_finish_replace(std::FILE* file) {
  if (!file) return false;
  bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}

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
