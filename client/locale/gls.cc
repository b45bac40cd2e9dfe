// The locale support library behind the locale set-up.
#include "client/locale/gls.h"

#include <cstdio>
#include <cstring>

#include "platform/alloc.h"
#include "platform/ascii.h"
#include "platform/codeset.h"

namespace {

struct CodesetInfo {
  const char* name;     ///< canonical name
  uint16_t number;      ///< 16-bit code-set number
  unsigned code_page;   ///< platform code page for conversion
  int max_bytes;        ///< most bytes one character takes
  const char* aliases;  ///< other accepted names, '|'-separated
};

// The ASCII entry must stay first, because os_codeset yields CODESETS[0] for "C" and "POSIX".
// Numbers must be unique, since codeset_by_number takes the first match.
constexpr CodesetInfo CODESETS[] = {
    // clang-format off
    {"646", 0x016F, 20127, 1, "ASCII|US-ASCII|ANSI_X3.4-1968|367"},
    {"1252", 0x04E4, 1252, 1, "CP1252|WINDOWS-1252|WIN1252"},
    {"8859-1", 0x0333, 28591, 1, "ISO8859-1|ISO-8859-1|88591|ISO88591|LATIN1|819"},
    {"8859-5", 0x0393, 28595, 1, "ISO8859-5|ISO-8859-5|88595|ISO88595|915"},
    {"8859-15", 0x039B, 28605, 1, "ISO8859-15|ISO-8859-15|885915|ISO885915|LATIN9|923"},
    {"utf8", 0xE01C, 65001, 4, "UTF-8|UTF8|57372"},
    {"sjis", 0x03A4, 932, 2, "SJIS|SHIFT_JIS|SHIFT-JIS|CP932|932"},
    {"ujis", 0x13BA, 20932, 3, "EUC-JP|EUCJP|EUC_JP|5050"},
    {"1251", 0x04E3, 1251, 1, "CP1251|WINDOWS-1251|WIN1251"},
    {"koi8-r", 0x036E, 20866, 1, "KOI8R|878"},
    {"ksc", 0x03CA, 51949, 2, "EUC-KR|EUCKR|EUC_KR|KSC5601|970"},
    {"gb", 0x0565, 936, 2, "GB2312|GBK|EUC-CN|EUCCN|CP936|1381"},
    {"big5", 0x03B6, 950, 2, "BIG-5|CP950|950"},
    // clang-format on
};

struct LocaleInfo {
  const char* language;
  const char* territory;
  const char* codesets;  ///< installed code sets, blank-separated, default first
};

constexpr const char* WESTERN = "1252 8859-1 8859-15 utf8";

// "C" must stay first, because parse_name refers to it as LOCALES[0]; its empty territory marks it
// as a name without parts. Code sets are written here by canonical name, since has_codeset
// compares them exactly and knows no aliases.
constexpr LocaleInfo LOCALES[] = {
    // clang-format off
    {"C", "", "646"},
    {"en", "US", "1252 8859-1 8859-15 utf8 646"},
    {"en", "GB", WESTERN},   {"en", "AU", WESTERN},   {"en", "CA", WESTERN},
    {"de", "DE", WESTERN},   {"de", "AT", WESTERN},   {"de", "CH", WESTERN},
    {"fr", "FR", WESTERN},   {"fr", "CA", WESTERN},   {"fr", "BE", WESTERN},
    {"es", "ES", WESTERN},   {"it", "IT", WESTERN},   {"nl", "NL", WESTERN},
    {"pt", "PT", WESTERN},   {"pt", "BR", WESTERN},   {"sv", "SE", WESTERN},
    {"da", "DK", WESTERN},   {"fi", "FI", WESTERN},   {"nb", "NO", WESTERN},
    {"ja", "JP", "sjis ujis utf8"},
    {"ko", "KR", "ksc utf8"},
    {"zh", "CN", "gb utf8"},
    {"zh", "TW", "big5 utf8"},
    {"ru", "RU", "1251 koi8-r 8859-5 utf8"},
    // clang-format on
};

// The order is that of GlsObject::categories: load_spec uses one index for both.
constexpr const char* KEYWORDS[GLS_CATEGORIES] = {"GL_CTYPE",    "GL_COLLATE", "GL_NUMERIC",
                                                  "GL_MONETARY", "GL_TIME",    "GL_MESSAGES"};

GlsHostOp host_ops[GLS_HOST_OPS];
// Slot n % GLS_HOST_OPS holds the nth registration, counted from 0, so the 17th overwrites the
// first.
int registrations[GLS_HOST_OPS];  // ring of the last registered indexes
unsigned registration_count = 0;
GlsSeam seam;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Compares the n bytes at s, which need no terminator, with each canonical name and then its
// aliases, ignoring case. Both "cp1252" and "1252" find the entry named "1252".
const CodesetInfo* find_codeset(const char* s, size_t n) {
  for (const CodesetInfo& c : CODESETS) {
    if (ascii_equal_nocase(s, n, c.name, std::strlen(c.name))) return &c;
    for (const char* a = c.aliases; *a;) {
      const char* end = std::strchr(a, '|');
      size_t len = end ? static_cast<size_t>(end - a) : std::strlen(a);
      if (ascii_equal_nocase(s, n, a, len)) return &c;
      // Steps over the '|' when there is one; after the last alias a lands on the terminator and
      // the loop ends.
      a += len + (end ? 1 : 0);
    }
  }
  return nullptr;
}

bool has_codeset(const LocaleInfo& l, const CodesetInfo* cs) {
  for (const char* p = l.codesets; *p;) {
    size_t len = std::strcspn(p, " ");
    // The lengths must agree as well, or "8859-1" would be found in the word "8859-15".
    if (len == std::strlen(cs->name) && std::strncmp(p, cs->name, len) == 0) return true;
    p += len + (p[len] ? 1 : 0);
  }
  return false;
}

const CodesetInfo* default_codeset(const LocaleInfo& l) {
  return find_codeset(l.codesets, std::strcspn(l.codesets, " "));
}

/// A name the registry understands: its locale and its code set (which
/// need not be installed for the locale).
struct ParsedName {
  const LocaleInfo* locale;
  const CodesetInfo* codeset;
};

// Accepts "C", "POSIX", or language_TERRITORY with an optional ".codeset", ignoring case.
// "EN_us.cp1252" gives the en/US entry with code set 1252, and "ja_JP" alone takes that locale's
// default, sjis. An unknown code set or any other text after the territory makes the name unknown.
bool parse_name(const char* name, ParsedName* out) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (ascii_equal_nocase(name, n, "C", 1) || ascii_equal_nocase(name, n, "POSIX", 5)) {
    *out = {&LOCALES[0], default_codeset(LOCALES[0])};
    return true;
  }
  size_t lang = 0;
  while (lang < n && is_alpha(name[lang])) ++lang;
  if (lang < 2 || lang > 3 || name[lang] != '_') return false;
  const char* terr = name + lang + 1;
  // The second letter is looked at only when the first is one, so a name ending in "en_" is not
  // read past its terminator.
  if (!is_alpha(terr[0]) || !is_alpha(terr[1])) return false;
  const char* rest = terr + 2;
  const CodesetInfo* cs = nullptr;
  if (*rest == '.') {
    cs = find_codeset(rest + 1, std::strlen(rest + 1));
    if (!cs) return false;
  } else if (*rest) {
    return false;
  }
  for (const LocaleInfo& l : LOCALES) {
    if (ascii_equal_nocase(name, lang, l.language, std::strlen(l.language)) &&
        ascii_equal_nocase(terr, 2, l.territory, std::strlen(l.territory))) {
      *out = {&l, cs ? cs : default_codeset(l)};
      return true;
    }
  }
  return false;
}

/// Writes the canonical form; false when it does not fit.
bool write_canonical(const ParsedName& p, char* out, size_t size) {
  int n = p.locale->territory[0]
              ? std::snprintf(out, size, "%s_%s.%s", p.locale->language, p.locale->territory, p.codeset->name)
              : std::snprintf(out, size, "%s", p.locale->language);
  // snprintf yields the length the whole text needs without its terminator, so a result equal to
  // size already means it was cut.
  return n >= 0 && static_cast<size_t>(n) < size;
}

/// Code set of an operating-system locale name: the part after '.', up to a
/// modifier; "C" and "POSIX" are ASCII. The empty name (the system's
/// default) has no known code set.
const CodesetInfo* os_codeset(const char* name) {
  size_t n = std::strlen(name);
  if (ascii_equal_nocase(name, n, "C", 1) || ascii_equal_nocase(name, n, "POSIX", 5)) return &CODESETS[0];
  const char* dot = std::strchr(name, '.');
  if (!dot) return nullptr;
  return find_codeset(dot + 1, std::strcspn(dot + 1, "@"));
}

/// Loads one category from its name; yields a library error code.
int32_t load_category(const char* name, size_t len, GlsCategory* cat) {
  char word[GLS_NAME_MAX + 1];
  const bool os = len >= 3 && std::strncmp(name, "os/", 3) == 0;
  if (os) name += 3, len -= 3;
  // Tested before the copy, since word holds GLS_NAME_MAX characters and a terminator.
  if (len > GLS_NAME_MAX) return os ? GLS_NO_OS_LOCALE : GLS_NO_LOCALE;
  std::memcpy(word, name, len);
  word[len] = '\0';
  cat->os = os;
  if (os) {
    // The empty name is the default locale, which every system has.
    bool (*const os_has)(const char*) = seam.os_locale_known ? seam.os_locale_known : plat_os_locale_known;
    if (word[0] && !os_has(word)) return GLS_NO_OS_LOCALE;
    const CodesetInfo* cs = os_codeset(word);
    // An unrecognised code set is no error for a system locale; load_spec leaves such a category
    // out of its comparison.
    cat->codeset = cs ? cs->number : GLS_CODESET_UNKNOWN;
    std::memcpy(cat->name, word, len + 1);
    return GLS_OK;
  }
  ParsedName p;
  if (!parse_name(word, &p)) return GLS_NO_LOCALE;
  // A known code set may still be absent from this locale: "en_US.sjis" parses, but ends here.
  if (!has_codeset(*p.locale, p.codeset)) return GLS_NO_CODESET;
  if (!write_canonical(p, cat->name, sizeof cat->name)) return GLS_NO_LOCALE;
  cat->codeset = p.codeset->number;
  return GLS_OK;
}

/// The word after `keyword` in a per-category locale specification: optional
/// blanks, '=', optional blanks, then up to the next blank or ';'.
bool category_word(const char* spec, const char* keyword, const char** word, size_t* len) {
  const char* k = std::strstr(spec, keyword);
  if (!k) return false;
  const char* p = k + std::strlen(keyword);
  while (*p == ' ') ++p;
  if (*p != '=') return false;
  ++p;
  while (*p == ' ') ++p;
  *word = p;
  *len = std::strcspn(p, " ;");
  return true;
}

// Reads two forms. A text containing GL_CTYPE must give all six categories, each by its keyword;
// any other text is one locale name, loaded once and copied to the other five. The first error
// stops the work and leaves the categories loaded so far in the object.
int32_t load_spec(GlsObject* object, const char* spec) {
  if (std::strstr(spec, "GL_CTYPE")) {
    for (int i = 0; i < GLS_CATEGORIES; ++i) {
      const char* word;
      size_t len;
      if (!category_word(spec, KEYWORDS[i], &word, &len)) return GLS_BAD_SPEC;
      if (int32_t e = load_category(word, len, &object->categories[i])) return e;
    }
  } else {
    if (int32_t e = load_category(spec, std::strlen(spec), &object->categories[0])) return e;
    for (int i = 1; i < GLS_CATEGORIES; ++i) object->categories[i] = object->categories[0];
  }
  // All recognised code sets must be the same. The first one found sets the measure: 1252,
  // unknown, 1252 passes, while 1252, unknown, utf8 is refused as mixed.
  uint16_t first = GLS_CODESET_UNKNOWN;
  for (const GlsCategory& c : object->categories) {
    if (c.codeset == GLS_CODESET_UNKNOWN) continue;
    if (first == GLS_CODESET_UNKNOWN) first = c.codeset;
    if (c.codeset != first) return GLS_MIXED_CODESETS;
  }
  return GLS_OK;
}

const CodesetInfo* codeset_by_number(uint16_t number) {
  for (const CodesetInfo& c : CODESETS)
    if (c.number == number) return &c;
  return nullptr;
}

}  // namespace

struct GlsConverter {
  // Must stay the first member, because gls_error_code reads the start of the record without
  // knowing its type.
  int32_t error;
  PlatCodeset* cs;
  double factor;
};

namespace {
// One static record stands for every failed open, so running out of memory can be reported without
// allocating. Its cs is null, which makes gls_convert refuse it, and the next gls_open_converter
// call overwrites its error.
GlsConverter failed_open{GLS_OK, nullptr, 1.0};
}

int gls_register_host_op(void*, int index, GlsHostOp op) {
  // The seam's default of -1 matches no index that gets past the range test, so nothing is refused
  // by default.
  if (index < 0 || index >= GLS_HOST_OPS || index == seam.refused_registration) return -1;
  host_ops[index] = op;
  registrations[registration_count++ % GLS_HOST_OPS] = index;
  return 0;
}

void gls_prepare_request(GlsRequest* request, int) {
  if (request) request->error = GLS_OK;
}

int gls_create_object(GlsObject** object) {
  *object = static_cast<GlsObject*>(plat_calloc(1, sizeof(GlsObject)));
  return *object ? 0 : GLS_NO_MEMORY;
}

// The outcome is in object->error; the returned text is merely a copy of spec, empty when spec is
// null. A null result therefore does not say whether the categories were loaded.
char* gls_load_categories(GlsObject* object, int, const char* spec) {
  if (!object) return nullptr;
  object->error = spec ? load_spec(object, spec) : GLS_BAD_SPEC;
  size_t n = spec ? std::strlen(spec) : 0;
  auto* text = static_cast<char*>(plat_malloc(n + 1));
  if (!text) {
    // An error from loading is kept in preference to the lack of memory for the text.
    if (object->error == GLS_OK) object->error = GLS_NO_MEMORY;
    return nullptr;
  }
  if (n) std::memcpy(text, spec, n);
  text[n] = '\0';
  return text;
}

int32_t gls_error_code(const void* record) {
  if (!record) return GLS_OK;
  int32_t code;
  std::memcpy(&code, record, sizeof code);
  return code;
}

void gls_release_text(char* text) { plat_free(text); }

void gls_destroy_object(GlsObject* object) { plat_free(object); }

// Knowing the name does not mean the locale can be loaded: the installed code sets are not
// consulted, so "en_US.sjis" succeeds here although load_category refuses it.
int gls_canonicalise(GlsRequest*, const char* name, char* out, size_t size) {
  ParsedName p;
  if (!out || size == 0 || !parse_name(name, &p)) return -1;
  return write_canonical(p, out, size) ? 0 : -1;
}

// "C" and "POSIX" fail, having no territory to split off. A name without a code set yields the
// locale's default one.
int gls_split_name(GlsRequest*, const char* name, char* language, char* territory, char* codeset) {
  ParsedName p;
  if (!parse_name(name, &p) || !p.locale->territory[0]) return -1;
  std::snprintf(language, GLS_PART_SIZE, "%s", p.locale->language);
  std::snprintf(territory, GLS_PART_SIZE, "%s", p.locale->territory);
  std::snprintf(codeset, GLS_PART_SIZE, "%s", p.codeset->name);
  return 0;
}

// Joins the parts without looking them up. A null part becomes empty, so a null language gives
// "_US.1252", and text that does not fit is cut without notice.
void gls_compose_name(GlsRequest*, const char* language, const char* territory, const char* codeset,
                      char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s_%s.%s", language ? language : "", territory ? territory : "",
                codeset ? codeset : "");
}

// Tries the registry first, where "de_DE" yields its default, 1252. Otherwise the name is read as
// a system locale, with or without "os/", and needs a '.': "os/de_DE" yields GLS_CODESET_UNKNOWN.
uint16_t gls_codeset_of(const GlsObject*, const char* name) {
  if (!name) return GLS_CODESET_UNKNOWN;
  ParsedName p;
  if (parse_name(name, &p)) return p.codeset->number;
  if (std::strncmp(name, "os/", 3) == 0) name += 3;
  const CodesetInfo* cs = os_codeset(name);
  return cs ? cs->number : GLS_CODESET_UNKNOWN;
}

int gls_open_converter(GlsConverter** converter, const char* from, const char* to) {
  *converter = nullptr;
  const CodesetInfo* f = codeset_by_number(gls_codeset_of(nullptr, from));
  const CodesetInfo* t = codeset_by_number(gls_codeset_of(nullptr, to));
  // Set in advance for both failures that share this code, an unknown code set and a refusal by
  // the platform; running out of memory replaces it.
  failed_open.error = GLS_CONVERTER;
  // Both pointers lead into CODESETS, so comparing them compares the code sets. *converter stays
  // null in this case.
  if (f && t && f == t) return 0;
  if (!f || !t) {
    *converter = &failed_open;
    return -1;
  }
  auto* c = static_cast<GlsConverter*>(plat_calloc(1, sizeof(GlsConverter)));
  if (!c) {
    failed_open.error = GLS_NO_MEMORY;
    *converter = &failed_open;
    return -1;
  }
  c->cs = plat_codeset_open(f->code_page, t->code_page);
  if (!c->cs) {
    plat_free(c);
    *converter = &failed_open;
    return -1;
  }
  // Every input byte is taken to start a character of the target's greatest length, so a converter
  // to utf8 has factor 4.
  c->factor = static_cast<double>(t->max_bytes);
  *converter = c;
  return 1;
}

void gls_close_converter(GlsConverter* converter) {
  // The failure record is static and must not reach plat_free, so callers may close whatever
  // gls_open_converter gave them.
  if (!converter || converter == &failed_open) return;
  plat_codeset_close(converter->cs);
  plat_free(converter);
}

double gls_expansion_factor(const GlsConverter* converter) { return converter ? converter->factor : 1.0; }

int gls_convert(GlsConverter* converter, const char** src, const char* src_end, char** dst, size_t* room,
                GlsRequest* work) {
  // The null converter that stands for "no conversion needed" is refused too, so in that case the
  // caller must copy the text itself.
  if (!converter || !converter->cs || !src || !*src || !dst || !*dst || !room) return -1;
  size_t left = src_end ? static_cast<size_t>(src_end - *src) : std::strlen(*src);
  int r = plat_codeset_convert(converter->cs, src, &left, dst, room);
  // Even a complete conversion fails when it fills the output exactly. *src and *dst may have
  // moved by then, so a retry must start from saved pointers.
  if (r == 0 && *room == 0) r = -2;  // no room for the terminator
  if (r == 0) **dst = '\0';
  if (work) work->error = r;
  return r;
}

// The language and territory are written in lower case and the code-set number as four hex digits:
// "ja_JP.ujis" gives "ja_jp/13BA". "C" has no directory here and fails.
int gls_message_dir(GlsRequest*, const char* name, char* out, size_t size) {
  ParsedName p;
  if (!out || size == 0 || !parse_name(name, &p) || !p.locale->territory[0]) return -1;
  char lang[4] = {}, terr[3] = {};
  for (size_t i = 0; p.locale->language[i]; ++i) lang[i] = ascii_lower(p.locale->language[i]);
  terr[0] = ascii_lower(p.locale->territory[0]);
  terr[1] = ascii_lower(p.locale->territory[1]);
  int n = std::snprintf(out, size, "%s_%s/%04X", lang, terr, p.codeset->number);
  return n >= 0 && static_cast<size_t>(n) < size ? 0 : -1;
}

void gls_seam_for_test(const GlsSeam& replacement) { seam = replacement; }

GlsProbe gls_probe_for_test() {
  GlsProbe probe;
  // Once the ring is full, the slot to be written next holds the oldest entry. After 18
  // registrations reading starts at slot 2 and wraps round to slot 1; before 16, slot 0 is the
  // oldest.
  const bool wrapped = registration_count >= GLS_HOST_OPS;
  for (unsigned i = 0; i < GLS_HOST_OPS; ++i) {
    probe.host_ops[i] = host_ops[i];
    if (wrapped)
      probe.registration_order[i] = registrations[(registration_count + i) % GLS_HOST_OPS];
    else
      probe.registration_order[i] = i < registration_count ? registrations[i] : -1;
  }
  return probe;
}
