/*
 * Runs the platform layer's functions against the real operating system, since no test here
 * installs a seam. Tests that need files use one fixture under several names; it gives each test
 * its own directory and a spawn method that turns words into an argument list for plat_spawn_wait.
 * The child is usually the helper program built beside this one, which leaves its arguments or
 * command line in a file for the test to read back. The remaining tests check variables, file
 * access, process identity and console rows directly.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// plat_find_executable adds no extension, so tests must put this one into the file names they
// create and look up.
const char kExe[] = ".exe";
#else
const char kExe[] = "";
#endif

// The helper must stand in the test program's own directory. If the program path cannot be told,
// the result is a bare file name, relative to the current directory.
std::string helper_path() {
  return (fs::path(plat_program_path()).parent_path() / (std::string("platform_test_helper") + kExe))
      .string();
}

// Binary mode keeps line ends as the child wrote them. A file that cannot be opened reads as "",
// the same as an empty one.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh temporary directory, removed afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep simultaneous runs apart, as in
    // "vexa-plat-4242-StartErrors". A directory left by an earlier process with the same id is
    // cleared first.
    dir_ = fs::temp_directory_path() / ("vexa-plat-" + std::to_string(plat_process_id()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The first word becomes argv[0]; the file started is `path`, or the helper when that is empty.
  // The pointers in argv borrow from `words`, which outlives the call because plat_spawn_wait
  // returns only after the child has ended.
  int spawn(std::vector<std::string> words, PlatStartError* err, std::string path = "") {
    if (path.empty()) path = helper_path();
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return plat_spawn_wait(path.c_str(), argv.data(), err);
  }
  fs::path dir_;
};

using Spawn = TempDir;

TEST_F(Spawn, ChildExitStatusIsReturned) {
  std::vector<int> statuses = {0, 1, 2, 42, 255};
#ifdef _WIN32
  // Windows keeps the whole 32 bits: a child's -1 or crash status is a
  // status, not a start error.
  statuses.insert(statuses.end(), {-1, -1073741819, 1000000});
#endif
  for (int status : statuses) {
    // Starts at a wrong value, so PLAT_START_NONE afterwards proves that the call itself reset it.
    PlatStartError err = PLAT_START_OTHER;
    EXPECT_EQ(spawn({"helper", "exit", std::to_string(status)}, &err), status);
    EXPECT_EQ(err, PLAT_START_NONE) << status;
  }
}

TEST_F(Spawn, ArgumentsReachTheChildWithoutAShell) {
  fs::path log = dir_ / "args.txt";
  // A shell would expand, split or redirect most of these. None holds a blank, because on Windows
  // that would split the word in two.
  std::vector<std::string> odd = {"$HOME", "*", "a;b", "x|y", ">out", "%PATH%", "-Dq='1'", "back\\slash"};
  std::vector<std::string> words = {"helper", "args", log.string()};
  words.insert(words.end(), odd.begin(), odd.end());
  PlatStartError err;
  ASSERT_EQ(spawn(words, &err), 0);
  std::string expected;
  for (const std::string& w : odd) expected += w + "\n";
  EXPECT_EQ(read_file(log), expected);
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(Spawn, WordWithBlanks) {
  fs::path log = dir_ / "args.txt";
  PlatStartError err;
  ASSERT_EQ(spawn({"helper", "args", log.string(), "two words"}, &err), 0);
#ifdef _WIN32
  // The words are joined with blanks and not quoted.
  EXPECT_EQ(read_file(log), "two\nwords\n");
#else
  EXPECT_EQ(read_file(log), "two words\n");
#endif
}

#ifdef _WIN32
TEST_F(Spawn, CommandLineIsTheWordsJoinedWithSingleBlanks) {
  fs::path log = dir_ / "cmdline.txt";
  PlatStartError err;
  // The two blanks ending "-WC  " and the joining one make three before "a". The helper writes its
  // raw command line, since argv would no longer show them.
  ASSERT_EQ(spawn({"helper", "cmdline", log.string(), "-WC  ", "a b", "x"}, &err), 0);
  EXPECT_EQ(read_file(log), "helper cmdline " + log.string() + " -WC   a b x");
}
#endif

TEST_F(Spawn, PendingOutputIsWrittenBeforeTheChildRuns) {
  fs::path log = dir_ / "order.txt";
  std::FILE* f = std::fopen(log.string().c_str(), "ab");
  ASSERT_NE(f, nullptr);
  // Without a flush before the start, this line would leave the buffer only at fclose, and the
  // file would read "child" before "parent".
  std::fputs("parent\n", f);  // still buffered
  PlatStartError err;
  EXPECT_EQ(spawn({"helper", "append", log.string(), "child"}, &err), 0);
  std::fclose(f);
  EXPECT_EQ(read_file(log), "parent\nchild\n");
}

#ifndef _WIN32
TEST_F(Spawn, ChildKilledBySignalIsAFailure) {
  PlatStartError err;
  int status = spawn({"helper", "signal"}, &err);
  // The exact status is left open; it must only differ from success and from the -1 of a failed
  // start.
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
  EXPECT_EQ(err, PLAT_START_NONE);
}
#endif

TEST_F(Spawn, StartErrors) {
  fs::path garbage = dir_ / (std::string("garbage") + kExe);
  std::ofstream(garbage) << "this is not a program\n";
  // With the execute permission set, POSIX refuses the file for its format rather than for its
  // mode.
  fs::permissions(garbage, fs::perms::owner_all, fs::perm_options::add);
  fs::path plain = dir_ / "plain.txt";
  std::ofstream(plain) << "data\n";
  fs::create_directories(dir_ / "subdir");
#ifdef _WIN32
  // Having no dot, this name is first tried with ".com" and ".exe"; neither exists, so the file
  // itself is checked and lacks the "MZ" signature.
  std::ofstream(dir_ / "noext") << "data\n";
  std::ofstream(dir_ / "tool.bat") << "@echo off\r\n";
#endif

  struct Case {
    const char* what;
    fs::path path;
    PlatStartError error;
  } cases[] = {
      // clang-format off
      {"missing file", dir_ / "missing", PLAT_START_NOENT},
      {"missing directory", dir_ / "nodir" / "tool", PLAT_START_NOENT},
      {"file in place of a directory", plain / "tool", PLAT_START_NOENT},
      {"bad format", garbage, PLAT_START_NOEXEC},
      {"directory", dir_ / "subdir", PLAT_START_OTHER},
  // clang-format on
#ifdef _WIN32
      // The file started is checked, whatever name led to it.
      // clang-format off
      {"bad format reached without extension", dir_ / "garbage", PLAT_START_NOEXEC},
      {"file without extension", dir_ / "noext", PLAT_START_NOEXEC},
      {"batch file, never run through a shell", dir_ / "tool.bat", PLAT_START_NOEXEC},
  // clang-format on
#else
      {"not executable", plain, PLAT_START_OTHER},
#endif
  };
  for (const Case& c : cases) {
    PlatStartError err = PLAT_START_NONE;
    EXPECT_EQ(spawn({"tool"}, &err, c.path.string()), -1) << c.what;
    EXPECT_EQ(err, c.error) << c.what;
  }
}

TEST_F(Spawn, ArgumentListTooLong) {
  PlatStartError err = PLAT_START_NONE;
  // 300000 characters far exceed the 32767 that Windows allows for a whole command line.
  EXPECT_EQ(spawn({"helper", "exit", "0", std::string(300000, 'a')}, &err), -1);
  EXPECT_EQ(err, PLAT_START_2BIG);
}

using Search = TempDir;

TEST_F(Search, FindsExecutableFilesAlongPath) {
  fs::path bin1 = dir_ / "bin1", bin2 = dir_ / "bin2";
  fs::create_directories(bin1);
  fs::create_directories(bin2);
  std::string tool = std::string("vexa-test-tool") + kExe;
  // The tool goes only into the second directory, so finding it shows that the search continues
  // past the first.
  fs::copy_file(helper_path(), bin2 / tool);
#ifndef _WIN32
  // A same-named file that is not executable, and a directory, come first
  // on PATH and are passed over.
  std::ofstream(bin1 / tool) << "x";
  fs::create_directories(bin1 / "vexa-test-dir");
  fs::copy_file(helper_path(), bin2 / "vexa-test-dir");
#endif
  // Copied into a string, because the pointer from the environment may not outlast the change of
  // PATH.
  std::string saved = plat_getenv("PATH") ? plat_getenv("PATH") : "";
#ifdef _WIN32
  std::string path_text = "PATH=" + bin1.string() + ";" + bin2.string();
#else
  std::string path_text = "PATH=" + bin1.string() + ":" + bin2.string();
#endif
  static std::string keep;  // the environment keeps the text
  keep = path_text;
  ASSERT_EQ(plat_putenv(keep.data()), 0);

  // From here on failures must not end the test early, or PATH would stay changed for later tests;
  // hence EXPECT and not ASSERT.
  std::string found;
  EXPECT_TRUE(plat_find_executable(tool.c_str(), &found));
  // Compares the files themselves, as the path found may be spelled differently.
  EXPECT_TRUE(fs::equivalent(found, bin2 / tool)) << found;
#ifndef _WIN32
  EXPECT_TRUE(plat_find_executable("vexa-test-dir", &found));
  EXPECT_EQ(fs::path(found), bin2 / "vexa-test-dir");
#endif
  EXPECT_FALSE(plat_find_executable("vexa-no-such-tool.exe", &found));
  EXPECT_FALSE(plat_find_executable("", &found));

  // A second string is needed: assigning to `keep` would alter text the environment may still be
  // using.
  static std::string restore;
  restore = "PATH=" + saved;
  plat_putenv(restore.data());
}

using Files = TempDir;

TEST_F(Files, ReadTest) {
  std::ofstream(dir_ / "f.txt") << "x";
  fs::create_directories(dir_ / "d");
  EXPECT_TRUE(plat_can_read((dir_ / "f.txt").string().c_str()));
  EXPECT_FALSE(plat_can_read((dir_ / "missing.txt").string().c_str()));
  EXPECT_FALSE(plat_can_read((dir_ / "d").string().c_str()));
  EXPECT_FALSE(plat_can_read(""));
  EXPECT_FALSE(plat_can_read(nullptr));
}

TEST(Environment, PutReadUnset) {
  // Static and writable, since plat_putenv takes a char* and the environment may refer to the text
  // after the test returns.
  static char text[] = "VEXA_PLAT_TEST_VAR=some value";
  ASSERT_EQ(plat_putenv(text), 0);
  ASSERT_NE(plat_getenv("VEXA_PLAT_TEST_VAR"), nullptr);
  EXPECT_STREQ(plat_getenv("VEXA_PLAT_TEST_VAR"), "some value");
  plat_unsetenv("VEXA_PLAT_TEST_VAR");
  EXPECT_EQ(plat_getenv("VEXA_PLAT_TEST_VAR"), nullptr);
  static char no_equals[] = "VEXA_PLAT_NO_EQUALS";
  static char no_name[] = "=value";
  EXPECT_EQ(plat_putenv(no_equals), -1);
  EXPECT_EQ(plat_putenv(no_name), -1);
  EXPECT_EQ(plat_putenv(nullptr), -1);
  EXPECT_EQ(plat_getenv(nullptr), nullptr);
}

TEST(Process, IdentityAndConsole) {
  EXPECT_GT(plat_process_id(), 0);
  std::string self = fs::path(plat_program_path()).filename().string();
  // Ties the test to its program's name: a renamed build target fails here.
  EXPECT_EQ(self, std::string("platform_test") + kExe);
  // Rows are checked only when output is redirected, where 0 is certain; a real terminal may have
  // any height.
  if (!plat_stdout_is_terminal()) {
    EXPECT_EQ(plat_console_rows(), 0);
  }
}

}  // namespace
