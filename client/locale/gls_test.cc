/*
 * Checks the locale support library through its calls in three groups: names, locale objects and
 * code-set converters. Many of the tests are tables of inputs and expected results walked by a
 * loop that prints the failing input. The object tests install a seam, either to replace the
 * operating system's list of locales or to refuse a registration, and put the empty seam back at
 * the end because it would otherwise stay in force for the next test.
 */
#include "client/locale/gls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns the call's result into one string that a table can compare: a non-zero result gives the
// marker, whatever the buffer holds. `size` is only what the library is told, so it must not
// exceed the real 64 bytes.
std::string canonical(const char* name, size_t size = 64) {
  GlsRequest request;
  gls_prepare_request(&request, 0);
  // The filler makes a call that reports success without writing anything show up as a mismatch.
  char out[64] = "untouched";
  return gls_canonicalise(&request, name, out, size) == 0 ? out : "<rejected>";
}

// A missing code set is filled in by locale: "en_US" gets 1252 but "ja_JP" gets sjis. Letter case
// and code-set aliases are folded, so "EN_us.CP1252" and "en_US.windows-1252" end up as the same
// name.
TEST(LocaleNames, Canonicalise) {
  struct Case {
    const char* name;
    const char* canonical;
  } cases[] = {
      // clang-format off
      {"en_US.1252", "en_US.1252"},      {"EN_us.CP1252", "en_US.1252"},     {"en_US", "en_US.1252"},
      {"en_US.windows-1252", "en_US.1252"}, {"de_DE.ISO8859-1", "de_DE.8859-1"}, {"de_DE.88591", "de_DE.8859-1"},
      {"fr_FR.iso-8859-15", "fr_FR.8859-15"}, {"en_GB.UTF-8", "en_GB.utf8"},   {"ja_JP.Shift_JIS", "ja_JP.sjis"},
      {"ja_JP.eucJP", "ja_JP.ujis"},     {"ja_JP", "ja_JP.sjis"},            {"ko_KR.euc-kr", "ko_KR.ksc"},
      {"zh_CN.GB2312", "zh_CN.gb"},      {"ru_RU.KOI8-R", "ru_RU.koi8-r"},   {"ru_RU.cp1251", "ru_RU.1251"},
      {"C", "C"},                        {"posix", "C"},
      // clang-format on
      // Known parts that the locale's files lack are still canonical names.
      // clang-format off
      {"ru_RU.sjis", "ru_RU.sjis"},
      {"", "<rejected>"},                {"xx_YY", "<rejected>"},            {"en_US.bogus", "<rejected>"},
      {"en_US@euro", "<rejected>"},      {"en", "<rejected>"},               {"en_USA", "<rejected>"},
      {"en_U", "<rejected>"},            {"en_", "<rejected>"},              {"en_US.", "<rejected>"},
      {"en_US.1252 x", "<rejected>"},    {"os/en_US.1252", "<rejected>"},    {"C.UTF-8", "<rejected>"},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(c.name), c.canonical) << c.name;
  // The name has 10 characters, so 11 bytes is the smallest size that works; the two checks hold
  // the boundary from both sides.
  EXPECT_EQ(canonical("en_US.1252", 10), "<rejected>") << "no room for the terminator";
  EXPECT_EQ(canonical("en_US.1252", 11), "en_US.1252");
  GlsRequest request;
  char out[8];
  EXPECT_NE(gls_canonicalise(&request, nullptr, out, sizeof out), 0);
}

// Splitting and composing undo each other for a full canonical name. The split fails for "C"
// although "C" is canonical, so a caller that splits canonical names needs another path for it.
TEST(LocaleNames, SplitAndCompose) {
  GlsRequest request;
  gls_prepare_request(&request, 0);
  char language[GLS_PART_SIZE], territory[GLS_PART_SIZE], codeset[GLS_PART_SIZE], out[64];
  ASSERT_EQ(gls_split_name(&request, "ja_JP.sjis", language, territory, codeset), 0);
  EXPECT_STREQ(language, "ja");
  EXPECT_STREQ(territory, "JP");
  EXPECT_STREQ(codeset, "sjis");
  gls_compose_name(&request, language, territory, codeset, out, sizeof out);
  EXPECT_STREQ(out, "ja_JP.sjis");
  EXPECT_NE(gls_split_name(&request, "C", language, territory, codeset), 0);
  EXPECT_NE(gls_split_name(&request, "bogus", language, territory, codeset), 0);
}

// For the Windows code pages in the table the number is the page number itself: 0x04E4 is 1252 and
// 0x04E3 is 1251. The lookup accepts more than gls_canonicalise does: an "os/" prefix, a modifier
// or an unknown locale does not matter as long as the code set after the dot is known.
TEST(LocaleNames, CodesetNumbers) {
  struct Case {
    const char* name;
    uint16_t number;
  } cases[] = {
      // clang-format off
      {"en_US.1252", 0x04E4}, {"en_US.CP1252", 0x04E4}, {"en_US", 0x04E4},      {"de_DE.8859-1", 0x0333},
      {"en_US.utf8", 0xE01C}, {"ja_JP.sjis", 0x03A4},   {"ja_JP.ujis", 0x13BA}, {"ru_RU.1251", 0x04E3},
      {"C", 0x016F},
      // clang-format on
      // Operating-system names: the code set after the dot, without a modifier.
      {"sv_FI.UTF-8@euro", 0xE01C},
      {"os/xx_YY.ISO-8859-1", 0x0333},
      {"C.utf8", 0xE01C},
      {"klingon", GLS_CODESET_UNKNOWN},
      {"xx_YY.nothing", GLS_CODESET_UNKNOWN},
      {"", GLS_CODESET_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(gls_codeset_of(nullptr, c.name), c.number) << c.name;
  // A null name gives the unknown value like an unusable one, so an unset name can be looked up
  // without a check first.
  EXPECT_EQ(gls_codeset_of(nullptr, nullptr), GLS_CODESET_UNKNOWN);
}

// The directory is the locale in lower case, a slash and the code-set number as four upper-case
// hexadecimal digits: "de_DE.UTF-8" has number 0xE01C and gives "de_de/E01C". A null directory in
// the table means that the call has to fail.
TEST(LocaleNames, MessageDirectories) {
  struct Case {
    const char* name;
    const char* directory;
  } cases[] = {
      // clang-format off
      {"en_US.1252", "en_us/04E4"}, {"en_US", "en_us/04E4"},  {"EN_US.CP1252", "en_us/04E4"},
      {"ja_JP.sjis", "ja_jp/03A4"}, {"de_DE.UTF-8", "de_de/E01C"}, {"C", nullptr},
      {"german", nullptr},          {"", nullptr},
      // clang-format on
  };
  for (const Case& c : cases) {
    GlsRequest request;
    char out[128];
    int r = gls_message_dir(&request, c.name, out, sizeof out);
    if (c.directory) {
      EXPECT_EQ(r, 0) << c.name;
      EXPECT_STREQ(out, c.directory) << c.name;
    } else {
      EXPECT_NE(r, 0) << c.name;
    }
  }
}

// Replaces the operating system's locale list, so that results do not depend on the machine. Names
// are compared without the "os/" prefix that marks them in a specification.
bool only_c_utf8(const char* name) { return std::string(name) == "C.utf8" || std::string(name) == "de_DE"; }

// A load reports failure through the object's error code, not through the returned text, which
// must be non-null in failing cases too. One category with another code set is enough for
// GLS_MIXED_CODESETS, yet "os/" categories may stand beside sjis ones.
TEST(LocaleObjects, LoadCategories) {
  gls_seam_for_test({only_c_utf8});
  struct Case {
    const char* spec;
    int32_t error;
    const char* ctype;  // loaded CTYPE name when the load succeeds
    bool ctype_os;
  } cases[] = {
      // clang-format off
      {"en_US.1252", GLS_OK, "en_US.1252", false},
      {"os/C.utf8", GLS_OK, "C.utf8", true},
      {"os/", GLS_OK, "", true},
      {"ru_RU.sjis", GLS_NO_CODESET, nullptr, false},
      {"xx_YY", GLS_NO_LOCALE, nullptr, false},
      {"os/xx_YY", GLS_NO_OS_LOCALE, nullptr, false},
      // clang-format on
      {"GL_CTYPE = ja_JP.sjis ; GL_COLLATE = ja_JP.sjis ; GL_NUMERIC = os/ ; GL_MONETARY = os/ ; "
       "GL_TIME = os/ ; GL_MESSAGES = ja_JP.sjis ; ",
       GLS_OK, "ja_JP.sjis", false},
      {"GL_CTYPE = en_US.1252 ; GL_COLLATE = en_US.utf8 ; GL_NUMERIC = en_US.1252 ; GL_MONETARY = en_US.1252 ; "
       "GL_TIME = en_US.1252 ; GL_MESSAGES = en_US.1252 ; ",
       GLS_MIXED_CODESETS, nullptr, false},
      {"GL_CTYPE = os/de_DE ; GL_COLLATE = os/de_DE ; GL_NUMERIC = os/de_DE ; GL_MONETARY = os/de_DE ; "
       "GL_TIME = os/de_DE ; GL_MESSAGES = os/de_DE ; ",
       GLS_OK, "de_DE", true},
      {"GL_CTYPE = en_US.1252 ; GL_COLLATE en_US.1252", GLS_BAD_SPEC, nullptr, false},
  };
  for (const Case& c : cases) {
    GlsObject* object = nullptr;
    ASSERT_EQ(gls_create_object(&object), 0);
    char* text = gls_load_categories(object, 1, c.spec);
    EXPECT_NE(text, nullptr);
    // The text belongs to the caller and is released here; the error code is still readable
    // afterwards because it is kept in the object.
    gls_release_text(text);
    EXPECT_EQ(gls_error_code(object), c.error) << c.spec;
    // The prefix is moved from the name into the `os` flag: "os/C.utf8" is loaded as "C.utf8" with
    // the flag on.
    if (c.ctype && gls_error_code(object) == GLS_OK) {
      EXPECT_STREQ(object->categories[0].name, c.ctype) << c.spec;
      EXPECT_EQ(object->categories[0].os, c.ctype_os) << c.spec;
    }
    gls_destroy_object(object);
  }
  gls_seam_for_test({});
}

TEST(LocaleObjects, HostOperationRegistration) {
  GlsRequest work;
  // The pointer is only compared by this test and not called, so the function's real signature
  // plays no part.
  auto op = reinterpret_cast<GlsHostOp>(&gls_release_text);
  EXPECT_EQ(gls_register_host_op(&work, 0, op), 0);
  EXPECT_EQ(gls_probe_for_test().host_ops[0], op);
  // Slots run from 0 to 15, so 15 is accepted while 16 and -1 are refused.
  EXPECT_EQ(gls_register_host_op(&work, 15, op), 0);
  EXPECT_EQ(gls_register_host_op(&work, 16, op), -1);
  EXPECT_EQ(gls_register_host_op(&work, -1, op), -1);
  // Slot 7 is refused only while the seam names it; the same call succeeds once the seam is
  // cleared, so a refusal can be retried.
  gls_seam_for_test({.refused_registration = 7});
  EXPECT_EQ(gls_register_host_op(&work, 7, op), -1);
  gls_seam_for_test({});
  EXPECT_EQ(gls_register_host_op(&work, 7, op), 0);
}

// Yields the bytes between the start of the buffer and the place where the library left `dst`.
// `room` must be at most 64, the size of the buffer; it is a copy, so the library can change it
// without effect on the caller.
std::string convert(GlsConverter* c, const std::string& in, size_t room, int* result) {
  char out[64] = {};
  const char* src = in.c_str();
  char* dst = out;
  GlsRequest work;
  *result = gls_convert(c, &src, nullptr, &dst, &room, &work);
  return std::string(out, static_cast<size_t>(dst - out));
}

// Opening yields 1 with a converter, 0 with a null pointer when both names share a code set, and
// -1 on failure. Code sets decide and not locales, which is why "en_US.1252" to "de_DE.CP1252"
// needs no converter.
TEST(LocaleConverters, OpenAndConvert) {
  GlsConverter* c = nullptr;
  EXPECT_EQ(gls_open_converter(&c, "en_US.1252", "de_DE.CP1252"), 0) << "same code set: nothing to do";
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(gls_open_converter(&c, "en_US.1252", "klingon"), -1);
  EXPECT_EQ(gls_error_code(c), GLS_CONVERTER);

  ASSERT_EQ(gls_open_converter(&c, "en_US.utf8", "en_US.8859-1"), 1);
  EXPECT_EQ(gls_expansion_factor(c), 1.0);
  int r = 0;
  EXPECT_EQ(convert(c, "caf\xC3\xA9", 64, &r), "caf\xE9");
  EXPECT_EQ(r, 0);
  convert(c, "\xE6\x97\xA5", 64, &r);
  EXPECT_NE(r, 0) << "no Latin-1 equivalent";
  convert(c, "\xC3", 64, &r);
  EXPECT_NE(r, 0) << "incomplete UTF-8";
  // The five input bytes become four, so a room of 4 holds the text but not its terminator.
  convert(c, "caf\xC3\xA9", 4, &r);
  EXPECT_NE(r, 0) << "no room for the terminator";
  gls_close_converter(c);

  ASSERT_EQ(gls_open_converter(&c, "en_US.8859-1", "en_US.utf8"), 1);
  // The factor is an upper bound for sizing a buffer, not the real growth: the three bytes below
  // become five, while a factor of 4.0 allows for twelve.
  EXPECT_EQ(gls_expansion_factor(c), 4.0);
  EXPECT_EQ(convert(c, "\xE9t\xE9", 64, &r), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(r, 0);
  gls_close_converter(c);

  ASSERT_EQ(gls_open_converter(&c, "ja_JP.sjis", "ja_JP.utf8"), 1);
  EXPECT_EQ(convert(c, "\x93\xFA", 64, &r), "\xE6\x97\xA5");
  EXPECT_EQ(r, 0);
  gls_close_converter(c);
}

}  // namespace
