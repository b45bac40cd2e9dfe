// Numbered messages: the catalog text used as a format with exactly two
// values, the message number and one text argument.
#pragma once

#include <cstdint>

/// Prints message `number` with `argument` (or none) on standard output and,
/// when `status` is not 0, ends the run with that exit status. The catalog
/// text is the format: the message formatter gives it the number and the
/// argument, each at most once.
void emit_message(int32_t number, const char* argument, int status);

/// Test seam: `observer` sees every message number and argument as printed.
void set_message_observer_for_test(void (*observer)(int32_t number, const char* argument));
