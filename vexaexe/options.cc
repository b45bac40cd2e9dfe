/*
 * Turns one command-line word into a numeric code by searching a table of option rows.
 * classify_option walks the rows from front to back; row_matches filters by letter, lead character
 * and length, and names_match then applies the row's case rule. The first row that fits decides,
 * and its kind tells whether the code is the plain action, a list start, a file option or a
 * keyword looked up by keyword_code. The tables are constant, so a result depends only on the word
 * and its successor.
 */
#include "vexaexe/options.h"

#include <cstring>

#include "platform/ascii.h"

// Position gives the code, counting on from the row's action, and an entry with a capital first
// letter starts the count again. So alpha, i386, mips are 3, 4, 5 and the short forms A, i, m are
// 3, 4, 5 again. Capitals are only this marker, as the comparison ignores case; a full name must
// therefore begin in lower case.
const char* const cpu_names[] = {"alpha", "i386", "mips", "A", "i", "m", nullptr};
// Seven full names take codes 10 to 16, and the short forms cover just the first four: S is 10
// like libc, t is 13 like cw32.
const char* const runtime_names[] = {"libc",  "libcmt", "msvcrt", "cw32", "cw32mt", "cw32mti",
                                     "cw32i", "S",      "m",      "d",    "t",      nullptr};
// Reordering shifts the codes: console and C must stay at 31, windows and w at 32.
const char* const subsystem_names[] = {"console", "windows", "C", "w", nullptr};
// Counted from 7, so dll and D give 7, exe and e give 8.
const char* const target_names[] = {"dll", "exe", "D", "e", nullptr};

// Searched front to back; the all-zero row ends it.
// clang-format off
const option_entry option_table[] = {
    {'a',  4, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "ansi",       nullptr},
    {'b',  2, ACT_BORLAND,           F_NOCASE,                 "bc",         nullptr},
    {'c',  1, ACT_COMPILE_ONLY,      F_NOCASE,                 nullptr,      nullptr},
    {'c',  2, ACT_COMPILER_LIST,     F_DASH | F_NOCASE | F_TWO, "cc",        nullptr},
    {'c',  4, ACT_CPU_ALPHA,         F_NOCASE | F_LIST,        "cpu:",       cpu_names},
    {'d',  5, ACT_SHOW_COMMANDS,     F_NOCASE,                 "dcmdl",      nullptr},
    {'e',  1, ACT_PREPROCESS_ONLY,   F_NOCASE,                 nullptr,      nullptr},
    {'e',  2, ACT_PREPROCESSOR_ARG,  F_NOCASE | F_LONG,        "ed",         nullptr},
    {'e',  2, ACT_PREPROCESSOR_ARG,  F_NOCASE | F_LONG,        "eu",         nullptr},
    {'f',  1, ACT_NAME_FILE,         F_NOCASE | F_FILE,        nullptr,      nullptr},
    {'g',  1, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 nullptr,      nullptr},
    {'i',  1, ACT_INCLUDE_DIR,       F_UPPER | F_LONG,         nullptr,      nullptr},
    {'i',  6, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "icheck",     nullptr},
    {'l',  1, ACT_LINKER_LIST,       F_DASH | F_NOCASE | F_TWO, nullptr,     nullptr},
    {'l',  4, ACT_LIST_LIBRARIES,    F_NOCASE,                 "libs",       nullptr},
    {'l',  2, ACT_OBSOLETE_LM,       F_NOCASE,                 "lm",         nullptr},
    {'l',  5, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "local",      nullptr},
    {'l',  3, ACT_LOG_FILE,          F_NOCASE | F_FILE,        "log",        nullptr},
    {'l',  3, ACT_PREPROCESSOR_ARG,  F_LONG,                   "lw:",        nullptr},
    {'m',  2, ACT_MICROSOFT,         F_NOCASE,                 "mc",         nullptr},
    {'m',  2, ACT_OBSOLETE_MM,       F_NOCASE,                 "mm",         nullptr},
    {'m',  5, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "mserr",      nullptr},
    {'n',  1, ACT_NO_LOGO,           F_NOCASE,                 nullptr,      nullptr},
    {'n',  3, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "nln",        nullptr},
    {'n',  6, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "nowarn",     nullptr},
    {'o',  1, ACT_TARGET_NAME,       F_NOCASE | F_FILE,        nullptr,      nullptr},
    {'p',  1, ACT_PREPROCESS_PASSED, F_UPPER,                  nullptr,      nullptr},
    {'p',  1, ACT_PREPROCESS_ONLY,   0,                        nullptr,      nullptr},
    {'p',  2, ACT_CPU_ALPHA,         F_NOCASE,                 "pa",         nullptr},
    {'p',  2, ACT_CPU_I386,          F_NOCASE,                 "pi",         nullptr},
    {'p',  2, ACT_CPU_MIPS,          F_NOCASE,                 "pm",         nullptr},
    {'r',  1, ACT_RESOURCE_LIST,     F_DASH | F_NOCASE | F_TWO, nullptr,     nullptr},
    {'r',  3, ACT_RUNTIME,           F_NOCASE | F_LIST,        "rt:",        runtime_names},
    {'r',  8, ACT_RUNTIME,           F_NOCASE | F_LIST,        "runtime:",   runtime_names},
    {'s',  3, ACT_CONSOLE,           F_NOCASE | F_LIST,        "ss:",        subsystem_names},
    {'s', 10, ACT_CONSOLE,           F_NOCASE | F_LIST,        "subsystem:", subsystem_names},
    {'s',  2, ACT_CONSOLE,           F_CASE,                   "Sc",         nullptr},
    {'s',  2, ACT_WINDOWS,           F_CASE,                   "Sw",         nullptr},
    {'t',  7, ACT_TARGET_DLL,        F_NOCASE | F_LIST,        "target:",    target_names},
    {'t',  6, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "thread",     nullptr},
    {'t',  3, ACT_PREPROCESSOR_ARG,  F_LONG,                   "ts:",        nullptr},
    {'v',  1, ACT_VERSION,           F_NOCASE,                 nullptr,      nullptr},
    {'w',  2, ACT_TARGET_DLL,        F_NOCASE,                 "wd",         nullptr},
    {'w',  2, ACT_WINDOWS_EXE,       F_NOCASE,                 "we",         nullptr},
    {'x',  5, ACT_PREPROCESSOR_ARG,  F_NOCASE,                 "xopen",      nullptr},
    {0,    0, ACT_COMPILER_ARG,      0,                        nullptr,      nullptr},
};
// clang-format on

namespace {

// Expects the letter and length tests of row_matches to have passed. That is why a one-letter row
// without a name needs only its case rule checked here, and why a prefix comparison has at least n
// characters to read.
bool names_match(const option_entry& row, const char* rest, std::size_t len) {
  if (row.name) {
    std::size_t n = static_cast<std::size_t>(row.name_length);
    // F_LIST contains the F_LONG bit, so keyword rows are compared as prefixes too. F_FILE and
    // F_TWO do not, and with F_NOCASE they reach the default, which compares the whole word.
    switch (row.flags & NAME_RULES) {
      case 0:
      case F_CASE:
        return std::strcmp(rest, row.name) == 0;
      case F_LONG:
      case F_LONG | F_CASE:
        return std::strncmp(rest, row.name, n) == 0;
      case F_LONG | F_NOCASE:
      case F_LONG | F_NOCASE | F_CASE:
        return ascii_equal_nocase(rest, n, row.name, n);
      default:
        return ascii_equal_nocase(rest, len, row.name, std::strlen(row.name));
    }
  }
  if (row.flags & F_NOCASE) return true;
  // Keeps "-P" apart from "-p": the row's letter is stored in lower case, so an upper-case row
  // must test the typed letter itself.
  if (row.flags & F_UPPER) return ascii_is_upper(rest[0]) && ascii_lower(rest[0]) == row.letter;
  return rest[0] == row.letter;
}

bool row_matches(const option_entry& row, char lead, const char* rest, std::size_t len) {
  // For a bare "-" or "/" this compares with the terminator, which equals no row's letter, so such
  // a word ends up with the compiler.
  if (row.letter != ascii_lower(rest[0])) return false;
  if ((row.flags & F_DASH) && lead != '-') return false;
  // Kinds holding the F_LONG bit (F_LONG, F_LIST) take a value after the name.
  bool prefix = (row.flags & F_TYPE & F_LONG) != 0;
  std::size_t n = static_cast<std::size_t>(row.name_length);
  // A prefix row needs at least one character after its name: "cpu:" has length 4, so "-cpu:"
  // fails and "-cpu:A" passes. Other rows need the exact length, which keeps "-cc" away from the
  // one-letter "c" row.
  if (prefix ? !(n < len) : n != len) return false;
  return names_match(row, rest, len);
}

// For "-rt:d" the count starts at 10, reaches 17 after the seven full names, falls back to 10 at
// S, and gives 12 at d, the same code as msvcrt.
int keyword_code(const option_entry& row, const char* value) {
  int n = row.action;
  for (const char* const* k = row.keywords; *k; ++k) {
    // The reset must come before the comparison, or the capital entry itself would get the running
    // count.
    if (ascii_is_upper((*k)[0])) n = row.action;
    if (ascii_equal_nocase(value, *k)) return n;
    ++n;
  }
  // The row's action stays in the low bits, so the caller can tell which option had the bad value:
  // "-cpu:sparc" gives 0x503.
  return BAD_KEYWORD + row.action;
}

}  // namespace

// Null counts as no option, and a lead character alone counts as one.
bool is_option_word(const char* word) { return word && (word[0] == '-' || word[0] == '/'); }

int classify_option(const char* word, const char* next) {
  if (!is_option_word(word)) return FILE_ARG;
  char lead = word[0];
  const char* rest = word + 1;
  std::size_t len = std::strlen(rest);
  // Row order matters where two rows fit. "-ICHECK" meets the upper-case "i" prefix row first and
  // becomes an include directory, while "-icheck" fails that row and reaches its own. A row with
  // action 0 placed among the others would end the search early.
  for (const option_entry* row = option_table; row->action != ACT_COMPILER_ARG; ++row) {
    if (!row_matches(*row, lead, rest, len)) continue;
    switch (row->flags & F_TYPE) {
      case F_TWO:
        return LIST_START + row->action;
      case F_FILE:
        // The next word is only looked at, not consumed. One that begins with a dash or slash
        // counts as another option, so "-f" before "/x" gives MISSING_FILE + 9.
        return (next && !is_option_word(next) ? WITH_FILE : MISSING_FILE) + row->action;
      case F_LIST:
        return keyword_code(*row, rest + row->name_length);
      default:
        return row->action;
    }
  }
  return ACT_COMPILER_ARG;
}
