// A printf-style formatter for message texts that come from files: it takes
// at most one string and one integer, never reads other arguments and never
// honours %n.
#pragma once

#include <cstddef>

/// Formats `format` into `out` (`size` bytes, always terminated when size
/// > 0). The first %s takes `text` (null prints nothing); the first integer
/// conversion (%d %i %u %x %X %o) takes `number`, a 32-bit message number,
/// when `has_number` is set.
/// Flags, width (up to 999) and precision are honoured; a conversion with
/// no argument left, or an unknown one, prints nothing; %% prints %.
/// Yields the length written.
std::size_t format_message(const char* format, const char* text, bool has_number, long number, char* out,
                           std::size_t size);
