// Numbered messages: the catalog text used as a format with exactly two
// values, the message number and one text argument.
#pragma once

#include <cstdint>
#include <string>

/// Formats `format` with the two values of a message. Integer conversions
/// (d i u o x X, with flags, width and precision) print `number`, `%s` prints
/// `argument` (null prints as nothing), `%%` prints `%`; each value is used
/// at most once, and surplus, unknown and `%n` conversions print nothing.
std::string format_message(const char* format, int32_t number, const char* argument);

/// Prints message `number` with `argument` (or none) on standard output and,
/// when `status` is not 0, ends the run with that exit status.
void emit_message(int32_t number, const char* argument, int status);

/// Test seam: `observer` sees every message number and argument as printed.
void set_message_observer_for_test(void (*observer)(int32_t number, const char* argument));
