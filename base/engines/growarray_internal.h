// Shared helpers of the growable array and the ordered collection.
#pragma once

#include <vexbase/object.h>
#include <vexbase/orderedcollection.h>

#include "vexbase_testing.h"

// The exact-class tests compare class records, so the public headers need
// no run-time type information.
template <>
inline bool GrowArray::isExactly<GrowArray>() const {
  return GetRuntimeClass() == &GrowArray::classGrowArray;
}
template <>
inline bool GrowArray::isExactly<OrderedCollection>() const {
  return GetRuntimeClass() == &OrderedCollection::classOrderedCollection;
}

namespace vexbase::detail {

/// Last step of a create: runs the class's initialisation \p step on the
/// freshly made \p obj. A failing step releases the object and gives null;
/// an exception from the step releases it too and passes on.
template <class T, class Step>
T* finishCreate(T* obj, Step step) {
  int ok = 0;
  try {
    ok = step(obj);
  } catch (...) {
    obj->delRef();
    throw;
  }
  if (!ok) {
    obj->delRef();
    return nullptr;
  }
  return obj;
}

}  // namespace vexbase::detail
