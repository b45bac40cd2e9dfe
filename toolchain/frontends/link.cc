// link.exe and tlink32.exe: read the words the driver wrote into the
// response file and link the object files with the run-time library, SQLite
// and the C++ library into the program or DLL, with the system compiler.
// Windows-only options, system libraries, start-up objects and compiled
// resources are ignored with one warning; any other word is an error.
#include <string>
#include <string_view>
#include <vector>

#include "frontend.h"

namespace {

#if VEXA_FE_BORLAND
constexpr const char* kTool = "tlink32.exe";
constexpr const char* kRole = "the Borland compiler family's link step (tlink32.exe)";
constexpr const char* kWindowsOnly[] = {"M", "m", "s", "x", "a", "v", "V", "t",    "G",
                                        "B", "S", "H", "A", "n", "w", "E", "DEF:", "d"};
#else
constexpr const char* kTool = "link.exe";
constexpr const char* kRole = "the Microsoft compiler family's link step (link.exe)";
constexpr const char* kWindowsOnly[] = {"MAP",
                                        "SUBSYSTEM:",
                                        "DEF:",
                                        "DEBUG",
                                        "NOLOGO",
                                        "INCREMENTAL",
                                        "MACHINE:",
                                        "OPT:",
                                        "RELEASE",
                                        "PDB:",
                                        "NODEFAULTLIB",
                                        "DEFAULTLIB:",
                                        "ENTRY:",
                                        "BASE:",
                                        "STACK:",
                                        "HEAP:",
                                        "VERSION:",
                                        "FIXED",
                                        "ALIGN:",
                                        "IMPLIB:",
                                        "MANIFEST",
                                        "LARGEADDRESSAWARE",
                                        "NXCOMPAT",
                                        "DYNAMICBASE",
                                        "SAFESEH",
                                        "VERBOSE",
                                        "WX"};
#endif

// Libraries and start-up objects of the Windows compilers and of Windows
// itself: nothing of them exists here, and the program does not need them.
constexpr const char* kWindowsLibraries[] = {
    "netapi32", "wsock32",  "ws2_32", "user32",   "winmm",  "advapi32", "gdi32",    "comdlg32", "winspool",
    "kernel32", "shell32",  "ole32",  "oleaut32", "uuid",   "comctl32", "import32", "msvcrt",   "libc",
    "libcmt",   "oldnames", "cw32",   "cw32i",    "cw32mt", "cw32mti",  "c0x32",    "c0w32",    "c0d32"};

// The run-time library under the names of the two families.
constexpr const char* kRuntimeLibraries[] = {"vexrunt", "vexrunb"};

bool is_input(const std::string& ext) {
  return ext == ".obj" || ext == ".o" || ext == ".lib" || ext == ".a" || ext == ".res";
}

struct Request {
  std::string out;
  std::string listed_in;  // the name of the first response file, without its extension
  bool dll = false;
  bool runtime = false;
  std::vector<std::string> objects, archives, library_dirs, dropped;
};

// Sorts the words; false (message printed) at a word that has no place.
bool parse(const std::vector<std::string>& words, Request* r) {
  for (const std::string& word : words) {
    if (word.empty()) continue;
    bool option = word[0] == '-' ||
                  (word[0] == '/' && !is_input(frontend::extension(word)) && !frontend::is_file(word));
    if (option) {
      std::string opt = word.substr(1);
#if VEXA_FE_BORLAND
      if (opt == "c" || opt == "Tpe") {
      } else if (opt == "Tpd") {
        r->dll = true;
      } else if (opt.size() > 1 && opt[0] == 'L') {
        r->library_dirs.push_back("-L" + frontend::posix_path(opt.substr(1)));
      } else if (frontend::prefixed(opt, kWindowsOnly)) {
#else
      std::string upper = opt;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.rfind("OUT:", 0) == 0 && opt.size() > 4) {
        r->out = frontend::posix_path(opt.substr(4));
      } else if (upper == "DLL") {
        r->dll = true;
      } else if (upper.rfind("LIBPATH:", 0) == 0 && opt.size() > 8) {
        r->library_dirs.push_back("-L" + frontend::posix_path(opt.substr(8)));
      } else if (frontend::prefixed(upper, kWindowsOnly)) {
#endif
        r->dropped.push_back(word);
      } else {
        frontend::error(kTool, "unknown option " + word);
        return false;
      }
      continue;
    }
    std::string path = frontend::posix_path(word);
    std::string ext = frontend::extension(path);
    std::string name = frontend::lower(frontend::stem(path));
    if (!is_input(ext)) {
      frontend::error(kTool, "not an object file or library: " + word);
      return false;
    }
    if (ext == ".res" || (!frontend::is_file(path) && frontend::listed(name, kWindowsLibraries))) {
      r->dropped.push_back(word);
    } else if (!frontend::is_file(path)) {
      frontend::error(kTool, "cannot open " + word);
      return false;
    } else if (ext == ".obj" || ext == ".o") {
      r->objects.push_back(path);
    } else {
      r->archives.push_back(path);
      if (frontend::listed(name, kRuntimeLibraries)) r->runtime = true;
    }
  }
  if (r->out.empty()) {
    // The driver names the response file after its target (<target>.lnk)
    // and gives no output name to this family's linker: the program takes
    // that name, else the first object file's.
    if (r->listed_in.empty() && r->objects.empty()) {
      frontend::error(kTool, "no object file and no output name given");
      return false;
    }
    std::string name = r->listed_in.empty() ? frontend::stem(r->objects.front()) : r->listed_in;
    r->out = name + (r->dll ? ".dll" : ".exe");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  int status = 0;
  if (!frontend::command_words(kTool, kRole, argc, argv, &words, &status)) return status;
  Request r;
  for (int i = 1; i < argc && r.listed_in.empty(); ++i)
    if (argv[i][0] == '@') r.listed_in = frontend::stem(frontend::posix_path(argv[i] + 1));
  if (!parse(words, &r)) return frontend::kFailed;
  frontend::warn_dropped(kTool, r.dropped);
  // The C++ compiler links: the run-time library needs the C++ library.
  std::vector<std::string> cmd = frontend::system_compiler(true);
  if (r.dll) cmd.push_back("-shared");
  cmd.insert(cmd.end(), r.objects.begin(), r.objects.end());
  cmd.insert(cmd.end(), r.library_dirs.begin(), r.library_dirs.end());
  cmd.insert(cmd.end(), r.archives.begin(), r.archives.end());
  if (r.runtime) cmd.push_back("-lsqlite3");
  cmd.insert(cmd.end(), {"-o", r.out});
  return frontend::run(cmd) == 0 ? 0 : frontend::kFailed;
}
