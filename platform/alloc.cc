/*
 * Wraps the C allocator so that one countdown, shared by malloc, calloc and realloc, can make a
 * chosen request fail.
 */
#include "platform/alloc.h"

#include <cstdlib>

namespace {
unsigned long fail_countdown = 0;  // 0 = off
bool fail_sticky = false;
bool failing = false;

bool should_fail() {
  if (failing) return true;
  if (fail_countdown == 0) return false;
  // From 3, two requests pass and the third fails; without sticky the countdown then rests at 0,
  // which is off.
  if (--fail_countdown == 0) {
    failing = fail_sticky;
    return true;
  }
  return false;
}
}  // namespace

// Size 0 becomes 1, so null always means failure.
void* plat_malloc(std::size_t size) { return should_fail() ? nullptr : std::malloc(size ? size : 1); }

void* plat_calloc(std::size_t count, std::size_t size) {
  return should_fail() ? nullptr : std::calloc(count ? count : 1, size ? size : 1);
}

void* plat_realloc(void* block, std::size_t size) {
  return should_fail() ? nullptr : std::realloc(block, size ? size : 1);
}

void plat_free(void* block) { std::free(block); }

void plat_fail_allocation_for_test(unsigned long nth, bool sticky) {
  fail_countdown = nth;
  fail_sticky = sticky;
  failing = false;
}
