#include "sqltext.h"

#include <cctype>
#include <string>

namespace vexrt {
namespace {

// Reads the words of a statement one by one, skipping blanks, comments and
// quoted text (strings, quoted names); other punctuation yields an empty word.
// depth() is how many parentheses are open before the word.
class Words {
 public:
  explicit Words(std::string_view sql) : s_(sql) {}

  int depth() const { return depth_; }

  /// The next word in upper case; empty at punctuation; false at the end.
  bool next(std::string* word) {
    word->clear();
    skip_blanks();
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
        *word += static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p_++])));
      return true;
    }
    if (c == '\'' || c == '"' || c == '`') {
      skip_quoted(c);
    } else if (c == '[') {
      skip_quoted(']');
    } else {
      if (c == '(') ++depth_;
      if (c == ')' && depth_ > 0) --depth_;
      ++p_;
    }
    return true;
  }

 private:
  void skip_blanks() {
    while (p_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[p_]))) {
        ++p_;
      } else if (s_.substr(p_, 2) == "--") {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else if (s_.substr(p_, 2) == "/*") {
        std::size_t end = s_.find("*/", p_ + 2);
        p_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else {
        return;
      }
    }
  }
  // A doubled closing quote stands for itself.
  void skip_quoted(char close) {
    ++p_;
    while (p_ < s_.size()) {
      if (s_[p_++] == close) {
        if (p_ < s_.size() && s_[p_] == close && close != ']') {
          ++p_;
        } else {
          return;
        }
      }
    }
  }

  std::string_view s_;
  std::size_t p_ = 0;
  int depth_ = 0;
};

// Transaction control is recognised only in its plain forms; anything more
// (BEGIN IMMEDIATE, ROLLBACK TO ...) goes to the database as written.
StatementKind transaction_kind(StatementKind kind, Words& words) {
  std::string word;
  if (!words.next(&word)) return kind;
  if (word == "WORK" || word == "TRANSACTION") {
    if (!words.next(&word)) return kind;
  }
  while (word.empty()) {  // a closing ;
    if (!words.next(&word)) return kind;
  }
  return StatementKind::other;
}

}  // namespace

StatementKind classify(std::string_view sql) {
  Words words(sql);
  std::string first;
  if (!words.next(&first)) return StatementKind::other;
  // WITH names its tables in parentheses; the statement's own word follows them.
  if (first == "WITH") {
    do {
      if (!words.next(&first)) return StatementKind::other;
    } while (words.depth() > 0 || first.empty() ||
             !(first == "SELECT" || first == "INSERT" || first == "REPLACE" || first == "UPDATE" ||
               first == "DELETE" || first == "VALUES"));
  }
  if (first == "BEGIN") return transaction_kind(StatementKind::begin, words);
  if (first == "COMMIT") return transaction_kind(StatementKind::commit, words);
  if (first == "ROLLBACK") return transaction_kind(StatementKind::rollback, words);
  if (first == "UPDATE" || first == "DELETE") return StatementKind::update_delete;
  if (first == "INSERT" || first == "REPLACE") {
    std::string word;
    while (words.next(&word))
      if (word == "SELECT") return StatementKind::insert_select;
    return StatementKind::insert;
  }
  return StatementKind::other;
}

}  // namespace vexrt
