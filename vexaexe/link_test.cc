#include "vexaexe/link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace {

std::string written(std::FILE* f) {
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

const std::string w79(79, 'w');

const words_case words_cases[] = {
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
    std::string expected = c.expected ? c.expected : (c.column ? "\n" : "") + std::string(c.text) + " ";
    EXPECT_EQ(out, expected) << c.text;
    EXPECT_EQ(column, c.end_column) << c.text;
  }
}

TEST(WithExtension, ReplacesOrAppends) {
  EXPECT_EQ(with_extension("demo.exe", ".lnk"), "demo.lnk");
  EXPECT_EQ(with_extension("dir.x\\demo", ".rc"), "dir.x\\demo.rc");
  EXPECT_EQ(with_extension(".exe", ".lnk"), ".lnk");
}

}  // namespace
