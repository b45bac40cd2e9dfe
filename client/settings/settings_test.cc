/*
 * Runs the settings lookup through its real start-up, against a store and environment entries that
 * each test prepares itself. The start-up state is process-wide, so the fixture resets it around
 * each test and the next lookup loads the store afresh. This makes order matter: stored values,
 * SQLIDEBUG and an armed allocation failure have to be in place before the lookup that runs the
 * start-up. The failure tests count that start-up's allocations in order: the client context, the
 * record, then the record's growth.
 */
#include "client/settings/settings.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/locale/locale_internal.h"
#include "client/settings/trace.h"
#include "platform/alloc.h"
#include "platform/platform.h"
#include "platform/userstore.h"

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each test gets an empty per-user store of its own (a settings file in a
// temporary directory on POSIX, a registry key of its own on Windows), a
// fresh start-up state and a temporary current directory.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    // The process id keeps test programs running at the same time out of each other's directory;
    // the removal below clears what an earlier run with the same id left.
    dir_ = fs::temp_directory_path() / ("vexa-settings-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Trace file names given without a directory are relative, so they land here and go away with
    // the directory.
    fs::current_path(dir_);
#ifdef _WIN32
    store_at_ = "Software\\Orvant\\Test-" + std::to_string(plat_process_id());
#else
    store_at_ = (dir_ / "store" / "environment").string();
#endif
    plat_store_redirect_for_test(store_at_.c_str());
    // A value inherited from the caller's shell would make the start-up open a trace file and
    // allocate its table, which would upset the allocation counts below.
    plat_unsetenv("SQLIDEBUG");
    settings_reset_for_test();
  }
  void TearDown() override {
    // Closes a trace file the start-up may have opened, before its directory is removed.
    settings_reset_for_test();
    plat_fail_allocation_for_test(0, false);
    for (const std::string& n : env_names_) plat_unsetenv(n.c_str());
    plat_store_redirect_for_test(nullptr);
    // Leaves the directory before deleting it, since Windows refuses to remove a current
    // directory.
    fs::current_path(saved_cwd_);
    // With an error code, a failed removal does not throw out of the clean-up.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void store(const Pairs& pairs) {
    for (const auto& [name, value] : pairs)
      ASSERT_EQ(plat_store_write(name.c_str(), value.c_str()), 0) << name;
  }
  void env(const std::string& name, const std::string& value) {
    // A deque leaves its elements in place as it grows. A vector would move the strings, and a
    // short text held inside its string object would change address under the environment.
    env_texts_.push_back(name + "=" + value);
    ASSERT_EQ(plat_putenv(env_texts_.back().data()), 0);
    // Recorded for TearDown, which unsets the name while the text behind it still exists.
    env_names_.push_back(name);
  }
  static std::string value_of(const char* name) {
    // Null becomes a printable text, because building a std::string from a null pointer is
    // undefined and the tables compare strings.
    const char* v = lookup_setting(name);
    return v ? v : "(null)";
  }
  fs::path saved_cwd_, dir_;
  // A file path on POSIX, a registry key on Windows; the file tests also write to it directly.
  std::string store_at_;
  std::vector<std::string> env_names_;
  std::deque<std::string> env_texts_;  // the environment keeps pointers to these
};

// A known name is answered from the record even when its field is unset, with no fallback:
// ORVANTDIR is only in the environment here and reads as null. The unknown name is in both places,
// and its stored value is ignored.
TEST_F(Settings, SourceDependsOnlyOnTheName) {
  store({{"DBLANG", "fr_fr"}, {"VEXA_UNKNOWN_SETTING", "stored"}});
  env("ORVANTDIR", "/from/environment");
  env("DBLANG", "from-environment");
  env("CPU", "i386");
  env("VEXA_UNKNOWN_SETTING", "environment");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      // clang-format off
      {"ORVANTDIR", "(null)"},  // known: never from the environment
      {"orvantdir", "(null)"},
      {"DBLANG", "fr_fr"},
      {"dbLang", "fr_fr"},
      {"CPU", "i386"},  // not known: only from the environment
      {"VEXA_UNKNOWN_SETTING", "environment"},
      {"VEXA_ABSENT_SETTING", "(null)"},
      {"WIN32USER", "(null)"},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.name), c.expected) << c.name;
  // The name is checked after the start-up but before the search for a known setting, so null and
  // "" both end there.
  EXPECT_EQ(lookup_setting(nullptr), nullptr);
  EXPECT_EQ(lookup_setting(""), nullptr);
}

// The stored text is not always what comes back: "Yes" reads as "y", "n" as not set, and DBDATE
// keeps the first five of its twelve characters. Names match in either case, as cc8bitlevel shows.
TEST_F(Settings, StoredValuesByKind) {
  store({{"ORVANTDIR", "/opt/orvant dir"},
         // clang-format off
         {"DBPATH", ""},
         {"DELIMIDENT", "Yes"},
         {"DBANSIWARN", "n"},
         {"CLIENT_LOCALE", "en_us.8859-1"},
         {"WIN32USER", "someone"},
         {"WIN32PASS", "secret"},
         {"DBDATE", "DMY4-toolong"},
         // clang-format on
         {"cc8bitlevel", "1"}});
  // Shows that WIN32USER, stored but read as null, does not fall back to the environment either.
  env("WIN32USER", "env-user");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      // clang-format off
      {"ORVANTDIR", "/opt/orvant dir"},
      {"DBPATH", "(null)"},  // empty text reads as not set
      {"DELIMIDENT", "y"},
      {"DBANSIWARN", "(null)"},
      {"CLIENT_LOCALE", "en_us.8859-1"},
      {"DB_LOCALE", "(null)"},
      {"WIN32USER", "(null)"},
      {"WIN32PASS", "(null)"},
      {"DBDATE", "DMY4-"},
      {"CC8BITLEVEL", "1"},
      {"VEXAMF", "(null)"},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.name), c.expected) << c.name;
}

TEST_F(Settings, StoreIsReadOncePerProcess) {
  store({{"DBLANG", "before"}});
  EXPECT_EQ(value_of("DBLANG"), "before");
  // Changes the store only; lookups go on reading the record loaded by the first one until the
  // reset drops it.
  store({{"DBLANG", "after"}});
  EXPECT_EQ(value_of("DBLANG"), "before");
  settings_reset_for_test();
  EXPECT_EQ(value_of("DBLANG"), "after");
}

#ifndef _WIN32
TEST_F(Settings, SettingsFileRules) {
  // SetUp creates only the outer directory, and opening a file for writing does not create its
  // parents.
  fs::create_directories(fs::path(store_at_).parent_path());
  // Written directly so that malformed lines reach the reader. The later of two entries wins
  // whatever the case of its name. Blanks around the name are dropped but those in the value stay,
  // so the second DBLANG line gives "  second " without its carriage return. DBMONEY has no equals
  // sign and sets nothing.
  std::ofstream(store_at_, std::ios::binary) << "# comment\n"
                                                "   # DBLANG=commented\n"
                                                "\n"
                                                "not a setting line\n"
                                                "dblang=first\r\n"
                                                "  DBLANG =  second \r\n"
                                                "LANG=C=x\n"
                                                "DBPATH=/data\n"
                                                "dbpath=\n"
                                                "DBMONEY";
  EXPECT_EQ(value_of("DBLANG"), "  second ");
  // The line is split at its first equals sign; the second belongs to the value.
  EXPECT_EQ(value_of("LANG"), "C=x");
  EXPECT_EQ(value_of("DBPATH"), "(null)");  // a later empty value wins too
  EXPECT_EQ(value_of("DBMONEY"), "(null)");
}

TEST_F(Settings, UnreadableOrMissingStoreMeansNothingStored) {
  EXPECT_EQ(value_of("ORVANTDIR"), "(null)");  // no file at all
  settings_reset_for_test();
  fs::create_directories(store_at_);  // a directory
  EXPECT_EQ(value_of("ORVANTDIR"), "(null)");
  settings_reset_for_test();
  fs::remove(store_at_);
  // Far larger than any valid store: unreadable, read no further than its size.
  std::ofstream(store_at_, std::ios::binary) << "ORVANTDIR=/big\n" << std::string(PLAT_STORE_MAX_SIZE, '#');
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The file is fifteen bytes over the limit, the length of its first line. That line is valid,
  // yet it is not used: an oversized store is rejected whole, not cut.
  EXPECT_EQ(value_of("ORVANTDIR"), "(null)");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
#endif

TEST_F(Settings, StartUpSetsUpTheTrace) {
  env("SQLIDEBUG", "2:tr");
  // Called only for the start-up it triggers, which is when SQLIDEBUG is read.
  lookup_setting("DBLANG");
  EXPECT_EQ(trace_mode(), TRACE_BINARY);
  EXPECT_STREQ(trace_file_name(), ("tr_" + std::to_string(plat_process_id())).c_str());
  lookup_setting("DBLANG");  // once per process
  EXPECT_EQ(trace_mode(), TRACE_BINARY);
}

TEST_F(Settings, ContextAllocationFailureRetriesNextLookup) {
  store({{"DBLANG", "en"}});
  env("SQLIDEBUG", "1:tr");
  env("VEXA_ENV_SETTING", "e");
  // Fails the context, the start-up's first allocation. It then returns before the trace and the
  // record and leaves `started` false, which is what lets the next lookup try again.
  plat_fail_allocation_for_test(1, false);
  EXPECT_EQ(value_of("DBLANG"), "(null)");  // no stored settings yet
  EXPECT_FALSE(settings_probe_for_test().started);
  EXPECT_FALSE(settings_probe_for_test().have_context);
  EXPECT_EQ(trace_mode(), TRACE_NONE);           // the trace comes after the context
  // The value comes from the environment and needs no record, but the lookup still completes the
  // start-up first.
  EXPECT_EQ(value_of("VEXA_ENV_SETTING"), "e");  // this lookup runs the start-up again
  EXPECT_TRUE(settings_probe_for_test().started);
  EXPECT_EQ(trace_mode(), TRACE_PLAIN);
  EXPECT_EQ(value_of("DBLANG"), "en");
}

TEST_F(Settings, RecordAllocationFailureLastsForTheProcess) {
  store({{"DBLANG", "en"}});
  // The count holds because SQLIDEBUG is unset: trace_setup returns before allocating its table,
  // which would otherwise be the second allocation.
  plat_fail_allocation_for_test(2, false);  // 1: client context, 2: the record
  EXPECT_EQ(value_of("DBLANG"), "(null)");
  // Unlike a missing context, a missing record still sets `started`, so no later lookup tries to
  // load the store again.
  EXPECT_TRUE(settings_probe_for_test().started);
  EXPECT_TRUE(settings_probe_for_test().have_context);
  EXPECT_FALSE(settings_probe_for_test().have_record);
  EXPECT_EQ(value_of("DBLANG"), "(null)");
}

TEST_F(Settings, GrowthFailureLeavesPointerSettingsUnset) {
  store({{"DBLANG", "en"}, {"CLIENT_LOCALE", "en_us.8859-1"}});
  // The record itself survives a failed growth, so DBLANG, held inside it, is still readable while
  // CLIENT_LOCALE is lost.
  plat_fail_allocation_for_test(3, false);  // 3: growing the record for the pointer values
  EXPECT_EQ(value_of("CLIENT_LOCALE"), "(null)");
  EXPECT_EQ(value_of("DBLANG"), "en");
}

TEST_F(Settings, DbnlsMode) {
  // The whole text has to match, without trimming: "12" equals "1" in its first byte but then has
  // '2' where "1" ends, so the mode is 0.
  struct Case {
    const char* value;  // null: not stored
    int mode;
  } cases[] = {{nullptr, 0}, {"1", 1}, {"2", 2}, {"0", 0}, {"3", 0}, {"12", 0}, {" 1", 0}, {"1 ", 0}};
  for (const Case& c : cases) {
    // Without this, each row after the first would read the record loaded for the first.
    settings_reset_for_test();
    if (c.value) {
      store({{"DBNLS", c.value}});
    } else {
      plat_store_write("DBNLS", nullptr);
    }
    EXPECT_EQ(dbnls_mode(), c.mode) << (c.value ? c.value : "(not set)");
  }
}

TEST_F(Settings, PutProcessSetting) {
  // This name does not go through env(), so it is listed by hand for TearDown to unset.
  env_names_.push_back("VEXA_PUT_TEST");
  EXPECT_EQ(put_process_setting("VEXA_PUT_TEST", "a value"), 0);
  ASSERT_NE(plat_getenv("VEXA_PUT_TEST"), nullptr);
  EXPECT_STREQ(plat_getenv("VEXA_PUT_TEST"), "a value");
  // The name is not a known setting, so the lookup reads the environment and sees the new value at
  // once.
  EXPECT_EQ(value_of("VEXA_PUT_TEST"), "a value");

  // The text built is "=refused", which the environment does not accept.
  EXPECT_EQ(put_process_setting("", "refused"), -2);
  // Fails the allocation of the new text, which comes before the environment is touched, so the
  // earlier value stays.
  plat_fail_allocation_for_test(1, false);
  EXPECT_EQ(put_process_setting("VEXA_PUT_TEST", "other"), -2);
  EXPECT_STREQ(plat_getenv("VEXA_PUT_TEST"), "a value");
}

TEST_F(Settings, HighByteValuesGoThroughTheSettingsConverter) {
  store({{"DBLANG", "caf\xE9"}, {"DBPATH", "plain"}});
  env("VEXA_LATIN1_SETTING", "\xE9t\xE9");
  lookup_setting("DBPATH");  // start-up first: it settles the locale
  // Settings values are converted from Latin-1 to UTF-8.
  ASSERT_TRUE(locale_use_converters_for_test("en_US.utf8", "en_US.8859-1"));
  // Latin-1 0xE9 takes two bytes in UTF-8: its top two bits go into 0xC3, its low six into 0xA9.
  EXPECT_EQ(value_of("DBLANG"), "caf\xC3\xA9");
  EXPECT_EQ(value_of("VEXA_LATIN1_SETTING"), "\xC3\xA9t\xC3\xA9");
  // 7-bit values are handed out as stored, never copied.
  EXPECT_EQ(lookup_setting("DBPATH"), lookup_setting("DBPATH"));
  // A conversion that fails yields the unconverted value.
  plat_fail_allocation_for_test(1, false);
  // The earlier success does not help here: converted texts are kept alive but not looked up
  // again, so each lookup converts anew.
  EXPECT_EQ(value_of("DBLANG"), "caf\xE9");
  // The settings reset leaves the locale alone, so the converters would carry over into later
  // tests.
  locale_reset_for_test();
}

// For a program at /opt/orvant/bin/tool the result is /opt/orvant: one cut drops the program name,
// the next its directory.
TEST_F(Settings, DefaultInstallationDirectory) {
#ifdef _WIN32
  EXPECT_STREQ(default_orvant_dir(), "c:\\orvant");
#else
  // The directory above the one holding the running program.
  EXPECT_EQ(fs::path(default_orvant_dir()), fs::path(plat_program_path()).parent_path().parent_path());
#endif
}

}  // namespace
