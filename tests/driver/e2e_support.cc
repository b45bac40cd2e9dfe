/*
 * Builds a scratch installation for each test, runs the real vexa in it as a child process and
 * collects its exit status, output and tool log. SetUp() lays out the directories and copies one
 * fake program under the tools' names; prepare_run() must then come before each start, because it
 * stores the settings, deletes the old log and puts the fake tools first on PATH. run() does both
 * steps, and the expect_ functions compare its result with expanded texts. Environment, current
 * directory and the Windows registry key belong to the process or user, so tests cannot share a
 * process in parallel.
 */
#include "tests/driver/e2e_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; posix_spawn() below needs the variable to pass on
// what set_env() changed.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// These go into the PATH directory, with ".exe" in their names on POSIX too. vexac and vexamf are
// handled apart, as they belong in the installation's lib directory.
const char* const kToolNames[] = {"cl.exe", "link.exe", "rc.exe", "bcc32.exe", "tlink32.exe", "brc32.exe"};
// Read once before the tests start. Each run puts bin_ in front of this value, so PATH does not
// grow from run to run.
const std::string kOriginalPath = std::getenv("PATH") ? std::getenv("PATH") : "";

#ifdef _WIN32
const char* const kExe = ".exe";
const char kPathListSep = ';';
#else
const char* const kExe = "";
const char kPathListSep = ':';
#endif

// Replaces the stored settings as a whole, so a value from an earlier run cannot linger: the
// registry key is deleted first, and on POSIX opening the file empties it.
void store_settings(const std::map<std::string, std::string>& values, const fs::path& config) {
#ifdef _WIN32
  (void)config;
  HKEY key;
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvant\\Environment");
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvant\\Environment", 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  // The size of a REG_SZ value includes the closing null, so "0" is stored as two bytes.
  for (const auto& [name, value] : values)
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
#else
  fs::create_directories(config / "orvant");
  std::ofstream out(config / "orvant" / "environment");
  for (const auto& [name, value] : values) out << name << "=" << value << "\n";
  set_env("XDG_CONFIG_HOME", config.string().c_str());
#endif
}

// How the run's standard descriptors are set up (POSIX only, beyond `out`).
struct redirection {
  fs::path out;             // standard error, and output unless `stdout_to`
  std::string stdout_to;    // "" : standard output goes to `out`
  std::vector<int> closed;  // standard descriptors closed in the run
};

// Waits for the program and returns its exit status. On POSIX, -1000 means that it did not start
// or was ended by a signal; a real status lies between 0 and 255, so the two cannot be confused.
// args[0] is the name the program sees, while exe is the path that is started.
int spawn_redirected(const std::string& exe, const std::vector<std::string>& args, const redirection& how) {
  const fs::path& out = how.out;
#ifdef _WIN32
  std::vector<std::string> quoted;
  // Windows hands a program one command line, with the arguments joined by blanks. Without quotes,
  // "my file.c" would arrive as two arguments.
  for (const auto& a : args) quoted.push_back(a.find(' ') == std::string::npos ? a : "\"" + a + "\"");
  std::vector<const char*> argv;
  // The pointers refer to the strings in quoted, so that vector must be complete before this loop
  // and stay unchanged until the spawn.
  for (const auto& a : quoted) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // Text still buffered by the test program would otherwise be written to the run's output file
  // once descriptor 1 is redirected.
  std::fflush(stdout);
  // The child inherits descriptors 1 and 2, so this process redirects its own for the length of
  // the run and needs the copies to restore them.
  int saved_out = _dup(1), saved_err = _dup(2);
  int fd = _open(out.string().c_str(), _O_CREAT | _O_WRONLY | _O_TRUNC | _O_BINARY, 0600);
  _dup2(fd, 1);
  _dup2(fd, 2);
  intptr_t rc = _spawnv(_P_WAIT, exe.c_str(), argv.data());
  _dup2(saved_out, 1);
  _dup2(saved_err, 2);
  _close(fd);
  _close(saved_out);
  _close(saved_err);
  return static_cast<int>(rc);
#else
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is an empty file, not whatever the test run was given.
  const std::string in = (out.parent_path() / "stdin.txt").string();
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Sharing one open file gives both streams a common write position, so output and error text
  // follow each other instead of overwriting. Descriptor 2 must already be open, as the actions
  // run in the order they were added.
  if (how.stdout_to.empty())
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, how.stdout_to.c_str(), O_WRONLY, 0);
  // Comes after the opens, because a later open would bring a closed descriptor back.
  for (int fd : how.closed) posix_spawn_file_actions_addclose(&actions, fd);
  // Only the three standard descriptors reach vexa, so what its tools
  // inherit is what vexa itself left open.
  constexpr int kHighestInherited = 1023;
  for (int fd = 3; fd <= kHighestInherited; ++fd)
    if (fcntl(fd, F_GETFD) != -1) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1000;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
#endif
}

// Text mode turns CR LF into LF on Windows, so expected texts need only "\n". A missing file gives
// "".
std::string slurp(const fs::path& p, bool text) {
  std::ifstream in(p, text ? std::ios::in : std::ios::in | std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

void set_env(const std::string& name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows, whereas the POSIX branch keeps it set and
  // empty.
  _putenv_s(name.c_str(), value ? value : "");
#else
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
#endif
}

std::string built_path(const char* path) {
#ifdef _WIN32
  // A path such as "/b/vexa" becomes "Z:/b/vexa"; one that does not start with a slash is left
  // alone.
  if (path[0] == '/') return std::string("Z:") + path;
#endif
  return path;
}

// Also called in the middle of a test to restore removed tools. It deletes the work directory with
// its files but leaves settings and env as they are.
void DriverTest::SetUp() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps runs from different build trees apart.
#ifdef _WIN32
  const int pid = _getpid();
#else
  const int pid = static_cast<int>(getpid());
#endif
  root_ = fs::temp_directory_path() / ("vexa-e2e-" + std::string(info->name()) + "-" + std::to_string(pid));
  // Needed for repeated calls as well: copy_file() fails when its target already exists.
  fs::remove_all(root_);
  // ORVANTDIR is "../orvant" seen from the work directory: as long as the
  // usual c:\orvant, so response-file lines break at the same places.
  install_ = root_ / "orvant";
  bin_ = root_ / "bin";
  work_ = root_ / "work";
  config_ = root_ / "config";
  for (const auto& d : {install_ / "lib", bin_, work_, config_}) fs::create_directories(d);
  fs::path fake = built_path(VEXA_FAKE_TOOL);
  // One program can play each tool because it takes its name from argv[0].
  for (const char* tool : kToolNames) fs::copy_file(fake, bin_ / tool);
  for (const char* tool : {"vexac", "vexamf"})
    fs::copy_file(fake, install_ / "lib" / (std::string(tool) + kExe));
#ifdef _WIN32
  // The copies need the run-time DLLs that lie beside the built programs.
  for (const auto& entry : fs::directory_iterator(fake.parent_path()))
    if (entry.path().extension() == ".dll")
      for (const auto& dir : {bin_, install_ / "lib"})
        fs::copy_file(entry.path(), dir / entry.path().filename());
#endif
  fs::path messages = built_path(VEXA_MSG_DIR);
  if (fs::exists(messages)) fs::copy(messages, install_ / "msg", fs::copy_options::recursive);
}

void DriverTest::TearDown() {
#ifdef _WIN32
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvant\\Environment");
#endif
  // Variables from env are removed, not set back to a value they had before the test.
  for (const auto& name : env_set_) set_env(name, nullptr);
  env_set_.clear();
  for (const char* name : {"VEXA_FAKE_LOG", "XDG_CONFIG_HOME"}) set_env(name, nullptr);
  set_env("PATH", kOriginalPath.c_str());
  std::error_code ignored;
  // With an error code, a file that cannot be deleted does not throw out of the cleanup.
  fs::remove_all(root_, ignored);
}

void DriverTest::prepare_run() {
  auto values = settings;
  // emplace() adds the default only when the test gave no ORVANTDIR. An empty one given by the
  // test survives this line and is erased by the next.
  values.emplace("ORVANTDIR", "../orvant");
  if (values["ORVANTDIR"].empty()) values.erase("ORVANTDIR");
  store_settings(values, config_);
  fs::path log = root_ / "log.txt";
  // The fake tools append to the log, so an old one would add its lines to this run.
  fs::remove(log);
  set_env("VEXA_FAKE_LOG", log.string().c_str());
  set_env("PATH", (bin_.string() + kPathListSep + kOriginalPath).c_str());
  // Clears the variables of the previous run first, so a name no longer in env does not reach this
  // one.
  for (const auto& name : env_set_) set_env(name, nullptr);
  env_set_.clear();
  for (const auto& [name, value] : env) {
    set_env(name, value.c_str());
    env_set_.push_back(name);
  }
}

vexa_run DriverTest::run(const std::vector<std::string>& args) {
  prepare_run();
  fs::path log = root_ / "log.txt";
  std::vector<std::string> argv = {"vexa"};
  argv.insert(argv.end(), args.begin(), args.end());
  fs::path previous = fs::current_path();
  // The child starts in the current directory of this process, and "../orvant" is right only from
  // the work directory.
  fs::current_path(work_);
  vexa_run result;
  result.status =
      spawn_redirected(built_path(VEXA_EXE), argv, {root_ / "out.txt", stdout_to, closed_streams});
  fs::current_path(previous);
  result.out = slurp(root_ / "out.txt", true);
  std::istringstream logged(slurp(log, true));
  for (std::string line; std::getline(logged, line);) result.log.push_back(line);
  return result;
}

void DriverTest::write(const std::string& name, const std::string& text) {
  // Binary mode keeps "\r\n" in command files as given. The temporary stream closes at the end of
  // the statement, so the text is on disk before vexa starts.
  std::ofstream(work_ / name, std::ios::binary) << text;
}

std::string DriverTest::read(const std::string& name) {
  return fs::exists(work_ / name) ? slurp(work_ / name, true) : "";
}

// Tries both places, since removing a file that is not there is no error. The caller gives "vexac"
// without a suffix but "cl.exe" with it.
void DriverTest::remove_tool(const std::string& name) {
  fs::remove(bin_ / name);
  fs::remove(install_ / "lib" / (name + kExe));
}

std::string DriverTest::expand(std::string text) const {
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
  // Only the markers change, and backslashes in the text stay: "$I\lib" becomes "../orvant\lib",
  // while "$I$Slib" becomes "../orvant/lib" on POSIX. The loop ends because the replacement holds
  // no "$I".
  for (std::size_t p; (p = text.find("$I")) != std::string::npos;) text.replace(p, 2, "../orvant");
  for (std::size_t p; (p = text.find("$S")) != std::string::npos;) text.replace(p, 2, sep);
  return text;
}

void DriverTest::expect_log(const vexa_run& r, const lines& log, const std::string& what) const {
  lines expected;
  for (const auto& l : log) expected.push_back(expand(l));
  EXPECT_EQ(joined(r.log), joined(expected)) << what;
}

void DriverTest::expect_output_in_order(const vexa_run& r, const lines& texts,
                                        const std::string& what) const {
  std::size_t at = 0;
  for (const auto& raw : texts) {
    const std::string text = expand(raw);
    std::size_t found = r.out.find(text, at);
    EXPECT_NE(found, std::string::npos) << what << ": no \"" << text << "\" in\n" << r.out;
    // The next search starts behind this match, so a text listed twice must occur twice. After a
    // miss the position stays, and the remaining texts are still checked.
    if (found != std::string::npos) at = found + text.size();
  }
}

void DriverTest::expect_failure(const failure_case& c) {
  // Replaces the whole map. An empty fail names no tool, so the fake tools return 0.
  env = {{"VEXA_FAKE_FAIL", c.fail}};
  if (c.missing) remove_tool(c.missing);
  vexa_run r = run(c.args);
  // This wipes the work directory, so the checks below may use only what r already holds.
  if (c.missing) SetUp();  // put the tools back for the next case
  EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
  expect_log(r, c.log, c.name);
  expect_output_in_order(r, c.output, c.name);
  for (const auto& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << c.name << "\n" << r.out;
}

std::string joined(const lines& v) {
  std::string out;
  for (const auto& s : v) out += s + "\n";
  return out;
}
