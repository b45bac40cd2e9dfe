/*
 * Checks the source parser, the binary builder, the binary reader and the listing against each
 * other and against fixed bytes. Sources go through parse_ok and then build_ok, which report an
 * unexpected error but carry on, so each test states its own expectations about the result. The
 * layout tests pin exact headers, records and offsets, and the round trip feeds built bytes
 * through the reader and the listing back into the builder. Corruption is tested by patching
 * single fields of a well-formed file.
 */
#include "tools/vexamsg/msgsrc.h"

#include <gtest/gtest.h>

namespace {

std::vector<MsgEntry> parse_ok(std::string_view src) {
  std::vector<MsgEntry> entries;
  MsgError error;
  EXPECT_TRUE(parse_msg_source(src, &entries, &error)) << error.what;
  return entries;
}

TEST(MsgSource, EscapesDecodeToBytes) {
  struct Case {
    const char* source;
    std::string text;
  } cases[] = {
      // clang-format off
      {R"(1 "a\nb\tc\rd")", "a\nb\tc\rd"},
      {R"(1 "q\"q\\")", "q\"q\\"},
      {R"(1 "\101\0z")", std::string("A\0z", 3)},
      {R"(1 "\1011")", "A1"},  // at most three octal digits
      {R"(1 "\x41\x7G")", "A\x07G"},  // at most two hex digits
      {R"(1 "")", ""},
      {"1 \"caf\xc3\xa9\"", "caf\xc3\xa9"},
      // clang-format on
  };
  for (const Case& c : cases) {
    auto entries = parse_ok(c.source);
    // Fatal on purpose: the next line indexes the first entry, which must exist.
    ASSERT_EQ(entries.size(), 1u) << c.source;
    EXPECT_EQ(entries[0].text, c.text) << c.source;
  }
}

TEST(MsgSource, NumbersCommentsAndBlankLines) {
  auto entries =
      parse_ok("# heading\n\n  -55900   \"x\"\r\n+7 \"y\"\n-2147483648 \"min\"\n2147483647 \"max\"");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].number, -55900);
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[1].number, 7);
  EXPECT_EQ(entries[2].number, INT32_MIN);
  EXPECT_EQ(entries[3].number, INT32_MAX);
}

TEST(MsgSource, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    int line;
    const char* what;
  } cases[] = {
      // clang-format off
      {"1 \"ok\"\nx \"a\"", 2, "expected a message number"},
      {"2147483648 \"a\"", 1, "out of range"},
      {"-2147483649 \"a\"", 1, "out of range"},
      {"99999999999999999999 \"a\"", 1, "out of range"},
      {"1\"a\"", 1, "blank after the number"},
      {"1 a", 1, "quoted text"},
      {"1 \"abc", 1, "unterminated"},
      {"1 \"abc\\", 1, "escape at end"},
      {"1 \"\\q\"", 1, "unknown escape"},
      {"1 \"\\xZ\"", 1, "hex digit"},
      {"1 \"\\777\"", 1, "above"},
      {"1 \"a\" b", 1, "after the text"},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<MsgEntry> entries;
    MsgError error;
    EXPECT_FALSE(parse_msg_source(c.source, &entries, &error)) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source;
    // Looks for a fragment, so the rest of the wording may change without breaking the test.
    EXPECT_NE(error.what.find(c.what), std::string::npos) << c.source << ": " << error.what;
  }
}

TEST(MsgSource, TextLongerThanTheFormatAllowsIsRejected) {
  // One byte above the limit of 32767; the second parse below is exactly at it. Sharing the vector
  // between them is fine because the parser clears it first.
  std::string src = "1 \"" + std::string(32768, 'a') + "\"";
  std::vector<MsgEntry> entries;
  MsgError error;
  EXPECT_FALSE(parse_msg_source(src, &entries, &error));
  EXPECT_TRUE(parse_msg_source("1 \"" + std::string(32767, 'a') + "\"", &entries, &error));
}

std::string build_ok(std::string_view src) {
  std::string bytes;
  MsgError error;
  EXPECT_TRUE(build_vxm(parse_ok(src), &bytes, &error)) << error.what;
  return bytes;
}

TEST(MsgFile, ShortFormatWhenEveryNumberFits16Bits) {
  std::string bytes = build_ok("3 \"c\"\n-32768 \"lo\"\n32767 \"hi\"");
  // Header, three 8-byte records, then the 5 bytes of "lo", "c" and "hi": 33 in all.
  ASSERT_EQ(bytes.size(), 4u + 3 * 8 + 5);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFE\x68\x00\x03", 4));
  // Sorted: -32768 first, its text right after the index.
  EXPECT_EQ(bytes.substr(4, 8), std::string("\x80\x00\x00\x02\x00\x00\x00\x1C", 8));
  EXPECT_EQ(bytes.substr(28), "lochi");
}

TEST(MsgFile, LongFormatWhenANumberNeeds32Bits) {
  std::string bytes = build_ok("-55900 \"ab\"\n1 \"c\"");
  ASSERT_EQ(bytes.size(), 4u + 2 * 10 + 3);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFE\x69\x00\x02", 4));
  // -55900 is FF FF 25 A4 in 32-bit two's complement. Then come the length 2 and the offset 4 + 2
  // * 10 = 24, which is 0x18.
  EXPECT_EQ(bytes.substr(4, 10), std::string("\xFF\xFF\x25\xA4\x00\x02\x00\x00\x00\x18", 10));
}

TEST(MsgFile, DuplicateNumbersAreRejectedWithBothLines) {
  std::string bytes;
  MsgError error;
  EXPECT_FALSE(build_vxm(parse_ok("5 \"a\"\n6 \"b\"\n5 \"c\""), &bytes, &error));
  EXPECT_EQ(error.line, 3);
  EXPECT_NE(error.what.find("line 1"), std::string::npos) << error.what;
}

TEST(MsgFile, RoundTripsThroughListing) {
  const char* src = "-55901 \"%d: bad '%s'\\n\"\n0 \"\"\n70000 \"\\001\\377\\\"\\\\\\t\"\n-3 \"x\"\n";
  std::vector<MsgEntry> read;
  MsgError error;
  ASSERT_TRUE(read_vxm(build_ok(src), &read, &error)) << error.what;
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].number, -55901);
  EXPECT_EQ(read[3].number, 70000);
  EXPECT_EQ(read[3].text, "\001\377\"\\\t");
  std::string listed = format_msg_source(read);
  // Compares built files, not source texts: the listing is in ascending order, while src has -3
  // last, so the two texts differ although they describe the same messages.
  EXPECT_EQ(build_ok(listed), build_ok(src));
}

TEST(MsgFile, CorruptFilesAreReported) {
  std::string good = build_ok("1 \"aa\"\n2 \"bb\"");  // short: 4 + 16 + 4 bytes
  // Works on a copy, so the cases don't affect each other. Record 1 starts at byte 12, with its
  // number at 12, length at 14 and offset at 16. Its text begins at 22, so a length of 5 ends at
  // 27, past the 24-byte file. Patches containing a zero byte need an explicit length, or the
  // string would stop there.
  auto with = [&](size_t at, std::string patch) {
    std::string b = good;
    b.replace(at, patch.size(), patch);
    return b;
  };
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      // clang-format off
      {good.substr(0, 3), "shorter than"},
      {with(0, "\xFE\x67"), "bad magic"},
      {with(2, "\x80\x00"), "negative record count"},
      {with(2, std::string("\x00\x04", 2)), "runs past"},
      {good.substr(0, 19), "runs past"},
      {with(12, std::string("\x00\x01", 2)), "not strictly ascending"},
      {with(14, "\xFF\xFF"), "negative text length"},
      {with(14, std::string("\x00\x05", 2)), "outside the file"},
      {with(16, "\xFF\xFF\xFF\xFF"), "outside the file"},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<MsgEntry> entries;
    MsgError error;
    EXPECT_FALSE(read_vxm(c.bytes, &entries, &error)) << c.what;
    EXPECT_NE(error.what.find(c.what), std::string::npos) << c.what << " got: " << error.what;
  }
}

}  // namespace
