// Allocation for vexa's C-style code, with a test seam that makes the Nth
// allocation (and optionally every later one) fail.
#pragma once

#include <cstddef>

void* plat_malloc(std::size_t size);
void* plat_calloc(std::size_t count, std::size_t size);
void* plat_realloc(void* block, std::size_t size);
void plat_free(void* block);

/// Test seam: the `nth` allocation from now on (1 = the next) fails; with
/// `sticky` every allocation after it fails too. nth = 0 turns failures off.
void plat_fail_allocation_for_test(unsigned long nth, bool sticky);
