/*
 * Pins the codes of classify_option for single words, with the following word where a file option
 * looks at it, and then checks the shape of the table. Expected codes are written as plain numbers
 * plus a result class, so a renumbered action or a reordered keyword list shows up as a failure
 * here.
 */
#include "vexaexe/options.h"

#include <gtest/gtest.h>

namespace {

// Since classification keeps no state between calls, cases can be added in any order.
struct option_case {
  const char* word;
  // Null stands for the end of the command line, which makes a file option report a missing file,
  // as "-F" does.
  const char* next;
  // The class sits above the low eight bits: "-log" followed by "err.txt" is 0x200 + 18, or 0x212,
  // and a plain action such as 26 has no class bits.
  int code;
};

// Each row pins one matching rule of the table: case rules, dash-only rows,
// prefix lengths, keyword codes and file options.
const option_case option_cases[] = {
    // clang-format off
    {"demo.vq", nullptr, FILE_ARG},
    {"@x", nullptr, FILE_ARG},
    {"-ansi", nullptr, 26},
    {"/ANSI", nullptr, 26},
    {"-c", nullptr, 20},
    {"-C", nullptr, 20},
    {"-cc", nullptr, LIST_START + 23},
    {"-CC", nullptr, LIST_START + 23},
    {"/cc", nullptr, 0},  // list options need the dash
    {"/l", nullptr, 0},
    {"/r", nullptr, 0},
    {"-L", nullptr, LIST_START + 24},
    {"-R", nullptr, LIST_START + 25},
    {"-cpu:alpha", nullptr, 3},
    {"-CPU:I386", nullptr, 4},
    {"-cpu:M", nullptr, 5},
    {"-cpu:A", nullptr, 3},
    {"-cpu:sparc", nullptr, BAD_KEYWORD + 3},
    {"-cpu:", nullptr, 0},  // prefix kinds need a value
    {"-rt:s", nullptr, 10},
    {"-rt:S", nullptr, 10},
    {"-rt:m", nullptr, 11},
    {"-rt:d", nullptr, 12},
    {"-rt:t", nullptr, 13},
    {"-runtime:cw32i", nullptr, 16},
    {"-rt:", nullptr, 0},
    {"-ss:c", nullptr, 31},
    {"-subsystem:WINDOWS", nullptr, 32},
    {"-Sc", nullptr, 31},
    {"-Sw", nullptr, 32},
    {"-sc", nullptr, 0},
    {"-target:lib", nullptr, BAD_KEYWORD + 7},
    {"-Target:DLL", nullptr, 7},
    {"-target:e", nullptr, 8},
    {"-wd", nullptr, 7},
    {"-we", nullptr, 35},
    {"-e", nullptr, 28},
    {"-E", nullptr, 28},
    {"-edNAME=1", nullptr, 26},
    {"-EUname", nullptr, 26},
    {"-ed", nullptr, 0},
    {"-g", nullptr, 26},
    {"-G", nullptr, 26},
    {"-Iinc", nullptr, 27},
    {"-I", nullptr, 0},
    {"-ifoo", nullptr, 0},
    {"-icheck", nullptr, 26},
    {"-lw:80", nullptr, 26},
    {"-LW:80", nullptr, 0},  // case-sensitive prefix
    {"-ts:4", nullptr, 26},
    {"-libs", nullptr, 36},
    {"-lm", nullptr, 17},
    {"-MM", nullptr, 19},
    {"-n", nullptr, 21},
    {"-N", nullptr, 21},
    {"-P", nullptr, 37},
    {"-p", nullptr, 28},
    {"-pi", nullptr, 4},
    {"-V", nullptr, 33},
    {"-f", "names", WITH_FILE + 9},
    {"-F", nullptr, MISSING_FILE + 9},
    {"-f", "-x", MISSING_FILE + 9},
    {"-f", "/x", MISSING_FILE + 9},
    {"-log", "err.txt", WITH_FILE + 18},
    {"-o", "x.exe", WITH_FILE + 22},
    {"-O", nullptr, MISSING_FILE + 22},
    {"-", nullptr, 0},
    {"/", nullptr, 0},
    {"/?", nullptr, 0},
    {"-ed", nullptr, 0},
    {"-xopen", nullptr, 26},
    {"-Zi", nullptr, 0},
    // clang-format on
};

TEST(ClassifyOption, TableOfWords) {
  // A failure prints both words, with a substitute for a null next, since a null character pointer
  // must not be streamed.
  for (const auto& c : option_cases)
    EXPECT_EQ(classify_option(c.word, c.next), c.code) << c.word << " next " << (c.next ? c.next : "(none)");
}

// The count stops at the first action 0, so it falls short if such a row slips in among the
// others. Adding or removing an option means changing the 45.
TEST(ClassifyOption, TableHasFortyFiveRowsAndAnEndRow) {
  int rows = 0;
  while (option_table[rows].action != 0) ++rows;
  EXPECT_EQ(rows, 45);
  // Confirms that the loop stopped at the end row and not at an ordinary row with action 0.
  EXPECT_EQ(option_table[rows].letter, 0);
}

}  // namespace
