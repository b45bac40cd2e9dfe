/*
 * Runs next_piece() over a table of short texts, always from offset 0, so the end it returns
 * equals the length of the first piece. Text after the piece shows that scanning stops in time.
 */
#include "toolchain/ctext/ctext.h"

#include <gtest/gtest.h>

#include <string>

namespace ctext {
namespace {

TEST(CText, PiecesEndWhereTheCompilerEndsThem) {
  const struct {
    const char* text;
    Piece kind;
    std::size_t length;
    // For a raw string the R counts as well: u8R gives 3, while u8 before a plain literal gives 2.
    std::size_t prefix;
  } cases[] = {
      // clang-format off
      {"// a */ b\nc", Piece::LineComment, 9, 0},
      {"// a \\\nb \\\r\nc\nd", Piece::LineComment, 13, 0},
      {"/* a // \" */x", Piece::BlockComment, 12, 0},
      {"/* open", Piece::BlockComment, 7, 0},
      {"\"a\\\"b\" x", Piece::String, 6, 0},
      {"\"open\nx\"", Piece::String, 5, 0},
      {"'\\''x", Piece::Char, 4, 0},
      {"L\"w\"", Piece::String, 4, 1},
      {"u8'c'", Piece::Char, 5, 2},
      {"R\"d(a)\" )d\"x", Piece::RawString, 11, 1},
      {"u8R\"(x)\"", Piece::RawString, 8, 3},
      {"Rx\"s\"", Piece::Word, 2, 0},
      {"R\"delimiter-too-long(x)delimiter-too-long\"", Piece::Word, 1, 0},
      {"R\"sixteen-chars-ok(x)sixteen-chars-ok\"", Piece::RawString, 38, 1},
      {"1'000'000u;", Piece::Number, 10, 0},
      {"1e+5+1", Piece::Number, 4, 0},
      {"EXEC_SQL x", Piece::Word, 8, 0},
      {"$x", Piece::Other, 1, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    Span s = next_piece(c.text, 0);
    // In R"d(a)" )d"x the first parenthesis is not followed by d, so the scan goes on to the
    // second and ends at 11.
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.end, c.length) << c.text;
    EXPECT_EQ(s.prefix, c.prefix) << c.text;
  }
}

}  // namespace
}  // namespace ctext
