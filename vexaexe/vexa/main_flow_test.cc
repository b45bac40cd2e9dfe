#include "vexaexe/vexa/main_flow.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "vexaexe/driver_test_support.h"
#include "vexaexe/emit.h"

namespace {

int runs_out_of_memory(int, const char* const*) { throw std::bad_alloc(); }
int throws_other(int, const char* const*) { throw std::runtime_error("unexpected"); }
int ends_with_message(int, const char* const*) {
  emit_message(-55923, nullptr, 1);
  return 0;
}

// Yields the status the guarded run ended with.
int guarded_status(int (*body)(int, const char* const*)) {
  try {
    return run_guarded(body, 0, nullptr);
  } catch (const driver_exited& e) {
    return e.status;
  }
}

TEST(RunGuarded, EscapingExceptionsEndLikeNoMemory) {
  for (auto body : {runs_out_of_memory, throws_other}) {
    fresh_run();
    EXPECT_EQ(guarded_status(body), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"-55921"});
  }
  // A fatal message leaves the run as it is, not as a memory failure.
  fresh_run();
  EXPECT_EQ(guarded_status(ends_with_message), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55923"});
}

}  // namespace
