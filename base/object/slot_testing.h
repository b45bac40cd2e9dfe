// Test helper: where a virtual operation sits in the table of virtual
// functions, for the tests that pin the library's binary interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Slot number of the virtual operation \p member, read from the pointer to
/// member (Itanium C++ ABI, which both our compilers use on every target: the
/// pointer holds 1 + the byte offset of the slot); -1 when it is not virtual.
template <typename F>
long slotOf(F member) {
  struct Rep {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(member) == sizeof(rep));
  std::memcpy(&rep, &member, sizeof(rep));
  if ((rep.ptr & 1) == 0) return -1;
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}
