// Code-set conversion through iconv, locale tests through newlocale.
#include "platform/codeset.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>

struct PlatCodeset {
  iconv_t cd;
};

namespace {

struct CodePageName {
  unsigned code_page;
  const char* iconv_name;
};

// The code pages this platform can convert; a number without a row here makes plat_codeset_open
// yield null.
constexpr CodePageName CODE_PAGES[] = {
    // clang-format off
    {20127, "ASCII"},      {1252, "CP1252"},       {28591, "ISO-8859-1"}, {28595, "ISO-8859-5"},
    {28605, "ISO-8859-15"}, {65001, "UTF-8"},      {932, "CP932"},        {20932, "EUC-JP"},
    {1251, "CP1251"},      {20866, "KOI8-R"},      {51949, "EUC-KR"},     {936, "GBK"},
    {950, "BIG5"},
    // clang-format on
};

const char* iconv_name(unsigned code_page) {
  for (const CodePageName& c : CODE_PAGES)
    if (c.code_page == code_page) return c.iconv_name;
  return nullptr;
}

}  // namespace

PlatCodeset* plat_codeset_open(unsigned from, unsigned to) {
  const char* from_name = iconv_name(from);
  const char* to_name = iconv_name(to);
  if (!from_name || !to_name) return nullptr;
  // iconv_open takes the target first, the reverse of this function's parameters.
  iconv_t cd = iconv_open(to_name, from_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto* cs = static_cast<PlatCodeset*>(std::malloc(sizeof(PlatCodeset)));
  if (!cs) {
    // No PlatCodeset exists yet to own the descriptor, so it must be closed here or it leaks.
    iconv_close(cd);
    return nullptr;
  }
  cs->cd = cd;
  return cs;
}

int plat_codeset_convert(PlatCodeset* cs, const char** src, std::size_t* src_left, char** dst,
                         std::size_t* room) {
  if (!cs) return -1;
  iconv(cs->cd, nullptr, nullptr, nullptr, nullptr);  // start from the initial shift state
  char* in = const_cast<char*>(*src);
  // iconv moves the pointers and counts as it goes, so after a failure they show how far the
  // conversion got.
  std::size_t r = iconv(cs->cd, &in, src_left, dst, room);
  *src = in;
  // Only a full output buffer gives -2; an invalid sequence or one cut off at the end of the input
  // gives -1.
  if (r == static_cast<std::size_t>(-1)) return errno == E2BIG ? -2 : -1;
  // A non-reversible conversion replaced a character: treat it as no equivalent.
  if (r > 0) return -1;
  // With no input, iconv writes whatever returns a stateful encoding to its initial state. This
  // can run out of room too, so -2 is possible with *src_left already 0.
  if (iconv(cs->cd, nullptr, nullptr, dst, room) == static_cast<std::size_t>(-1)) return -2;
  return 0;
}

void plat_codeset_close(PlatCodeset* cs) {
  if (!cs) return;
  iconv_close(cs->cd);
  std::free(cs);
}

bool plat_os_locale_known(const char* name) {
  if (!name) return false;
  // A separate locale object is built only to see whether the name is accepted, then freed.
  locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  freelocale(loc);
  return true;
}
