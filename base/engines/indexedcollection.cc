// IndexedCollection and FixedSizeCollection: search by value over indexed
// access, and the refusals of a fixed-size collection.
#include <vexbase/indexedcollection.h>

// Search by value is written once here on the virtual size() and atGet(), so a subclass that
// supplies those two gets indexOf with no code of its own.
VEXBASE_IMPLEMENT_CLASS(IndexedCollection, Collection);
VEXBASE_IMPLEMENT_CLASS(FixedSizeCollection, IndexedCollection);

long IndexedCollection::indexOf(const IObject* o) const {
  auto* self = const_cast<IndexedCollection*>(this);
  for (long i = size() - 1; i >= 0; --i) {
    const IObject* e = self->atGet(i);
    // The call is made on the element, so null slots are skipped first; a null o goes to cmp as it
    // is.
    if (e && e->cmp(o) == 0) return i;
  }
  return -1;
}

IObject* IndexedCollection::reverseDoWith(DoFunc fn, void* data) const { return reverseDo(fn, data); }

IndexedCollection* IndexedCollection::reversed() const { return nullptr; }

long IndexedCollection::growSize() const { return 10; }

IObject* FixedSizeCollection::add(IObject*) { return nullptr; }

IObject* FixedSizeCollection::remove(const IObject*) { return nullptr; }
