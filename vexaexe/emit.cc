#include "vexaexe/emit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/messages/format.h"
#include "client/messages/messages.h"
#include "platform/alloc.h"
#include "vexaexe/message_numbers.h"

namespace {

void (*message_observer)(int32_t, const char*) = nullptr;
void (*exit_hook)(int) = nullptr;
bool exiting = false;  // driver_exit has begun

// A message text holds at most this many characters.
constexpr std::size_t kTextMax = 199;
// Room for what the two values of a message can add to its text at the
// formatter's widest fields; the argument's own length comes on top.
constexpr std::size_t kFieldRoom = 2 * 1024;
constexpr std::size_t kOutputRoom = kTextMax + kFieldRoom + 1;

}  // namespace

void emit_message(int32_t number, const char* argument, int status) {
  if (message_observer) message_observer(number, argument);
  char text[kTextMax + 1];
  text[0] = '\0';
  int16_t length = 0;
  message_lookup(number, text, static_cast<int16_t>(sizeof text), &length);
  text[sizeof text - 1] = '\0';
  // The common case fits on the stack; a long argument (a file name) gets
  // room of its own, so it is never cut. Without memory the text is cut
  // rather than lost.
  char local[kOutputRoom];
  std::size_t room = kOutputRoom + (argument ? std::strlen(argument) : 0);
  char* out = room > sizeof local ? static_cast<char*>(plat_malloc(room)) : nullptr;
  if (!out) room = sizeof local;
  std::size_t n = format_message(text, argument, true, number, out ? out : local, room);
  std::fwrite(out ? out : local, 1, n, stdout);
  plat_free(out);
  std::fflush(stdout);
  if (status != 0) driver_exit(status);
}

int close_standard_output(int status) {
  // Every listing and message goes to standard output; one that could not be
  // written (a full disk) must not let the run end as a success.
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) {
    std::clearerr(stdout);
    emit_message(MSG_FILE_IO, nullptr, 0);
  }
  if (std::fclose(stdout) != 0) failed = true;
  return failed && status == 0 ? 1 : status;
}

void driver_exit(int status) {
  exiting = true;
  if (exit_hook) {
    std::fflush(stdout);
    exit_hook(status);
  }
  std::exit(close_standard_output(status));
}

bool driver_exiting() { return exiting; }

void emit_seam_for_test(void (*hook)(int), void (*observer)(int32_t, const char*)) {
  exit_hook = hook;
  message_observer = observer;
}

void emit_reset_for_test() { exiting = false; }
