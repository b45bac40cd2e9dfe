#include "vexaexe/options.h"

#include <cctype>
#include <cstring>

const char* const cpu_names[] = {"alpha", "i386", "mips", "A", "i", "m", nullptr};
const char* const runtime_names[] = {"libc", "libcmt", "msvcrt", "cw32", "cw32mt", "cw32mti",
                                     "cw32i", "S", "m", "d", "t", nullptr};
const char* const subsystem_names[] = {"console", "windows", "C", "w", nullptr};
const char* const target_names[] = {"dll", "exe", "D", "e", nullptr};

// Searched front to back; the all-zero row ends it.
const option_entry option_table[] = {
    {'a', 4, 26, 0x20, "ansi", nullptr},
    {'b', 2, 1, 0x20, "bc", nullptr},
    {'c', 1, 20, 0x20, nullptr, nullptr},
    {'c', 2, 23, 0xA1, "cc", nullptr},
    {'c', 4, 3, 0x2A, "cpu:", cpu_names},
    {'d', 5, 6, 0x20, "dcmdl", nullptr},
    {'e', 1, 28, 0x20, nullptr, nullptr},
    {'e', 2, 26, 0x22, "ed", nullptr},
    {'e', 2, 26, 0x22, "eu", nullptr},
    {'f', 1, 9, 0x25, nullptr, nullptr},
    {'g', 1, 26, 0x20, nullptr, nullptr},
    {'i', 1, 27, 0x12, nullptr, nullptr},
    {'i', 6, 26, 0x20, "icheck", nullptr},
    {'l', 1, 24, 0xA1, nullptr, nullptr},
    {'l', 4, 36, 0x20, "libs", nullptr},
    {'l', 2, 17, 0x20, "lm", nullptr},
    {'l', 5, 26, 0x20, "local", nullptr},
    {'l', 3, 18, 0x25, "log", nullptr},
    {'l', 3, 26, 0x02, "lw:", nullptr},
    {'m', 2, 2, 0x20, "mc", nullptr},
    {'m', 2, 19, 0x20, "mm", nullptr},
    {'m', 5, 26, 0x20, "mserr", nullptr},
    {'n', 1, 21, 0x20, nullptr, nullptr},
    {'n', 3, 26, 0x20, "nln", nullptr},
    {'n', 6, 26, 0x20, "nowarn", nullptr},
    {'o', 1, 22, 0x25, nullptr, nullptr},
    {'p', 1, 37, 0x10, nullptr, nullptr},
    {'p', 1, 28, 0x00, nullptr, nullptr},
    {'p', 2, 3, 0x20, "pa", nullptr},
    {'p', 2, 4, 0x20, "pi", nullptr},
    {'p', 2, 5, 0x20, "pm", nullptr},
    {'r', 1, 25, 0xA1, nullptr, nullptr},
    {'r', 3, 10, 0x2A, "rt:", runtime_names},
    {'r', 8, 10, 0x2A, "runtime:", runtime_names},
    {'s', 3, 31, 0x2A, "ss:", subsystem_names},
    {'s', 10, 31, 0x2A, "subsystem:", subsystem_names},
    {'s', 2, 31, 0x40, "Sc", nullptr},
    {'s', 2, 32, 0x40, "Sw", nullptr},
    {'t', 7, 7, 0x2A, "target:", target_names},
    {'t', 6, 26, 0x20, "thread", nullptr},
    {'t', 3, 26, 0x02, "ts:", nullptr},
    {'v', 1, 33, 0x20, nullptr, nullptr},
    {'w', 2, 7, 0x20, "wd", nullptr},
    {'w', 2, 35, 0x20, "we", nullptr},
    {'x', 5, 26, 0x20, "xopen", nullptr},
    {0, 0, 0, 0, nullptr, nullptr},
};

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_nocase(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

bool names_match(const option_entry& row, const char* rest, std::size_t len) {
  if (row.name) {
    std::size_t n = static_cast<std::size_t>(row.name_length);
    switch (row.flags & 0x62) {
      case 0x00:
      case 0x40:
        return std::strcmp(rest, row.name) == 0;
      case 0x02:
      case 0x42:
        return std::strncmp(rest, row.name, n) == 0;
      case 0x22:
      case 0x62:
        return equal_nocase(rest, row.name, n);
      default:
        return len == std::strlen(row.name) && equal_nocase(rest, row.name, len);
    }
  }
  if (row.flags & F_NOCASE) return true;
  if (row.flags & F_UPPER) return std::isupper(static_cast<unsigned char>(rest[0])) && lower(rest[0]) == row.letter;
  return rest[0] == row.letter;
}

bool row_matches(const option_entry& row, char lead, const char* rest, std::size_t len) {
  if (row.letter != lower(rest[0])) return false;
  if ((row.flags & F_DASH) && lead != '-') return false;
  bool prefix = (row.flags & F_TYPE & 0x02) != 0;
  std::size_t n = static_cast<std::size_t>(row.name_length);
  if (prefix ? !(n < len) : n != len) return false;
  return names_match(row, rest, len);
}

int keyword_code(const option_entry& row, const char* value) {
  int n = row.action;
  for (const char* const* k = row.keywords; *k; ++k) {
    if (std::isupper(static_cast<unsigned char>((*k)[0]))) n = row.action;
    std::size_t klen = std::strlen(*k);
    if (std::strlen(value) == klen && equal_nocase(value, *k, klen)) return n;
    ++n;
  }
  return BAD_KEYWORD + row.action;
}

}  // namespace

bool is_option_word(const char* word) { return word && (word[0] == '-' || word[0] == '/'); }

int classify_option(const char* word, const char* next) {
  if (!is_option_word(word)) return FILE_ARG;
  char lead = word[0];
  const char* rest = word + 1;
  std::size_t len = std::strlen(rest);
  for (const option_entry* row = option_table; row->action != 0; ++row) {
    if (!row_matches(*row, lead, rest, len)) continue;
    switch (row->flags & F_TYPE) {
      case F_TWO:
        return LIST_START + row->action;
      case F_FILE:
        return (next && !is_option_word(next) ? WITH_FILE : MISSING_FILE) + row->action;
      case F_LIST:
        return keyword_code(*row, rest + row->name_length);
      default:
        return row->action;
    }
  }
  return 0;
}
