/*
 * Puts null checks in front of the C string calls, so callers can pass on a missing setting
 * unchecked.
 */
#include "client/settings/strings.h"

#include <cstring>

void safe_copy(char* dst, const char* src) {
  if (!dst) return;
  if (!src) {
    *dst = '\0';
    return;
  }
  // The extra byte is the terminator; memmove allows source and target to overlap.
  std::memmove(dst, src, std::strlen(src) + 1);
}

void safe_append(char* dst, const char* src) {
  if (!dst || !src) return;
  safe_copy(dst + std::strlen(dst), src);
}

std::size_t safe_length(const char* s) { return s ? std::strlen(s) : 0; }

int safe_compare(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : -1;
  // Plain char may be signed, which would sort 0x80 below 'a' instead of 128 above 97.
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return *x == *y ? 0 : (*x > *y ? 1 : -1);
}

void safe_move(void* dst, const void* src, std::size_t count) {
  if (dst && src && count) std::memmove(dst, src, count);
}

bool has_high_byte(const char* s) {
  if (!s) return false;
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return true;
  return false;
}
