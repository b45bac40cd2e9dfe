// The growable array: elements in a doubly linked chain of fixed-capacity
// blocks, addressed by index through a cursor.
#pragma once

#include <vexbase/forwarditerator.h>
#include <vexbase/indexedcollection.h>

#include <cstddef>
#include <iterator>

/// One block of a growable array: `capacity` slots of which the first `used`
/// hold the elements, each non-null slot one reference.
class VEXBASE_API GrowArrayNode : public IObject {
  VEXBASE_DECLARE_CLASS(GrowArrayNode)

  /// A new block of \p n empty slots. Throws badSize when \p n < 1 and
  /// createFailed when the block or its slots cannot be allocated.
  static GrowArrayNode* create(long n);
  /// Allocates \p n null slots (releasing any earlier slots and their
  /// elements); capacity := n. Throws badSize for \p n < 1, createFailed
  /// when the slots cannot be allocated. Returns 1.
  int initialize(long n);
  /// Opens an empty slot at \p i: the elements from \p i on move up one
  /// slot. 0 when \p i is outside 0..used or the block is full.
  int insertAt(long i) {
    if (i < 0 || i > used || used >= capacity) return 0;
    if (i < used - i && slots > store) {
      // Fewer elements stand before i: the window moves down one place and
      // they move with it, so the elements from i on keep their memory.
      --slots;
      for (long k = 0; k < i; ++k) slots[k] = slots[k + 1];
    } else if (i == 0 && slots == store && spare > 0) {
      // At the front of a window at the bottom: the elements move up to
      // the top of the buffer, as many moves as opening the slot, and the
      // next insertions at the front move the window again.
      for (long k = used - 1; k >= 0; --k) store[k + spare] = store[k];
      for (long k = 0; k < spare && k < used; ++k) store[k] = nullptr;
      slots = store + spare - 1;
    } else {
      for (long k = used; k > i; --k) slots[k] = slots[k - 1];
    }
    slots[i] = nullptr;
    ++used;
    return 1;
  }
  /// Drops the element at \p i and closes the gap: the elements after it
  /// move down one slot. 0 when \p i is outside 0..used-1. The gap is
  /// closed before the element is released, so a destructor that runs then
  /// sees the block consistent.
  int removeAt(long i) {
    if (used <= 0 || i < 0 || i >= used) return 0;
    IObject* gone = slots[i];
    if (i < used - 1 - i && slots - store < spare) {
      // Fewer elements stand before i: they move up one place and the
      // window with them.
      for (long k = i; k > 0; --k) slots[k] = slots[k - 1];
      slots[0] = nullptr;
      ++slots;
    } else if (i == 0 && slots != store) {
      // The front element of a window at the top: the rest move down to
      // the bottom of the buffer, as many moves as closing the gap, and
      // the next removals at the front move the window again.
      slots[0] = nullptr;  // first: the moves below may fill this slot
      for (long k = 1; k < used; ++k) {
        store[k - 1] = slots[k];
        slots[k] = nullptr;  // a later move may fill it again
      }
      slots = store;
    } else {
      for (long k = i; k + 1 < used; ++k) slots[k] = slots[k + 1];
      slots[used - 1] = nullptr;
    }
    --used;
    if (gone) gone->delRef();
    return 1;
  }
  /// Drops the elements and frees the slots; capacity, used and the links
  /// become 0 and null (the neighbours are not touched). With \p state set
  /// also the base class's clear.
  void clear(int state) override;

  GrowArrayNode* next = nullptr;  ///< following block; null for the last
  GrowArrayNode* prev = nullptr;  ///< preceding block; null for the first
  long capacity = 0;              ///< number of slots
  long used = 0;                  ///< slots in use: 0 .. used-1
  IObject** slots = nullptr;      ///< array of capacity slots

  /// Blocks of up to this many slots keep them inside the block object, so
  /// that a block costs one allocation; larger blocks allocate their slots
  /// separately. The library's own arrays use blocks of 16.
  static constexpr long inlineCapacity = 16;

 protected:
  GrowArrayNode() = default;
  GrowArrayNode(const GrowArrayNode&) = delete;
  GrowArrayNode& operator=(const GrowArrayNode&) = delete;
  ~GrowArrayNode() override;

 private:
  friend class OrderedCollection;

  /// Spare slots beside the window of a block of capacity \p n.
  static long spareFor(long n) { return n / 2; }
  /// Moves the window of an empty block to the top of its buffer, so that
  /// insertions at the front need not move anything.
  void windowAtTop() {
    if (used == 0 && slots) slots = store + spare;
  }
  /// Detaches the slots (slots and store := null) and returns the
  /// elements: in a separate buffer as they are, inline ones copied to
  /// \p held and emptied (\p count, the elements to keep, is cut to the
  /// inline capacity). \p buffer receives the separate buffer to free.
  IObject** takeSlots(IObject** held, long& count, IObject**& buffer);
  /// Releases the first \p count elements of \p old, then frees \p buffer.
  static void releaseSlots(IObject** old, long count, IObject** buffer);

  // The slots are a window of capacity slots into a buffer that has spare
  // slots more: insertions and removals near the front move the window
  // instead of the elements behind them. Every buffer slot outside the
  // elements is null.
  IObject** store = nullptr;  // the buffer: inlineSlots or a separate array
  long spare = 0;             // buffer slots beyond capacity
  IObject* inlineSlots[inlineCapacity + inlineCapacity / 2] = {};
};

/// Indexed container that grows at its end one block at a time; elements
/// never move on growth. A cursor (block and index) is the access path of
/// every operation, const ones included, so one array serves one thread.
class VEXBASE_API GrowArray : public IndexedCollection {
  VEXBASE_DECLARE_CLASS(GrowArray)

  /// A new array whose blocks hold \p n elements. Throws badSize when
  /// \p n < 1 (before creating anything), createFailed when allocation fails.
  static GrowArray* create(long n);
  /// Drops any blocks, sets the block size to \p n and makes one empty
  /// block. Returns 1. Throws badSize for \p n < 1 and createFailed when
  /// the block cannot be made (the array then has no block).
  int initialize(long n);

  /// Releases every block (and element); the array has no block afterwards.
  void clear(int state) override;
  /// Empty contents and a reset cursor.
  int dataInit() override;
  /// Copies \p src (a GrowArray or derived) sharing its elements; adopts its
  /// block size. Null when \p src is not compatible. Throws createFailed
  /// when a block cannot be made.
  const IObject* copyFrom(const IObject* src) override;
  /// Like copyFrom, but each element is replaced by its copyObject(); null
  /// when an element cannot be copied (the copies made so far stay). Throws
  /// createFailed when a copy or a block cannot be made.
  const IObject* deepCopyFrom(const IObject* src) override;

  /// Appends \p o (counted, null allowed); returns \p o. Throws createFailed,
  /// the array unchanged, when a new block cannot be made.
  IObject* add(IObject* o) override;
  /// Calls \p fn for each element, first to last. The cursor is put back
  /// after each callback, so the callback may index or search this array.
  /// A callback that inserts or removes elements is safe, but the walk then
  /// visits at most the elements there were at its start and may end early.
  IObject* eachDo(DoFunc fn, void* data) const override;
  int isEmpty() const override;
  /// Not supported: null, nothing changes.
  IObject* remove(const IObject* o) override;
  /// With \p c null or this array: empties it back to one empty block and
  /// returns it. Any other collection: null, nothing changes.
  Collection* removeAll(const Collection* c) override;
  long size() const override;

  IObject* atGet(long i) override;
  /// Replaces element \p i (counted); null and no change out of range.
  /// Makes nothing, so it never throws.
  IObject* atPut(long i, IObject* o) override;
  int checkIndex(long i) const override { return i >= 0 && i < count ? 1 : 0; }
  IObject* first() const override;
  IObject* last() const override;
  /// Calls \p fn for each element, last to first. Unlike eachDo the cursor
  /// is not put back around each callback.
  IObject* reverseDo(DoFunc fn, void* data) const override;

  /// Replaces the element at the cursor (a reset cursor first moves to
  /// index 0); returns \p o, or null and no change when empty. The store
  /// is counted: \p o gains a reference before the old element loses its
  /// own, and the slot holds \p o before the old element is released.
  IObject* put(IObject* o) {
    if (count == 0) return nullptr;
    if (curIndex < 0) curIndex = 0;
    if (o) o->newRef();
    IObject*& slot = curBlock->slots[curIndex];
    IObject* old = slot;
    slot = o;
    if (old) old->delRef();
    return o;
  }
  /// Moves the cursor before the first element.
  void reset() {
    curIndex = -1;
    curBlock = firstBlock;
  }

  /// Forward iterator over the elements in index order. It reads the
  /// blocks directly and never moves the cursor. Replacing an element
  /// (atPut, put) keeps it valid; inserting or removing one (removeAll and
  /// a copy into the array too) invalidates every iterator of the array
  /// (using one may read freed blocks). To change an array while visiting
  /// it, use eachDo or forEach, which survive any change.
  class const_iterator
      : public vexbase::ForwardIterator<const_iterator, IObject*, IObject* const*, IObject* const&> {
   public:
    using ForwardIterator::operator++;

    const_iterator() = default;
    reference operator*() const { return m_block->slots[m_index]; }
    pointer operator->() const { return &m_block->slots[m_index]; }
    const_iterator& operator++() {
      ++m_index;
      skipUsed();
      return *this;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_block == b.m_block && a.m_index == b.m_index;
    }

   private:
    friend class GrowArray;
    explicit const_iterator(const GrowArrayNode* block) : m_block(block) { skipUsed(); }
    // Past the last element of a block, on to the first of the next one that
    // has any; past the last block, the end (a null block).
    void skipUsed() {
      while (m_block && m_index >= m_block->used) {
        m_block = m_block->next;
        m_index = 0;
      }
    }

    const GrowArrayNode* m_block = nullptr;
    long m_index = 0;
  };
  using iterator = const_iterator;

  /// The first element in index order (range-for and standard algorithms).
  const_iterator begin() const { return const_iterator(count > 0 ? firstBlock : nullptr); }
  const_iterator end() const { return const_iterator(); }

  /// copyFrom(&other); the reference count does not change.
  GrowArray& operator=(const GrowArray& other);

 protected:
  GrowArray() = default;
  GrowArray(const GrowArray&) = delete;
  ~GrowArray() override;

  /// The element at the cursor (a reset cursor first moves to index 0);
  /// null when empty.
  IObject* get() {
    if (count == 0) return nullptr;
    if (curIndex < 0) curIndex = 0;
    return curBlock->slots[curIndex];
  }
  /// Moves the cursor one element on / back and returns that element; null
  /// when the cursor cannot move.
  IObject* getNext();
  IObject* getPrev();
  /// Appends \p o when the cursor is on the last element (or the array is
  /// empty), otherwise overwrites the element after the cursor; the cursor
  /// ends on the written slot. Returns put's result.
  IObject* putNext(IObject* o);
  /// Moves the cursor to the first element equal to \p o (element->cmp(o)
  /// is 0); 0 and the cursor unchanged when there is none before the end or
  /// a null element.
  int positionAt(const IObject* o);
  /// The cursor to the first / last element; 0 when empty.
  int positionAtFirst() {
    if (count == 0) return 0;
    curBlock = firstBlock;
    curIndex = 0;
    return 1;
  }
  int positionAtLast() {
    if (count == 0) return 0;
    curBlock = lastBlock;
    curIndex = lastBlock->used - 1;
    return 1;
  }
  /// Appends a new block behind the last one and returns it.
  GrowArrayNode* newNode() const;
  GrowArrayNode* getBlock() const { return curBlock; }
  long getNdx() const { return curIndex; }

  /// 1 when the array is empty or the cursor is on the last element.
  virtual int atEnd() const;
  /// The cursor to element \p i; 0 and no move when out of range.
  virtual int positionAtIndex(long i);
  /// The cursor one element on (from the reset position: to the first);
  /// 0 at the end.
  virtual int positionAtNext();
  /// The cursor one element back; 0 at the first element, when reset or
  /// when empty.
  virtual int positionAtPrev() {
    if (count == 0 || curIndex < 0) return 0;
    if (curIndex == 0) {
      if (!curBlock->prev) return 0;
      curBlock = curBlock->prev;
      curIndex = blockSize;
    }
    --curIndex;
    return 1;
  }
  /// Replaces the element before the cursor and moves onto it; null when
  /// the cursor cannot move back.
  virtual IObject* putPrev(IObject* o);

  long blockSize = 16;                ///< capacity of every block made
  long curIndex = -1;                 ///< cursor slot; -1 is the reset position
  long count = 0;                     ///< number of elements
  GrowArrayNode* curBlock = nullptr;  ///< cursor block
  GrowArrayNode* firstBlock = nullptr;
  GrowArrayNode* lastBlock = nullptr;

  /// True when the receiver's class is exactly \p T: its cursor moves are
  /// then the library's own and may be called directly. A subclass never
  /// matches, so it keeps every virtual call. Defined inside the library
  /// (for GrowArray and OrderedCollection), so this header needs no RTTI.
  template <class T>
  bool isExactly() const;
  /// The growable array's atEnd, called directly.
  int atLastElement() const {
    return count == 0 || (curBlock == lastBlock && curIndex == lastBlock->used - 1) ? 1 : 0;
  }

  /// add for a receiver whose atEnd and positionAtNext are the library's.
  IObject* append(IObject* o);

 private:
  GrowArray* self() const { return const_cast<GrowArray*>(this); }
  /// positionAtNext once atEnd has been ruled out.
  int stepNext() {
    if (blockSize - curIndex == 1) {
      if (!curBlock->next) return 0;
      curBlock = curBlock->next;
      curIndex = -1;
    }
    ++curIndex;
    return 1;
  }
  /// eachDo of an exact GrowArray or OrderedCollection.
  IObject* walkBlocks(DoFunc fn, void* data);
  /// eachDo through the virtual cursor moves of a subclass.
  IObject* walkForward(DoFunc fn, void* data);
  /// append to an empty array (or one without a block).
  IObject* appendFirst(IObject* o);
  /// append when the last block is full.
  IObject* appendToNewBlock(IObject* o);
  /// Gives an array left without blocks by clear a first block again.
  int ensureBlock();
  /// True while \p b is one of this array's blocks (a block leaves the
  /// chain with both links null).
  bool linked(const GrowArrayNode* b) const;
  /// The cursor := block \p b, index \p i when that still names an element
  /// or the reset position; reset otherwise.
  void restoreCursor(GrowArrayNode* b, long i);
};
