// The collections built from a walk: filtered copies and conversions to
// growable arrays and ordered collections, each owned by the caller.
#include <vexbase/collection.h>

#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>

namespace {

// Fills a freshly made result collection; on a failure while filling it the
// result is released before the failure passes on.
template <typename Result, typename Fill>
Result* fillNew(Result* result, Fill fill) {
  if (result == nullptr) return nullptr;
  try {
    fill(result);
  } catch (...) {
    result->delRef();
    throw;
  }
  return result;
}

}  // namespace

Collection* Collection::select(TestFunc fn, void* data) const {
  return fillNew(OrderedCollection::create(16), [&](Collection* r) { selectInto(fn, r, data); });
}

Collection* Collection::reject(TestFunc fn, void* data) const {
  return fillNew(OrderedCollection::create(16), [&](Collection* r) { rejectInto(fn, r, data); });
}

Collection* Collection::collect(TestFunc fn, void* data) const {
  return fillNew(OrderedCollection::create(16), [&](Collection* r) { collectInto(fn, r, data); });
}

GrowArray* Collection::asArray() const {
  return fillNew(GrowArray::create(16), [&](GrowArray* r) { r->addAll(this); });
}

OrderedCollection* Collection::asOrderedCollection() const {
  long n = size();
  return fillNew(OrderedCollection::create(n > 0 ? n : 1), [&](OrderedCollection* r) { r->addAll(this); });
}
