#include "toolchain/vexamf/filter.h"

#include <cstdio>

#include "toolchain/ctext/ctext.h"

namespace vexamf {

namespace {

bool is_high(char c) { return static_cast<unsigned char>(c) >= 0x80; }

void octal(unsigned char c, std::string* out) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\%03o", c);
  *out += escape;
}

// Every byte outside ASCII as an octal escape: the same bytes in a narrow
// (or u8) literal, whatever the compiler's source code page.
void escape_bytes(std::string_view piece, std::string* out) {
  for (char c : piece) {
    if (is_high(c))
      octal(static_cast<unsigned char>(c), out);
    else
      *out += c;
  }
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when the
// bytes there are not one.
std::size_t utf8_sequence(std::string_view s, std::size_t at, unsigned long* code) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  unsigned long value = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[at + k]);
    if ((d & 0xC0) != 0x80) return 0;
    value = (value << 6) | (d & 0x3F);
  }
  static const unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return n;
}

// The smallest code point outside ASCII that C lets a universal character
// name stand for; below it an octal escape gives the same value.
constexpr unsigned long kFirstNamedInC = 0xA0;

// A wide literal (L, u, U) holds characters, not bytes: each UTF-8
// character becomes a universal character name of the same value. Bytes
// that are no UTF-8 stay as they are, as no escape would mean the same.
void escape_characters(std::string_view piece, std::string* out) {
  for (std::size_t i = 0; i < piece.size();) {
    unsigned long code = 0;
    std::size_t n = is_high(piece[i]) ? utf8_sequence(piece, i, &code) : 0;
    if (n == 0) {
      *out += piece[i++];
      continue;
    }
    char name[12];
    if (code < kFirstNamedInC)
      std::snprintf(name, sizeof name, "\\%03lo", code);  // C allows no character name below it
    else if (code > 0xFFFF)
      std::snprintf(name, sizeof name, "\\U%08lX", code);
    else
      std::snprintf(name, sizeof name, "\\u%04lX", code);
    *out += name;
    i += n;
  }
}

// An #include line: its header name is no string literal, its bytes stay.
// `end` is where the name ends; what follows it (a comment) is text as usual.
bool include_line(std::string_view text, std::size_t at, std::size_t* end) {
  std::size_t i = at;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || text[i] != '#') return false;
  ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t word = i;
  while (i < text.size() && ctext::is_word_char(text[i])) ++i;
  std::string_view directive = text.substr(word, i - word);
  if (directive != "include" && directive != "include_next" && directive != "import") return false;
  std::size_t nl = text.find('\n', i);
  std::size_t line_end = nl == std::string_view::npos ? text.size() : nl;
  while (i < line_end && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t close = std::string_view::npos;
  if (i < line_end && (text[i] == '"' || text[i] == '<'))
    close = text.substr(0, line_end).find(text[i] == '"' ? '"' : '>', i + 1);
  *end = close == std::string_view::npos ? line_end : close + 1;
  return true;
}

}  // namespace

std::string filter(std::string_view text, bool comments) {
  std::string out;
  out.reserve(text.size());
  bool line_start = true;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = 0;
    if (line_start && include_line(text, i, &end)) {
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    ctext::Span span = ctext::next_piece(text, i);
    std::string_view piece = text.substr(i, span.end - i);
    switch (span.kind) {
      case ctext::Piece::String:
      case ctext::Piece::Char:
        if (span.prefix == 1)
          escape_characters(piece, &out);  // L, u, U
        else
          escape_bytes(piece, &out);
        break;
      case ctext::Piece::LineComment:
      case ctext::Piece::BlockComment:
        if (comments)
          escape_bytes(piece, &out);
        else
          out.append(piece);
        break;
      default:
        out.append(piece);  // raw strings and code unchanged
        break;
    }
    line_start = span.kind == ctext::Piece::Other && text[i] == '\n';
    i = span.end;
  }
  return out;
}

}  // namespace vexamf
