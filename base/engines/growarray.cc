// GrowArrayNode and GrowArray: blocks of slots and the array that chains
// them, with its cursor moves, walks and copies.
#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "growarray_internal.h"
#include "hold.h"

using vexbase::detail::finishCreate;
using vexbase::detail::Hold;

VEXBASE_IMPLEMENT_CREATABLE_CLASS(GrowArrayNode, IObject);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(GrowArray, IndexedCollection);

// --- GrowArrayNode -------------------------------------------------------------

GrowArrayNode* GrowArrayNode::create(long n) {
  if (n < 1) throw badSize;
  auto* node = static_cast<GrowArrayNode*>(newObject(&classGrowArrayNode));
  return finishCreate(node, [n](GrowArrayNode* b) { return b->initialize(n); });
}

int GrowArrayNode::initialize(long n) {
  if (n < 1) throw badSize;
  const long room = spareFor(n);
  // The buffer's length in size_t, which a long of n and its room always fit.
  constexpr std::size_t most = SIZE_MAX / sizeof(IObject*);
  const std::size_t total = static_cast<std::size_t>(n) + static_cast<std::size_t>(room);
  if (static_cast<std::size_t>(n) > most || total > most || vexbaseTestAllocFails()) throw createFailed;
  IObject** fresh = nullptr;
  if (total > sizeof inlineSlots / sizeof *inlineSlots) {
    fresh = new (std::nothrow) IObject*[total]();
    if (!fresh) throw createFailed;
  }
  // A block that already had slots gives up its elements with them.
  IObject* held[inlineCapacity];
  long oldUsed = used;
  IObject** oldBuffer = nullptr;
  IObject** old = takeSlots(held, oldUsed, oldBuffer);
  if (!fresh) fresh = inlineSlots;  // null: takeSlots emptied them, or they were unused
  store = slots = fresh;
  spare = room;
  capacity = n;
  if (old) {
    used = 0;
    releaseSlots(old, oldUsed, oldBuffer);
  }
  return 1;
}

IObject** GrowArrayNode::takeSlots(IObject** held, long& count, IObject**& buffer) {
  IObject** old = slots;
  buffer = nullptr;
  if (store == inlineSlots) {
    // The inline slots stay with the block: their elements move to held,
    // so that whatever runs while they are released finds the block empty.
    if (count > inlineCapacity) count = inlineCapacity;
    for (long i = 0; i < count; ++i) held[i] = old[i];
    for (IObject*& slot : inlineSlots) slot = nullptr;
    old = held;
  } else {
    buffer = store;
  }
  slots = store = nullptr;
  spare = 0;
  return old;
}

void GrowArrayNode::releaseSlots(IObject** old, long count, IObject** buffer) {
  for (long i = 0; i < count; ++i)
    if (old[i]) old[i]->delRef();
  delete[] buffer;
}

void GrowArrayNode::clear(int state) {
  if (slots) {
    // Detach first: releasing an element may run arbitrary destructors,
    // which then find the block without slots. Each slot is emptied before
    // its element is released, so the inline slots end up null.
    IObject** const old = slots;
    const long oldUsed = used < capacity ? used : capacity;
    IObject** const buffer = store == inlineSlots ? nullptr : store;
    slots = store = nullptr;
    spare = 0;
    used = 0;
    for (long i = 0; i < oldUsed; ++i) {
      if (IObject* e = old[i]) {
        old[i] = nullptr;
        e->delRef();
      }
    }
    delete[] buffer;
  }
  capacity = 0;
  used = 0;
  next = nullptr;
  prev = nullptr;
  if (state) IObject::clear(state);
}

GrowArrayNode::~GrowArrayNode() { GrowArrayNode::clear(0); }

// --- GrowArray: life cycle -------------------------------------------------------

GrowArray* GrowArray::create(long n) {
  if (n < 1) throw badSize;
  auto* a = static_cast<GrowArray*>(newObject(&classGrowArray));
  return finishCreate(a, [n](GrowArray* g) { return g->initialize(n); });
}

int GrowArray::initialize(long n) {
  if (curBlock) clear(0);
  blockSize = n;
  GrowArrayNode* b = GrowArrayNode::create(n);
  if (!b) return 0;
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
    // Unlinked before release: a walk that holds the block sees it has left.
    GrowArrayNode* following = b->next;
    b->next = b->prev = nullptr;
    b->delRef();
    b = following;
  }
  if (state) IndexedCollection::clear(state);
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

IObject* GrowArray::last() const { return count == 0 ? nullptr : lastBlock->slots[lastBlock->used - 1]; }

IObject* GrowArray::atGet(long i) { return positionAtIndex(i) ? get() : nullptr; }

IObject* GrowArray::atPut(long i, IObject* o) { return positionAtIndex(i) ? put(o) : nullptr; }

IObject* GrowArray::getNext() { return positionAtNext() ? get() : nullptr; }
IObject* GrowArray::getPrev() { return positionAtPrev() ? get() : nullptr; }

// WARNING: performance-critical (sequences_bench add).
IObject* GrowArray::add(IObject* o) {
  if (isExactly<GrowArray>() || isExactly<OrderedCollection>()) return append(o);
  positionAtLast();
  return putNext(o);
}

// positionAtLast and putNext as they run when atEnd and positionAtNext are
// the growable array's or the ordered collection's: from the last element
// both moves fail, so the element goes behind it (into a new block when its
// block is full), and on an empty array into the cursor block.
IObject* GrowArray::append(IObject* o) {
  GrowArrayNode* b = lastBlock;
  if (count == 0 || !b) return appendFirst(o);
  const long at = b->used;
  // A block that cannot take another slot counts as full too, so a block
  // whose slots were made smaller behind the array's back is never overrun.
  if (at == blockSize || at >= b->capacity) return appendToNewBlock(o);
  if (o) o->newRef();
  IObject* old = b->slots[at];
  b->slots[at] = o;
  b->used = at + 1;
  ++count;
  curBlock = b;
  curIndex = at;
  if (old) old->delRef();
  return o;
}

IObject* GrowArray::appendFirst(IObject* o) {
  if (!ensureBlock()) return nullptr;
  if (count != 0) return append(o);
  ++count;
  ++curBlock->used;
  return put(o);
}

IObject* GrowArray::appendToNewBlock(IObject* o) {
  // On the last element, as positionAtLast leaves it, should newNode fail.
  curBlock = lastBlock;
  curIndex = lastBlock->used - 1;
  curBlock = newNode();
  curIndex = -1;
  ++count;
  ++curBlock->used;
  return put(o);
}

IObject* GrowArray::remove(const IObject*) { return nullptr; }

Collection* GrowArray::removeAll(const Collection* c) {
  if (c && c != this) return nullptr;
  const long n = blockSize;
  clear(1);
  return initialize(n) ? this : nullptr;
}

// --- GrowArray: cursor ----------------------------------------------------------------

// Every block but the last is full, so the last block holds
// (count - 1) % blockSize + 1 elements: the last element is its slot used - 1.
int GrowArray::atEnd() const { return atLastElement(); }

int GrowArray::positionAtIndex(long i) {
  if (!checkIndex(i)) return 0;
  reset();
  for (long steps = i / blockSize; steps > 0; --steps) curBlock = curBlock->next;
  curIndex = i % blockSize;
  return 1;
}

int GrowArray::positionAtNext() { return atEnd() ? 0 : stepNext(); }

int GrowArray::positionAt(const IObject* o) {
  if (count == 0) return 0;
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
    if (e->cmp(o) == 0) return 1;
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
  if (!ensureBlock()) return nullptr;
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

// WARNING: performance-critical (sequences_bench eachDo).
IObject* GrowArray::eachDo(DoFunc fn, void* data) const {
  GrowArray* a = self();
  // The walk steps with the virtual positionAtNext, so a subclass's cursor
  // moves decide the order; the library's own classes step directly.
  if (isExactly<GrowArray>() || isExactly<OrderedCollection>()) return a->walkBlocks(fn, data);
  return a->walkForward(fn, data);
}

// A walk's callback may change the array in any way. The walk holds the
// array and the block it is in, so neither is freed under it; stops when
// that block has left the chain; visits at most the elements there were at
// the start; and puts the cursor back only where it still names an element
// (or the reset position), resetting it otherwise.

bool GrowArray::linked(const GrowArrayNode* b) const {
  return (b == firstBlock || b->prev) && (b == lastBlock || b->next);
}

void GrowArray::restoreCursor(GrowArrayNode* b, long i) {
  if (b && (!linked(b) || i >= b->used)) {
    reset();
    return;
  }
  curBlock = b;
  curIndex = i;
}

// The forward walk as the library's own cursor moves make it: block by
// block along next, each block's elements in slot order. The cursor names
// each element while its callback runs; putting it back afterwards and
// stepping on comes down to naming the next element.
IObject* GrowArray::walkBlocks(DoFunc fn, void* data) {
  GrowArrayNode* const startBlock = curBlock;
  const long startIndex = curIndex;
  if (count == 0) return nullptr;
  const Hold self(this);
  const Hold start(startBlock);
  long left = count;
  for (GrowArrayNode* b = firstBlock; b && left > 0;) {
    const Hold block(b);
    for (long i = 0; i < b->used && left > 0; ++i, --left) {
      curBlock = b;
      curIndex = i;
      if (IObject* r = fn(b->slots[i], data)) return r;
      if (!linked(b)) {
        left = 0;
        break;
      }
    }
    b = b->next;
  }
  restoreCursor(startBlock, startIndex);
  return nullptr;
}

// The walk of a subclass, through its own cursor moves. The cursor is put
// back on each element after its callback, so the callback may itself index
// or search this array.
IObject* GrowArray::walkForward(DoFunc fn, void* data) {
  GrowArrayNode* const startBlock = curBlock;
  const long startIndex = curIndex;
  const Hold self(this);
  const Hold start(startBlock);
  if (positionAtFirst()) {
    for (long left = count; left > 0; --left) {
      GrowArrayNode* const atBlock = curBlock;
      const long atIndex = curIndex;
      const Hold block(atBlock);
      if (IObject* r = fn(get(), data)) return r;
      if (!linked(atBlock) || atIndex >= atBlock->used) break;
      curBlock = atBlock;
      curIndex = atIndex;
      if (!positionAtNext()) break;
    }
  }
  restoreCursor(startBlock, startIndex);
  return nullptr;
}

IObject* GrowArray::reverseDo(DoFunc fn, void* data) const {
  GrowArray* a = self();
  GrowArrayNode* const startBlock = curBlock;
  const long startIndex = curIndex;
  const Hold hold(this);
  const Hold start(startBlock);
  if (a->positionAtLast()) {
    for (long left = count; left > 0; --left) {
      const Hold block(curBlock);
      if (IObject* r = fn(a->get(), data)) return r;
      // The walk goes on from wherever the callback left the cursor, as
      // long as that is still an element of the array.
      if (!curBlock || !linked(curBlock) || curIndex >= curBlock->used) break;
      if (!a->positionAtPrev()) break;
    }
  }
  a->restoreCursor(startBlock, startIndex);
  return nullptr;
}

// --- GrowArray: copies -----------------------------------------------------------------------

// The source is held for the whole copy: it may be held only by this array.
const IObject* GrowArray::copyFrom(const IObject* src) {
  const Hold keep(src);
  if (!IndexedCollection::copyFrom(src)) return nullptr;
  const auto* from = static_cast<const GrowArray*>(src);
  if (!initialize(from->blockSize)) return nullptr;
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
  if (!c) return e;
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
  const Hold keep(src);
  if (!IndexedCollection::deepCopyFrom(src)) return nullptr;
  const auto* from = static_cast<const GrowArray*>(src);
  if (!initialize(from->blockSize)) return nullptr;
  return from->eachDo(addCopyOf, this) ? nullptr : src;
}
