// Filling in the communication area.
#pragma once

#include "sqlca.h"

namespace vexrt {

/// Clears sqlca for the next statement.
void reset_sqlca();
/// Sets sqlcode to code (< 0) with the message cut to fit; sqlerrd[1] := db_code. Returns code.
long fail(long code, const char* message, long db_code = 0);
/// fail() with a message formatted printf-style.
long failf(long code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/// Sets the "text cut" warning.
void warn_truncated();

}  // namespace vexrt
