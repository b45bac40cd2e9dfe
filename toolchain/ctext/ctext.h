// Lexical pieces of C and C++ text, as the two source tools of the toolchain
// need them: where comments, literals, words and numbers start and end, so
// that neither tool mistakes the inside of one for code.
#pragma once

#include <cstddef>
#include <string_view>

namespace ctext {

enum class Piece {
  Other,         // one character of punctuation or white space
  Word,          // an identifier or keyword
  Number,        // a preprocessing number (digit separators included)
  LineComment,   // // ... up to, not including, the line feed
  BlockComment,  // /* ... */ (to the end of the text when unclosed)
  String,        // "..." with an optional encoding prefix
  Char,          // '...' with an optional encoding prefix
  RawString,     // R"delim(...)delim" with an optional encoding prefix
};

struct Span {
  Piece kind;
  std::size_t end;     // one past the piece's last character
  std::size_t prefix;  // length of the encoding prefix of a literal (L, u, U, u8), else 0
};

/// The piece of text that starts at `at` (at < text.size()).
Span next_piece(std::string_view text, std::size_t at);

/// True for the characters of an identifier.
bool is_word_char(char c);

}  // namespace ctext
