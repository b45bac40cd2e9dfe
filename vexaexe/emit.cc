#include "vexaexe/emit.h"

#include <cstdio>
#include <cstring>

#include "client/messages/messages.h"
#include "vexaexe/state.h"

namespace {

// Widths and precisions beyond this are clamped: no message needs more, and
// a hostile catalog text must not make the output explode.
constexpr int kMaxField = 256;

void (*message_observer)(int32_t, const char*) = nullptr;

int read_number(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < kMaxField) n = n * 10 + (*p - '0');
    ++p;
  }
  return n < kMaxField ? n : kMaxField;
}

void append_padded(std::string& out, const std::string& body, int width, bool left) {
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > body.size() ? width - body.size() : 0;
  if (!left) out.append(pad, ' ');
  out += body;
  if (left) out.append(pad, ' ');
}

}  // namespace

std::string format_message(const char* format, int32_t number, const char* argument) {
  std::string out;
  if (!format) return out;
  bool number_used = false;
  bool argument_used = false;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Flags, width, precision and length modifiers of one conversion.
    // Each flag counts once, so the rebuilt conversion stays short.
    std::string flags;
    for (; *p && std::strchr("-+ #0", *p); ++p)
      if (flags.find(*p) == std::string::npos) flags += *p;
    int width = read_number(p);
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = read_number(p);
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    char conv = *p;
    if (!conv) break;
    ++p;
    if (std::strchr("diuoxX", conv)) {
      if (number_used) continue;
      number_used = true;
      char conversion[32];
      char buf[2 * kMaxField + 32];
      if (precision >= 0)
        std::snprintf(conversion, sizeof conversion, "%%%s%d.%dl%c", flags.c_str(), width, precision, conv);
      else
        std::snprintf(conversion, sizeof conversion, "%%%s%dl%c", flags.c_str(), width, conv);
      long value = number;
      if (conv != 'd' && conv != 'i') value = static_cast<long>(static_cast<uint32_t>(number));
      // The conversion is rebuilt here from checked pieces, never taken from the text.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
      std::snprintf(buf, sizeof buf, conversion, value);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
      out += buf;
    } else if (conv == 's') {
      if (argument_used) continue;
      argument_used = true;
      std::string text = argument ? argument : "";
      if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(precision);
      append_padded(out, text, width, flags.find('-') != std::string::npos);
    }
    // Anything else (%n, %p, %c, %f, unknown letters) prints nothing.
  }
  return out;
}

void set_message_observer_for_test(void (*observer)(int32_t, const char*)) { message_observer = observer; }

void emit_message(int32_t number, const char* argument, int status) {
  if (message_observer) message_observer(number, argument);
  char text[200];
  text[0] = '\0';
  int16_t length = 0;
  message_lookup(number, text, static_cast<int16_t>(sizeof text), &length);
  text[sizeof text - 1] = '\0';
  std::string line = format_message(text, number, argument);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (status != 0) driver_exit(status);
}
