// ASCII letter case, the same in every locale. Names of options, settings,
// extensions, code sets and locales compare this way, never through the C
// library's locale-dependent tolower.
#pragma once

#include <cstddef>
#include <cstring>

/// True for 'A' to 'Z'.
inline bool ascii_is_upper(char c) { return c >= 'A' && c <= 'Z'; }

/// `c` with an ASCII letter made lower or upper case; other bytes unchanged.
inline char ascii_lower(char c) { return ascii_is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// True when the `alen` bytes at `a` and the `blen` bytes at `b` are equal
/// ignoring ASCII letter case.
inline bool ascii_equal_nocase(const char* a, std::size_t alen, const char* b, std::size_t blen) {
  if (alen != blen) return false;
  for (std::size_t i = 0; i < alen; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

/// The same for two zero-terminated texts; false when either is null.
inline bool ascii_equal_nocase(const char* a, const char* b) {
  return a && b && ascii_equal_nocase(a, std::strlen(a), b, std::strlen(b));
}
