// Numbered messages: the catalog text used as a format with exactly two
// values, the message number and one text argument; and the end of the run
// that a fatal message brings.
#pragma once

#include <cstdint>

/// Prints message `number` with `argument` (or none) on standard output and,
/// when `status` is not 0, ends the run with that exit status. The catalog
/// text is the format: the message formatter gives it the number and the
/// argument, each at most once.
void emit_message(int32_t number, const char* argument, int status);

/// Ends the process with `status` after closing standard output; a failed
/// write of it (reported with -55909) turns status 0 into 1. Tests and fuzz
/// targets install a hook that leaves the run another way (it must not
/// return; if it does, the process ends anyway).
[[noreturn]] void driver_exit(int status);
/// Flushes and closes standard output; yields `status`, or 1 for a status
/// of 0 when the output could not be written.
int close_standard_output(int status);
/// True once `driver_exit` has begun (an exception its hook throws is the
/// way out of the run, not a failure of it).
bool driver_exiting();
/// Test seam: `exit_hook` leaves the run in place of the process exit (it
/// must not return) and `observer` sees every message number and argument
/// as printed; null restores the real exit and drops the observer.
void emit_seam_for_test(void (*exit_hook)(int status),
                        void (*observer)(int32_t number, const char* argument));
/// The message part of `driver_reset_for_test`: the exit not yet begun.
void emit_reset_for_test();
