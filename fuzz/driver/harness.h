// Fuzzing the driver in one process, through the driver's in-process test
// harness: fatal messages end the run by a thrown exception, tools are
// "started" by a stub whose exit status the input chooses, and files open
// from memory.
#pragma once

#include <cstddef>
#include <cstdint>

/// Once per process: standard output to the null device.
void fuzz_setup();

/// Runs `body` on a fresh run state, catching the end of the run. Files
/// named "c1" (command file) and "n1" (name file) read as `file`; any other
/// read fails to open; writes go to the null device. `tool_status` is the
/// exit status every tool gives.
void fuzz_run(const uint8_t* file, std::size_t file_size, int tool_status, void (*body)(void*),
              void* context);
