/*
 * Each run resets the driver's state, then sets the tool status and the in-memory files before the
 * body starts.
 */
#include "fuzz/driver/harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexaexe/driver_test_support.h"

void fuzz_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

void fuzz_run(const uint8_t* file, std::size_t file_size, int tool_status, void (*body)(void*),
              void* context) {
  fuzz_setup();
  fresh_run();
  set_every_tool_status(tool_status);
  // A null file reads as empty, whatever size comes with it.
  const std::string bytes(reinterpret_cast<const char*>(file), file ? file_size : 0);
  serve_files_from_memory({{"c1", bytes}, {"n1", bytes}});
  try {
    body(context);
  } catch (const driver_exited&) {
  }
}
