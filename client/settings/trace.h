// The protocol trace set-up asked for by SQLIDEBUG: opens the trace file
// named after the process and registers it for the client context.
#pragma once

#include <cstdio>

/// Trace modes.
enum TraceMode { TRACE_NONE = 0, TRACE_PLAIN = 1, TRACE_BINARY = 2 };

/// Longest trace file name kept, in characters.
constexpr int TRACE_NAME_MAX = 51;

/// Reads SQLIDEBUG from the process environment and sets up the trace for
/// `context`. Reports its failures on the standard error stream ("Out of
/// memory." on the standard output stream); never stops the caller.
void trace_setup(void* context);

/// The trace mode in force.
TraceMode trace_mode();

/// The trace stream: the open trace file, the standard error stream as a
/// fallback, or null when no trace was asked for.
std::FILE* trace_stream();

/// The name the trace file was opened under; "" when none.
const char* trace_file_name();

/// The trace part of settings_reset_for_test: closes the trace file and
/// forgets every trace state.
void trace_reset_for_test();
