/*
 * Checks `format_message` with one number and one string per call: each value is used at most
 * once, and odd or unfinished conversions still give bounded text.
 */
#include "vexaexe/emit.h"

#include <gtest/gtest.h>

namespace {

// A null `expected` means only the output length is checked, against 300 characters.
struct format_case {
  const char* format;
  int number;
  const char* argument;
  const char* expected;
};

// For 255, "%i %u %x" gives "255  ": the first integer conversion takes the number, the later ones
// print nothing.
const format_case format_cases[] = {
    {"%d: Cannot open '%s'.\n", -55920, "cmd.txt", "-55920: Cannot open 'cmd.txt'.\n"},
    {"%d: no argument '%s'\n", -55923, nullptr, "-55923: no argument ''\n"},
    {"%5d|%-6s|", 42, "ab", "   42|ab    |"},
    {"%.1s", 0, "abc", "a"},
    {"%i %u %x", 255, "", "255  "},
    {"%d %d %s %s", 7, "a", "7  a "},
    {"%n%p%c%f%d", 3, "x", "3"},
    {"100%% sure %ld", 9, "", "100% sure 9"},
    {"%lld %hs", -1, "z", "-1 z"},
    {"%x", -1, "", "ffffffff"},
    {"trailing %", 1, "", "trailing "},
    {"%999999999999d", 1, "", nullptr},  // width is clamped, not honoured in full
    {"%--------------------------------------5d|", 1, "", "1    |"},
};

TEST(FormatMessage, SafeConversions) {
  for (const auto& c : format_cases) {
    std::string out = format_message(c.format, c.number, c.argument);
    if (c.expected)
      EXPECT_EQ(out, c.expected) << c.format;
    else
      EXPECT_LE(out.size(), 300u) << c.format;
  }
  // Percent signs inside the argument come out as plain text.
  EXPECT_EQ(format_message(".%s.", 0, "only once %d %s"), ".only once %d %s.");
  EXPECT_EQ(format_message(nullptr, 0, "x"), "");
}

}  // namespace
