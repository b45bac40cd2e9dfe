/*
 * Runs the settings command inside the test process against a private store and checks status,
 * output and messages. The Tool fixture redirects the store before each test and lifts the
 * redirection afterwards; its run helper captures both streams through temporary files. One test
 * starts the real program through a shell instead, because a closed standard output has to be
 * arranged from outside. The tests that edit the store file directly or need POSIX devices are
 * left out on Windows.
 */
#include "tools/vexa-settings/settings_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/userstore.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Rewinds first because the stream still stands at the end of what the command wrote. The int
// keeps EOF apart from a byte of value 0xFF.
std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// Each test works on an empty store of its own: a file in a temporary
// directory on POSIX, a registry key of its own on Windows.
class Tool : public ::testing::Test {
 protected:
  // Clears what an earlier run with the same process id may have left. The directory is not
  // created here, so a test that writes the store file itself must first make the parent
  // directories.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexa-tool-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
#ifdef _WIN32
    redirect("Software\\Orvant\\Test-" + std::to_string(plat_process_id()));
#else
    redirect((dir_ / "store" / "environment").string());
#endif
  }
  void TearDown() override {
    // The redirection goes first, so later code in this process does not use a path that is being
    // deleted.
    plat_store_redirect_for_test(nullptr);
    // With an error code, a failed cleanup does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The path is kept in a member, so the pointer handed over stays valid until the next redirect
  // or the end of the test.
  void redirect(const std::string& where) {
    store_at_ = where;
    plat_store_redirect_for_test(store_at_.c_str());
  }
  struct Result {
    int status;
    std::string out, err;
  };
  // Adds the program name, so callers give just the command and its operands. The argument array
  // has no null at its end; the command has to go by the count.
  Result run(std::vector<const char*> args) {
    args.insert(args.begin(), "vexa-settings");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = settings_tool_main(static_cast<int>(args.size()), args.data(), out, err);
    Result r{status, slurp(out), slurp(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }
  fs::path dir_;
  std::string store_at_;
};

TEST_F(Tool, CommandSequence) {
  // The steps share one store and run in order, so each relies on those before it: the list step
  // expects the DBLANG, DBDATE, DELIMIDENT and CLIENT_LOCALE values set above it. A new step that
  // changes the store may alter what later ones should print.
  struct Step {
    std::vector<const char*> args;
    int status;
    const char* out;
    const char* err_part;  // a piece of the message, "" for none
  } steps[] = {
      // clang-format off
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
      {{"set", "dblang", "en_us"}, TOOL_OK, "", ""},
      {{"get", "DBLang"}, TOOL_OK, "en_us\n", ""},
      {{"set", "DBLANG", "fr_fr"}, TOOL_OK, "", ""},
      {{"set", "DBDATE", "MDY4/XYZ"}, TOOL_OK, "", "at most 5 characters"},
      {{"get", "DBDATE"}, TOOL_OK, "MDY4/\n", ""},
      {{"set", "DELIMIDENT", "yes"}, TOOL_OK, "", ""},
      {{"get", "DELIMIDENT"}, TOOL_OK, "y\n", ""},
      {{"set", "CLIENT_LOCALE", "en_us.8859-1"}, TOOL_OK, "", ""},
      {{"list"}, TOOL_OK, "DBDATE=MDY4/\nDBLANG=fr_fr\nCLIENT_LOCALE=en_us.8859-1\nDELIMIDENT=y\n", ""},
      {{"unset", "DBLANG"}, TOOL_OK, "", ""},
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
      {{"set", "DBLANG", ""}, TOOL_OK, "", ""},
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
      // clang-format on
  };
  for (const Step& s : steps) {
    Result r = run(s.args);
    std::string what = s.args[0] + std::string(" ") + (s.args.size() > 1 ? s.args[1] : "");
    EXPECT_EQ(r.status, s.status) << what;
    EXPECT_EQ(r.out, s.out) << what;
    EXPECT_NE(r.err.find(s.err_part), std::string::npos) << what << ": " << r.err;
    // Searching for an empty string succeeds in any text, so the check above cannot notice an
    // unexpected message; this one can.
    if (!*s.err_part) {
      EXPECT_EQ(r.err, "") << what;
    }
  }
}

TEST_F(Tool, RefusedCommands) {
  struct Case {
    std::vector<const char*> args;
    const char* err_part;
  } cases[] = {
      // clang-format off
      {{}, "usage:"},
      {{"frobnicate"}, "usage:"},
      {{"get"}, "usage:"},
      {{"set", "DBLANG"}, "usage:"},
      {{"list", "extra"}, "usage:"},
      {{"set", "NOT_A_SETTING", "x"}, "'NOT_A_SETTING' is not a known setting"},
      {{"get", "CPU"}, "'CPU' is not a known setting"},
      {{"set", "win32user", "me"}, "'WIN32USER' is a process-only setting"},
      {{"unset", "WIN32PASS"}, "'WIN32PASS' is a process-only setting"},
      {{"set", "DBLANG", "a\nDBPATH=b"}, "line break"},
      // clang-format on
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, TOOL_USAGE) << c.err_part;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
  // The line break case tried to slip in DBPATH=b, so DBPATH must still be unset.
  EXPECT_EQ(run({"get", "DBPATH"}).status, TOOL_NOT_SET);
  Result help = run({"--help"});
  EXPECT_EQ(help.status, TOOL_OK);
  // rfind with position 0 tests for a prefix: the help text has to begin with the usage line.
  EXPECT_EQ(help.out.rfind("usage: vexa-settings list\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("The store: " + plat_store_location() + "\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status: 0 success"), std::string::npos) << help.out;
  Result version = run({"--version"});
  EXPECT_EQ(version.status, TOOL_OK);
  EXPECT_EQ(version.out, "vexa-settings " VEXA_VERSION "\n");
}

// set refuses what vexa would refuse at start-up, giving the reason, and
// leaves the store as it was; an unknown name lists the known ones.
TEST_F(Tool, ValuesVexaWouldRefuse) {
  // These two values are the ones a refused set must leave in place.
  ASSERT_EQ(run({"set", "DBDATE", "DMY4-"}).status, TOOL_OK);
  ASSERT_EQ(run({"set", "CLIENT_LOCALE", "en_us.8859-1"}).status, TOOL_OK);
  struct Case {
    const char* name;
    const char* value;
    int status;
    const char* err_part;
  } cases[] = {
      {"DBDATE", "XYZ4", TOOL_USAGE,
       "vexa refuses DBDATE 'XYZ4': Date conversion format must contain a month, day, and year component."},
      {"dbdate", "MDYQQ", TOOL_USAGE, "vexa refuses DBDATE 'MDYQQ'"},
      {"DBDATE", "MDY4/x", TOOL_OK, "vexa reads 'MDY4/'"},  // the part vexa reads passes
      {"CLIENT_LOCALE", "xx_nowhere.0000", TOOL_USAGE,
       "vexa refuses CLIENT_LOCALE 'xx_nowhere.0000': Unable to load locale categories."},
      {"DB_LOCALE", "xx_nowhere.0000", TOOL_USAGE, "vexa refuses DB_LOCALE"},
      {"DB_LOCALE", "en_us.8859-1", TOOL_OK, ""},
      {"ORVANTDIR", "C:\\Program Files\\Orvant", TOOL_OK,
       "warning: vexa cuts ORVANTDIR at its first blank and uses 'C:\\Program'"},
      {"NO_SUCH", "x", TOOL_USAGE,
       "'NO_SUCH' is not a known setting; the known settings are:\n  ORVANTSERVER DBPATH"},
  };
  for (const Case& c : cases) {
    Result r = run({"set", c.name, c.value});
    EXPECT_EQ(r.status, c.status) << c.name << "=" << c.value;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
  // CLIENT_LOCALE still has its first value because its one later set was refused. DBDATE has
  // moved from DMY4- to MDY4/, as "MDY4/x" was accepted with a warning and is read back cut to
  // five characters.
  EXPECT_EQ(run({"get", "CLIENT_LOCALE"}).out, "en_us.8859-1\n");
  EXPECT_EQ(run({"get", "DBDATE"}).out, "MDY4/\n");
  Result unknown = run({"get", "NO_SUCH"});
  EXPECT_EQ(unknown.err.find("WIN32USER"), std::string::npos) << "process-only names are not offered";
  EXPECT_NE(unknown.err.find("OPTMSG"), std::string::npos) << unknown.err;
}

#ifndef _WIN32
// A listing written to a full disk must not look complete.
TEST_F(Tool, FailedOutputWrites) {
  // Gives list and get a value to print; with nothing to write, the full device would not cause a
  // failure.
  ASSERT_EQ(run({"set", "DBLANG", "en"}).status, TOOL_OK);
  for (std::vector<const char*> args :
       std::vector<std::vector<const char*>>{{"list"}, {"get", "DBLANG"}, {"--help"}, {"--version"}}) {
    // Linux lets /dev/full be opened but fails writes to it for lack of space. With buffering, the
    // error appears at the flush in settings_tool_main.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    args.insert(args.begin(), "vexa-settings");
    EXPECT_EQ(settings_tool_main(static_cast<int>(args.size()), args.data(), full, err), TOOL_OUTPUT_FAIL)
        << args[1];
    EXPECT_NE(slurp(err).find("cannot write the output"), std::string::npos) << args[1];
    std::fclose(full);
    std::fclose(err);
  }
}

// The program with standard output closed from the start: a set has nothing
// to write and succeeds; a get that cannot show its value fails.
TEST_F(Tool, ClosedStandardOutput) {
  // The redirection made in SetUp does not reach a child process, so XDG_CONFIG_HOME points it at
  // the test directory, where the store is orvant/environment. A child that did not exit normally
  // gives -1, which equals no ToolStatus.
  auto closed_run = [&](const std::string& args) {
    std::string command =
        "XDG_CONFIG_HOME='" + dir_.string() + "' '" VEXA_SETTINGS_EXE "' " + args + " >&- 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(closed_run("set DBLANG en"), TOOL_OK);
  std::ifstream in(dir_ / "orvant" / "environment");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "DBLANG=en\n");
  EXPECT_EQ(closed_run("get DBLANG"), TOOL_OUTPUT_FAIL);
}

// A store far over any valid size is refused with a message, never rewritten.
TEST_F(Tool, OversizedStore) {
  fs::create_directories(fs::path(store_at_).parent_path());
  // The setting line takes 10 bytes and the filler the full limit of 1048576, so the file is 10
  // bytes too large. Its valid first line shows that the store is refused as a whole and not read
  // in part.
  std::ofstream(store_at_, std::ios::binary) << "DBLANG=en\n" << std::string(PLAT_STORE_MAX_SIZE, '#');
  const auto size = fs::file_size(store_at_);
  for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
           {"list"}, {"get", "DBLANG"}, {"set", "DBLANG", "fr"}, {"unset", "DBLANG"}}) {
    Result r = run(args);
    EXPECT_EQ(r.status, TOOL_STORE_FAIL) << args[0];
    EXPECT_NE(r.err.find("is larger than 1048576 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Neither set nor unset may have touched the file.
  EXPECT_EQ(fs::file_size(store_at_), size);
}

// set replaces the line where it stands, keeping the comment above it.
TEST_F(Tool, SetEditsTheLineInPlace) {
  fs::create_directories(fs::path(store_at_).parent_path());
  std::ofstream(store_at_) << "# language for messages\nDBLANG=en\nDBPATH=/data\n";
  // The name is typed in lower case, yet the line keeps the upper-case spelling of the table, and
  // its neighbours stay where they were.
  ASSERT_EQ(run({"set", "dblang", "fr"}).status, TOOL_OK);
  std::ifstream in(store_at_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "# language for messages\nDBLANG=fr\nDBPATH=/data\n");
}

TEST_F(Tool, UnwritableStore) {
  fs::create_directories(dir_);
  // A regular file where the store's parent directory belongs keeps the store from being created.
  // Permissions would be a weaker obstacle, as root passes them.
  std::ofstream(dir_ / "afile") << "a file where the directory should be";
  redirect((dir_ / "afile" / "environment").string());
  Result r = run({"set", "DBLANG", "en"});
  EXPECT_EQ(r.status, TOOL_STORE_FAIL);
  EXPECT_NE(r.err.find("cannot write the settings store"), std::string::npos) << r.err;
}
#endif

}  // namespace
