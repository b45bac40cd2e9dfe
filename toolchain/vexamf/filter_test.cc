/*
 * Checks the filter at two levels: filter() on strings in memory, and run() on files on disk. The
 * table test passes each input through filter() twice, with comments left alone and with comments
 * escaped, and compares the text. The file test builds a scratch directory named after the
 * process, runs the command there and looks at exit status, file bytes, file type and permissions.
 * Its steps share that directory and the file made first, so their order matters.
 */
#include "toolchain/vexamf/filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolchain/vexamf/tool.h"

namespace vexamf {
namespace {

TEST(VexamfFilter, BytesOutsideAsciiInLiteralsBecomeEscapes) {
  const struct {
    const char* in;
    const char* out;
    const char* out_with_comments;
  } cases[] = {
      // clang-format off
      {"s = \"caf\xc3\xa9\";", "s = \"caf\\303\\251\";", nullptr},
      {"c = '\xe9'; x = \"\\\"\xe9\";", "c = '\\351'; x = \"\\\"\\351\";", nullptr},
      {"u8\"\xc3\xa9\"", "u8\"\\303\\251\"", nullptr},
      // clang-format on
      // Wide literals hold characters: the same character by its name.
      {"L\"\xc3\xa9\" u'\xe2\x82\xac' U\"\xf0\x9f\x98\x80\"", "L\"\\u00E9\" u'\\u20AC' U\"\\U0001F600\"",
       nullptr},
      {"L\"\xe9\"", "L\"\xe9\"", nullptr},
      {"L\"\xc2\x85\xc2\xa0\"", "L\"\\205\\u00A0\"", nullptr},
      // Raw strings read no escapes, header names are no literals: unchanged.
      {"R\"x(\xc3\xa9)x\" \"\xe9\"", "R\"x(\xc3\xa9)x\" \"\\351\"", nullptr},
      {"#include \"\xe9.h\"\n  # include <\xe9>\nchar* s = \"\xe9\";",
       "#include \"\xe9.h\"\n  # include <\xe9>\nchar* s = \"\\351\";", nullptr},
      {"#include \"\xe9.h\" /* \xe9 */ // \xe9", "#include \"\xe9.h\" /* \xe9 */ // \xe9",
       "#include \"\xe9.h\" /* \\351 */ // \\351"},
      {"/* \xe9 */ // \xe9\nint \xe9;", "/* \xe9 */ // \xe9\nint \xe9;", "/* \\351 */ // \\351\nint \xe9;"},
      // A digit separator opens no character literal.
      {"int n = 1'000; // \xe9", "int n = 1'000; // \xe9", "int n = 1'000; // \\351"},
      {"\"unclosed \xe9\nint \xe9;", "\"unclosed \\351\nint \xe9;", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter(c.in, false), c.out) << c.in;
    EXPECT_EQ(filter(c.in, true), c.out_with_comments ? c.out_with_comments : c.out) << c.in;
  }
}

TEST(VexamfFilter, RewritesTheFileInPlace) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("vexamf-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "a.c").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before run() reads it.
  std::ofstream(file, std::ios::binary) << "/* \xe9 */ char* s = \"\xe9\";\n";
  EXPECT_EQ(run({"-comm", "-all", file}), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "/* \\351 */ char* s = \"\\351\";\n");
  EXPECT_EQ(run({(dir / "missing.c").string()}), 1);

  // A link in the file's place is replaced, not written through; the mode stays.
  std::string target = (dir / "target.c").string(), link = (dir / "link.c").string();
  std::ofstream(target, std::ios::binary) << "char* s = \"\xe9\";\n";
  // A mode of 0640 is unlikely to match what a newly created file gets by default, so a lost mode
  // shows up below.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, link);
  EXPECT_EQ(run({link}), 0);
  // symlink_status does not follow links, so this holds once the link itself has become a regular
  // file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  EXPECT_EQ(fs::status(link).permissions(), fs::status(target).permissions());
  std::ifstream original(target, std::ios::binary);
  std::stringstream kept;
  kept << original.rdbuf();
  EXPECT_EQ(kept.str(), "char* s = \"\xe9\";\n");

  // Neither a FIFO (which would block) nor a directory is a file to filter.
  std::string fifo = (dir / "fifo.c").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "dir.c");
  EXPECT_EQ(run({fifo}), 1);
  EXPECT_EQ(run({(dir / "dir.c").string()}), 1);
  EXPECT_EQ(run({}), 1);
  // The unknown option ends the run while arguments are still being read, before a file is opened.
  EXPECT_EQ(run({"-x", file}), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vexamf
