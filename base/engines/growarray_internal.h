// Shared helpers of the growable array and the ordered collection.
#pragma once

#include <vexbase/object.h>
#include <vexbase/orderedcollection.h>

#include "vexbase_testing.h"

#include "speed_paths.h"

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
