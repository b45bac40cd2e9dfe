/*
 * Holds the program's one sqlca and fills it after a failure or a cut text: failf formats into a
 * local buffer and passes it to fail, which stores the codes and the shortened message.
 */
#include "sqlca_set.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The program's one communication area.
extern "C" {
struct sqlca_s sqlca;
}

namespace vexrt {
namespace {
constexpr char kWarned = 'W';
constexpr int kAnyWarning = 0;
constexpr int kTruncated = 1;

// Cuts text to the room of sqlerrm, never inside a UTF-8 sequence.
void set_message(const char* message) {
  std::size_t len = message ? std::strlen(message) : 0;
  if (len >= VEXRT_ERRM_LEN) {
    // One byte is left for the terminator; a cut landing inside a character moves back to its
    // first byte.
    len = VEXRT_ERRM_LEN - 1;
    while (len > 0 && (static_cast<unsigned char>(message[len]) & 0xC0) == 0x80) --len;
  }
  // A null message has length 0 and must not reach memcpy.
  if (len) std::memcpy(sqlca.sqlerrm, message, len);
  sqlca.sqlerrm[len] = '\0';
}
}  // namespace

long fail(long code, const char* message, long db_code) {
  sqlca.sqlcode = code;
  sqlca.sqlerrd[1] = db_code;
  sqlca.sqlerrd[2] = 0;
  set_message(message);
  return code;
}

long failf(long code, const char* format, ...) {
  char text[VEXRT_ERRM_LEN];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return fail(code, text);
}

void warn_truncated() {
  sqlca.sqlwarn[kAnyWarning] = kWarned;
  sqlca.sqlwarn[kTruncated] = kWarned;
}

}  // namespace vexrt
