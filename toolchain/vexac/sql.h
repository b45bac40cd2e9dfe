// Reading one embedded statement: from after its introducer to its ';',
// split into tokens by SQL's rules (quotes doubled, -- and /* */ comments),
// with host variable references and their indicators recognised.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexac {

enum class Tok { Word, String, HostVar, Punct };

struct Token {
  Tok kind;
  std::string text;  // a word, a punctuation character, a string with its quotes, or a host variable's name
  std::string indicator;  // a host variable's indicator, empty when it has none
  bool space_before = false;
  std::size_t begin = 0;  // offsets of the token in the source text
  std::size_t end = 0;
  int line = 0;
};

struct Statement {
  std::vector<Token> tokens;
  std::size_t end = 0;  // one past the ';', or where reading stopped
  bool closed = false;  // false: no ';' before the end of the text or the next EXEC SQL
};

/// Reads the statement that starts at `at` on line `line` of `text`.
Statement read_statement(std::string_view text, std::size_t at, int line);

/// True when `word` equals the upper-case `keyword` in any case.
bool is_keyword(std::string_view word, std::string_view keyword);

/// The value of a SQL string token: quotes removed, doubled quotes single.
std::string unquote(std::string_view quoted);

/// Text as the body of a C string literal.
std::string c_string_body(std::string_view text);

}  // namespace vexac
