#include "platform/userstore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string render(const std::vector<PlatStoreEntry>& entries) {
  std::string out;
  for (const PlatStoreEntry& e : entries) out += "[" + e.name + "|" + e.value + "]";
  return out;
}

TEST(StoreParse, Lines) {
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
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
  };
  for (const Case& c : cases) {
    std::vector<PlatStoreEntry> got;
    plat_store_parse(c.text.data(), c.text.size(), &got);
    if (c.expected) {
      EXPECT_EQ(render(got), c.expected) << c.what;
    } else {
      ASSERT_EQ(got.size(), 2u) << c.what;
      EXPECT_EQ(got[0].value, std::string("x\0y", 3));
    }
  }
}

TEST(StoreEdit, ReplacesRemovesAndKeepsOtherLines) {
  struct Case {
    const char* what;
    const char* text;
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"add to empty", "", "DBLANG", "en", "DBLANG=en\n"},
      {"replace any case", "# keep\ndblang=old\nA=1\nDBLang = older\n", "DBLANG", "new",
       "# keep\nA=1\nDBLANG=new\n"},
      {"remove", "A=1\nDBLANG=x\n", "dblang", nullptr, "A=1\n"},
      {"remove absent", "A=1", "B", nullptr, "A=1\n"},
      {"comment naming it kept", "#DBLANG=x\n", "DBLANG", nullptr, "#DBLANG=x\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat_store_edit(c.text, c.name, c.value), c.expected) << c.what;
}

// Points the store at a fresh location: a temporary XDG_CONFIG_HOME on
// POSIX, a key of this process's own on Windows.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexa-store-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
#ifdef _WIN32
    key_ = "Software\\Orvant\\Test-" + std::to_string(plat_process_id());
    plat_store_redirect_for_test(key_.c_str());
#else
    keep_ = "XDG_CONFIG_HOME=" + (dir_ / "config").string();
    plat_putenv(keep_.data());
#endif
  }
  void TearDown() override {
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
  EXPECT_EQ(plat_store_write("VEXA_TEST_A", "x\nVEXA_TEST_B=y"), -1);
}

#ifndef _WIN32
TEST_F(Store, OnlyARegularFileIsRead) {
  fs::create_directories(dir_);
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.string().c_str(), 0600), 0);
  fs::create_directories(dir_ / "directory");
  for (const fs::path& p : {fifo, dir_ / "directory", fs::path("/dev/zero")}) {
    plat_store_redirect_for_test(p.string().c_str());
    std::vector<PlatStoreEntry> got;
    EXPECT_FALSE(plat_store_read(&got)) << p;  // neither blocks nor reads for ever
    EXPECT_TRUE(got.empty()) << p;
  }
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
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename(), "environment") << "temporary file left behind";

  // Without XDG_CONFIG_HOME (or with it empty) the file is under HOME.
  static char empty[] = "XDG_CONFIG_HOME=";
  plat_putenv(empty);
  const char* home = plat_getenv("HOME");
  if (home) {
    EXPECT_EQ(plat_store_location(), std::string(home) + "/.config/orvant/environment");
  }
}
#endif

}  // namespace
