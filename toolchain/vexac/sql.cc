/*
 * Splits an embedded SQL statement into tokens, and converts SQL strings to their values and text
 * to C literals. Reader makes one pass over the text, keeping line_ in step with pos_, so newlines
 * have to be passed with advance(). A statement stops at its semicolon, before a following EXEC
 * SQL, or at the end of the text, which an unclosed string or comment also reaches; only the
 * semicolon sets closed.
 */
#include "toolchain/vexac/sql.h"

#include <cstdio>

#include "toolchain/ctext/ctext.h"

namespace vexac {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Digits are left out, so the colon in ":1" is plain punctuation and starts no host variable.
bool starts_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

class Reader {
 public:
  Reader(std::string_view text, std::size_t at, int line) : text_(text), pos_(at), line_(line) {}

  Statement read() {
    Statement st;
    bool space = false;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (is_space(c)) {
        advance();
        space = true;
      } else if (c == '-' && peek(1) == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        space = true;
      } else if (c == '/' && peek(1) == '*') {
        std::size_t close = text_.find("*/", pos_ + 2);
        std::size_t stop = close == std::string_view::npos ? text_.size() : close + 2;
        while (pos_ < stop) advance();
        // An unclosed comment has swallowed the rest of the text, so the statement ends unclosed.
        if (close == std::string_view::npos) break;
        space = true;
      } else if (c == ';') {
        st.closed = true;
        ++pos_;
        break;
      } else {
        Token t;
        t.space_before = space;
        t.begin = pos_;
        t.line = line_;
        space = false;
        if (c == '\'' || c == '"') {
          // An unclosed string yields no token; reading has already run to the end of the text.
          if (!read_string(c)) break;
          t.kind = Tok::String;
        } else if (c == ':' && starts_word(peek(1))) {
          ++pos_;
          t.kind = Tok::HostVar;
          t.text = word();
          t.indicator = indicator();
        } else if (ctext::is_word_char(c)) {
          t.kind = Tok::Word;
          t.text = word();
          // EXEC SQL never occurs inside a statement: it is the next one,
          // and this one lacks its ';'.
          if (is_keyword(t.text, "SQL") && !st.tokens.empty() && st.tokens.back().kind == Tok::Word &&
              is_keyword(st.tokens.back().text, "EXEC")) {
            // Both words are given back: EXEC is already a token, so it is removed and the end is
            // set to its first character, where the next statement begins.
            pos_ = st.tokens.back().begin;
            st.tokens.pop_back();
            st.end = pos_;
            return st;
          }
        } else {
          t.kind = Tok::Punct;
          ++pos_;
        }
        t.end = pos_;
        // Strings keep their quotes here, doubled ones included. A host variable's text is already
        // set, since its range also covers the colon and any indicator.
        if (t.kind != Tok::HostVar && t.kind != Tok::Word)
          t.text = std::string(text_.substr(t.begin, t.end - t.begin));
        st.tokens.push_back(std::move(t));
      }
    }
    st.end = pos_;
    return st;
  }

 private:
  char peek(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  std::string word() {
    std::size_t from = pos_;
    while (pos_ < text_.size() && ctext::is_word_char(text_[pos_])) ++pos_;
    return std::string(text_.substr(from, pos_ - from));
  }
  // A quoted string; a doubled quote stands for itself. False when unclosed.
  bool read_string(char quote) {
    advance();
    while (pos_ < text_.size()) {
      if (text_[pos_] == quote) {
        if (peek(1) != quote) {
          ++pos_;
          return true;
        }
        // The first quote of a doubled pair is passed here and the second by advance() below, so
        // 'it''s' is read as one string.
        ++pos_;
      }
      advance();
    }
    return false;
  }
  // The indicator after a host variable: ":ind", " :ind" or "INDICATOR :ind".
  std::string indicator() {
    // The search may cross blanks and lines before it finds no indicator. Position and line are
    // then put back, so that read() sees those blanks itself and the next token gets the right
    // space_before.
    std::size_t save = pos_;
    int save_line = line_;
    while (pos_ < text_.size() && is_space(text_[pos_])) advance();
    constexpr std::string_view kIndicator = "INDICATOR";
    if (is_keyword(text_.substr(pos_, kIndicator.size()), kIndicator) &&
        !ctext::is_word_char(peek(kIndicator.size()))) {
      pos_ += kIndicator.size();
      while (pos_ < text_.size() && is_space(text_[pos_])) advance();
    }
    if (peek(0) == ':' && starts_word(peek(1))) {
      ++pos_;
      return word();
    }
    pos_ = save;
    line_ = save_line;
    return "";
  }

  std::string_view text_;
  std::size_t pos_;
  int line_;
};

}  // namespace

Statement read_statement(std::string_view text, std::size_t at, int line) {
  return Reader(text, at, line).read();
}

bool is_keyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    // Only word is folded, so keyword must be given in upper case. The folding covers ASCII
    // letters alone and does not depend on the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

std::string unquote(std::string_view quoted) {
  std::string value;
  if (quoted.size() < 2) return value;
  char quote = quoted[0];
  // The outer quotes are left out by the loop's bounds. After a quote is copied its twin is
  // skipped, so 'it''s' gives it's.
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    value += quoted[i];
    if (quoted[i] == quote) ++i;
  }
  return value;
}

std::string c_string_body(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '?' && ((i + 1 < text.size() && text[i + 1] == '?') || (i > 0 && text[i - 1] == '?'))) {
      out += "\\?";  // no two ? in a row: a compiler reading trigraphs would replace ??x
    } else if (c < ' ' || c >= 0x7f) {
      char octal[5];
      // Three digits are always written, the most an octal escape can take, so a digit that
      // follows in the text cannot join it. The byte 0xC3 becomes \303, which with the terminator
      // fills the buffer exactly.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vexac
