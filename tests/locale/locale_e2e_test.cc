// The client locale as child processes see it, and the numbered messages as
// the driver prints them, through real runs of the built vexa.
#include <fstream>

#include "platform/codeset.h"
#include "tests/driver/e2e_support.h"
#include "tools/vexamsg/msgsrc.h"

namespace {

namespace fs = std::filesystem;

// The order must match the one env_line() writes, since the tests compare the two as whole
// strings.
const char* const EXPORTED = "CLIENT_LOCALE,DB_LOCALE,LC_CTYPE,LC_COLLATE,LC_NUMERIC,LC_MONETARY,LC_TIME";

// Tests here vary `settings` and leave `env` alone: assigning `env` afresh would drop
// VEXA_FAKE_ENV, and with it the values preprocessor_env() cuts out of the log.
class LocaleRun : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Whatever the calling environment holds must not reach the children.
    for (const char* name : {"CLIENT_LOCALE", "DB_LOCALE", "LC_CTYPE", "LC_COLLATE", "LC_NUMERIC",
                             "LC_MONETARY", "LC_TIME", "DBLANG", "DBNLS", "DBDATE"})
      set_env(name, nullptr);
    env["VEXA_FAKE_ENV"] = EXPORTED;
    write("demo.vq", "int main(void) { return 0; }\n");
  }

  /// The environment the preprocessor saw, as " NAME=value" pairs.
  std::string preprocessor_env() {
    vexa_run r = run({"demo.vq"});
    // The cut starts at the first exported name, so the tool's own arguments stay out of the
    // comparison. A vexac line without that name would make substr throw.
    for (const std::string& line : r.log)
      if (line.rfind("vexac ", 0) == 0) return line.substr(line.find(" CLIENT_LOCALE="));
    // ADD_FAILURE does not return, so it can be used in a function with a result; the empty string
    // then fails the caller's comparison too.
    ADD_FAILURE() << "no preprocessor run:\n" << r.out;
    return "";
  }
};

// `lc` stands for all five LC_ names: with "ja_JP.sjis" each of them is expected to hold that
// value.
std::string env_line(const char* client, const char* db, const char* lc) {
  std::string s = std::string(" CLIENT_LOCALE=") + client + " DB_LOCALE=" + db;
  for (const char* name : {"LC_CTYPE", "LC_COLLATE", "LC_NUMERIC", "LC_MONETARY", "LC_TIME"})
    s += std::string(" ") + name + "=" + lc;
  return s;
}

TEST_F(LocaleRun, ChildrenInheritTheSettledLocale) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string env;
  } cases[] = {
      // clang-format off
      {{}, env_line("en_US.CP1252", "(unset)", "(unset)")},
      {{{"CLIENT_LOCALE", "de_DE.ISO8859-1"}}, env_line("(unset)", "de_DE.8859-1", "(unset)")},
      {{{"CLIENT_LOCALE", "ja_JP.SJIS"}, {"DBNLS", "1"}}, env_line("(unset)", "(unset)", "ja_JP.sjis")},
      {{{"CLIENT_LOCALE", "en_US.utf8"}, {"DB_LOCALE", "en_US.8859-1"}}, env_line("(unset)", "(unset)", "(unset)")},
      {{{"DBNLS", "2"}, {"LC_CTYPE", "de_DE"}}, env_line("(unset)", "(unset)", "(unset)")},
      // clang-format on
  };
  for (const Case& c : cases) {
    // The whole map is replaced, so no setting of an earlier case lingers. The label is the value
    // of the alphabetically first name, "2" for the last case.
    settings = c.settings;
    EXPECT_EQ(preprocessor_env(), c.env) << (c.settings.empty() ? "no settings" : c.settings.begin()->second);
  }
}

TEST_F(LocaleRun, OperatingSystemLocaleWhenTheLibraryHasNone) {
#ifdef _WIN32
  const char* name = "English_United States.1252";
#else
  const char* name = "C.utf8";
  if (!plat_os_locale_known(name)) GTEST_SKIP() << "no C.utf8 locale on this system";
#endif
  settings = {{"CLIENT_LOCALE", name}};
  // The name must arrive in DB_LOCALE exactly as it was given, unlike ISO8859-1 above, which
  // arrives as 8859-1.
  EXPECT_EQ(preprocessor_env(), env_line("(unset)", name, "(unset)"));
}

TEST_F(LocaleRun, MessagesComeFromTheInstalledFiles) {
  vexa_run r = run({"-o"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "-55913: Option -o needs a file name.\n");
}

TEST_F(LocaleRun, LanguageDirectoryIsSearchedFirst) {
  std::vector<MsgEntry> entries;
  MsgError error;
  // The text is compiled into the installed binary form in memory; its %d becomes the message
  // number, giving "-55913:" in the output.
  ASSERT_TRUE(parse_msg_source("-55913 \"%d: Bei -o fehlt der Dateiname.\\n\"\n", &entries, &error));
  std::string bytes;
  ASSERT_TRUE(build_vxm(entries, &bytes, &error));
  fs::create_directories(install_ / "msg" / "german");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // driver runs.
  std::ofstream(install_ / "msg" / "german" / "vexaexe.vxm", std::ios::binary) << bytes;
  settings = {{"DBLANG", "german"}};
  EXPECT_EQ(run({"-o"}).out, "-55913: Bei -o fehlt der Dateiname.\n");
  // The German file stays in place, so the English text returning shows that DBLANG alone selects
  // it.
  settings.clear();
  EXPECT_EQ(run({"-o"}).out, "-55913: Option -o needs a file name.\n");
}

TEST_F(LocaleRun, MissingMessageFilesGiveTheFallbackTexts) {
  fs::remove_all(install_ / "msg");
  vexa_run r = run({"-o"});
  EXPECT_EQ(r.status, 1);
  // Even the -55913 text is gone, but the status stays 1.
  EXPECT_EQ(r.out, "Cannot open file 'vexaexe.vxm'\n");
}

TEST_F(LocaleRun, LocaleFailuresReplaceEveryMessage) {
  // In the last case only GL_COLLATE names utf8 while the other five name 1252, and that one
  // difference is enough.
  struct Case {
    std::map<std::string, std::string> settings;
    const char* text;
  } cases[] = {
      {{{"DBDATE", "MDY"}}, "Date conversion format must contain a month, day, and year component."},
      {{{"CLIENT_LOCALE", "xx_YY.nothing"}}, "Unable to load locale categories."},
      {{{"CLIENT_LOCALE",
         "GL_CTYPE = en_US.1252 ; GL_COLLATE = en_US.utf8 ; GL_NUMERIC = en_US.1252 ; "
         "GL_MONETARY = en_US.1252 ; GL_TIME = en_US.1252 ; GL_MESSAGES = en_US.1252 ;"}},
       "Code sets of the locale categories are not the same."},
  };
  for (const Case& c : cases) {
    settings = c.settings;
    vexa_run r = run({"-o"});
    EXPECT_EQ(r.status, 1);
    // An exact match: the text stands alone, with no message number and no line feed.
    EXPECT_EQ(r.out, c.text);
  }
  // The build itself goes on; only the texts change.
  settings = {{"DBDATE", "MDY"}};
  EXPECT_EQ(run({"demo.vq"}).status, 0);
}

}  // namespace
