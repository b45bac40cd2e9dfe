// Filling in the communication area.
#pragma once

#include "sqlca.h"

namespace vexrt {

/// Clears sqlca for the next statement; inline, as every call of a fetch loop starts with it.
inline void reset_sqlca() {
  sqlca.sqlcode = 0;
  sqlca.sqlerrm[0] = '\0';
  for (long& d : sqlca.sqlerrd) d = 0;
  for (char& w : sqlca.sqlwarn) w = '\0';
}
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
