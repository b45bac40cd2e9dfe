// Test aids of the library. The allocation-failure hook exists only in the
// test build of the library (target vexbase_testing, which defines
// VEXBASE_TEST_HOOKS); the released library and its installed headers carry
// none of it. Include this header in the library's sources and its tests only.
#pragma once

#include <vexbase/object.h>

#if defined(VEXBASE_TEST_HOOKS)
// Every create-object of a class record counts one allocation, and so does
// any other allocation of the library that asks vexbaseTestAllocFails() first.

/// From now on, the \p nth allocation fails (and, when \p sticky, every later
/// one too); the count restarts at 0. \p nth = 0 disarms the hook.
VEXBASE_API void vexbaseFailCreateAt(unsigned long nth, bool sticky);
/// Allocations counted since the last vexbaseFailCreateAt.
VEXBASE_API unsigned long vexbaseCreateCount();
/// Counts one allocation; true when that allocation must fail.
VEXBASE_API bool vexbaseTestAllocFails();
/// The same hook for the allocations of CString operations.
VEXBASE_API void vexbaseFailStringAt(unsigned long nth, bool sticky);
#else
// The released library: no allocation is ever made to fail.
inline bool vexbaseTestAllocFails() { return false; }
#endif

namespace vexbase {
namespace testing_detail {
struct RefPeek : ObjRef {
  static short of(const ObjRef* o) { return (o->*(&RefPeek::nrefs))(); }
};
}  // namespace testing_detail
/// The reference count of \p o.
inline short refCountOf(const ObjRef* o) { return testing_detail::RefPeek::of(o); }
}  // namespace vexbase
