// A recording stand-in for every tool the driver runs. Copied under the
// tools' names; each run appends one line to the file named by VEXA_FAKE_LOG:
//   <name> <arg1> <arg2> ...   (each argument in angle brackets)
// followed, when VEXA_FAKE_ENV names variables (comma separated), by
// " NAME=value" for each, " cwd=<dir>" when VEXA_FAKE_CWD is set, and (POSIX)
// " fds=<list>" of its open descriptors when VEXA_FAKE_FDS is set, each
// marked "(null)" when it is the null device.
// On Windows, when VEXA_FAKE_RAW names a file, the raw command line the
// tool received is appended to it as one line.
// The exit status comes from VEXA_FAKE_FAIL ("name=status,..."), else 0.
// "-V" alone prints a version line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#else
#include <windows.h>
#endif

namespace {

std::string tool_name(const char* argv0) {
  std::string name = argv0;
  std::size_t sep = name.find_last_of("/\\");
  if (sep != std::string::npos) name = name.substr(sep + 1);
  // Windows starts the preprocessor and filter through their .exe files.
  if (name.size() > 4 && (name == "vexac.exe" || name == "vexamf.exe")) name.resize(name.size() - 4);
  return name;
}

int status_for(const std::string& name) {
  const char* fail = std::getenv("VEXA_FAKE_FAIL");
  if (!fail) return 0;
  std::string list = std::string(",") + fail + ",";
  std::size_t at = list.find("," + name + "=");
  if (at == std::string::npos) return 0;
  return std::atoi(list.c_str() + at + name.size() + 2);
}

#ifndef _WIN32
std::string open_descriptors() {
  struct stat null_device;
  bool have_null = stat("/dev/null", &null_device) == 0;
  std::string list;
  constexpr int kHighestChecked = 1023;
  for (int fd = 0; fd <= kHighestChecked; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) continue;
    if (!list.empty()) list += ",";
    list += std::to_string(fd);
    struct stat st;
    if (have_null && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null_device.st_rdev)
      list += "(null)";
  }
  return list;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string name = tool_name(argv[0]);
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string(" <") + argv[i] + ">";
  if (const char* env = std::getenv("VEXA_FAKE_ENV")) {
    std::string names = std::string(env) + ",";
    for (std::size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos;
         start = comma + 1) {
      std::string var = names.substr(start, comma - start);
      if (var.empty()) continue;
      const char* value = std::getenv(var.c_str());
      line += " " + var + "=" + (value ? value : "(unset)");
    }
  }
  if (std::getenv("VEXA_FAKE_CWD")) line += " cwd=" + std::filesystem::current_path().string();
#ifndef _WIN32
  if (std::getenv("VEXA_FAKE_FDS")) line += " fds=" + open_descriptors();
#endif
  if (const char* log = std::getenv("VEXA_FAKE_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
#ifdef _WIN32
  if (const char* raw = std::getenv("VEXA_FAKE_RAW")) {
    if (std::FILE* f = std::fopen(raw, "a")) {
      std::fprintf(f, "%s\n", GetCommandLineA());
      std::fclose(f);
    }
  }
#endif
  if (argc == 2 && std::strcmp(argv[1], "-V") == 0) std::printf("fake %s version\n", name.c_str());
  return status_for(name);
}
