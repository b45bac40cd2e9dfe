// The ordered collection: a growable array with insertion and removal at
// both ends, at an index or next to a given element.
#pragma once

#include <vexbase/growarray.h>

/// A list kept in the growable array's chain of equal-capacity blocks, which
/// here may be partly filled. An insertion into a full block moves at most
/// one element into a neighbouring (or new) block; a block that becomes
/// empty is unlinked; blocks are never split or merged.
class VEXBASE_API OrderedCollection : public GrowArray {
  VEXBASE_DECLARE_CLASS(OrderedCollection)
  friend class GrowArray;  // steps an exact ordered collection directly

  /// A new collection whose blocks hold \p n elements. Throws badSize when
  /// \p n < 1, createFailed when allocation fails.
  static OrderedCollection* create(long n);

  // Every insertion below throws createFailed, the collection unchanged,
  // when it needs a new block and none can be made.

  /// Inserts \p o before the first element; returns \p o.
  IObject* addFirst(IObject* o);
  /// Appends \p o; returns \p o.
  IObject* addLast(IObject* o);
  /// Inserts \p o after / before the first element equal to \p x; returns
  /// \p o, or null and no change when \p x is not found.
  IObject* addAfter(IObject* o, const IObject* x);
  IObject* addBefore(IObject* o, const IObject* x);
  /// Inserts \p o after / before element \p i; returns \p o, or null and no
  /// change when \p i is out of range.
  IObject* addAfterIndex(IObject* o, long i);
  IObject* addBeforeIndex(IObject* o, long i);
  /// Not supported: null, nothing changes.
  Collection* addAllFirst(const Collection* c);
  Collection* addAllLast(const Collection* c);
  /// The element after / before the first element equal to \p x (borrowed);
  /// null when \p x is not found or has no neighbour on that side.
  IObject* after(const IObject* x) const;
  IObject* before(const IObject* x) const;

  /// Takes out the first / i-th / last element and hands its reference to
  /// the caller. Null, and nothing removed, when out of range or when the
  /// element is null.
  IObject* removeFirst();
  IObject* removeIndex(long i);
  IObject* removeLast();
  /// Takes out the first element equal to \p x and hands its reference to
  /// the caller; null when not found.
  IObject* remove(const IObject* x) override;
  /// With another collection: removes each of its elements once and returns
  /// \p c. With null or this collection: removes from the front until the
  /// collection is empty (or a null element is first) and returns it.
  /// Throws what \p c's eachDo throws.
  Collection* removeAll(const Collection* c) override;

  /// A new collection (block size 16) sharing elements \p from to \p to
  /// inclusive; null when to < from or an index is out of range. The cursor
  /// is put back. Throws createFailed when the collection cannot be made.
  OrderedCollection* copyFromTo(long from, long to) const;

  /// As the growable array's, from another ordered collection only.
  const IObject* copyFrom(const IObject* src) override;
  const IObject* deepCopyFrom(const IObject* src) override;

  /// copyFrom(&other); the reference count does not change.
  OrderedCollection& operator=(const OrderedCollection& other);

 protected:
  OrderedCollection() = default;
  ~OrderedCollection() override;

  int atEnd() const override;
  int positionAtIndex(long i) override;
  int positionAtNext() override {
    if (count == 0) return 0;
    if (curIndex == curBlock->used - 1) {
      if (!curBlock->next) return 0;
      curBlock = curBlock->next;
      curIndex = -1;
    }
    ++curIndex;
    return 1;
  }
  int positionAtPrev() override;
  /// Replaces the element before the cursor; on the first element (or from
  /// the reset position) inserts \p o at the front instead.
  IObject* putPrev(IObject* o) override;

  /// Slot of the first element in the first block: always 0.
  long firstIndex = 0;

 private:
  /// Links a new empty block in front of the cursor block; the cursor stays.
  GrowArrayNode* insertNode();
  /// Unlinks and drops the cursor block; returns the new cursor block.
  GrowArrayNode* removeNode();
  /// Removes the element at the cursor; unlinks its block when it empties
  /// and elements remain elsewhere.
  void removeCurrentObject();
  /// removeCurrentObject, then the cursor to the element that followed the
  /// removed one, to the new last element when \p wasLast, or reset when
  /// none is left.
  void removeAndFollow(bool wasLast);
  /// putPrev's insertion at the front, the cursor on the first element or
  /// reset: into the first block at the cursor's slot when one opens there,
  /// otherwise into a new first block. The cursor ends on \p o.
  IObject* insertFront(IObject* o);
  /// addFirst past its common case.
  IObject* addFirstSlow(IObject* o);
  /// removeFirst past its common case.
  IObject* removeFirstSlow();
  /// The element at the cursor, its slot emptied: the collection's reference
  /// passes to the caller, so the removal that follows drops nothing.
  IObject* take();
  /// Inserts \p o after / before the element at the cursor, moving at most
  /// one element into a neighbouring block; the cursor ends on \p o.
  IObject* addAfterCurrent(IObject* o);
  IObject* addBeforeCurrent(IObject* o);
  OrderedCollection* self() const { return const_cast<OrderedCollection*>(this); }
};
