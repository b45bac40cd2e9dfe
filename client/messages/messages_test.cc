/*
 * Exercises message_lookup end to end against message files written into a scratch directory,
 * checking result code, text and stored length. The number picks the file: the -559xx numbers used
 * here are read from vexaexe.vxm, the others from os.vxm. When a file or number is missing, the
 * text comes from messages 32765 and 32766 of os.vxm, or from built-in English if those cannot be
 * used. The catalog keeps its open file and an index block between lookups, so a test that needs a
 * cold start calls catalog_reset_for_test, or TearDown and SetUp for a new directory as well.
 */
#include "client/messages/messages.h"

#include <cstring>

#include "client/messages/test_support.h"
#include "platform/alloc.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

using catalog_test::CatalogFixture;
using catalog_test::settings;

// 32765 and 32766 are the formats for the fallback texts: the first receives the name of the file
// that could not be opened, the second the number that was not found.
const char* OS_SOURCE =
    "0 \"zero\"\n"
    "2 \"No such file.\"\n"
    "32765 \"os: cannot open <%s>\"\n"
    "32766 \"os: no message %d\"\n";

// Outcome of one call; length stays -1 when the call did not store one.
struct Lookup {
  int32_t result;
  std::string text;
  int16_t length;
};

// Allocates one byte more than it reports, so the byte at index `size` is a guard that must still
// hold 0x7F afterwards. Needs size of at least 1, since the text is read up to its terminator.
Lookup lookup(int32_t number, int16_t size = 200) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\x7F');
  int16_t length = -1;
  int32_t r = message_lookup(number, buffer.data(), size, &length);
  EXPECT_EQ(buffer[static_cast<size_t>(size)], '\x7F') << "wrote past the buffer";
  return {r, buffer.data(), length};
}

class Lookups : public CatalogFixture {};

TEST_F(Lookups, FindsTextsInBothFormats) {
  // -55905 lies below the 16-bit minimum of -32768 and needs the long record, while the numbers in
  // OS_SOURCE fit the short one. The source lists its numbers unsorted, although the index in the
  // file is sorted.
  write_messages("vexaexe.vxm", "-55905 \"%d: bad name '%s'\\n\"\n-55900 \"first\"\n-55933 \"last\"\n");
  write_messages("os.vxm", OS_SOURCE);
  struct Case {
    int32_t number;
    const char* text;
  } cases[] = {{-55905, "%d: bad name '%s'\n"},
               {-55900, "first"},
               {-55933, "last"},
               {2, "No such file."},
               {0, "zero"},
               {-55900, "first"}};
  // The cases run on one catalog state, so the last one has to switch back to vexaexe.vxm after
  // os.vxm was in use.
  for (const Case& c : cases) {
    Lookup l = lookup(c.number);
    EXPECT_EQ(l.result, 0) << c.number;
    EXPECT_EQ(l.text, c.text) << c.number;
    EXPECT_EQ(l.length, static_cast<int16_t>(std::strlen(c.text))) << c.number;
  }
}

TEST_F(Lookups, TextIsCutToTheBuffer) {
  write_messages("os.vxm", "1 \"abcdefghij\"\n2 \"\"\n");
  // The ten characters need 11 bytes. With 10 bytes, nine characters and the terminator fit and
  // the result is -1232, yet the length reported is still the stored 10, which tells a caller how
  // much room to provide.
  struct Case {
    int16_t size;
    int32_t result;
    const char* text;
  } cases[] = {{11, 0, "abcdefghij"}, {10, -1232, "abcdefghi"}, {2, -1232, "a"}, {1, -1232, ""}};
  for (const Case& c : cases) {
    Lookup l = lookup(1, c.size);
    EXPECT_EQ(l.result, c.result) << c.size;
    EXPECT_EQ(l.text, c.text) << c.size;
    EXPECT_EQ(l.length, 10) << c.size;
  }
  // An empty text needs just its terminator, so one byte is enough and nothing counts as cut.
  EXPECT_EQ(lookup(2, 1).result, 0);
  char none[1];
  // With no room even for a terminator the result is -1232, the same as for a cut text. A null
  // `length` is accepted.
  EXPECT_EQ(message_lookup(1, none, 0, nullptr), -1232);
  EXPECT_EQ(message_lookup(1, nullptr, 10, nullptr), -1232);
}

TEST_F(Lookups, MissingFilesGiveTheFallbackTexts) {
  // -1227 means the file could not be opened, -1228 that it lacks the number. Each fallback has
  // its own message, and asking for that very message when it is the one needed ends in -1 and an
  // empty text: 32765 without os.vxm, or 32766 when os.vxm does not contain it. The crossed pairs
  // still get built-in English.
  struct Case {
    const char* os_source;  // null: no os.vxm
    bool driver_file;
    int32_t number;
    int32_t result;
    const char* text;
  } cases[] = {
      // clang-format off
      {nullptr, false, -55905, -1227, "Cannot open file 'vexaexe.vxm'\n"},
      {nullptr, true, -55901, -1228, "Unknown error message number '-55901'\n"},
      {nullptr, false, 40000, -1227, "Cannot open file 'os.vxm'\n"},
      {OS_SOURCE, false, -55905, -1227, "os: cannot open <vexaexe.vxm>"},
      {OS_SOURCE, true, -55901, -1228, "os: no message -55901"},
      {OS_SOURCE, false, 7, -1228, "os: no message 7"},
      {nullptr, false, 32765, -1, ""},
      {nullptr, false, 32766, -1227, "Cannot open file 'os.vxm'\n"},
      {"1 \"x\"", false, 32766, -1, ""},
      {"1 \"x\"", false, 32765, -1228, "Unknown error message number '32765'\n"},
      // clang-format on
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps files of the previous case from being found.
    TearDown();
    SetUp();
    if (c.os_source) write_messages("os.vxm", c.os_source);
    // -55901 falls in the gap between the two stored numbers, so the file opens but the search
    // fails.
    if (c.driver_file) write_messages("vexaexe.vxm", "-55900 \"a\"\n-55902 \"b\"\n");
    Lookup l = lookup(c.number);
    EXPECT_EQ(l.result, c.result) << c.number;
    EXPECT_EQ(l.text, c.text) << c.number;
  }
}

TEST_F(Lookups, FallbackFormatsAreCutAndNeverReadStrayArguments) {
  // Only the first %d takes the number; the other conversions produce nothing and %% gives one
  // percent sign. What remains is "-55901", the two spaces and "%".
  write_messages("os.vxm", "32766 \"%s%n%d%x %d %%\"\n");
  write_messages("vexaexe.vxm", "-55900 \"a\"\n");
  EXPECT_EQ(lookup(-55901).text, "-55901  %");
  Lookup cut = lookup(-55902, 5);
  EXPECT_EQ(cut.result, -1228);
  // The stored 32766 text does not fit whole, so the built-in format is used.
  EXPECT_EQ(cut.text, "Unkn");
}

TEST_F(Lookups, EmptyIndexFindsNothing) {
  // A valid short-format header with a record count of 0. The explicit size of 4 keeps the zero
  // bytes in the string.
  write_bytes("os.vxm", std::string("\xFE\x68\x00\x00", 4));
  EXPECT_EQ(lookup(1).result, -1228);
  EXPECT_EQ(lookup(0).result, -1228);
  // 32766 is itself the message that would report a missing number, hence -1 instead of -1228.
  EXPECT_EQ(lookup(32766).result, -1);
}

TEST_F(Lookups, CorruptFilesGiveResultCodes) {
  // Short format, two records: 1 -> "ab" at 20, 3 -> "cd" at 22.
  const std::string good(
      "\xFE\x68\x00\x02"
      "\x00\x01\x00\x02\x00\x00\x00\x14"
      "\x00\x03\x00\x02\x00\x00\x00\x16"
      "abcd",
      24);
  // Overwrites bytes in place, so the file keeps its 24 bytes. The second record starts at 12,
  // with its length at 14 and its offset at 16. A literal given without a count ends at its first
  // zero byte.
  auto patched = [&](size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // -1229 stands for an unusable header, -1231 for an index or record that does not fit the file.
  // A text that starts inside the file or exactly at its end, 24, is delivered as far as it goes,
  // while a start at 25 is refused.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t number;
    int32_t result;
    const char* text;  // checked when the lookup succeeds
  } cases[] = {
      // clang-format off
      {"intact", good, 3, 0, "cd"},
      {"bad magic", patched(0, "\xFE\x6A"), 1, -1229, nullptr},
      {"shorter than the header", good.substr(0, 3), 1, -1229, nullptr},
      {"empty", "", 1, -1229, nullptr},
      {"count past the end", patched(2, std::string("\x00\x09", 2)), 3, -1231, nullptr},
      {"index cut short", good.substr(0, 15), 1, -1231, nullptr},
      {"negative length", patched(14, "\x80\x00"), 3, -1231, nullptr},
      // clang-format on
      // The bytes that are there are delivered and terminated after them.
      // clang-format off
      {"text runs past the end", patched(14, std::string("\x00\x03", 2)), 3, 0, "cd"},
      {"text of 32767 bytes at the last byte", patched(14, std::string("\x7F\xFF\x00\x00\x00\x17", 6)), 3, -1232, "d"},
      {"offset past the end", patched(16, "\x7F\xFF\xFF\xFF"), 3, -1231, nullptr},
      {"offset one past the end", patched(14, std::string("\x00\x01\x00\x00\x00\x19", 6)), 3, -1231, nullptr},
      {"offset at the end, empty text", patched(14, std::string("\x00\x00\x00\x00\x00\x18", 6)), 3, 0, ""},
      {"offset at the end, text past it", patched(14, std::string("\x00\x02\x00\x00\x00\x18", 6)), 3, 0, ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    write_bytes("os.vxm", c.bytes);
    Lookup l = lookup(c.number);
    EXPECT_EQ(l.result, c.result) << c.what;
    if (c.text) {
      EXPECT_EQ(l.text, c.text) << c.what;
    }
  }
}

// Only regular files count as message files: a directory, or a FIFO that
// would block its reader for good, at a candidate path is passed over.
TEST_F(Lookups, SpecialFilesAtCandidatePathsArePassedOver) {
  // 04E4 is hexadecimal for 1252, the number in the directory name used further down.
  std::filesystem::create_directories(dir_ / "msg" / "en_us" / "04E4" / "vexaexe.vxm");
#ifndef _WIN32
  // Opening a FIFO for reading normally waits for a writer, so a lookup that tried it would hang
  // the test.
  ASSERT_EQ(::mkfifo((dir_ / "vexaexe.vxm").string().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "os.vxm").string().c_str(), 0600), 0);
#endif
  EXPECT_EQ(lookup(-55905).result, -1227) << "nothing but special files";
  // Starts the search afresh. The FIFO still sits in the top directory, so "found" can only come
  // from the regular file written below.
  catalog_reset_for_test();
  std::filesystem::create_directories(dir_ / "msg" / "en_US.1252");
  write_messages("msg/en_US.1252/vexaexe.vxm", "-55905 \"found\"\n");
  Lookup found = lookup(-55905);
  EXPECT_EQ(found.result, 0);
  EXPECT_EQ(found.text, "found");
}

#ifndef _WIN32
// The open message file stays open between lookups; a tool the driver starts
// must not inherit it.
TEST_F(Lookups, OpenFileIsCloseOnExec) {
  write_messages("vexaexe.vxm", "-55905 \"x\"\n");
  ASSERT_EQ(lookup(-55905).result, 0);
  // Has to stop the test on null, because fileno needs an open stream.
  ASSERT_NE(catalog_state()->file, nullptr);
  EXPECT_NE(::fcntl(fileno(catalog_state()->file), F_GETFD) & FD_CLOEXEC, 0);
}
#endif

// Long-format file with numbers 10, 20, ... and texts "t<number>".
std::vector<MsgEntry> spaced_entries(int count) {
  std::vector<MsgEntry> entries;
  // Entry i has number 100000 + (i + 1) * 10 and text "t" plus i: the first is 100010 with "t0".
  // Such numbers exceed 16 bits and need long records.
  for (int i = 0; i < count; ++i) entries.push_back({(i + 1) * 10 + 100000, "t" + std::to_string(i), 0});
  return entries;
}

TEST_F(Lookups, BinarySearchReadsOnlyIndexRecords) {
  for (int count : {1, 7, 8, 9, 20, 33}) {
    TearDown();
    SetUp();
    write_entries("os.vxm", spaced_entries(count));
    // Header plus 10 bytes for each long record, so 204 for 20 entries. A read beyond this would
    // decode message text as index records.
    const long index_end = 4 + 10L * count;
    for (int i = 0; i < count; ++i) {
      // Without the reset a cached block could answer, and the probe would not cover this search.
      catalog_reset_for_test();
      Lookup l = lookup(100000 + (i + 1) * 10);
      EXPECT_EQ(l.result, 0) << count << "/" << i;
      EXPECT_EQ(l.text, "t" + std::to_string(i));
      EXPECT_LE(catalog_probe_for_test().index_end, index_end) << count << "/" << i;
    }
    // One number below the first entry, one just above it and one beyond the last.
    for (int32_t missing : {100005, 100015, 100000 + count * 10 + 5}) {
      catalog_reset_for_test();
      EXPECT_EQ(lookup(missing).result, -1228) << missing;
      EXPECT_LE(catalog_probe_for_test().index_end, index_end);
    }
  }
}

TEST_F(Lookups, CachedBlockHitReadsNoIndex) {
  write_entries("os.vxm", spaced_entries(20));
  ASSERT_EQ(lookup(100100).result, 0);
  const long reads = catalog_probe_for_test().index_reads;
  ASSERT_GT(reads, 0);
  // The block that held 100100 holds its neighbours too.
  EXPECT_EQ(lookup(100100).result, 0);
  EXPECT_EQ(lookup(100110).result, 0);
  EXPECT_EQ(catalog_probe_for_test().index_reads, reads);
  // 100010 is the first entry and 100100 the tenth; the cached block does not reach back that far,
  // so the index is read again.
  EXPECT_EQ(lookup(100010).text, "t0");
  EXPECT_GT(catalog_probe_for_test().index_reads, reads);
}

TEST_F(Lookups, FullSizedLongFileIsSearchedWithoutOverflow) {
  std::vector<MsgEntry> entries;
  // 32767 records is the most a signed 16-bit count holds. The last record starts at 4 + 32766 *
  // 10 = 327664, and sums of two positions also pass 32767, so 16-bit arithmetic would fail here.
  for (int i = 0; i < 32767; ++i) entries.push_back({i * 3 - 50000, std::to_string(i), 0});
  write_entries("os.vxm", entries);
  for (int i : {0, 1, 16383, 32000, 32759, 32760, 32766}) {
    Lookup l = lookup(i * 3 - 50000);
    EXPECT_EQ(l.result, 0) << i;
    EXPECT_EQ(l.text, std::to_string(i));
  }
  // The last number is 48298. 48301 lies one step beyond it, and 48297 falls between the last two
  // entries.
  EXPECT_EQ(lookup(32767 * 3 - 50000).result, -1228);
  EXPECT_EQ(lookup(32766 * 3 - 50001).result, -1228);
}

TEST_F(Lookups, SwitchingFilesReopensThem) {
  write_messages("vexaexe.vxm", "-55900 \"driver\"\n");
  write_messages("os.vxm", OS_SOURCE);
  EXPECT_EQ(lookup(-55900).text, "driver");
  EXPECT_EQ(lookup(2).text, "No such file.");
  EXPECT_EQ(lookup(-55900).text, "driver");
  // The driver's file disappears while os.vxm is open: the next switch finds it missing.
  EXPECT_EQ(lookup(2).result, 0);
  std::filesystem::remove(dir_ / "vexaexe.vxm");
  // The text is the 32765 format from os.vxm, filled with the name of the missing file.
  EXPECT_EQ(lookup(-55900).text, "os: cannot open <vexaexe.vxm>");
}

TEST_F(Lookups, LocaleFailureShowsItsTextUntilFixed) {
  write_messages("vexaexe.vxm", "-55900 \"driver\"\n");
  struct Case {
    const char* name;
    const char* value;
    int32_t result;
    const char* text;
  } cases[] = {
      // clang-format off
      {"DBDATE", "MDY", -1212, "Date conversion format must contain a month, day, and year component."},
      {"CLIENT_LOCALE", "xx_YY.nothing", -23101, "Unable to load locale categories."},
      {"CLIENT_LOCALE", "xx_YY.1252 en_US.1252", -23101, "Unable to load locale categories."},
      // clang-format on
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    write_messages("vexaexe.vxm", "-55900 \"driver\"\n");
    // Set after SetUp, which clears the settings table.
    settings[c.name] = c.value;
    // The second attempt shows that a failed set-up is reported again, not just once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lookup l = lookup(-55900);
      EXPECT_EQ(l.result, c.result) << c.value;
      EXPECT_EQ(l.text, c.text) << c.value;
    }
    Lookup small = lookup(-55900, 6);
    EXPECT_EQ(small.text, std::string(c.text).substr(0, 5));
    // No reset follows: removing the bad setting alone must let the next lookup succeed.
    settings.erase(c.name);
    EXPECT_EQ(lookup(-55900).text, "driver") << "the set-up is tried again";
  }
}

TEST_F(Lookups, LocaleCodeWithoutTextLeavesTheBufferEmpty) {
  settings["DBNLS"] = "1";
  settings["LC_CTYPE"] = "0bad";
  Lookup l = lookup(-55900);
  // The code is still returned when no text exists for it, and the buffer is terminated at its
  // start.
  EXPECT_EQ(l.result, -23109);
  EXPECT_EQ(l.text, "");
}

TEST_F(Lookups, CatalogStateWithoutMemory) {
  write_messages("os.vxm", OS_SOURCE);
  lookup(2);  // settle the locale first
  catalog_reset_for_test();
  // A single failed allocation gives -406, but the fallback can still allocate and formats the
  // 32766 text from os.vxm.
  plat_fail_allocation_for_test(1, false);
  Lookup l = lookup(2);
  EXPECT_EQ(l.result, -406);
  EXPECT_EQ(l.text, "os: no message 2");
  catalog_reset_for_test();
  // Now allocations keep failing, so the built-in format is delivered with its %d unfilled.
  plat_fail_allocation_for_test(1, true);
  l = lookup(2);
  // Switched off before the checks, so the failure cannot carry over into later tests.
  plat_fail_allocation_for_test(0, false);
  EXPECT_EQ(l.result, -406);
  EXPECT_EQ(l.text, "Unknown error message number '%d'\n") << "no memory to format it";
}

}  // namespace
