// The multibyte filter: C text whose string and character literals carry
// bytes outside ASCII becomes text with those bytes written as escapes, so
// that a compiler reading the file in any code page sees the same values.
#pragma once

#include <string>
#include <string_view>

namespace vexamf {

/// The filtered text; with `comments` such bytes in comments are replaced too.
std::string filter(std::string_view text, bool comments);

}  // namespace vexamf
