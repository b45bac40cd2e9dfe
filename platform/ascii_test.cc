#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiEqualNocase, FoldsOnlyAsciiLetters) {
  struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      // clang-format off
      {"CONSOLE", "console", true},
      {".Vq", ".vQ", true},
      {"cw32", "cw32mt", false},  // a prefix is not equal
      {"\xC9", "\xE9", false},    // bytes above 0x7F never fold, whatever the locale
      {"[", "{", false},          // nor the neighbours of the letters
      {"@", "`", false},
      {"", "", true},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_equal_nocase(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_FALSE(ascii_equal_nocase(nullptr, ""));
  EXPECT_TRUE(ascii_equal_nocase("ab", 1, "AX", 1));  // counted forms compare only their bytes
}

}  // namespace
