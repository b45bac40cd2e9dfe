// Code-set conversion through the Windows code-page functions, by way of
// UTF-16; locale tests through the C runtime's locale objects.
#include "platform/codeset.h"

#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>

struct PlatCodeset {
  unsigned from;
  unsigned to;
};

namespace {

// Code pages for which the "no best fit" and default-character checks are
// not allowed by WideCharToMultiByte.
bool plain_flags_only(unsigned cp) { return cp == CP_UTF8 || cp == CP_UTF7 || (cp >= 50220 && cp <= 50229); }

// Yields the number of UTF-16 units, or 0 on failure; with room 0 it only measures. Some code
// pages refuse the strict flag, so for them the call is repeated without it and invalid bytes no
// longer cause an error.
int to_wide(unsigned cp, const char* s, int n, wchar_t* out, int room) {
  int r = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, n, out, room);
  if (r == 0 && GetLastError() == ERROR_INVALID_FLAGS) r = MultiByteToWideChar(cp, 0, s, n, out, room);
  return r;
}

}  // namespace

PlatCodeset* plat_codeset_open(unsigned from, unsigned to) {
  if (!IsValidCodePage(from) || !IsValidCodePage(to)) return nullptr;
  auto* cs = static_cast<PlatCodeset*>(std::malloc(sizeof(PlatCodeset)));
  if (!cs) return nullptr;
  cs->from = from;
  cs->to = to;
  return cs;
}

int plat_codeset_convert(PlatCodeset* cs, const char** src, std::size_t* src_left, char** dst,
                         std::size_t* room) {
  if (!cs) return -1;
  // MultiByteToWideChar fails on a length of 0, so without this test empty input would be reported
  // as invalid.
  if (*src_left == 0) return 0;
  // Keeps the cast to int below in range.
  if (*src_left > 0x3FFFFFFF) return -1;
  int n = static_cast<int>(*src_left);
  int wide_len = to_wide(cs->from, *src, n, nullptr, 0);
  if (wide_len <= 0) return -1;
  auto* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<std::size_t>(wide_len)));
  if (!wide) return -2;
  to_wide(cs->from, *src, n, wide, wide_len);
  BOOL used_default = FALSE;
  bool plain = plain_flags_only(cs->to);
  // For the plain code pages the flags must be 0 and the default-character pointer null, or
  // WideCharToMultiByte fails.
  DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used = plain ? nullptr : &used_default;
  // Measures before anything is written, so a failed conversion leaves the caller's pointers and
  // counts untouched. For example, byte 0xE9 from 1252 to 65001 is one UTF-16 unit and needs two
  // bytes: a room of 1 gives -2.
  int out_len = WideCharToMultiByte(cs->to, flags, wide, wide_len, nullptr, 0, nullptr, used);
  int result = 0;
  // A character that would become the default character counts as having no equivalent.
  if (out_len <= 0 || used_default) {
    result = -1;
  } else if (static_cast<std::size_t>(out_len) > *room) {
    result = -2;
  } else {
    WideCharToMultiByte(cs->to, flags, wide, wide_len, *dst, out_len, nullptr, used);
    *dst += out_len;
    *room -= static_cast<std::size_t>(out_len);
    *src += n;
    *src_left = 0;
  }
  std::free(wide);
  return result;
}

// The converter holds just two numbers, so there is no system handle to release.
void plat_codeset_close(PlatCodeset* cs) { std::free(cs); }

bool plat_os_locale_known(const char* name) {
  if (!name) return false;
  _locale_t loc = _create_locale(LC_ALL, name);
  if (!loc) return false;
  _free_locale(loc);
  return true;
}
