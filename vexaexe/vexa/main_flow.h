// The driver's main flow: settings, parsing, defaults, checks and the build
// steps in the family's order.
#pragma once

/// Reads ORVANTDIR, CC8BITLEVEL and VEXAMF (the first lookup also runs the
/// client start-up) and sets the installation directory and tool paths.
void start_run();

/// Runs the build for a command line after `start_run`; yields the exit
/// status (fatal messages end the run through `driver_exit` instead).
int build_run(int argc, const char* const* argv);

/// Runs `body`; an exception escaping it ends the run with -55921 and
/// status 1 (the exit hook's own exceptions pass through).
int run_guarded(int (*body)(int, const char* const*), int argc, const char* const* argv);

/// Program entry.
int vexa_main(int argc, char** argv);
