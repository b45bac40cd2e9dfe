/*
 * Checks the line breaking of the response file, the end of the run on a write error, and the
 * replacing of extensions. The word cases write to a temporary file and read it back, comparing
 * both the bytes and the column left for the next call. The write-error case goes through
 * link_target with a device that refuses data.
 */
#include "vexaexe/link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace {

std::string written(std::FILE* f) {
  // A stream opened for update needs a repositioning call between writing and reading.
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

struct words_case {
  int family;
  int column;
  const char* text;
  const char* expected;
  int end_column;
};

// One letter past the limit with its blank counted as 80, so it fits on no line and shows that an
// overlong word is written whole.
const std::string w79(79, 'w');

const words_case words_cases[] = {
    // clang-format off
    {FAMILY_MICROSOFT, 0, "a b", "a b ", 4},
    {FAMILY_MICROSOFT, 0, "", "", 0},
    {FAMILY_MICROSOFT, 0, " x", " x ", 3},          // leading blank: an empty word
    {FAMILY_MICROSOFT, 0, "a  \tb", "a  b ", 5},     // extra blanks skipped, the tab leaves an empty word
    {FAMILY_MICROSOFT, 70, "abcdefgh", "\nabcdefgh ", 9},  // 70 + 9 reaches 79
    {FAMILY_MICROSOFT, 69, "abcdefgh", "abcdefgh ", 78},
    {FAMILY_BORLAND, 70, "abcdefgh", "+\nabcdefgh ", 9},
    {FAMILY_MICROSOFT, 0, w79.c_str(), nullptr, 80},  // alone on an empty line
    {FAMILY_MICROSOFT, 1, w79.c_str(), nullptr, 80},  // on a new line
    {FAMILY_MICROSOFT, 5, "ab\ncd", "ab\ncd ", 3},
    // clang-format on
};

TEST(WriteWords, LineBreaksAndColumns) {
  for (const auto& c : words_cases) {
    fresh_run();
    build_settings.compiler_family = c.family;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int column = c.column;
    write_words(f, column, c.text);
    std::string out = written(f);
    std::fclose(f);
    // A null expectation stands for the text plus its blank, after a newline when the line was
    // already begun: from column 1 the 79 letters move down, from column 0 they stay.
    std::string expected = c.expected ? c.expected : (c.column ? "\n" : "") + std::string(c.text) + " ";
    EXPECT_EQ(out, expected) << c.text;
    EXPECT_EQ(column, c.end_column) << c.text;
  }
}

#ifndef _WIN32
// Opening this device succeeds, but data written to it is refused as if the disk were full, so the
// failure shows up on writing or flushing rather than on opening.
std::FILE* open_full_device(const char*, const char*) { return std::fopen("/dev/full", "w"); }

// A response file that cannot be written ends the run with -55909 before
// the linker runs.
TEST(LinkTarget, WriteErrorEndsTheRun) {
  fresh_run();
  build_settings.target_type = TARGET_EXE;
  build_settings.compiler_family = FAMILY_MICROSOFT;
  build_settings.subsystem = "console";
  build_settings.runtime = "msvcrt";
  build_settings.cpu = "i386";
  build_settings.target_name = "x.exe";
  // Only the third entry is replaced; the lookup and spawn functions already in place stay, so a
  // started tool would still show in started_tools.
  plat_seam_for_test({plat_seam().find_executable, plat_seam().spawn_wait, open_full_device});
  int status = 0;
  try {
    link_target();
  } catch (const driver_exited& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55909"});
  EXPECT_TRUE(started_tools.empty());
}
#endif

TEST(WithExtension, ReplacesOrAppends) {
  EXPECT_EQ(with_extension("demo.exe", ".lnk"), "demo.lnk");
  EXPECT_EQ(with_extension("dir.x\\demo", ".rc"), "dir.x\\demo.rc");
  // The dot at position 0 makes the whole name an extension, so nothing of it is left.
  EXPECT_EQ(with_extension(".exe", ".lnk"), ".lnk");
}

}  // namespace
