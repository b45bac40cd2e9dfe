#include "toolchain/ctext/ctext.h"

namespace ctext {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of a quoted literal opened at `open` (the quote itself). A literal
// ends at its closing quote or, unclosed, before the line feed, as a compiler
// would stop reading it there.
std::size_t quoted_end(std::string_view text, std::size_t open) {
  char quote = text[open];
  std::size_t i = open + 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == quote) return i + 1;
    if (c == '\n') return i;
    i += (c == '\\' && i + 1 < text.size()) ? 2 : 1;
  }
  return i;
}

// The end of a raw string whose quote is at `open`; npos when what follows
// is not a valid raw-string opening.
std::size_t raw_end(std::string_view text, std::size_t open) {
  constexpr std::size_t kMaxDelimiter = 16;
  // The '(' is looked for only as far as the longest delimiter reaches, so
  // that many failed openings do not each scan the rest of the text.
  std::size_t paren = text.substr(0, open + 2 + kMaxDelimiter).find('(', open + 1);
  if (paren == std::string_view::npos) return std::string_view::npos;
  std::string_view delimiter = text.substr(open + 1, paren - open - 1);
  for (char c : delimiter)
    if (c == ' ' || c == ')' || c == '\\' || c == '\t' || c == '\n' || c == '"')
      return std::string_view::npos;
  std::size_t from = paren + 1;
  while (true) {
    std::size_t close = text.find(')', from);
    if (close == std::string_view::npos) return text.size();
    if (text.substr(close + 1, delimiter.size()) == delimiter && close + 1 + delimiter.size() < text.size() &&
        text[close + 1 + delimiter.size()] == '"')
      return close + delimiter.size() + 2;
    from = close + 1;
  }
}

// Length of an encoding prefix (L, u, U, u8) of the word [at, end), or npos.
std::size_t literal_prefix(std::string_view word) {
  if (word == "L" || word == "u" || word == "U" || word == "u8") return word.size();
  return std::string_view::npos;
}

}  // namespace

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
}

Span next_piece(std::string_view text, std::size_t at) {
  char c = text[at];
  char next = at + 1 < text.size() ? text[at + 1] : '\0';
  if (c == '/' && next == '/') {
    // A backslash at the end of the line splices the next line into the comment.
    std::size_t end = at + 2;
    while ((end = text.find('\n', end)) != std::string_view::npos) {
      std::size_t last = end - (text[end - 1] == '\r' ? 1 : 0);
      if (last <= at + 2 || text[last - 1] != '\\') break;
      ++end;
    }
    return {Piece::LineComment, end == std::string_view::npos ? text.size() : end, 0};
  }
  if (c == '/' && next == '*') {
    std::size_t end = text.find("*/", at + 2);
    return {Piece::BlockComment, end == std::string_view::npos ? text.size() : end + 2, 0};
  }
  if (c == '"') return {Piece::String, quoted_end(text, at), 0};
  if (c == '\'') return {Piece::Char, quoted_end(text, at), 0};
  if (is_digit(c) || (c == '.' && is_digit(next))) {
    std::size_t i = at + 1;
    while (i < text.size()) {
      char d = text[i];
      if ((d == '+' || d == '-') &&
          (text[i - 1] == 'e' || text[i - 1] == 'E' || text[i - 1] == 'p' || text[i - 1] == 'P')) {
        ++i;
      } else if (d == '\'' && i + 1 < text.size() && is_word_char(text[i + 1])) {
        i += 2;  // a digit separator
      } else if (is_word_char(d) || d == '.') {
        ++i;
      } else {
        break;
      }
    }
    return {Piece::Number, i, 0};
  }
  if (is_word_char(c)) {
    std::size_t i = at;
    while (i < text.size() && is_word_char(text[i])) ++i;
    std::string_view word = text.substr(at, i - at);
    if (i < text.size()) {
      bool raw = !word.empty() && word.back() == 'R';
      std::size_t prefix = literal_prefix(raw ? word.substr(0, word.size() - 1) : word);
      if (raw && (word.size() == 1 || prefix != std::string_view::npos) && text[i] == '"') {
        std::size_t end = raw_end(text, i);
        if (end != std::string_view::npos) return {Piece::RawString, end, word.size()};
      }
      if (!raw && prefix != std::string_view::npos && (text[i] == '"' || text[i] == '\''))
        return {text[i] == '"' ? Piece::String : Piece::Char, quoted_end(text, i), prefix};
    }
    return {Piece::Word, i, 0};
  }
  return {Piece::Other, at + 1, 0};
}

}  // namespace ctext
