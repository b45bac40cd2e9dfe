/*
 * Runs init_locale and its helpers in replaced surroundings: settings come from a map, exports are
 * recorded in a vector instead of reaching the environment, and the operating system's locales are
 * a short list. The fixture installs these seams and resets the process-wide locale state around
 * each test. Tests that walk a table call SetUp again for every row, because the row before leaves
 * settings, exports and a finished locale behind.
 */
#include "client/locale/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/locale/gls.h"
#include "client/locale/locale_internal.h"
#include "client/settings/settings.h"
#include "platform/alloc.h"

namespace {

// read_setting hands out pointers into this map, so it must not change while init_locale runs.
std::map<std::string, std::string> settings;
// Kept in call order, and the tests compare that order too.
std::vector<std::pair<std::string, std::string>> exports;
std::string refused_export;  // the export the environment refuses
bool seen_in_progress = false;
std::string long_os_name;

const char* read_setting(const char* name) {
  // Stays true once one lookup has come from inside init_locale, so it can be checked after the
  // call has returned.
  seen_in_progress = seen_in_progress || locale_in_progress();
  auto it = settings.find(name);
  return it == settings.end() ? nullptr : it->second.c_str();
}

int record_export(const char* name, const char* value) {
  // A refused export is not recorded. The -2 is the host's failure code, LOCALE_HOST_FAILED.
  if (refused_export == name) return -2;
  exports.emplace_back(name, value);
  return 0;
}

// Names have to match exactly: "de_DE.UTF-8" is known here, but its canonical form "de_DE.utf8" is
// not.
bool os_has(const char* name) {
  static const char* const known[] = {"C.utf8", "de_DE.UTF-8", "ru_RU.sjis"};
  for (const char* k : known)
    if (std::strcmp(k, name) == 0) return true;
  return long_os_name == name;
}

class InitLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.clear();
    exports.clear();
    refused_export.clear();
    seen_in_progress = false;
    settings_seam_for_test(read_setting, record_export);
    gls_seam_for_test({os_has});
    locale_reset_for_test();
  }
  void TearDown() override {
    locale_reset_for_test();
    gls_seam_for_test({});
    settings_seam_for_test(nullptr, nullptr);
    // Takes back an allocation failure that a test armed but did not use up.
    plat_fail_allocation_for_test(0, false);
  }
};

using Exports = std::vector<std::pair<std::string, std::string>>;

// The whole list of exports is compared, so one too many fails as well. CLIENT_LOCALE alone
// exports DB_LOCALE, setting both exports nothing, and DBNLS "1" or "2" with CLIENT_LOCALE exports
// the five LC_* settings instead. DBNLS "3" gives the same export as when it is off.
TEST_F(InitLocale, SourcesAndExports) {
  struct Case {
    std::map<std::string, std::string> settings;
    Exports exports;
  } cases[] = {
      // clang-format off
      {{}, {{"CLIENT_LOCALE", "en_US.CP1252"}}},
      {{{"DB_LOCALE", "ja_JP.sjis"}}, {{"CLIENT_LOCALE", "en_US.CP1252"}}},
      {{{"CLIENT_LOCALE", "de_DE.8859-1"}}, {{"DB_LOCALE", "de_DE.8859-1"}}},
      {{{"CLIENT_LOCALE", "DE_de.iso8859-1"}}, {{"DB_LOCALE", "de_DE.8859-1"}}},
      {{{"CLIENT_LOCALE", "de_DE.8859-1"}, {"DB_LOCALE", "de_DE.utf8"}}, {}},
      {{{"CLIENT_LOCALE", "ja_JP.SJIS"}, {"DBNLS", "1"}},
       {{"LC_CTYPE", "ja_JP.sjis"},
        {"LC_COLLATE", "ja_JP.sjis"},
        {"LC_NUMERIC", "ja_JP.sjis"},
        {"LC_MONETARY", "ja_JP.sjis"},
        {"LC_TIME", "ja_JP.sjis"}}},
      {{{"CLIENT_LOCALE", "en_US.utf8"}, {"DBNLS", "2"}, {"DB_LOCALE", "en_US.8859-1"}},
       {{"LC_CTYPE", "en_US.utf8"},
        {"LC_COLLATE", "en_US.utf8"},
        {"LC_NUMERIC", "en_US.utf8"},
        {"LC_MONETARY", "en_US.utf8"},
        {"LC_TIME", "en_US.utf8"}}},
      // clang-format on
      // DBNLS without CLIENT_LOCALE: categories from LC_*, nothing exported.
      {{{"DBNLS", "1"}, {"LC_CTYPE", "ja_JP.sjis"}, {"LC_COLLATE", "ja_JP"}}, {}},
      {{{"DBNLS", "1"}}, {}},
      // Operating-system locales: the name is kept as given.
      {{{"CLIENT_LOCALE", "C.utf8"}}, {{"DB_LOCALE", "C.utf8"}}},
      {{{"CLIENT_LOCALE", "de_DE.UTF-8"}, {"DBNLS", "3"}}, {{"DB_LOCALE", "de_DE.utf8"}}},
      // Known to the library but its files lack the code set: the operating system has it.
      {{{"CLIENT_LOCALE", "ru_RU.sjis"}}, {{"DB_LOCALE", "ru_RU.sjis"}}},
  };
  for (const Case& c : cases) {
    SetUp();
    settings = c.settings;
    EXPECT_EQ(init_locale(), 0) << c.settings.begin()->second;
    EXPECT_TRUE(locale_done());
    EXPECT_FALSE(locale_in_progress());
    EXPECT_EQ(exports, c.exports) << (c.settings.empty() ? "" : c.settings.begin()->second);
    EXPECT_EQ(locale_last_error(), 0);
  }
}

// The name of 286 characters is one over the limit of load_locale. The -1212 rows show a DBDATE
// code passing through unmapped. The last row is a success: an unknown code set in DB_LOCALE only
// means that the database converters are not opened.
TEST_F(InitLocale, Failures) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string refused;
    int result;
  } cases[] = {
      // clang-format off
      {{{"CLIENT_LOCALE", "xx_YY.nothing"}}, "", -23101},
      {{{"CLIENT_LOCALE", "de_DE.koi8-r"}}, "", -23101},  // files missing, no such OS locale either
      {{{"CLIENT_LOCALE", std::string(286, 'a')}}, "", -23101},
      // clang-format on
      {{{"CLIENT_LOCALE",
         "GL_CTYPE = en_US.1252 ; GL_COLLATE = en_US.utf8 ; GL_NUMERIC = en_US.1252 ; "
         "GL_MONETARY = en_US.1252 ; GL_TIME = en_US.1252 ; GL_MESSAGES = en_US.1252 ; "}},
       "",
       -23115},
      // clang-format off
      {{{"DBNLS", "1"}, {"LC_CTYPE", "0x"}}, "", -23109},
      {{{"DBNLS", "2"}, {"LC_CTYPE", "en_US.1252"}, {"LC_TIME", "en_US.utf8"}}, "", -23115},
      {{}, "CLIENT_LOCALE", -23102},
      {{{"CLIENT_LOCALE", "en_US.1252"}}, "DB_LOCALE", -23102},
      {{{"CLIENT_LOCALE", "en_US.1252"}, {"DBNLS", "1"}}, "LC_NUMERIC", -23102},
      {{{"DBDATE", "MDY"}}, "", -1212},
      {{{"DBDATE", "M/DY4"}, {"CLIENT_LOCALE", "en_US.1252"}}, "", -1212},
      {{{"CLIENT_LOCALE", "en_US.1252"}, {"DB_LOCALE", "xx_YY.bogus"}}, "", 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    SetUp();
    settings = c.settings;
    refused_export = c.refused;
    EXPECT_EQ(init_locale(), c.result) << (c.settings.empty() ? c.refused : c.settings.begin()->second);
    // Only a result of 0 may mark the locale as done.
    EXPECT_EQ(locale_done(), c.result == 0);
    EXPECT_FALSE(locale_in_progress());
  }
}

TEST_F(InitLocale, LongClientLocaleFillsSlotsWithItsStart) {
  const std::string name = "de_DE.UTF-8@abcdefghijklmnopqrstuvwxyz01";  // 40 characters
  ASSERT_EQ(name.size(), 40u);
  // The operating system has to know the full name, since loading uses all 40 characters; only the
  // slots are cut to 36.
  long_os_name = name;
  settings = {{"CLIENT_LOCALE", name}, {"DBNLS", "1"}};
  ASSERT_EQ(init_locale(), 0);
  // The five are the LC_* settings; DB_LOCALE is not exported while DBNLS is on. Operating-system
  // categories skip the canonical form, so the cut name goes out as it stands.
  ASSERT_EQ(exports.size(), 5u);
  for (const auto& e : exports) EXPECT_EQ(e.second, name.substr(0, 36)) << e.first;
  EXPECT_EQ(settings["CLIENT_LOCALE"], name);
}

TEST_F(InitLocale, InProgressWhileRunningAndRetriedAfterFailure) {
  // Slot 1 is registered last, so the refusal comes after the other fifteen and still before the
  // first setting lookup.
  gls_seam_for_test({.os_locale_known = os_has, .refused_registration = 1});
  EXPECT_EQ(init_locale(), -23101);
  EXPECT_FALSE(locale_done());
  EXPECT_FALSE(seen_in_progress) << "refused before any setting was read";
  gls_seam_for_test({os_has});
  // There is no reset in between: a failed run has to leave a state from which the next one can
  // succeed.
  EXPECT_EQ(init_locale(), 0);
  EXPECT_TRUE(seen_in_progress);
  EXPECT_FALSE(locale_in_progress());
  const GlsProbe probe = gls_probe_for_test();
  // Slot 1 closes the sequence, as register_host_ops arranges.
  EXPECT_EQ(std::vector<int>(probe.registration_order, probe.registration_order + GLS_HOST_OPS),
            (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}));
  for (int i = 0; i < GLS_HOST_OPS; ++i) EXPECT_NE(probe.host_ops[i], nullptr) << i;
}

TEST_F(InitLocale, NoMemoryForTheLocaleObject) {
  // Fails one allocation only, which is why the second call below succeeds without a reset. The
  // memory failure comes out as -23102.
  plat_fail_allocation_for_test(1, false);
  EXPECT_EQ(init_locale(), -23102);
  EXPECT_FALSE(locale_done());
  EXPECT_EQ(init_locale(), 0);
}

TEST_F(InitLocale, SettingValueConversion) {
  ASSERT_EQ(init_locale(), 0);
  // After a plain set-up both sides of this converter have the client's code set, so none was
  // opened and the answer is null.
  EXPECT_EQ(locale_convert_setting("caf\xE9"), nullptr) << "no converter in force";
  // File names now go from Latin-1 to UTF-8 and setting values the other way, so the two helpers
  // below are fed opposite encodings.
  ASSERT_TRUE(locale_use_converters_for_test("en_US.8859-1", "en_US.utf8"));
  char* converted = locale_convert_setting("caf\xC3\xA9");
  ASSERT_NE(converted, nullptr);
  EXPECT_STREQ(converted, "caf\xE9");
  std::free(converted);
  // A failed conversion gives the same null as a missing converter, so a caller cannot tell the
  // two apart.
  EXPECT_EQ(locale_convert_setting("\xE6\x97\xA5"), nullptr) << "not representable";
  EXPECT_EQ(locale_convert_setting(nullptr), nullptr);
  char out[8];
  EXPECT_EQ(locale_convert_file_name("\xE9", out, sizeof out), 1);
  EXPECT_STREQ(out, "\xC3\xA9");
  // Four characters of two bytes each need 8 bytes plus the terminator, one more than the buffer
  // has.
  EXPECT_EQ(locale_convert_file_name("\xE9\xE9\xE9\xE9", out, sizeof out), -1) << "does not fit";
}

}  // namespace
