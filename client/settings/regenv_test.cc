/*
 * Checks the layout of the settings table and how store entries end up in the record. Most tests
 * fill a zeroed Record through regenv_fill with entries given in place, then read the fields back
 * by name or raw offset. The reallocation function passed in decides whether the block moves or
 * cannot grow.
 */
#include "client/settings/regenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "client/settings/known_settings.h"

namespace {

// A reallocation that always moves the block, so stale pointers would show.
void* moving_realloc(void* block, std::size_t size) {
  // The old block is taken to be SET_RECORD_SIZE bytes, so this serves one growth per record. The
  // 0x5A filling makes a missing terminator in the appended strings visible, and the old block is
  // overwritten before it is freed.
  void* fresh = std::malloc(size);
  if (!fresh) return nullptr;
  std::memset(fresh, 0x5A, size);
  std::memcpy(fresh, block, SET_RECORD_SIZE);
  std::memset(block, 0xEE, SET_RECORD_SIZE);
  std::free(block);
  return fresh;
}

void* failing_realloc(void*, std::size_t) { return nullptr; }

// Starts zeroed, as regenv_fill requires. The fill may replace `block`, so the destructor frees
// whichever block is current.
struct Record {
  char* block = static_cast<char*>(std::calloc(1, SET_RECORD_SIZE));
  ~Record() { std::free(block); }
  std::string text(const char* name) const {
    const KnownSetting* s = find_known_setting(name);
    // Bounded by the field width, so a field without a terminator cannot run into its neighbour.
    // The name must be a known one.
    return std::string(block + s->offset, strnlen(block + s->offset, s->width));
  }
  const char* pointer(const char* name) const {
    return regenv_pointer_value(block, find_known_setting(name)->offset);
  }
};

TEST(KnownSettings, TableCoversTheRecordInOrder) {
  std::size_t end = 0;
  for (const KnownSetting& s : known_settings) {
    std::size_t expected = s.offset == 612 ? 612 : end;  // two reserved bytes before CLIENT_LOCALE
    EXPECT_EQ(s.offset, expected) << s.name;
    if (s.offset == 612) {
      EXPECT_EQ(end, 610u);
    }
    end = s.offset + s.width;
  }
  // OPTMSG ends at 1865 + 2 = 1867, one short of the record size.
  EXPECT_EQ(end, SET_RECORD_SIZE - 1);  // one reserved byte at the end
  EXPECT_EQ(find_known_setting("dB_lOcAlE"), find_known_setting("DB_LOCALE"));
  EXPECT_EQ(find_known_setting("CPU"), nullptr);
  EXPECT_EQ(find_known_setting("SQLIDEBUG"), nullptr);
  EXPECT_EQ(find_known_setting("ORVANTDIRX"), nullptr);
}

TEST(RegEnvFill, FieldsByKind) {
  Record r;
  regenv_fill({{"orvantdir", "/opt/orvant"},
               // clang-format off
               {"DBDATE", "MDY4/extra"},  // cut to 5 characters
               {"DELIMIDENT", "Yes"},
               {"DBANSIWARN", "y"},
               {"CLIENT_LOCALE", "en_us.8859-1"},
               {"DB_LOCALE", "de_de.8859-1"},
               {"WIN32USER", "someone"},
               {"UNKNOWN", "x"},
               {"DBLANG", "first"},
               {"dblang", "second"}},  // the later line wins
              // clang-format on
              &r.block, moving_realloc);
  EXPECT_EQ(r.text("ORVANTDIR"), "/opt/orvant");
  EXPECT_EQ(r.text("DBDATE"), "MDY4/");
  // A flag field keeps the first character as given; turning it into "y" is left to
  // regenv_field_value.
  EXPECT_EQ(r.block[1120], 'Y');
  EXPECT_EQ(r.block[354], 'y');
  EXPECT_EQ(r.text("DBLANG"), "second");
  ASSERT_NE(r.pointer("CLIENT_LOCALE"), nullptr);
  EXPECT_STREQ(r.pointer("CLIENT_LOCALE"), "en_us.8859-1");
  EXPECT_STREQ(r.pointer("DB_LOCALE"), "de_de.8859-1");
  // Process-only fields are never written.
  for (std::size_t i = 1124; i < 1241; ++i) EXPECT_EQ(r.block[i], 0) << i;
  // The pointer field holds a 32-bit little-endian offset past the fixed part.
  unsigned at = static_cast<unsigned char>(r.block[612]) | static_cast<unsigned char>(r.block[613]) << 8 |
                static_cast<unsigned char>(r.block[614]) << 16 |
                static_cast<unsigned char>(r.block[615]) << 24;
  // An offset below the record size would point back into the fixed fields.
  EXPECT_GE(at, SET_RECORD_SIZE);
}

TEST(RegEnvFill, TextCutToEveryFieldWidth) {
  for (const KnownSetting& s : known_settings) {
    if (s.kind != SET_TEXT) continue;
    Record r;
    // 300 characters exceed the widest field, 255. No reallocation function is needed, since text
    // is stored in place.
    regenv_fill({{s.name, std::string(300, 'v')}}, &r.block, nullptr);
    EXPECT_EQ(r.text(s.name).size(), s.width - 1u) << s.name;
    // For the last field this looks at the reserved byte 1867, which is still inside the block.
    EXPECT_EQ(r.block[s.offset + s.width], 0) << s.name << " spilled into the next field";
  }
}

TEST(RegEnvFill, PointersUnsetWhenTheBlockCannotGrow) {
  Record r;
  // Failed growth affects only the pointer settings; DBLANG is still written.
  regenv_fill({{"CLIENT_LOCALE", "en_us.8859-1"}, {"DBLANG", "en"}}, &r.block, failing_realloc);
  EXPECT_EQ(r.pointer("CLIENT_LOCALE"), nullptr);
  EXPECT_EQ(r.text("DBLANG"), "en");
}

TEST(RegEnvFill, EmptyPointerValueIsNotSet) {
  Record r;
  // The empty string still counts one byte for its terminator, so the block grows although the
  // field stays 0.
  regenv_fill({{"CLIENT_LOCALE", ""}}, &r.block, moving_realloc);
  EXPECT_EQ(r.pointer("CLIENT_LOCALE"), nullptr);
}

TEST(RegEnv, RefusesOtherRootsAndModes) {
  Record r;
  // These calls are refused before the store is read, so the outcome does not depend on the user's
  // settings.
  EXPECT_EQ(OrvnRegEnv(0x80000002UL, REGENV_READ_USER, &r.block, moving_realloc), -1);
  EXPECT_EQ(OrvnRegEnv(REGENV_CURRENT_USER, 2, &r.block, moving_realloc), -1);
  EXPECT_EQ(OrvnRegEnv(REGENV_CURRENT_USER, REGENV_READ_USER, nullptr, moving_realloc), -1);
}

}  // namespace
