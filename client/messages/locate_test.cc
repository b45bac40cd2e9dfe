/*
 * Checks which paths locate_message_file tries, in what order, and what it yields. The fixture
 * installs a file test that records each path and reports just one chosen path as present, so no
 * real message files are needed. Each test fills the settings map, calls the locator and compares
 * the recorded paths. The catalog state keeps the installation directory and language between
 * calls, so tests that loop over cases reset it before each one.
 */
#include <cstring>

#include "client/messages/messages.h"
#include "client/messages/test_support.h"
#include "client/settings/settings.h"

namespace {

using catalog_test::CatalogFixture;
using catalog_test::settings;

// Paths in the order the locator tested them, after file name conversion; candidates skipped
// earlier never appear here.
std::vector<std::string> tested;
// The one path reported as readable. While it is empty no candidate matches, since a built path
// ends in the file name, and the search runs through the whole list.
std::string present_path;

bool record_test(const char* path) {
  tested.push_back(path);
  return present_path == path;
}

// The recorder set here outlives catalog_reset_for_test, which leaves the seam alone, so the loops
// below can reset between cases without installing it again.
class Location : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    settings.clear();
    tested.clear();
    present_path.clear();
    catalog_seam_for_test(record_test);
  }
};

// The four fixed candidates in table order. `d` must already end in its separator, because nothing
// is inserted between it and "msg".
std::vector<std::string> fallbacks(const std::string& d) {
  return {d + "msg/en_us/04E4/vexaexe.vxm", d + "msg/en_US.1252/vexaexe.vxm", d + "msg/vexaexe.vxm",
          d + "msg/english/vexaexe.vxm"};
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> repeat(const std::string& s, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), s);
}

// With no language and no client locale, the five candidates that depend on them each fall back to
// the bare file name, which gives five equal paths before the four fixed ones. A value without a
// locale message directory, such as "german", drops that candidate instead: two language paths,
// two bare ones and four fixed make eight. Only '/' counts as a trailing separator, so a directory
// ending in a backslash still gets a slash.
TEST_F(Location, CandidatesAreTestedInOrder) {
  const std::string d = "c:/orvant/";
  const std::string bare = d + "vexaexe.vxm";
  struct Case {
    std::map<std::string, std::string> settings;
    std::vector<std::string> expected;
  } cases[] = {
      // clang-format off
      {{{"ORVANTDIR", "c:/orvant"}}, join(repeat(bare, 5), fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant/"}}, join(repeat(bare, 5), fallbacks(d))},
      {{{"ORVANTDIR", "c:\\orvant\\"}},
       // clang-format on
       join(repeat("c:\\orvant\\/vexaexe.vxm", 5), fallbacks("c:\\orvant\\/"))},
      {{{"ORVANTDIR", "c:/orvant"}, {"DBLANG", "german"}},
       join({d + "msg/german/vexaexe.vxm", d + "german/vexaexe.vxm", bare, bare}, fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"DBLANG", "ja_JP.SJIS"}},
       join({d + "msg/ja_JP.SJIS/vexaexe.vxm", d + "ja_JP.SJIS/vexaexe.vxm", d + "msg/ja_jp/03A4/vexaexe.vxm",
             bare, bare},
            fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"CLIENT_LOCALE", "de_DE.8859-1"}},
       join({bare, bare, bare, d + "msg/de_de/0333/vexaexe.vxm", d + "msg/de_DE.8859-1/vexaexe.vxm"},
            fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"CLIENT_LOCALE", "klingon"}},
       join({bare, bare, bare, d + "msg/klingon/vexaexe.vxm"}, fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"LANG", "de"}, {"DBNLS", "1"}},
       join({d + "msg/de/vexaexe.vxm", d + "de/vexaexe.vxm", bare, bare}, fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"LANG", "de"}, {"DBNLS", "2"}, {"DBLANG", "fr"}},
       join({d + "msg/fr/vexaexe.vxm", d + "fr/vexaexe.vxm", bare, bare}, fallbacks(d))},
      // clang-format off
      {{{"ORVANTDIR", "c:/orvant"}, {"LANG", "de"}}, join(repeat(bare, 5), fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"LANG", "de"}, {"DBNLS", "3"}}, join(repeat(bare, 5), fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"DBLANG", std::string(128, 'x')}}, join(repeat(bare, 5), fallbacks(d))},
      {{{"ORVANTDIR", "c:/orvant"}, {"CLIENT_LOCALE", std::string(128, 'x')}}, join(repeat(bare, 5), fallbacks(d))},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Without the reset, the directory and language kept from the previous case would hide this
    // case's settings.
    catalog_reset_for_test();
    settings = c.settings;
    tested.clear();
    const char* path = locate_message_file("vexaexe.vxm");
    ASSERT_NE(path, nullptr);
    // A search that finds nothing yields an empty string; null is kept for a refused name or
    // directory.
    EXPECT_STREQ(path, "");
    EXPECT_EQ(tested, c.expected) << c.settings.begin()->second << " / " << c.settings.rbegin()->second;
  }
}

// Six tests: two for the language, whose locale directory is skipped, two bare names for the
// absent client locale, then the first two fixed candidates. The search stops at the match.
TEST_F(Location, FirstPresentCandidateIsYielded) {
  settings = {{"ORVANTDIR", "/opt/o"}, {"DBLANG", "german"}};
  present_path = "/opt/o/msg/en_US.1252/os.vxm";
  EXPECT_STREQ(locate_message_file("os.vxm"), "/opt/o/msg/en_US.1252/os.vxm");
  EXPECT_EQ(tested.back(), present_path);
  EXPECT_EQ(tested.size(), 6u);
}

// Two limits apply: one on directory and name before any candidate is built, and one per candidate
// that also counts the value and its fixed characters. The name here is 11 characters long.
TEST_F(Location, RoomChecks) {
  const std::string name = "vexaexe.vxm";
  struct Case {
    size_t dir_length;
    size_t lang_length;
    bool has_path;
    size_t tests;  // candidates tested when a path is built
  } cases[] = {
      // clang-format off
      {90, 0, true, 9},    // 128 - 90 - 6 - 11 = 21
      {91, 0, false, 0},   // 20 < 21: no path at all
      {95, 0, false, 0},
      // clang-format on
      // The language has no message directory, so candidate 2 is always skipped.
      // clang-format off
      {60, 51, true, 7},   // 128 - 60 - 11 - 51 - 6 = 0: candidate 0 skipped, 1 fits
      {60, 50, true, 8},   // candidate 0 fits exactly
      {60, 56, true, 6},   // both language candidates skipped
      // clang-format on
  };
  for (const Case& c : cases) {
    catalog_reset_for_test();
    tested.clear();
    settings = {{"ORVANTDIR", std::string(c.dir_length, 'd')}};
    if (c.lang_length) settings["DBLANG"] = std::string(c.lang_length, 'l');
    const char* path = locate_message_file(name.c_str());
    EXPECT_EQ(path != nullptr, c.has_path) << c.dir_length;
    if (c.lang_length == 51) {
      EXPECT_EQ(tested[0], std::string(60, 'd') + "/" + std::string(51, 'l') + "/" + name);
    }
    if (c.lang_length == 50) {
      // 60 + "/msg/" + 50 + "/" + 11 is 127 characters, which with the terminator exactly fills
      // the 128-byte path.
      EXPECT_EQ(tested[0].size(), 127u);
    }
    EXPECT_EQ(tested.size(), c.tests) << c.dir_length << "/" << c.lang_length;
    for (const std::string& t : tested) EXPECT_LE(t.size(), 127u);
  }
  EXPECT_EQ(locate_message_file(nullptr), nullptr);
}

// There is no reset between the two calls, so the second still uses "/a" and "german". Index 2 is
// the client locale's directory because the language's own was skipped.
TEST_F(Location, InstallationDirectoryAndLanguageAreKeptOnceFound) {
  settings = {{"ORVANTDIR", "/a"}, {"DBLANG", "german"}};
  locate_message_file("os.vxm");
  settings = {{"ORVANTDIR", "/b"}, {"DBLANG", "french"}, {"CLIENT_LOCALE", "en_US.utf8"}};
  tested.clear();
  locate_message_file("os.vxm");
  EXPECT_EQ(tested[0], "/a/msg/german/os.vxm");
  EXPECT_EQ(tested[2], "/a/msg/en_us/E01C/os.vxm") << "the client locale is read afresh";
}

// Only a successful lookup is kept, so a language set after the first call takes effect without a
// reset.
TEST_F(Location, LanguageIsLookedUpAgainWhileAbsent) {
  settings = {{"ORVANTDIR", "/a"}};
  locate_message_file("os.vxm");
  settings["DBLANG"] = "german";
  tested.clear();
  locate_message_file("os.vxm");
  EXPECT_EQ(tested[0], "/a/msg/german/os.vxm");
}

TEST_F(Location, WithoutOrvantdir) {
  locate_message_file("os.vxm");
#ifdef _WIN32
  EXPECT_EQ(tested.back(), "msg/english/os.vxm");
  EXPECT_EQ(tested.front(), "os.vxm");
#else
  std::string d = default_orvant_dir();
  // Mirrors the locator, which adds a slash only when the directory is not empty and lacks one.
  if (!d.empty() && d.back() != '/') d += '/';
  EXPECT_EQ(tested.back(), d + "msg/english/os.vxm");
#endif
}

// Conversion happens just before the file test and a failure there rejects the candidate, so the
// recorder never sees it. That leaves two bare names and four fixed paths.
TEST_F(Location, CandidatesGoThroughTheFileNameConverter) {
  // UTF-8 client names tested as Latin-1 file names.
  ASSERT_TRUE(locale_use_converters_for_test("en_US.utf8", "en_US.8859-1"));
  // The accented letter is two bytes in UTF-8 and the single byte E9 in Latin-1; the language is a
  // Japanese character that Latin-1 lacks.
  settings = {{"ORVANTDIR", "/caf\xC3\xA9"}, {"DBLANG", "\xE6\x97\xA5"}};
  locate_message_file("os.vxm");
  // The two language candidates cannot be converted and count as missing;
  // the language has no message directory.
  ASSERT_EQ(tested.size(), 6u);
  EXPECT_EQ(tested[0], "/caf\xE9/os.vxm");
  EXPECT_EQ(tested[5], "/caf\xE9/msg/english/os.vxm");
}

}  // namespace
