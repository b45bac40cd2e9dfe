/*
 * Checks the settings store at three levels. Tables of literal text drive plat_store_parse and
 * plat_store_edit without touching any store; the Store fixture then sends writes and reads
 * through a location of its own; the POSIX-only tests at the end look at the file itself, its
 * lock, its links and its size limit. The fixture must point the store away from the user's
 * settings before a test body runs, and it undoes that afterwards, because the location is state
 * of the whole process.
 */
#include "platform/userstore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Flattens entries to one string such as [A|1][B|2], so a single comparison covers names, values,
// order and count; the brackets and bar make kept blanks and empty values visible.
std::string render(const std::vector<PlatStoreEntry>& entries) {
  std::string out;
  for (const PlatStoreEntry& e : entries) out += "[" + e.name + "|" + e.value + "]";
  return out;
}

// Each row is parsed into a fresh vector. Rows with a zero byte pass an explicit length to
// std::string, since building it from the bare literal would stop at that byte.
TEST(StoreParse, Lines) {
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      // clang-format off
      {"plain", "DBPATH=/data\n", "[DBPATH|/data]"},
      {"no final line feed", "A=1\nB=2", "[A|1][B|2]"},
      {"CRLF", "A=1\r\nB=2\r\n", "[A|1][B|2]"},
      {"blank and comment lines", "\n   \n# A=1\n  #B=2\nC=3\n", "[C|3]"},
      {"value keeps blanks and later '='", "A=  x = y  \n", "[A|  x = y  ]"},
      {"name trimmed", "  DBLANG \t=en\n", "[DBLANG|en]"},
      {"empty value", "A=\n", "[A|]"},
      {"no '=' skipped", "JUSTTEXT\nA=1\n", "[A|1]"},
      {"no name skipped", "=value\n  =v\nA=1\n", "[A|1]"},
      {"order kept, repeats kept", "A=1\na=2\n", "[A|1][a|2]"},
      {"only CR on the line", "\r\nA=1\n", "[A|1]"},
      {"zero byte in the name skipped", std::string("DBPATH\0x=1\nB=2\n", 15), "[B|2]"},
      {"embedded zero byte", std::string("A=x\0y\nB=2\n", 10), nullptr},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<PlatStoreEntry> got;
    plat_store_parse(c.text.data(), c.text.size(), &got);
    // A null expectation marks the row whose value holds a zero byte, which a const char* could
    // not express; it is compared with a three-byte std::string instead.
    if (c.expected) {
      EXPECT_EQ(render(got), c.expected) << c.what;
    } else {
      // ASSERT rather than EXPECT, because got[0] below would be out of range on an empty result.
      ASSERT_EQ(got.size(), 2u) << c.what;
      EXPECT_EQ(got[0].value, std::string("x\0y", 3));
    }
  }
}

// A null value in a row asks for removal. The expected texts also fix two details: the stored line
// takes the caller's spelling of the name, and a last line without a line feed gains one even when
// nothing else changes.
TEST(StoreEdit, ReplacesRemovesAndKeepsOtherLines) {
  struct Case {
    const char* what;
    const char* text;
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"add to empty", "", "DBLANG", "en", "DBLANG=en\n"},
      {"replace in place, any case, later repeats dropped", "# keep\ndblang=old\nA=1\nDBLang = older\n",
       "DBLANG", "new", "# keep\nDBLANG=new\nA=1\n"},
      {"comment above stays with its line", "A=1\n# the language\nDBLANG=x\nB=2\n", "DBLANG", "y",
       "A=1\n# the language\nDBLANG=y\nB=2\n"},
      // clang-format off
      {"append when absent", "A=1", "B", "2", "A=1\nB=2\n"},
      {"remove", "A=1\nDBLANG=x\n", "dblang", nullptr, "A=1\n"},
      {"remove absent", "A=1", "B", nullptr, "A=1\n"},
      {"comment naming it kept", "#DBLANG=x\n", "DBLANG", nullptr, "#DBLANG=x\n"},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(plat_store_edit(c.text, c.name, c.value), c.expected) << c.what;
}

// Points the store at a fresh location: a temporary XDG_CONFIG_HOME on
// POSIX, a key of this process's own on Windows.
class Store : public ::testing::Test {
 protected:
  // The process id in the path and key keeps test processes running at the same time apart;
  // remove_all clears what an earlier run with the same id may have left.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexa-store-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
#ifdef _WIN32
    key_ = "Software\\Orvant\\Test-" + std::to_string(plat_process_id());
    plat_store_redirect_for_test(key_.c_str());
#else
    // The string is a member, so its buffer stays valid until after TearDown has unset the
    // variable, even if the environment refers to it directly.
    keep_ = "XDG_CONFIG_HOME=" + (dir_ / "config").string();
    plat_putenv(keep_.data());
#endif
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
#ifdef _WIN32
    plat_store_redirect_for_test(nullptr);
#else
    plat_unsetenv("XDG_CONFIG_HOME");
#endif
  }
  fs::path dir_;
  std::string keep_, key_;
};

TEST_F(Store, WriteThenRead) {
  std::vector<PlatStoreEntry> got;
  ASSERT_EQ(plat_store_write("VEXA_TEST_A", "one two"), 0);
  ASSERT_EQ(plat_store_write("VEXA_TEST_B", "2"), 0);
  ASSERT_EQ(plat_store_write("VEXA_TEST_A", "again"), 0);
  ASSERT_TRUE(plat_store_read(&got));
  // Searches for single entries instead of comparing the whole string, because the registry
  // promises no order for enumerated values.
  std::string all = render(got);
  EXPECT_NE(all.find("[VEXA_TEST_A|again]"), std::string::npos) << all;
  EXPECT_NE(all.find("[VEXA_TEST_B|2]"), std::string::npos) << all;
  EXPECT_EQ(all.find("one two"), std::string::npos) << all;

  ASSERT_EQ(plat_store_write("VEXA_TEST_A", nullptr), 0);
  got.clear();
  ASSERT_TRUE(plat_store_read(&got));
  EXPECT_EQ(render(got).find("VEXA_TEST_A"), std::string::npos);
}

TEST_F(Store, RefusesTextThatWouldBreakTheFormat) {
  EXPECT_EQ(plat_store_write("", "x"), -1);
  EXPECT_EQ(plat_store_write("A=B", "x"), -1);
  // A line feed in the value would turn one write into two lines of the text file, the second
  // setting VEXA_TEST_B.
  EXPECT_EQ(plat_store_write("VEXA_TEST_A", "x\nVEXA_TEST_B=y"), -1);
}

#ifndef _WIN32
TEST_F(Store, OnlyARegularFileIsRead) {
  fs::create_directories(dir_);
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.string().c_str(), 0600), 0);
  fs::create_directories(dir_ / "directory");
  // Each path can trap a naive reader: opening a FIFO for reading normally waits for a writer, a
  // directory opens but has no bytes to read, and /dev/zero never reaches its end.
  for (const fs::path& p : {fifo, dir_ / "directory", fs::path("/dev/zero")}) {
    plat_store_redirect_for_test(p.string().c_str());
    std::vector<PlatStoreEntry> got;
    EXPECT_FALSE(plat_store_read(&got)) << p;  // neither blocks nor reads for ever
    EXPECT_TRUE(got.empty()) << p;
  }
  // The POSIX TearDown only unsets the variable, so the redirect has to be undone here or later
  // tests would use the last path.
  plat_store_redirect_for_test(nullptr);
}

TEST_F(Store, FileLocationAndPermissions) {
  EXPECT_EQ(plat_store_location(), (dir_ / "config" / "orvant" / "environment").string());
  std::vector<PlatStoreEntry> got;
  EXPECT_FALSE(plat_store_read(&got));  // missing file: nothing stored

  ASSERT_EQ(plat_store_write("VEXA_TEST_A", "1"), 0);
  fs::path file = dir_ / "config" / "orvant" / "environment";
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  // The lock file is allowed to stay after a write; any other name in the directory fails the
  // test.
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    EXPECT_TRUE(e.path().filename() == "environment" || e.path().filename() == "environment.lock")
        << "temporary file left behind: " << e.path();
  }
  EXPECT_EQ(fs::status(file.string() + ".lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Without XDG_CONFIG_HOME (or with it empty or relative, which would make
  // the store depend on the current directory) the file is under HOME.
  static char empty[] = "XDG_CONFIG_HOME=";
  // Static arrays outlive the loop, so the environment never refers to a dead buffer.
  static char relative[] = "XDG_CONFIG_HOME=config";
  for (char* setting : {empty, relative}) {
    plat_putenv(setting);
    const char* home = plat_getenv("HOME");
    if (home) {
      EXPECT_EQ(plat_store_location(), std::string(home) + "/.config/orvant/environment") << setting;
    }
  }
}
// Writers started at once each read, edit and replace the file; without
// taking turns the last rename wins and the others' values are lost.
TEST_F(Store, ConcurrentWritersLoseNoUpdate) {
  // Every child writes its own name, and the even ones write twice, so 40 children make 60 writes
  // competing for one file.
  constexpr int WRITERS = 40;
  ASSERT_EQ(plat_store_write("VEXA_TEST_FIRST", "kept"), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < WRITERS; ++i) {
    // Real processes are used, so the turn-taking is tested between processes and not just between
    // threads of one.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit and reports by its status alone; returning from the test body
    // would run TearDown in the child and delete the directory the others are writing to.
    if (pid == 0) {
      std::string name = "VEXA_TEST_" + std::to_string(i);
      int r = plat_store_write(name.c_str(), std::to_string(i).c_str());
      if (r == 0 && i % 2 == 0) r = plat_store_write(name.c_str(), ("v" + std::to_string(i)).c_str());
      ::_exit(r == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // All children are waited for before the store is read, so the read below sees the final state.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<PlatStoreEntry> got;
  ASSERT_TRUE(plat_store_read(&got));
  std::string all = render(got);
  EXPECT_NE(all.find("[VEXA_TEST_FIRST|kept]"), std::string::npos);
  for (int i = 0; i < WRITERS; ++i) {
    // Even writers must show their second value, odd ones their only one: i = 4 wants
    // [VEXA_TEST_4|v4], i = 5 wants [VEXA_TEST_5|5].
    std::string want =
        "[VEXA_TEST_" + std::to_string(i) + "|" + (i % 2 == 0 ? "v" : "") + std::to_string(i) + "]";
    EXPECT_NE(all.find(want), std::string::npos) << want;
  }
  // The 40 names and VEXA_TEST_FIRST make 41 entries; the count also catches a name stored twice,
  // which the searches above would miss.
  EXPECT_EQ(got.size(), WRITERS + 1u);
}

// A store kept elsewhere and linked into place (a dotfile manager's layout)
// is updated where it lives; the link stays.
TEST_F(Store, LinkedStoreIsUpdatedAtItsTarget) {
  fs::path config = dir_ / "config" / "orvant", dotfiles = dir_ / "dotfiles";
  fs::create_directories(config);
  fs::create_directories(dotfiles);
  std::ofstream(dotfiles / "environment") << "# mine\nVEXA_TEST_A=old\n";
  // A relative link target is resolved from the link's own directory, so two steps up from
  // config/orvant lead to dir_ and then into dotfiles.
  fs::create_symlink("../../dotfiles/environment", config / "environment");
  ASSERT_EQ(plat_store_write("VEXA_TEST_A", "new"), 0);
  ASSERT_EQ(plat_store_write("VEXA_TEST_B", "2"), 0);
  EXPECT_TRUE(fs::is_symlink(config / "environment"));
  std::ifstream in(dotfiles / "environment");
  std::stringstream text;
  text << in.rdbuf();
  // Comparing the whole text shows the comment kept, A replaced in place and B appended after it.
  EXPECT_EQ(text.str(), "# mine\nVEXA_TEST_A=new\nVEXA_TEST_B=2\n");

  // A dangling link gets its target created.
  fs::remove(dotfiles / "environment");
  ASSERT_EQ(plat_store_write("VEXA_TEST_C", "3"), 0);
  EXPECT_TRUE(fs::is_symlink(config / "environment"));
  EXPECT_TRUE(fs::is_regular_file(dotfiles / "environment"));
}

// The lock file beside the store is never opened through a planted link.
TEST_F(Store, PlantedLinkAtTheLockIsRefused) {
  fs::path config = dir_ / "config" / "orvant";
  fs::create_directories(config);
  std::ofstream(dir_ / "victim") << "untouched";
  fs::create_symlink(dir_ / "victim", config / "environment.lock");
  EXPECT_EQ(plat_store_write("VEXA_TEST_A", "1"), -1);
  std::ifstream in(dir_ / "victim");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "untouched");
  // The refusal has to come before the store is created, so no file may appear.
  EXPECT_FALSE(fs::exists(config / "environment"));
}

// A store over the bound reads as unreadable without being held in memory,
// and is never rewritten (that would lose what it holds).
TEST_F(Store, StoreOverTheSizeBound) {
  fs::path file = dir_ / "config" / "orvant" / "environment";
  fs::create_directories(file.parent_path());
  const std::string line = "VEXA_TEST_A=1\n";
  // The setting takes 14 bytes and the '#' filler the other 1048562, giving exactly 1048576. The
  // filler is a single comment line, so the text still holds just one entry.
  std::string at_bound = line + std::string(PLAT_STORE_MAX_SIZE - line.size(), '#');
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {{at_bound, true}, {at_bound + "\n", false}};
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    std::vector<PlatStoreEntry> got;
    // Starts as a state neither case expects, so a read that left it untouched would fail the
    // check.
    PlatStoreState state = PLAT_STORE_MISSING;
    EXPECT_EQ(plat_store_read(&got, &state), c.readable) << c.text.size();
    EXPECT_EQ(state, c.readable ? PLAT_STORE_READ : PLAT_STORE_TOO_LARGE);
    EXPECT_EQ(got.size(), c.readable ? 1u : 0u);
    // At the bound the edit would add a line feed and 14 bytes for the new line, 1048591 in all;
    // the larger text is already too big to be read. The size check below shows the file was left
    // alone.
    EXPECT_EQ(plat_store_write("VEXA_TEST_B", "2"), -1) << "a result over the bound is never written";
    EXPECT_EQ(fs::file_size(file), c.text.size());
  }
}
#endif

}  // namespace
