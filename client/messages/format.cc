// Safe one-argument formatting of message texts.
#include "client/messages/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool is_one_of(char c, const char* set) { return c && std::strchr(set, c) != nullptr; }

struct Out {
  char* p;
  std::size_t size;
  std::size_t used;
  void put(const char* s, std::size_t n) {
    if (size == 0) return;
    std::size_t room = size - 1 - used;
    if (n > room) n = room;
    std::memcpy(p + used, s, n);
    used += n;
    p[used] = '\0';
  }
  void pad(std::size_t n) {
    for (; n > 0; --n) put(" ", 1);
  }
};

}  // namespace

std::size_t format_message(const char* format, const char* text, bool has_number, long number, char* out,
                           std::size_t size) {
  Out o{out, size, 0};
  if (size > 0) out[0] = '\0';
  if (!format) return 0;
  bool text_used = false, number_used = !has_number;
  for (const char* f = format; *f;) {
    if (*f != '%') {
      std::size_t n = std::strcspn(f, "%");
      o.put(f, n);
      f += n;
      continue;
    }
    ++f;
    if (*f == '%') {
      o.put("%", 1);
      ++f;
      continue;
    }
    // Rebuild the conversion from the parts we accept, with bounded numbers.
    char flags[8] = "";
    std::size_t fl = 0;
    while (is_one_of(*f, "-+ #0")) {
      if (fl < sizeof flags - 1 && !std::strchr(flags, *f)) flags[fl++] = *f, flags[fl] = '\0';
      ++f;
    }
    char sizes[16] = "";
    std::size_t zl = 0;
    auto digits = [&]() {
      int value = 0, count = 0;
      while (*f >= '0' && *f <= '9') {
        if (value < 1000) value = value * 10 + (*f - '0');
        ++f, ++count;
      }
      if (value > 999) value = 999;
      if (count) zl += static_cast<std::size_t>(std::snprintf(sizes + zl, sizeof sizes - zl, "%d", value));
      return count ? value : -1;
    };
    int width = digits();
    int precision = -1;
    if (*f == '.') {
      sizes[zl++] = '.';
      ++f;
      precision = digits();
      if (precision < 0) precision = 0;
    }
    while (is_one_of(*f, "hlLqjzt")) ++f;
    char conv = *f;
    if (conv) ++f;
    // Only the flags a conversion defines are passed on, so no file text can
    // make the C library's behaviour undefined.
    const char* allowed = conv == 's' ? "-" : is_one_of(conv, "di") ? "-+ 0" : conv == 'u' ? "-0" : "-#0";
    char spec[32] = "%";
    std::size_t sl = 1;
    for (std::size_t i = 0; i < fl; ++i)
      if (std::strchr(allowed, flags[i])) spec[sl++] = flags[i];
    std::memcpy(spec + sl, sizes, zl);
    sl += zl;
    char piece[1100];
    int n = 0;
    if (conv == 's') {
      if (!text_used) {
        // Written directly, so a long text (a file name) is cut only by the
        // output buffer.
        text_used = true;
        const char* t = text ? text : "";
        std::size_t len = std::strlen(t);
        if (precision >= 0 && len > static_cast<std::size_t>(precision))
          len = static_cast<std::size_t>(precision);
        std::size_t pad =
            width > 0 && static_cast<std::size_t>(width) > len ? static_cast<std::size_t>(width) - len : 0;
        bool left = std::strchr(flags, '-') != nullptr;
        if (!left) o.pad(pad);
        o.put(t, len);
        if (left) o.pad(pad);
      }
    } else if (is_one_of(conv, "diuxXo")) {
      if (!number_used) {
        number_used = true;
        spec[sl++] = 'l';
        spec[sl++] = conv;
        spec[sl] = '\0';
        // The number is a 32-bit message number: unsigned conversions show its
        // 32-bit pattern, the same on every platform whatever the width of long.
        const unsigned long unsigned_value = static_cast<uint32_t>(number);
        n = is_one_of(conv, "di") ? std::snprintf(piece, sizeof piece, spec, number)
                                  : std::snprintf(piece, sizeof piece, spec, unsigned_value);
      }
    }
    if (n > 0)
      o.put(piece,
            static_cast<std::size_t>(n) < sizeof piece ? static_cast<std::size_t>(n) : sizeof piece - 1);
  }
  return o.used;
}
