/*
 * Runs format strings, most of them malformed or mismatched, through format_message and compares
 * the result with exact text. A table drives the conversion rules through a small wrapper that
 * returns a string, while the tests for long text and buffer limits also call the formatter
 * directly to see its returned length.
 */
#include "client/messages/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `size` must lie between 1 and 200: a larger one would overrun `out`, and with 0 nothing is
// written, so there would be no terminator for the returned string.
std::string fmt(const char* format, const char* text, bool has_number = false, long number = 0,
                size_t size = 200) {
  char out[200];
  format_message(format, text, has_number, number, out, size);
  return out;
}

TEST(FormatMessage, OneStringAndOneNumberAtMost) {
  struct Case {
    const char* format;
    const char* text;
    bool has_number;
    long number;
    const char* expected;
  } cases[] = {
      // clang-format off
      {"Cannot open file '%s'\n", "os.vxm", false, 0, "Cannot open file 'os.vxm'\n"},
      {"n=%d", nullptr, true, -55901, "n=-55901"},
      {"%s|%s|%d", "a", false, 0, "a||"},
      {"%d %i %x", nullptr, true, 255, "255  "},
      {"%x", nullptr, true, 255, "ff"},
      {"%5d|%-4s|%.2s", "abc", true, 42, "   42|abc |"},
      {"%-4s|%.2s", "abc", false, 0, "abc |"},
      {"%n%p%c%f%q", "a", true, 1, ""},
      {"100%% %ld %lld %hs", "t", true, 7, "100% 7  t"},
      {"%s", nullptr, false, 0, ""},
      {"trailing %", "x", false, 0, "trailing "},
      // clang-format on
      // Flags a conversion does not define are dropped, never passed to the C library.
      // clang-format off
      {"%#+ 05s|", "ab", false, 0, "   ab|"},
      {"%#d", nullptr, true, 7, "7"},
      {"%#x", nullptr, true, 255, "0xff"},
      {"%+05d", nullptr, true, 42, "+0042"},
      // clang-format on
      // Unsigned conversions of a negative number show its 32-bit pattern.
      // clang-format off
      {"%x|%X", nullptr, true, -55901, "ffff25a3|"},
      {"%u", nullptr, true, -55901, "4294911395"},
      {"%lo", nullptr, true, -1, "37777777777"},
      {"%99999999999d", nullptr, true, 1, nullptr},
      {"%--------------------5d|", nullptr, true, 1, "1    |"},  // a repeated flag counts once
      {".%s.", "once %d %s", true, 3, ".once %d %s."},     // the text is never a format
      // clang-format on
  };
  // A null `expected` marks the huge width: it is capped at 999, the number is padded to 999
  // characters, and 199 of them fit beside the terminator.
  for (const Case& c : cases) {
    std::string got = fmt(c.format, c.text, c.has_number, c.number);
    if (c.expected)
      EXPECT_EQ(got, c.expected) << c.format;
    else
      EXPECT_EQ(got.size(), 199u) << "huge widths are capped and cut to the buffer";
  }
}

// The 3000-character name exceeds the formatter's 1100-byte scratch buffer, which strings bypass;
// the length is 3002 with the quotes.
TEST(FormatMessage, LongTextsAreCutOnlyByTheBuffer) {
  const std::string name(3000, 'n');
  std::string out(4000, '\0');
  std::size_t n = format_message("'%s'", name.c_str(), false, 0, out.data(), out.size());
  EXPECT_EQ(out.substr(0, n), "'" + name + "'");
  EXPECT_EQ(format_message(nullptr, "x", false, 0, out.data(), out.size()), 0u);
}

// Size 6 leaves five characters and the terminator, so "abc" is followed by "XY" only.
TEST(FormatMessage, CutsToTheBuffer) {
  EXPECT_EQ(fmt("abc%sdef", "XYZ", false, 0, 6), "abcXY");
  EXPECT_EQ(fmt("abc", nullptr, false, 0, 1), "");
  char untouched = 'q';
  EXPECT_EQ(format_message("abc", nullptr, false, 0, &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'q');
}

}  // namespace
