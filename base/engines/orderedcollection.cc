// OrderedCollection: insertion and removal anywhere in the growable array's
// block chain, with partly filled blocks.
#include <vexbase/orderedcollection.h>

#include "growarray_internal.h"
#include "hold.h"

using vexbase::detail::finishCreate;

VEXBASE_IMPLEMENT_CREATABLE_CLASS(OrderedCollection, GrowArray);

OrderedCollection* OrderedCollection::create(long n) {
  auto* oc = static_cast<OrderedCollection*>(newObject(&classOrderedCollection));
  return finishCreate(oc, [n](OrderedCollection* c) { return c->initialize(n); });
}

OrderedCollection::~OrderedCollection() = default;

OrderedCollection& OrderedCollection::operator=(const OrderedCollection& other) {
  copyFrom(&other);
  return *this;
}

const IObject* OrderedCollection::copyFrom(const IObject* src) {
  const IObject* r = GrowArray::copyFrom(src);
  if (r) firstIndex = 0;
  return r;
}

const IObject* OrderedCollection::deepCopyFrom(const IObject* src) {
  const IObject* r = GrowArray::deepCopyFrom(src);
  if (r) firstIndex = 0;
  return r;
}

// --- cursor moves over partly filled blocks ------------------------------------------

int OrderedCollection::atEnd() const {
  if (count == 0) return 1;
  return curBlock == lastBlock && curIndex == curBlock->used - 1 ? 1 : 0;
}

int OrderedCollection::positionAtIndex(long i) {
  if (!checkIndex(i)) return 0;
  reset();
  while (curBlock->used - 1 < i) {
    i -= curBlock->used;
    curBlock = curBlock->next;
  }
  curIndex = i;
  return 1;
}

int OrderedCollection::positionAtPrev() {
  GrowArrayNode* const from = curBlock;
  if (!GrowArray::positionAtPrev()) return 0;
  if (curBlock != from) curIndex = curBlock->used - 1;
  return 1;
}

// --- block chain edits -------------------------------------------------------------------

GrowArrayNode* OrderedCollection::insertNode() {
  GrowArrayNode* b = GrowArrayNode::create(blockSize);
  GrowArrayNode* before = curBlock->prev;
  b->prev = before;
  b->next = curBlock;
  curBlock->prev = b;
  if (curBlock == firstBlock)
    firstBlock = b;
  else
    before->next = b;
  return b;
}

GrowArrayNode* OrderedCollection::removeNode() {
  GrowArrayNode* gone = curBlock;
  if (gone == firstBlock && gone == lastBlock) return gone;  // the only block stays, even when empty
  if (gone == firstBlock) {
    firstBlock = gone->next;
    firstBlock->prev = nullptr;
    curBlock = firstBlock;
  } else if (gone == lastBlock) {
    lastBlock = gone->prev;
    lastBlock->next = nullptr;
    curBlock = lastBlock;
  } else {
    gone->prev->next = gone->next;
    gone->next->prev = gone->prev;
    curBlock = gone->next;
  }
  gone->next = gone->prev = nullptr;
  gone->delRef();
  return curBlock;
}

IObject* OrderedCollection::take() {
  IObject* e = get();
  curBlock->slots[curIndex] = nullptr;
  return e;
}

void OrderedCollection::removeCurrentObject() {
  curBlock->removeAt(curIndex);
  --count;
  if (count > 0 && curBlock->used == 0) removeNode();
}

// --- insertion -----------------------------------------------------------------------------

IObject* OrderedCollection::addAfterCurrent(IObject* o) {
  GrowArrayNode* b = curBlock;
  const long c = curIndex;
  GrowArrayNode* target = b;
  long slot = c + 1;
  if (b->used < b->capacity) {
    if (b->used - c == 1)
      ++b->used;  // c is the block's last element: take the next free slot
    else
      b->insertAt(c + 1);
  } else {
    // The block is full: one element leaves it for the front of the next
    // block, or of a new one linked behind it.
    GrowArrayNode* n = b->next;
    GrowArrayNode* receiver = nullptr;
    if (n && n->insertAt(0)) {
      receiver = n;
    } else if (n) {
      curBlock = n;
      try {
        receiver = insertNode();
      } catch (...) {
        curBlock = b;
        throw;
      }
      receiver->used = 1;
    } else {
      receiver = newNode();
      receiver->used = 1;
    }
    if (b->capacity - c == 1) {
      target = receiver;
      slot = 0;
    } else {
      receiver->slots[0] = b->slots[b->used - 1];
      --b->used;
      b->slots[b->used] = nullptr;
      b->insertAt(c + 1);
    }
  }
  curBlock = target;
  curIndex = slot;
  ++count;
  put(o);
  return o;
}

IObject* OrderedCollection::addBeforeCurrent(IObject* o) {
  GrowArrayNode* b = curBlock;
  const long c = curIndex;
  GrowArrayNode* target = b;
  long slot = c;
  if (!b->insertAt(c)) {
    // The block is full: one element leaves it for the end of the previous
    // block, or of a new one linked in front of it.
    GrowArrayNode* p = b->prev;
    if (!p || p->used >= p->capacity) p = insertNode();
    if (c == 0) {
      target = p;
      slot = p->used;
    } else {
      p->slots[p->used] = b->slots[0];
      for (long k = 0; k + 1 < c; ++k) b->slots[k] = b->slots[k + 1];
      b->slots[c - 1] = nullptr;
      slot = c - 1;
    }
    ++p->used;
  }
  curBlock = target;
  curIndex = slot;
  ++count;
  put(o);
  return o;
}

// Defined inline: its two callers are in this file, and addFirst's slow case
// should not pay a further call.
inline IObject* OrderedCollection::insertFront(IObject* o) {
  if (!firstBlock->insertAt(curIndex)) {
    curBlock = firstBlock;
    GrowArrayNode* b = insertNode();
    b->windowAtTop();  // the next front insertions fill it downwards
    b->used = 1;
    curBlock = b;
    curIndex = 0;
  }
  firstIndex = 0;
  ++count;
  return put(o);
}

IObject* OrderedCollection::putPrev(IObject* o) {
  if (positionAtPrev()) return put(o);
  if (count == 0) return add(o);
  // On the first element or from the reset position: a front insertion.
  return insertFront(o);
}

// WARNING: performance-critical (sequences_bench addFirst).
IObject* OrderedCollection::addFirst(IObject* o) {
  // The common case in few instructions: an exact ordered collection whose
  // first block has a free slot below its window, so nothing moves.
  if (isExactly<OrderedCollection>() && count != 0) {
    GrowArrayNode* const b = firstBlock;
    if (b->slots > b->store && b->used < b->capacity) {
      if (o) o->newRef();
      *--b->slots = o;  // slots outside the window are null
      ++b->used;
      ++count;
      curBlock = b;
      curIndex = 0;
      firstIndex = 0;
      return o;
    }
  }
  return addFirstSlow(o);
}

// Out of line, so that addFirst itself stays small.
[[gnu::noinline]] IObject* OrderedCollection::addFirstSlow(IObject* o) {
  if (!isExactly<OrderedCollection>()) {
    positionAtFirst();
    return putPrev(o);
  }
  // putPrev from the first element, with the library's own moves: there is
  // no previous element, so o is inserted in front of it, into the first
  // block when it has room and otherwise into a new first block.
  if (count == 0) return append(o);
  curBlock = firstBlock;
  curIndex = 0;
  return insertFront(o);
}

// WARNING: performance-critical (sequences_bench addLast).
IObject* OrderedCollection::addLast(IObject* o) {
  return isExactly<OrderedCollection>() ? append(o) : add(o);
}

IObject* OrderedCollection::addAfter(IObject* o, const IObject* x) {
  return positionAt(x) ? addAfterCurrent(o) : nullptr;
}

IObject* OrderedCollection::addBefore(IObject* o, const IObject* x) {
  return positionAt(x) ? addBeforeCurrent(o) : nullptr;
}

IObject* OrderedCollection::addAfterIndex(IObject* o, long i) {
  return positionAtIndex(i) ? addAfterCurrent(o) : nullptr;
}

IObject* OrderedCollection::addBeforeIndex(IObject* o, long i) {
  return positionAtIndex(i) ? addBeforeCurrent(o) : nullptr;
}

Collection* OrderedCollection::addAllFirst(const Collection*) { return nullptr; }
Collection* OrderedCollection::addAllLast(const Collection*) { return nullptr; }

// --- lookups -----------------------------------------------------------------------------------

IObject* OrderedCollection::after(const IObject* x) const {
  OrderedCollection* oc = self();
  return oc->positionAt(x) ? oc->getNext() : nullptr;
}

IObject* OrderedCollection::before(const IObject* x) const {
  OrderedCollection* oc = self();
  return oc->positionAt(x) ? oc->getPrev() : nullptr;
}

// --- removal -----------------------------------------------------------------------------------

IObject* OrderedCollection::remove(const IObject* x) {
  if (!positionAt(x)) return nullptr;
  IObject* e = take();
  removeAndFollow(atEnd() != 0);
  return e;
}

void OrderedCollection::removeAndFollow(bool wasLast) {
  GrowArrayNode* const b = curBlock;
  GrowArrayNode* const following = b->next;
  const long c = curIndex;
  const bool dropsBlock = b->used == 1 && count > 1;
  removeCurrentObject();
  // The cursor goes to the element that followed e, or to the new last one.
  if (count == 0)
    reset();
  else if (wasLast)
    positionAtLast();
  else if (!dropsBlock && c < b->used)
    curIndex = c;  // the follower moved down into e's slot
  else {
    curBlock = following;
    curIndex = 0;
  }
}

IObject* OrderedCollection::removeIndex(long i) {
  if (!positionAtIndex(i)) return nullptr;
  if (!get()) return nullptr;
  IObject* e = take();
  const bool wasLast = atEnd() != 0;
  removeCurrentObject();
  reset();
  positionAtIndex(wasLast ? i - 1 : i);
  return e;
}

// WARNING: performance-critical (sequences_bench removeFirst).
IObject* OrderedCollection::removeFirst() {
  // The common case in few instructions: an exact ordered collection whose
  // first block keeps elements after this one and has room for its window
  // to move up past the slot.
  if (isExactly<OrderedCollection>() && count != 0) {
    GrowArrayNode* const b = firstBlock;
    IObject* const e = b->slots[0];
    if (e && b->used > 1 && b->slots - b->store < b->spare) {
      // The collection's reference passes to the caller.
      *b->slots++ = nullptr;
      --b->used;
      --count;
      curBlock = b;
      curIndex = 0;
      return e;
    }
  }
  return removeFirstSlow();
}

// Out of line, so that removeFirst itself stays small.
[[gnu::noinline]] IObject* OrderedCollection::removeFirstSlow() {
  if (!isExactly<OrderedCollection>()) return removeIndex(0);
  // removeIndex(0) with the library's own moves: the cursor ends on the new
  // first element, or reset when the collection is now empty.
  if (count == 0) return nullptr;
  GrowArrayNode* const b = firstBlock;
  curBlock = b;
  curIndex = 0;
  IObject* const e = b->slots[0];
  if (!e) return nullptr;
  // The slot is emptied first, so the collection's reference passes to the
  // caller and removeAt drops nothing.
  b->slots[0] = nullptr;
  b->removeAt(0);
  if (--count == 0) {
    reset();
  } else if (b->used == 0) {
    removeNode();
    curIndex = 0;
  }
  return e;
}

IObject* OrderedCollection::removeLast() {
  if (!positionAtLast()) return nullptr;
  if (!get()) return nullptr;
  IObject* e = take();
  removeCurrentObject();
  reset();
  positionAtLast();
  return e;
}

namespace {

IObject* removeEachFrom(IObject* e, void* data) {
  if (IObject* gone = static_cast<OrderedCollection*>(data)->remove(e)) gone->delRef();
  return nullptr;
}

}  // namespace

Collection* OrderedCollection::removeAll(const Collection* c) {
  if (c && c != this) {
    const vexbase::detail::Hold keep(c);  // c may be one of this collection's elements
    c->eachDo(removeEachFrom, this);
    return const_cast<Collection*>(c);
  }
  while (IObject* e = removeFirst()) e->delRef();
  return this;
}

// --- copies of a range -------------------------------------------------------------------------

OrderedCollection* OrderedCollection::copyFromTo(long from, long to) const {
  if (to < from || !checkIndex(from) || !checkIndex(to)) return nullptr;
  OrderedCollection* oc = self();
  GrowArrayNode* const savedBlock = curBlock;
  const long savedIndex = curIndex;
  OrderedCollection* part = OrderedCollection::create(16);
  try {
    oc->positionAtIndex(from);
    for (long k = from; k <= to; ++k) {
      part->add(oc->get());
      oc->positionAtNext();
    }
  } catch (...) {
    oc->curBlock = savedBlock;
    oc->curIndex = savedIndex;
    part->delRef();
    throw;
  }
  oc->curBlock = savedBlock;
  oc->curIndex = savedIndex;
  return part;
}
