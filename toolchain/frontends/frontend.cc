/*
 * Path, response-file and process helpers that the front-end programs build on. A tool's main()
 * starts at command_words(), which answers --help or --version or else expands the @files into one
 * flat word list. The tool sorts those words, hands the ignored ones to warn_dropped(), and passes
 * a command begun with system_compiler() to run(). The functions share no state: words and exit
 * status go back through the caller's pointers, and failures are printed to stderr through error()
 * before false is returned.
 */
#include "frontend.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace frontend {

std::string posix_path(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  // The letter and colon go but no slash is added, so a drive-relative path stays relative:
  // "D:rel/x.c" becomes "rel/x.c".
  if (out.size() >= 2 && out[1] == ':' && std::isalpha(static_cast<unsigned char>(out[0]))) out.erase(0, 2);
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::size_t sep = path.find_last_of("/\\");
  // A dot left of the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
  // separator at 3, so there is no extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return "";
  return lower(path.substr(dot));
}

std::string stem(std::string_view path) {
  std::size_t sep = path.find_last_of("/\\");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  // Lower-casing keeps the length, so the size of extension() also fits the original spelling;
  // "A.B.OBJ" gives "A.B".
  return std::string(name.substr(0, name.size() - extension(name).size()));
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> response_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    if (i == text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !blank(text[i]))) {
      if (text[i] == '"') {
        quoted = !quoted;
      } else {
        word += text[i];
      }
      ++i;
    }
    // The test sees the word after its quotes are gone, while "b+.obj" is kept whole. An empty
    // pair of quotes yields an empty word.
    if (word != "+") words.push_back(std::move(word));
  }
  return words;
}

bool expand_arguments(const char* tool, int argc, char** argv, std::vector<std::string>* words) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.empty() || arg[0] != '@') {
      words->emplace_back(arg);
      continue;
    }
    std::string path = posix_path(arg.substr(1));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // An empty file sets the fail bit on text, not on in, so it passes and adds no words.
    if (!in || in.bad()) {
      error(tool, "cannot read the response file " + path);
      return false;
    }
    std::vector<std::string> more = response_words(text.str());
    // Words from the file are appended as they are; an @name among them is not expanded again.
    words->insert(words->end(), more.begin(), more.end());
  }
  return true;
}

std::vector<std::string> system_compiler(bool cxx) {
  const char* env = std::getenv(cxx ? "CXX" : "CC");
  std::vector<std::string> argv = response_words(env ? env : "");
  // Also reached when the variable is set but blank.
  if (argv.empty()) argv.push_back(cxx ? "c++" : "cc");
  return argv;
}

int run(const std::vector<std::string>& argv) {
  std::vector<char*> list;
  // The pointers borrow from argv, which must hold at least the program name and outlive the
  // spawn.
  for (const std::string& a : argv) list.push_back(const_cast<char*>(a.c_str()));
  list.push_back(nullptr);
  // Text still buffered here would otherwise appear after the child's output.
  std::fflush(stdout);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns the error number itself, so rc is read rather than errno.
    std::fprintf(stderr, "%s: %s\n", list[0], std::strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Death by a signal is reported the way shells do it: signal 9 gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void warn_dropped(const char* tool, const std::vector<std::string>& dropped) {
  if (dropped.empty()) return;
  std::string list;
  for (const std::string& d : dropped) list += " " + d;
  std::fprintf(stderr, "%s: warning: Windows-only options and files ignored:%s\n", tool, list.c_str());
}

void error(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: error: %s\n", tool, message.c_str());
}

bool standard_option(const char* tool, const char* role, int argc, char** argv) {
  // Beside other words, --help and --version get no special treatment and reach the tool as
  // ordinary words.
  if (argc != 2) return false;
  std::string_view arg = argv[1];
  if (arg == "--version") {
    std::printf("%s (vexa open toolchain front end) %s\n", tool, VEXA_FRONTEND_VERSION);
  } else if (arg == "--help") {
    std::printf(
        "%s: the vexa open toolchain's front end for %s.\n"
        "It takes the words the vexa driver hands this tool, with Windows-style or POSIX\n"
        "paths and @response files, and does the work with the system compiler ($CC, $CXX).\n"
        "Windows-only options are named in a warning and ignored; any other word it cannot\n"
        "place is an error.\n",
        tool, role);
  } else {
    return false;
  }
  return true;
}

bool command_words(const char* tool, const char* role, int argc, char** argv, std::vector<std::string>* words,
                   int* status) {
  if (standard_option(tool, role, argc, argv)) {
    *status = 0;
    return false;
  }
  if (!expand_arguments(tool, argc, argv, words)) {
    *status = kFailed;
    return false;
  }
  return true;
}

}  // namespace frontend
