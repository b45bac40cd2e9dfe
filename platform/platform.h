// The only interface through which vexa touches the operating system.
// One implementation per platform: platform-posix.cc and platform-win32.cc.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

/// Why a child process could not be started (recorded by plat_spawn_wait).
enum PlatStartError {
  PLAT_START_NONE = 0,    ///< no start error recorded
  PLAT_START_NOENT = 2,   ///< no such file
  PLAT_START_2BIG = 7,    ///< argument list or environment too long
  PLAT_START_NOEXEC = 8,  ///< not an executable format
  PLAT_START_NOMEM = 12,  ///< not enough memory
  PLAT_START_OTHER = -1,  ///< any other start failure
};

/// Searches the platform's executable search order for a file named exactly
/// `name` (no extension added). On success stores the full path and yields true.
bool plat_find_executable(const char* name, std::string* path);

/// Starts the program at `path` with the null-terminated argument list `argv`
/// (argv[0] is passed unchanged), the process environment and the current
/// directory, and waits for it. Yields the exit status, or -1 when the start
/// failed, with the reason in *error (a child's own status -1 leaves it
/// PLAT_START_NONE). Never uses a shell. Windows: the child receives the
/// words joined with single blanks as its command line, unquoted; a path
/// without extension starts the file with ".com" or ".exe" added if there is one.
int plat_spawn_wait(const char* path, const char* const* argv, PlatStartError* error);

/// Opens `path` like std::fopen with `mode`; the stream is never inherited
/// by the programs the driver starts.
std::FILE* plat_fopen(const char* path, const char* mode);

/// Creates `path` for writing in text mode, replacing what stands there: a
/// symbolic link is removed and a new file created, never written through.
/// Not inherited by started programs. Null when it cannot be created.
/// POSIX: the new file takes the place of the old one only at
/// plat_finish_replace, whole.
std::FILE* plat_replace_file(const char* path);

/// Closes a file from plat_replace_file and puts it in place. False when a
/// write, the close or the placing failed; what stood at the path then stays.
bool plat_finish_replace(std::FILE* file);

/// Opens the null device on each of standard input, output and error that
/// the process was started without, so no file opened later takes their
/// place. Called first thing in the driver.
void plat_fill_standard_streams();

/// True where a child receives one command line (Windows) rather than a
/// list of arguments.
#ifdef _WIN32
inline constexpr bool plat_child_gets_command_line = true;
#else
inline constexpr bool plat_child_gets_command_line = false;
#endif

/// Reads one variable of the process environment; null when absent.
const char* plat_getenv(const char* name);

/// Hands "NAME=value" to the process environment; the text is kept, never
/// copied or freed. Yields 0, or -1 when the environment refuses it.
int plat_putenv(char* text);

/// Removes a variable from the process environment (tests and tools).
void plat_unsetenv(const char* name);

/// Yields true when `path` names an existing file the process may read.
bool plat_can_read(const char* path);

/// The process id.
long plat_process_id();

/// Yields true when standard output is a terminal.
bool plat_stdout_is_terminal();

/// The console's row count (Windows: the screen buffer height; POSIX: the
/// terminal's rows); 0 when it cannot be told.
int plat_console_rows();

/// Reads one keystroke from the console without echo; -1 at end of input.
int plat_read_key();

/// Discards keystrokes typed but not yet read.
void plat_discard_keys();

/// Full path of the running program, or "" when it cannot be told.
std::string plat_program_path();

/// Test seam: stand-ins for the executable search, the process start and
/// the opening of files (`open` takes plat_fopen's calls, and
/// plat_replace_file's with mode "w"). A null member keeps the platform's
/// own; all null (the default) is the real platform.
struct PlatSeam {
  bool (*find_executable)(const char* name, std::string* path);
  int (*spawn_wait)(const char* path, const char* const* argv, PlatStartError* error);
  std::FILE* (*open)(const char* path, const char* mode);
};
void plat_seam_for_test(const PlatSeam& seam);
/// The seam in force; the platform's functions consult it first.
const PlatSeam& plat_seam();

/// Directory separator test: '\\' everywhere, and '/' as well.
inline bool plat_is_separator(char c) { return c == '\\' || c == '/'; }
