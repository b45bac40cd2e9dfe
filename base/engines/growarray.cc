// GrowArrayNode and GrowArray: blocks of slots and the array that chains
// them, with its cursor moves, walks and copies.
#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "growarray_internal.h"

using vexbase::detail::finishCreate;

VEXBASE_IMPLEMENT_CREATABLE_CLASS(GrowArrayNode, IObject);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(GrowArray, IndexedCollection);

// --- GrowArrayNode -------------------------------------------------------------

GrowArrayNode* GrowArrayNode::create(long n) {
  if (n < 1)
    throw badSize;
  auto* node = static_cast<GrowArrayNode*>(newObject(&classGrowArrayNode));
  return finishCreate(node, [n](GrowArrayNode* b) { return b->initialize(n); });
}

int GrowArrayNode::initialize(long n) {
  if (n < 1)
    throw badSize;
  if (static_cast<unsigned long>(n) > SIZE_MAX / sizeof(IObject*) || vexbaseTestAllocFails())
    throw createFailed;
  auto** fresh = new (std::nothrow) IObject*[static_cast<std::size_t>(n)]();
  if (!fresh)
    throw createFailed;
  // A block that already had slots gives up its elements with them.
  IObject** old = slots;
  const long oldUsed = used;
  slots = fresh;
  capacity = n;
  if (old) {
    used = 0;
    for (long i = 0; i < oldUsed; ++i)
      if (old[i])
        old[i]->delRef();
    delete[] old;
  }
  return 1;
}

void GrowArrayNode::clear(int state) {
  if (slots) {
    // Detach first: releasing an element may run arbitrary destructors.
    IObject** old = slots;
    const long oldUsed = used;
    slots = nullptr;
    used = 0;
    for (long i = 0; i < oldUsed; ++i)
      if (old[i])
        old[i]->delRef();
    delete[] old;
  }
  capacity = 0;
  used = 0;
  next = nullptr;
  prev = nullptr;
  if (state)
    IObject::clear(state);
}

GrowArrayNode::~GrowArrayNode() { GrowArrayNode::clear(0); }

// --- GrowArray: life cycle -------------------------------------------------------

GrowArray* GrowArray::create(long n) {
  if (n < 1)
    throw badSize;
  auto* a = static_cast<GrowArray*>(newObject(&classGrowArray));
  return finishCreate(a, [n](GrowArray* g) { return g->initialize(n); });
}

int GrowArray::initialize(long n) {
  if (curBlock)
    clear(0);
  blockSize = n;
  GrowArrayNode* b = GrowArrayNode::create(n);
  if (!b)
    return 0;
  curBlock = firstBlock = lastBlock = b;
  return 1;
}

int GrowArray::ensureBlock() { return firstBlock ? 1 : initialize(blockSize); }

int GrowArray::dataInit() {
  const int r = IndexedCollection::dataInit();
  if (r) {
    curIndex = -1;
    count = 0;
  }
  return r;
}

void GrowArray::clear(int state) {
  reset();
  // Detach the chain before releasing it, so that destructors of elements
  // see an empty array.
  GrowArrayNode* b = firstBlock;
  firstBlock = lastBlock = curBlock = nullptr;
  count = 0;
  curIndex = -1;
  while (b) {
    GrowArrayNode* following = b->next;
    b->delRef();
    b = following;
  }
  if (state)
    IndexedCollection::clear(state);
}

GrowArray::~GrowArray() { GrowArray::clear(0); }

GrowArray& GrowArray::operator=(const GrowArray& other) {
  copyFrom(&other);
  return *this;
}

// --- GrowArray: queries and element access ------------------------------------------

long GrowArray::size() const { return count; }
int GrowArray::isEmpty() const { return count == 0 ? 1 : 0; }

IObject* GrowArray::first() const { return count == 0 ? nullptr : firstBlock->slots[0]; }

IObject* GrowArray::last() const {
  return count == 0 ? nullptr : lastBlock->slots[lastBlock->used - 1];
}

IObject* GrowArray::atGet(long i) { return positionAtIndex(i) ? get() : nullptr; }

IObject* GrowArray::atPut(long i, IObject* o) { return positionAtIndex(i) ? put(o) : nullptr; }

IObject* GrowArray::getNext() { return positionAtNext() ? get() : nullptr; }
IObject* GrowArray::getPrev() { return positionAtPrev() ? get() : nullptr; }

IObject* GrowArray::add(IObject* o) {
  if (isExactly<GrowArray>() || isExactly<OrderedCollection>())
    return append(o);
  positionAtLast();
  return putNext(o);
}

// positionAtLast and putNext as they run when atEnd and positionAtNext are
// the growable array's or the ordered collection's: from the last element
// both moves fail, so the element goes behind it (into a new block when its
// block is full), and on an empty array into the cursor block.
IObject* GrowArray::append(IObject* o) {
  if (!ensureBlock())
    return nullptr;
  if (count != 0) {
    curBlock = lastBlock;
    curIndex = lastBlock->used - 1;
    if (blockSize - curIndex == 1) {
      curBlock = newNode();
      curIndex = -1;
    } else {
      ++curIndex;
    }
  }
  ++count;
  ++curBlock->used;
  return put(o);
}

IObject* GrowArray::remove(const IObject*) { return nullptr; }

Collection* GrowArray::removeAll(const Collection* c) {
  if (c && c != this)
    return nullptr;
  const long n = blockSize;
  clear(1);
  return initialize(n) ? this : nullptr;
}

// --- GrowArray: cursor ----------------------------------------------------------------

// Every block but the last is full, so the last block holds
// (count - 1) % blockSize + 1 elements: the last element is its slot used - 1.
int GrowArray::atEnd() const { return atLastElement(); }

int GrowArray::positionAtIndex(long i) {
  if (!checkIndex(i))
    return 0;
  reset();
  for (long steps = i / blockSize; steps > 0; --steps)
    curBlock = curBlock->next;
  curIndex = i % blockSize;
  return 1;
}

int GrowArray::positionAtNext() { return atEnd() ? 0 : stepNext(); }

int GrowArray::positionAt(const IObject* o) {
  if (count == 0)
    return 0;
  GrowArrayNode* const savedBlock = curBlock;
  const long savedIndex = curIndex;
  reset();
  for (;;) {
    IObject* e = getNext();
    if (!e) {
      curBlock = savedBlock;
      curIndex = savedIndex;
      return 0;
    }
    if (e->cmp(o) == 0)
      return 1;
  }
}

GrowArrayNode* GrowArray::newNode() const {
  GrowArray* a = self();
  GrowArrayNode* b = GrowArrayNode::create(blockSize);
  b->prev = a->lastBlock;
  if (a->lastBlock)
    a->lastBlock->next = b;
  else
    a->firstBlock = b;
  a->lastBlock = b;
  return b;
}

IObject* GrowArray::putNext(IObject* o) {
  if (!ensureBlock())
    return nullptr;
  const int wasAtEnd = atEnd();
  if (!positionAtNext() && count != 0) {
    // On the last element: the next slot is in a new block when this one
    // is full.
    if (blockSize - curIndex == 1) {
      curBlock = newNode();
      curIndex = -1;
    } else {
      ++curIndex;
    }
  }
  if (wasAtEnd) {
    ++count;
    ++curBlock->used;
  }
  return put(o);
}

IObject* GrowArray::putPrev(IObject* o) { return positionAtPrev() ? put(o) : nullptr; }

// --- GrowArray: walks --------------------------------------------------------------------

IObject* GrowArray::eachDo(DoFunc fn, void* data) const {
  GrowArray* a = self();
  // The walk steps with the virtual positionAtNext, so a subclass's cursor
  // moves decide the order; the library's own classes step directly.
  if (isExactly<GrowArray>())
    return a->walkForward<true>(fn, data, [a] { return a->atLastElement() ? 0 : a->stepNext(); });
  if (isExactly<OrderedCollection>())
    return a->walkForward<true>(fn, data, [a] {
      return static_cast<OrderedCollection*>(a)->OrderedCollection::positionAtNext();
    });
  return a->walkForward<false>(fn, data, [a] { return a->positionAtNext(); });
}

// The cursor is put back on each element after its callback, so the
// callback may itself index or search this array. With Direct set, the
// library's own moves leave the cursor on an element of a non-empty array,
// so get() reduces to reading the slot.
template <bool Direct, class Step>
IObject* GrowArray::walkForward(DoFunc fn, void* data, Step step) {
  GrowArrayNode* const startBlock = curBlock;
  const long startIndex = curIndex;
  if (positionAtFirst()) {
    do {
      GrowArrayNode* const atBlock = curBlock;
      const long atIndex = curIndex;
      if (IObject* r = fn(Direct ? atBlock->slots[atIndex] : get(), data))
        return r;
      curBlock = atBlock;
      curIndex = atIndex;
    } while (step());
  }
  curBlock = startBlock;
  curIndex = startIndex;
  return nullptr;
}

IObject* GrowArray::reverseDo(DoFunc fn, void* data) const {
  GrowArray* a = self();
  GrowArrayNode* const startBlock = curBlock;
  const long startIndex = curIndex;
  if (a->positionAtLast()) {
    do {
      if (IObject* r = fn(a->get(), data))
        return r;
    } while (a->positionAtPrev());
  }
  a->curBlock = startBlock;
  a->curIndex = startIndex;
  return nullptr;
}

// --- GrowArray: copies -----------------------------------------------------------------------

const IObject* GrowArray::copyFrom(const IObject* src) {
  if (!IndexedCollection::copyFrom(src))
    return nullptr;
  const auto* from = static_cast<const GrowArray*>(src);
  if (!initialize(from->blockSize))
    return nullptr;
  addAll(from);
  return src;
}

namespace {

// Appends a copy of each element to the array in data; a null element stays
// null. Stops (returning the element) when a copy cannot be made or added.
IObject* addCopyOf(IObject* e, void* data) {
  auto* into = static_cast<GrowArray*>(data);
  if (!e) {
    into->add(nullptr);
    return nullptr;
  }
  IObject* c = e->copyObject();
  if (!c)
    return e;
  IObject* added = nullptr;
  try {
    added = into->add(c);
  } catch (...) {
    c->delRef();
    throw;
  }
  c->delRef();
  return added ? nullptr : e;
}

}  // namespace

const IObject* GrowArray::deepCopyFrom(const IObject* src) {
  if (!IndexedCollection::deepCopyFrom(src))
    return nullptr;
  const auto* from = static_cast<const GrowArray*>(src);
  if (!initialize(from->blockSize))
    return nullptr;
  return from->eachDo(addCopyOf, this) ? nullptr : src;
}
