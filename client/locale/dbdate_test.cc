/*
 * Pins down which date format values check_dbdate accepts and what it records for them. A table
 * pairs values with result codes, a second test reads the format back through dbdate_format, and a
 * third makes an allocation fail. The recorded format is shared by the whole process and outlives
 * each test, so a test that looks at it first has a value of its own accepted.
 */
#include "client/locale/dbdate.h"

#include <gtest/gtest.h>

#include "platform/alloc.h"

namespace {

TEST(Dbdate, AcceptsAndRejects) {
  struct Case {
    const char* value;
    int result;
  } cases[] = {
      // clang-format off
      {"MDY4/", DBDATE_OK},   {"MDY", DBDATE_REJECTED},   {"DMY2", DBDATE_OK},      {"MDY4/X", DBDATE_REJECTED},
      {"Y4MD-", DBDATE_OK},   {"MDY4x", DBDATE_OK},       {"M/DY4", DBDATE_REJECTED}, {"mdy4", DBDATE_OK},
      {"DMYY.", DBDATE_OK},   {"DMy2,", DBDATE_OK},       {"DMY40", DBDATE_OK},     {"DMY4/C1", DBDATE_OK},
      {"DMY4-j2", DBDATE_OK}, {"DMY4/C3", DBDATE_REJECTED}, {"DMY4/Cx", DBDATE_REJECTED},
      {"DMY4/C1zzz", DBDATE_OK}, {"DMY4//", DBDATE_REJECTED},
      // clang-format on
      // Era letters: a capital Y must follow; then any year form is allowed.
      {"GYMD", DBDATE_OK},
      {"EYMD/", DBDATE_OK},
      {"NYMD", DBDATE_OK},
      {"eYMD", DBDATE_OK},
      {"GyMD", DBDATE_REJECTED},
      {"GMD", DBDATE_REJECTED},
      {"G", DBDATE_REJECTED},
      // Fewer than three components, or repeats, are allowed.
      {"", DBDATE_OK},
      {"D", DBDATE_OK},
      {"DD", DBDATE_OK},
      {"Y2", DBDATE_OK},
      {"DDD", DBDATE_OK},
      {"Y", DBDATE_REJECTED},
      {"X", DBDATE_REJECTED},
      {"D-", DBDATE_REJECTED},
  };
  for (const Case& c : cases) EXPECT_EQ(check_dbdate(c.value), c.result) << c.value;
  EXPECT_EQ(check_dbdate(nullptr), DBDATE_OK);
}

TEST(Dbdate, RecordsTheFormat) {
  ASSERT_EQ(check_dbdate("Y4MD-"), DBDATE_OK);
  const DbdateFormat* f = dbdate_format();
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->order, "YMD");
  EXPECT_EQ(f->separator, '-');
  EXPECT_EQ(f->year_digits, 4);
  // Accepting another value frees the record f points to, so the checks below ask dbdate_format
  // again.
  ASSERT_EQ(check_dbdate("DMY20"), DBDATE_OK);
  // A '0' in the separator's place means no separator and is stored as 0, not as the digit.
  EXPECT_EQ(dbdate_format()->separator, 0);
  EXPECT_EQ(dbdate_format()->year_digits, 2);
  EXPECT_EQ(check_dbdate("MDY"), DBDATE_REJECTED);
  EXPECT_STREQ(dbdate_format()->order, "DMY") << "a rejected value keeps the last format";
}

TEST(Dbdate, NoMemory) {
  plat_fail_allocation_for_test(1, false);
  EXPECT_EQ(check_dbdate("MDY4"), DBDATE_NO_MEMORY);
  // The forced failure is used up by the first call, so the same value now succeeds.
  EXPECT_EQ(check_dbdate("MDY4"), DBDATE_OK);
}

}  // namespace
