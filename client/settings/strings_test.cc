/*
 * Checks the string helpers on null, empty, overlapping and high-byte input, where the plain C
 * calls would be undefined or depend on the sign of char.
 */
#include "client/settings/strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A shorter text sorts first because its zero byte is compared too: "ab" against "abc" ends at 0
// against 'c'.
TEST(SafeStrings, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      // clang-format off
      {nullptr, nullptr, 0}, {nullptr, "x", -1}, {"x", nullptr, -1}, {"", "", 0},
      {"abc", "abc", 0},     {"abd", "abc", 1},  {"abc", "abd", -1}, {"ab", "abc", -1},
      {"abc", "ab", 1},      {"\x80", "a", 1},   {"a", "\xff", -1},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(safe_compare(c.a, c.b), c.expected)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

TEST(SafeStrings, CopyAppendLengthWithNulls) {
  char buf[16] = "junk";
  safe_copy(buf, nullptr);
  EXPECT_STREQ(buf, "");
  safe_copy(buf, "ab");
  safe_append(buf, "cd");
  safe_append(buf, nullptr);
  safe_append(nullptr, "x");
  safe_copy(nullptr, "x");
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(safe_length(buf), 4u);
  EXPECT_EQ(safe_length(nullptr), 0u);
}

TEST(SafeStrings, MoveOverlapping) {
  char buf[] = "abcdef";
  // A plain forward byte copy would read bytes it had just written and give "ababab".
  safe_move(buf + 2, buf, 4);
  EXPECT_STREQ(buf, "ababcd");
  // Five bytes move down one place; the last 'd' is not overwritten and so appears twice.
  safe_move(buf, buf + 1, 5);
  EXPECT_STREQ(buf, "babcdd");
  safe_move(nullptr, buf, 3);
  safe_move(buf, nullptr, 3);
  EXPECT_STREQ(buf, "babcdd");
}

TEST(SafeStrings, HighByte) {
  EXPECT_FALSE(has_high_byte(nullptr));
  EXPECT_FALSE(has_high_byte(""));
  // 0x7f is the highest byte that does not count.
  EXPECT_FALSE(has_high_byte("plain ascii \x7f"));
  EXPECT_TRUE(has_high_byte("caf\xc3\xa9"));
  EXPECT_TRUE(has_high_byte("\x80"));
}

}  // namespace
