// Tests of GrowArrayNode and GrowArray: block edits, growth, indexing, the
// cursor, walks, copies, removal rules and allocation failures.
#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vexbase_testing.h"
#include "growarray_testing.h"

using P = GrowArrayProbe;
using vexbase::Ref;
using vexbase::refCountOf;
using vexbase::testing::FailurePoint;
using vexbase::testing::forEachAllocationFailure;
using vexbase::testing::IntegerPool;

namespace {

// The Ref adopts the reference that create returned, so the array dies with it. Elements are the
// first n pool entries, in order, and n must not exceed the pool's size. Each add takes one
// reference, so an element held here once has a count of 2: the pool's and the array's.
Ref<GrowArray> arrayOf(long blockSize, const IntegerPool& pool, int n) {
  auto a = Ref<GrowArray>::adopt(GrowArray::create(blockSize));
  for (int i = 0; i < n; ++i) a->add(pool[static_cast<size_t>(i)]);
  return a;
}

// A value whose copy step fails, so copyObject of it gives null.
class Uncopyable : public IObject {
  VEXBASE_DECLARE_CLASS(Uncopyable)
  static Uncopyable* create() { return static_cast<Uncopyable*>(newObject(&classUncopyable)); }
  const IObject* copyFrom(const IObject*) override { return nullptr; }

 protected:
  Uncopyable() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Uncopyable, IObject);

// Records the elements a walk visits; stops at `stopAt` when it is seen.
struct Visit {
  std::vector<IObject*> seen;
  IObject* stopAt = nullptr;
  // Indexing moves the array's cursor, so setting this shows whether a walk depends on the cursor
  // staying put while the callback runs.
  GrowArray* touch = nullptr;  // when set, the callback indexes this array
  static IObject* fn(IObject* e, void* d) {
    auto* v = static_cast<Visit*>(d);
    v->seen.push_back(e);
    if (v->touch) v->touch->atGet(0);
    // A null element gives null whatever stopAt is, so a walk can never be stopped on a null
    // element, only on a real one.
    return e && e == v->stopAt ? e : nullptr;
  }
};

// An application array whose forward cursor move skips every other
// element: walks built on the cursor must follow it.
class EveryOther : public GrowArray {
  VEXBASE_DECLARE_CLASS(EveryOther)
  static EveryOther* create(long n) {
    auto* a = static_cast<EveryOther*>(newObject(&classEveryOther));
    a->initialize(n);
    return a;
  }

 protected:
  EveryOther() = default;
  // The second move is tried only if the first succeeds. From element 0 of seven the cursor lands
  // on 2, 4 and 6; from 6 the first move already fails and the result is 0.
  int positionAtNext() override { return GrowArray::positionAtNext() && GrowArray::positionAtNext(); }
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(EveryOther, GrowArray);

// An application array whose cursor moves count their calls.
class Counting : public GrowArray {
  VEXBASE_DECLARE_CLASS(Counting)
  static Counting* create(long n) {
    auto* a = static_cast<Counting*>(newObject(&classCounting));
    a->initialize(n);
    return a;
  }
  // Mutable because the const atEnd counts too. Looking up a name that was never counted inserts
  // it with 0, so a test can read any entry after clearing the map.
  mutable std::map<std::string, int> calls;

 protected:
  Counting() = default;
  int atEnd() const override { return ++calls["atEnd"], GrowArray::atEnd(); }
  int positionAtNext() override { return ++calls["positionAtNext"], GrowArray::positionAtNext(); }
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Counting, GrowArray);

// The cast is unchecked and the element is dereferenced, so this predicate fits only arrays of
// non-null Integer objects.
int isOdd(IObject* e, void*) { return static_cast<Integer*>(e)->getValue() % 2; }

}  // namespace

// --- blocks -----------------------------------------------------------------------

TEST(GrowArrayNode, InsertAndRemoveAtRespectBounds) {
  IntegerPool pool(3);
  struct Case {
    const char* op;
    long i;
    int result;
    const char* after;
  } cases[] = {
      // clang-format off
      {"insert", -1, 0, "0 1 2"}, {"insert", 4, 0, "0 1 2"},  {"insert", 3, 1, "0 1 2 -"},
      {"insert", 0, 1, "- 0 1 2"}, {"insert", 1, 1, "0 - 1 2"}, {"remove", -1, 0, "0 1 2"},
      {"remove", 3, 0, "0 1 2"},   {"remove", 0, 1, "1 2"},     {"remove", 2, 1, "0 1"},
      // clang-format on
  };
  // Each case starts from a fresh block of capacity 4 holding 0 1 2, so one free slot is left. An
  // insert may name index 3, just past the last used slot, but not 4, which would leave a gap. A
  // remove must name a used slot, so 3 is refused there.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.i));
    GrowArrayNode* b = GrowArrayNode::create(4);
    for (int k = 0; k < 3; ++k) {
      // The slot is written directly, past the array's own methods, so the reference the block
      // will later give up has to be taken by hand.
      pool[static_cast<size_t>(k)]->newRef();
      b->slots[k] = pool[static_cast<size_t>(k)];
    }
    b->used = 3;
    EXPECT_EQ(std::string(c.op) == "insert" ? b->insertAt(c.i) : b->removeAt(c.i), c.result);
    std::string text;
    for (long k = 0; k < b->used; ++k) {
      if (k) text += ' ';
      text += P::name(b->slots[k]);
    }
    EXPECT_EQ(text, c.after);
    // Slots beyond the used part must be null. After removing index 0 from 0 1 2, the last element
    // has moved down and its former slot must not keep a second pointer to it.
    for (long k = b->used; k < b->capacity; ++k) EXPECT_EQ(b->slots[k], nullptr);
    b->delRef();
    // With the block gone only the pool's reference remains. A higher count means a removal or the
    // block's end failed to release; a lower one means an element was released twice.
    for (Integer* e : pool.items) EXPECT_EQ(refCountOf(e), 1) << "the block kept or lost a reference";
  }
}

// An opened slot holds null but counts as used at once. Two inserts at 0 therefore fill a block of
// two without any element being stored, and the third is refused with 0 instead of an exception.
TEST(GrowArrayNode, FullAndEmptyBlocksRefuse) {
  GrowArrayNode* b = GrowArrayNode::create(2);
  EXPECT_EQ(b->removeAt(0), 0);
  EXPECT_EQ(b->insertAt(0), 1);
  EXPECT_EQ(b->insertAt(0), 1);
  EXPECT_EQ(b->insertAt(0), 0) << "a full block has no slot to open";
  EXPECT_EQ(b->used, 2);
  b->delRef();
}

TEST(GrowArrayNode, SizesBelowOneAreRejected) {
  // Each size is tried twice: the first call proves the exception's type, the second catches it to
  // compare its value.
  for (long n : {0L, -1L, -100000L}) {
    EXPECT_THROW(GrowArrayNode::create(n), IObjectError);
    try {
      GrowArrayNode::create(n);
    } catch (IObjectError e) {
      EXPECT_EQ(e, badSize);
    }
  }
  GrowArrayNode* b = GrowArrayNode::create(1);
  try {
    b->initialize(0);
    ADD_FAILURE() << "initialize(0) returned";
  } catch (IObjectError e) {
    EXPECT_EQ(e, badSize);
  }
  // A refused initialize must leave the block in a state that can still be released, which this
  // last call relies on.
  b->delRef();
}

TEST(GrowArrayNode, InitializeAgainReleasesTheOldSlots) {
  IntegerPool pool(1);
  GrowArrayNode* b = GrowArrayNode::create(2);
  pool[0]->newRef();
  b->slots[0] = pool[0];
  b->used = 1;
  // The block is initialised while it still holds an element. The old slots must be released
  // first, which brings the element's count from 2 back to 1, and nothing is carried over into the
  // five new slots.
  EXPECT_EQ(b->initialize(5), 1);
  EXPECT_EQ(b->capacity, 5);
  EXPECT_EQ(b->used, 0);
  EXPECT_EQ(refCountOf(pool[0]), 1);
  b->delRef();
}

TEST(GrowArrayNode, SlotStorageTooLargeFailsCleanly) {
  try {
    // LONG_MAX passes the lower bound on sizes, so the failure has to come from the slot storage.
    // It must arrive as createFailed; an exception of another type would escape the handler below
    // and fail the test.
    GrowArrayNode::create(LONG_MAX);
    ADD_FAILURE() << "an impossible slot array was allocated";
  } catch (IObjectError e) {
    EXPECT_EQ(e, createFailed);
  }
}

// --- creation and growth -------------------------------------------------------------

TEST(GrowArray, CreateRejectsSizesBelowOneBeforeCreatingAnything) {
  for (long n : {0L, -7L}) {
    vexbaseFailCreateAt(0, false);
    try {
      GrowArray::create(n);
      ADD_FAILURE() << "create(" << n << ") returned";
    } catch (IObjectError e) {
      EXPECT_EQ(e, badSize);
    }
    // A count of zero shows that the size is checked before any object is made, so a bad size
    // leaves no half-built array to release.
    EXPECT_EQ(vexbaseCreateCount(), 0u);
  }
}

TEST(GrowArray, NewArrayHasOneEmptyBlockAndResetCursor) {
  Ref<GrowArray> a = Ref<GrowArray>::adopt(GrowArray::create(3));
  EXPECT_EQ(P::check(a.get(), true), "");
  EXPECT_EQ(P::layout(a.get()), "[]");
  EXPECT_EQ(P::cursorPosition(a.get()), -1);
  EXPECT_EQ(a->size(), 0);
  EXPECT_EQ(a->isEmpty(), 1);
  EXPECT_EQ(a->first(), nullptr);
  EXPECT_EQ(a->last(), nullptr);
  EXPECT_EQ(a->put(nullptr), nullptr);
  EXPECT_EQ(P::get(a.get()), nullptr);
  // With no elements every positioning call reports 0, while atEnd reports 1, so a loop that tests
  // either one ends at once on an empty array.
  EXPECT_EQ(P::positionAtFirst(a.get()), 0);
  EXPECT_EQ(P::positionAtLast(a.get()), 0);
  EXPECT_EQ(P::positionAtPrev(a.get()), 0);
  EXPECT_EQ(P::atEnd(a.get()), 1);
  EXPECT_STREQ(a->className(), "GrowArray");
  EXPECT_EQ(a->superClass(), &IndexedCollection::classIndexedCollection);
}

TEST(GrowArray, TenAddsFillThreeBlocksOfFour) {
  IntegerPool pool(11);
  Ref<GrowArray> a = arrayOf(4, pool, 10);
  EXPECT_EQ(P::layout(a.get()), "[0 1 2 3] [4 5 6 7] [8 9]");
  EXPECT_EQ(P::check(a.get(), true), "");
  EXPECT_EQ(a->size(), 10);
  EXPECT_EQ(a->atGet(9), pool[9]);
  // Adding leaves the cursor on the new element. Index 9 with blocks of four falls in the third
  // block at slot 1, since 9 = 2 * 4 + 1.
  EXPECT_EQ(P::curBlock(a.get()), P::lastBlock(a.get()));
  EXPECT_EQ(P::curIndex(a.get()), 1);
  EXPECT_EQ(a->first(), pool[0]);
  EXPECT_EQ(a->last(), pool[9]);
  // Parks the cursor in the middle so that a refused index can be seen not to move it. Index 10 is
  // the telling case: the third block has a free slot there, but the bound is the number of
  // elements, not the capacity.
  a->atGet(5);
  for (long bad : {10L, -1L, 1000L}) {
    EXPECT_EQ(a->atGet(bad), nullptr);
    EXPECT_EQ(a->atPut(bad, pool[10]), nullptr);
    EXPECT_EQ(a->checkIndex(bad), 0);
    EXPECT_EQ(P::cursorPosition(a.get()), 5) << "a refused index moved the cursor";
  }
  // The spare element was offered only to refused stores, so no reference to it may have been
  // taken.
  EXPECT_EQ(refCountOf(pool[10]), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(refCountOf(pool[static_cast<size_t>(i)]), 2);
}

TEST(GrowArray, AtPutMovesOneReference) {
  IntegerPool pool(11);
  Ref<GrowArray> a = arrayOf(4, pool, 10);
  EXPECT_EQ(a->atPut(3, pool[10]), pool[10]);
  EXPECT_EQ(a->atGet(3), pool[10]);
  EXPECT_EQ(refCountOf(pool[3]), 1);
  EXPECT_EQ(refCountOf(pool[10]), 2);
  EXPECT_EQ(a->size(), 10);
  EXPECT_EQ(a->atPut(3, pool[10]), pool[10]) << "storing the element held";
  EXPECT_EQ(refCountOf(pool[10]), 2);
  // Storing null returns null, the same result as a refused index. The dropped reference and the
  // unchanged size show that the store took place and that the null still occupies index 3.
  EXPECT_EQ(a->atPut(3, nullptr), nullptr);
  EXPECT_EQ(refCountOf(pool[10]), 1);
  EXPECT_EQ(a->size(), 10);
}

TEST(GrowArray, NullElementsCountAndEndSearches) {
  IntegerPool pool(3);
  Ref<GrowArray> a = arrayOf(2, pool, 2);
  EXPECT_EQ(a->add(nullptr), nullptr);
  a->add(pool[2]);
  EXPECT_EQ(a->size(), 4);
  EXPECT_EQ(P::layout(a.get()), "[0 1] [- 2]");
  // The array is 0, 1, null, 2. A search for 1 succeeds before the null is met; the later search
  // for 2 meets the null at index 2 and gives up, although 2 is stored at index 3.
  EXPECT_EQ(P::positionAt(a.get(), pool[1]), 1);
  a->atGet(0);
  EXPECT_EQ(P::positionAt(a.get(), pool[2]), 0) << "the search must stop at the null element";
  EXPECT_EQ(P::cursorPosition(a.get()), 0) << "a failed search keeps the cursor";
  Ref<Integer> equal = Ref<Integer>::adopt(Integer::create(1));
  EXPECT_EQ(P::positionAt(a.get(), equal.get()), 1) << "equality is the element's cmp";
  EXPECT_EQ(P::cursorPosition(a.get()), 1);

  Ref<GrowArray> b = Ref<GrowArray>::adopt(GrowArray::create(2));
  b->add(nullptr);
  // A null from last does not mean that the array is empty; only the size tells the two cases
  // apart.
  EXPECT_EQ(b->last(), nullptr);
  EXPECT_EQ(b->size(), 1);
}

// --- cursor moves and putNext / putPrev ------------------------------------------------------

TEST(GrowArray, CursorStepsAcrossBlocks) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 5);
  // From the reset position, -1, the first getNext gives element 0. The loops below end on a null
  // result, so they work only because no element of this array is null.
  a->reset();
  std::vector<IObject*> forward;
  while (IObject* e = P::getNext(a.get())) forward.push_back(e);
  EXPECT_EQ(forward, P::elements(a.get()));
  EXPECT_EQ(P::atEnd(a.get()), 1);
  EXPECT_EQ(P::positionAtNext(a.get()), 0);
  // The failed getNext left the cursor on the last element. It is read with get first because
  // getPrev moves before it reads and would skip it.
  std::vector<IObject*> backward{P::get(a.get())};
  while (IObject* e = P::getPrev(a.get())) backward.push_back(e);
  EXPECT_EQ(backward, (std::vector<IObject*>{pool[4], pool[3], pool[2], pool[1], pool[0]}));
  EXPECT_EQ(P::cursorPosition(a.get()), 0);
  a->reset();
  EXPECT_EQ(P::positionAtPrev(a.get()), 0);
  EXPECT_EQ(P::cursorPosition(a.get()), -1) << "a failed step back leaves the cursor reset";
}

TEST(GrowArray, PutNextOverwritesUnlessOnTheLastElement) {
  IntegerPool pool(8);
  Ref<GrowArray> a = arrayOf(3, pool, 4);
  // The cursor stands on index 1, so putNext replaces index 2, releases the old element there and
  // moves onto the new one. Only when the cursor is on the last element does the same call append.
  P::positionAtIndex(a.get(), 1);
  EXPECT_EQ(P::putNext(a.get(), pool[6]), pool[6]);
  EXPECT_EQ(P::layout(a.get()), "[0 1 6] [3]");
  EXPECT_EQ(P::cursorPosition(a.get()), 2);
  EXPECT_EQ(refCountOf(pool[2]), 1);
  P::positionAtIndex(a.get(), 2);
  P::putNext(a.get(), pool[7]);
  EXPECT_EQ(P::layout(a.get()), "[0 1 6] [7]") << "the next element is in the next block";
  P::positionAtLast(a.get());
  P::putNext(a.get(), pool[5]);
  EXPECT_EQ(P::layout(a.get()), "[0 1 6] [7 5]");
  EXPECT_EQ(P::cursorPosition(a.get()), 4);
  a->reset();
  P::putNext(a.get(), pool[4]);
  EXPECT_EQ(P::layout(a.get()), "[4 1 6] [7 5]") << "from the reset position: element 0";
  EXPECT_EQ(P::check(a.get(), true), "");
}

TEST(GrowArray, PutPrevReplacesThePreviousElement) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 3);
  P::positionAtIndex(a.get(), 2);
  EXPECT_EQ(P::putPrev(a.get(), pool[4]), pool[4]);
  EXPECT_EQ(P::layout(a.get()), "[0 4] [2]");
  EXPECT_EQ(P::cursorPosition(a.get()), 1);
  // Nothing precedes index 0, so the call gives null, stores nothing and takes no reference to the
  // offered element.
  P::positionAtIndex(a.get(), 0);
  EXPECT_EQ(P::putPrev(a.get(), pool[3]), nullptr);
  EXPECT_EQ(P::layout(a.get()), "[0 4] [2]");
  EXPECT_EQ(refCountOf(pool[3]), 1);
}

// --- walks ------------------------------------------------------------------------------------

TEST(GrowArray, WalksStopAtTheFirstNonNullResult) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 5);
  Visit v;
  v.stopAt = pool[1];
  EXPECT_EQ(a->eachDo(Visit::fn, &v), pool[1]);
  EXPECT_EQ(v.seen, (std::vector<IObject*>{pool[0], pool[1]}));
  // Callers can read the stopping place from the cursor. A walk that runs to its end behaves
  // differently and restores the position it found.
  EXPECT_EQ(P::cursorPosition(a.get()), 1) << "a stopped walk leaves the cursor where it stopped";

  Visit r;
  r.stopAt = pool[1];
  EXPECT_EQ(a->reverseDo(Visit::fn, &r), pool[1]);
  EXPECT_EQ(r.seen, (std::vector<IObject*>{pool[4], pool[3], pool[2], pool[1]}));
  Visit w;
  w.stopAt = pool[3];
  EXPECT_EQ(a->reverseDoWith(Visit::fn, &w), pool[3]);
  EXPECT_EQ(w.seen, (std::vector<IObject*>{pool[4], pool[3]}));
}

TEST(GrowArray, FinishedWalksPutTheCursorBack) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 5);
  // The starting positions cover the reset state, the first element and an element inside a later
  // block: with blocks of two, index 3 is slot 1 of the second block.
  for (long start : {-1L, 0L, 3L}) {
    if (start < 0)
      a->reset();
    else
      a->atGet(start);
    Visit v;
    EXPECT_EQ(a->eachDo(Visit::fn, &v), nullptr);
    EXPECT_EQ(v.seen, P::elements(a.get()));
    EXPECT_EQ(P::cursorPosition(a.get()), start);
    Visit r;
    EXPECT_EQ(a->reverseDo(Visit::fn, &r), nullptr);
    EXPECT_EQ(r.seen.size(), 5u);
    EXPECT_EQ(P::cursorPosition(a.get()), start);
  }
  Ref<GrowArray> empty = Ref<GrowArray>::adopt(GrowArray::create(2));
  Visit none;
  EXPECT_EQ(empty->eachDo(Visit::fn, &none), nullptr);
  EXPECT_EQ(empty->reverseDo(Visit::fn, &none), nullptr);
  EXPECT_TRUE(none.seen.empty());
}

TEST(GrowArray, EachDoSurvivesCallbacksThatIndexButReverseDoDoesNot) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 5);
  Visit v;
  v.touch = a.get();
  // The callback sends the cursor to element 0 after every visit. A walk that stepped on from
  // there would visit element 1 over and over, so eachDo has to keep its own place apart from the
  // cursor.
  EXPECT_EQ(a->eachDo(Visit::fn, &v), nullptr);
  EXPECT_EQ(v.seen, P::elements(a.get())) << "every element once, in order";
  Visit r;
  r.touch = a.get();
  a->reverseDo(Visit::fn, &r);
  // The callback moved the cursor to element 0, where the backward walk ends.
  EXPECT_EQ(r.seen, (std::vector<IObject*>{pool[4]}));
}

TEST(GrowArray, EachDoStepsWithTheVirtualCursorMove) {
  IntegerPool pool(7);
  auto a = Ref<EveryOther>::adopt(EveryOther::create(3));
  for (Integer* e : pool.items) a->add(e);
  a->atGet(5);
  Visit v;
  EXPECT_EQ(a->eachDo(Visit::fn, &v), nullptr);
  EXPECT_EQ(v.seen, (std::vector<IObject*>{pool[0], pool[2], pool[4], pool[6]}));
  EXPECT_EQ(P::cursorPosition(a.get()), 5) << "the cursor is put back after the walk";
  // Only 0, 2, 4 and 6 are visited, so no odd value is found although 1, 3 and 5 are stored. For
  // the same reason includes denies element 3 below. An override of the cursor move thus changes
  // the results of searches too.
  EXPECT_EQ(a->detect(isOdd, nullptr), nullptr) << "the protocol built on eachDo follows it";
  EXPECT_EQ(a->includes(pool[3]), 0);
  EXPECT_EQ(a->includes(pool[4]), 1);
  Visit r;
  a->reverseDo(Visit::fn, &r);
  EXPECT_EQ(r.seen.size(), 7u) << "the backward move is not overridden";
}

TEST(GrowArray, AddOnASubclassUsesItsCursorMoves) {
  IntegerPool pool(2);
  for (long size : {0L, 1L, 2L}) {  // empty, room in the block, full block
    SCOPED_TRACE(size);
    auto a = Ref<Counting>::adopt(Counting::create(2));
    for (long i = 0; i < size; ++i) a->add(pool[0]);
    // Filling the array has already counted calls; clearing them leaves only those of the add
    // under test. The checks ask for more than zero, not for an exact number, which may differ
    // between the three fill levels.
    a->calls.clear();
    EXPECT_EQ(a->add(pool[1]), pool[1]);
    EXPECT_GT(a->calls["atEnd"], 0);
    EXPECT_GT(a->calls["positionAtNext"], 0);
    EXPECT_EQ(a->last(), pool[1]);
    EXPECT_EQ(P::cursorPosition(a.get()), size);
  }
}

TEST(GrowArray, WalksHandNullElementsToTheCallback) {
  // Three nulls in blocks of two make the walks cross a block border. Unlike the search by value,
  // a walk treats null as an ordinary element and not as the end.
  Ref<GrowArray> a = Ref<GrowArray>::adopt(GrowArray::create(2));
  a->add(nullptr);
  a->add(nullptr);
  a->add(nullptr);
  Visit v;
  a->eachDo(Visit::fn, &v);
  EXPECT_EQ(v.seen.size(), 3u);
  Visit r;
  a->reverseDo(Visit::fn, &r);
  EXPECT_EQ(r.seen.size(), 3u);
}

// --- removal ------------------------------------------------------------------------------------

TEST(GrowArray, RemoveIsRefusedAndRemoveAllOnlyEmptiesItself) {
  IntegerPool pool(6);
  Ref<GrowArray> a = arrayOf(4, pool, 6);
  Ref<GrowArray> other = arrayOf(4, pool, 2);
  EXPECT_EQ(a->remove(pool[0]), nullptr);
  // The argument shares two elements with the receiver, yet the call is refused and removes
  // nothing: only the array itself or null is accepted.
  EXPECT_EQ(a->removeAll(other.get()), nullptr);
  EXPECT_EQ(P::layout(a.get()), "[0 1 2 3] [4 5]");

  const Collection* self = a.get();
  for (const Collection* arg : {self, static_cast<const Collection*>(nullptr)}) {
    // The second pass starts with an array that the first one emptied, so this add also proves
    // that the kept block is usable again.
    a->add(pool[5]);
    EXPECT_EQ(a->removeAll(arg), a.get());
    EXPECT_EQ(P::layout(a.get()), "[]");
    EXPECT_EQ(P::blockSize(a.get()), 4);
    EXPECT_EQ(P::check(a.get(), true), "");
    EXPECT_EQ(refCountOf(pool[5]), 1);
  }
  EXPECT_EQ(refCountOf(pool[0]), 2) << "only the other array still holds it";
}

TEST(GrowArray, InsertionAfterADirectClearGivesTheArrayABlock) {
  IntegerPool pool(3);
  Ref<GrowArray> a = arrayOf(2, pool, 3);
  // Clearing directly drops even the last block, whereas removeAll leaves an empty one in place.
  // Reads and walks must cope with having no first block, and the next add has to create one with
  // the remembered size, two.
  a->clear(0);
  EXPECT_EQ(P::check(a.get(), true, true), "");
  EXPECT_EQ(P::firstBlock(a.get()), nullptr);
  EXPECT_EQ(a->size(), 0);
  EXPECT_EQ(a->first(), nullptr);
  EXPECT_EQ(a->atGet(0), nullptr);
  Visit v;
  EXPECT_EQ(a->eachDo(Visit::fn, &v), nullptr);
  EXPECT_EQ(a->add(pool[1]), pool[1]);
  a->add(pool[2]);
  a->add(pool[0]);
  EXPECT_EQ(P::layout(a.get()), "[1 2] [0]");
  EXPECT_EQ(P::check(a.get(), true), "");
}

TEST(GrowArray, InitializeStartsOverWithTheNewBlockSize) {
  IntegerPool pool(5);
  Ref<GrowArray> a = arrayOf(2, pool, 5);
  EXPECT_EQ(a->initialize(3), 1);
  EXPECT_EQ(P::layout(a.get()), "[]");
  EXPECT_EQ(P::blockSize(a.get()), 3);
  EXPECT_EQ(P::check(a.get(), true), "");
  for (Integer* e : pool.items) EXPECT_EQ(refCountOf(e), 1);

  // A size below 1 empties the array, then fails in the block's creation; the
  // array stays empty and safe until it is given a valid size again.
  a->add(pool[0]);
  try {
    a->initialize(0);
    ADD_FAILURE() << "initialize(0) returned";
  } catch (IObjectError e) {
    EXPECT_EQ(e, badSize);
  }
  EXPECT_EQ(P::check(a.get(), true, true), "");
  EXPECT_EQ(a->atGet(0), nullptr);
  // The array has no block and no valid size to make one with, so the add must throw before it
  // counts anything. The next check confirms that the size is still 0.
  EXPECT_THROW(a->add(pool[1]), IObjectError);
  EXPECT_EQ(a->size(), 0);
  EXPECT_EQ(a->initialize(2), 1);
  a->add(pool[1]);
  EXPECT_EQ(P::layout(a.get()), "[1]");
  EXPECT_EQ(refCountOf(pool[0]), 1);
}

// --- copies -------------------------------------------------------------------------------------

TEST(GrowArray, CopyFromSharesElementsAndAdoptsTheBlockSize) {
  IntegerPool pool(5);
  Ref<OrderedCollection> oc = Ref<OrderedCollection>::adopt(OrderedCollection::create(3));
  for (int i = 0; i < 5; ++i) oc->add(pool[static_cast<size_t>(i)]);
  Ref<GrowArray> a = arrayOf(2, pool, 1);
  EXPECT_EQ(a->copyFrom(oc.get()), oc.get());
  EXPECT_EQ(P::blockSize(a.get()), 3);
  EXPECT_EQ(P::layout(a.get()), "[0 1 2] [3 4]");
  EXPECT_EQ(P::check(a.get(), true), "");
  // Three holders: the pool, the source collection and the receiver. The element that the receiver
  // held before was released first; otherwise element 0 would count 4.
  for (Integer* e : pool.items) EXPECT_EQ(refCountOf(e), 3);

  Ref<GrowArray> b = arrayOf(4, pool, 2);
  *b = *a;
  EXPECT_EQ(P::layout(b.get()), "[0 1 2] [3 4]");
  EXPECT_EQ(refCountOf(b.get()), 1) << "assignment keeps the receiver's count";
}

TEST(GrowArray, CopyFromRefusesIncompatibleSources) {
  IntegerPool pool(3);
  Ref<GrowArray> a = arrayOf(2, pool, 3);
  Ref<OrderedCollection> oc = Ref<OrderedCollection>::adopt(OrderedCollection::create(2));
  oc->add(pool[0]);
  // Compatibility runs one way. A GrowArray copies from an OrderedCollection, as the test above
  // shows, but not the reverse, and a refusal leaves the receiver's elements alone.
  EXPECT_EQ(oc->copyFrom(a.get()), nullptr) << "a GrowArray is not an OrderedCollection";
  EXPECT_EQ(P::layout(oc.get()), "[0]");
  EXPECT_EQ(a->copyFrom(nullptr), nullptr);
  EXPECT_EQ(a->copyFrom(pool[0]), nullptr);
  EXPECT_EQ(a->deepCopyFrom(pool[0]), nullptr);
  EXPECT_EQ(P::layout(a.get()), "[0 1] [2]");
  // The receiver is emptied before the source is read. When both are the same array nothing is
  // left to copy, yet the call still returns the source as a success.
  EXPECT_EQ(a->copyFrom(a.get()), a.get()) << "copying from itself empties first";
  EXPECT_EQ(P::layout(a.get()), "[]");
  EXPECT_EQ(P::check(a.get(), true), "");
}

TEST(GrowArray, DeepCopyFromHoldsFreshCopies) {
  IntegerPool pool(3);
  Ref<GrowArray> src = arrayOf(2, pool, 3);
  src->add(nullptr);
  Ref<GrowArray> dst = arrayOf(5, pool, 1);
  EXPECT_EQ(dst->deepCopyFrom(src.get()), src.get());
  EXPECT_EQ(P::blockSize(dst.get()), 2);
  EXPECT_EQ(P::layout(dst.get()), "[0 1] [2 -]") << "a null element stays null";
  std::vector<IObject*> copies = P::elements(dst.get());
  // Only the first three positions are compared; the fourth is the null element, which has no
  // count. A copy counts 1 because the receiver alone holds it.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(copies[i], pool[i]);
    EXPECT_EQ(refCountOf(copies[i]), 1);
    EXPECT_EQ(refCountOf(pool[i]), 2) << "only the source holds the original";
  }

  IObject* deep = src->deepCopy();
  ASSERT_NE(deep, nullptr);
  EXPECT_STREQ(deep->className(), "GrowArray");
  EXPECT_EQ(P::layout(static_cast<GrowArray*>(deep)), "[0 1] [2 -]");
  deep->delRef();
}

TEST(GrowArray, DeepCopyFromStopsAtAnElementThatCannotBeCopied) {
  IntegerPool pool(3);
  Ref<Uncopyable> odd = Ref<Uncopyable>::adopt(Uncopyable::create());
  Ref<GrowArray> src = arrayOf(2, pool, 2);
  src->add(odd.get());
  src->add(pool[2]);
  Ref<GrowArray> dst = Ref<GrowArray>::adopt(GrowArray::create(4));
  EXPECT_EQ(dst->deepCopyFrom(src.get()), nullptr);
  // The source is 0, 1, the uncopyable element, 2. Copying ends at index 2, so the last element is
  // never reached. deepCopy, by contrast, gives null and hands out no partial result.
  EXPECT_EQ(P::layout(dst.get()), "[0 1]") << "the copies made so far stay";
  EXPECT_EQ(refCountOf(odd.get()), 2);
  EXPECT_EQ(src->deepCopy(), nullptr);
}

// --- model-based ---------------------------------------------------------------------------------

// The library's own arrays take direct paths that a subclass never takes;
// a subclass whose overrides only pass the calls on must behave the same.
TEST(GrowArray, BehavesLikeAVectorUnderRandomOperations) {
  for (int run = 0; run < 12; ++run) {
    // Runs 0 to 5 go through the six block sizes with the library's class, and runs 6 to 11 repeat
    // them with the subclass.
    const long bs = std::array<long, 6>{1, 2, 3, 4, 5, 16}[static_cast<size_t>(run % 6)];
    const bool derived = run >= 6;
    SCOPED_TRACE("block size " + std::to_string(bs) + (derived ? ", subclass" : ""));
    // The seed depends on the block size alone, so runs 1 and 7, for example, perform the same
    // operations on the two kinds of array and a difference points to the path taken.
    std::mt19937 rng(static_cast<unsigned>(1000 + bs));
    IntegerPool pool(12);
    Ref<GrowArray> a = Ref<GrowArray>::adopt(derived ? Counting::create(bs) : GrowArray::create(bs));
    std::vector<IObject*> model;
    // Draws from 0 to n - 1. The argument must be at least 1, because 0 would wrap around to the
    // largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 600; ++step) {
      IObject* o = pick(10) == 0 ? nullptr : pool[pick(pool.items.size())];
      const long sz = static_cast<long>(model.size());
      // The index reaches from -1 to sz + 1, so both sides of the valid range are tried. With an
      // empty model the candidates are -1, 0 and 1, all of them refused.
      const long i = static_cast<long>(pick(static_cast<size_t>(sz) + 3)) - 1;
      const bool inRange = i >= 0 && i < sz;
      switch (pick(8)) {
        case 0:
        case 1:
          EXPECT_EQ(a->add(o), o);
          model.push_back(o);
          EXPECT_EQ(P::cursorPosition(a.get()), sz);
          break;
        case 2:
          EXPECT_EQ(a->atPut(i, o), inRange ? o : nullptr);
          if (inRange) model[static_cast<size_t>(i)] = o;
          break;
        case 3:
          EXPECT_EQ(a->atGet(i), inRange ? model[static_cast<size_t>(i)] : nullptr);
          break;
        case 4:
          if (inRange) {
            // Overwrites element i + 1, or appends when i is the last.
            P::positionAtIndex(a.get(), i);
            P::putNext(a.get(), o);
            if (i + 1 < sz)
              model[static_cast<size_t>(i + 1)] = o;
            else
              model.push_back(o);
            EXPECT_EQ(P::cursorPosition(a.get()), i + 1);
          }
          break;
        case 5:
          // Emptying happens about once in 64 steps, which lets the array grow over several blocks
          // between two resets.
          if (pick(8) == 0) {
            EXPECT_EQ(a->removeAll(a.get()), a.get());
            model.clear();
          }
          break;
        case 6:
          EXPECT_EQ(a->first(), model.empty() ? nullptr : model.front());
          EXPECT_EQ(a->last(), model.empty() ? nullptr : model.back());
          break;
        case 7: {
          const long before = P::cursorPosition(a.get());
          Visit v;
          EXPECT_EQ(a->eachDo(Visit::fn, &v), nullptr);
          EXPECT_EQ(v.seen, model);
          EXPECT_EQ(P::cursorPosition(a.get()), before);
          break;
        }
      }
      // These checks assert instead of expect, because after the first mismatch every later step
      // would fail as well and hide the operation that caused it.
      ASSERT_EQ(P::check(a.get(), true), "") << "step " << step;
      ASSERT_EQ(P::elements(a.get()), model) << "step " << step;
      ASSERT_EQ(a->size(), static_cast<long>(model.size()));
    }
    // The array is still alive here, so each pool element counts 1 for the pool plus one for every
    // place it occupies. An element stored three times must count 4.
    for (size_t k = 0; k < pool.items.size(); ++k)
      EXPECT_EQ(refCountOf(pool[k]), 1 + std::count(model.begin(), model.end(), pool[k]));
  }
}

// --- allocation failures ---------------------------------------------------------------------------

TEST(GrowArrayAllocation, CreateFailsCleanlyAtEveryAllocation) {
  forEachAllocationFailure([](FailurePoint& p) {
    GrowArray* a = nullptr;
    GrowArrayNode* b = nullptr;
    OrderedCollection* oc = nullptr;
    const auto r1 = p.attempt([&] { a = GrowArray::create(4); });
    const auto r2 = p.attempt([&] { b = GrowArrayNode::create(4); });
    const auto r3 = p.attempt([&] { oc = OrderedCollection::create(4); });
    for (auto [r, made] : {std::pair{r1, a != nullptr}, {r2, b != nullptr}, {r3, oc != nullptr}}) {
      EXPECT_NE(r, FailurePoint::threwOther);
      // A failure must surface as an exception and leave the pointer null. A null returned from a
      // call that completed would break this check just as a leaked result would.
      EXPECT_EQ(made, r == FailurePoint::completed);
    }
    if (a) {
      EXPECT_EQ(P::check(a, true), "");
    }
    // After a failed attempt these pointers are null, so the static form is used; a member call
    // would need an object.
    ObjRef::delRef(a);
    ObjRef::delRef(b);
    ObjRef::delRef(oc);
  });
}

TEST(GrowArrayAllocation, OperationsThatGrowFailWithoutDamage) {
  IntegerPool pool(9);
  // Each operation runs on [0 1 2 3] [4 5 6 7] (block size 4).
  struct Case {
    const char* name;
    void (*op)(GrowArray*, IntegerPool&);
    const char* done;
  } cases[] = {
      {"add", [](GrowArray* a, IntegerPool& p) { a->add(p[8]); }, "[0 1 2 3] [4 5 6 7] [8]"},
      {"copyFrom",
       [](GrowArray* a, IntegerPool& p) {
         // The source is built inside the attempted operation, so its own allocations can be the
         // ones that fail, before the receiver has been touched.
         Ref<GrowArray> src = arrayOf(3, p, 5);
         EXPECT_EQ(a->copyFrom(src.get()), src.get());
       },
       "[0 1 2] [3 4]"},
      {"deepCopyFrom",
       [](GrowArray* a, IntegerPool& p) {
         Ref<GrowArray> src = arrayOf(3, p, 4);
         EXPECT_EQ(a->deepCopyFrom(src.get()), src.get());
       },
       "[0 1 2] [3]"},
      {"removeAll", [](GrowArray* a, IntegerPool&) { a->removeAll(a); }, "[]"},
      {"deepCopy",
       [](GrowArray* a, IntegerPool&) {
         IObject* c = a->deepCopy();
         EXPECT_NE(c, nullptr);
         ObjRef::delRef(c);
       },
       "[0 1 2 3] [4 5 6 7]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forEachAllocationFailure([&](FailurePoint& p) {
      // The array is rebuilt for every round and outside the attempt, so each failure meets the
      // same two full blocks. Being full matters for add, which must then allocate a third block.
      Ref<GrowArray> a = arrayOf(4, pool, 8);
      const auto r = p.attempt([&] { c.op(a.get(), pool); });
      EXPECT_NE(r, FailurePoint::threwOther);
      EXPECT_EQ(P::check(a.get(), true, true), "");
      if (r == FailurePoint::completed) {
        EXPECT_EQ(P::layout(a.get()), c.done);
      } else if (std::string(c.name) == "add") {
        EXPECT_EQ(P::layout(a.get()), "[0 1 2 3] [4 5 6 7]") << "a failed append changes nothing";
      }
      // Whatever state a failure left, the array goes on working.
      a->add(pool[0]);
      EXPECT_EQ(a->last(), pool[0]);
      // Unlike the check right after the attempt, this one omits the last argument, since a
      // successful add has given the array a block again.
      EXPECT_EQ(P::check(a.get(), true), "");
    });
  }
  // All arrays and copies are gone by now, including those abandoned when an exception passed
  // through. Any count above 1 would be a reference lost on one of the failure paths.
  for (Integer* e : pool.items) EXPECT_EQ(refCountOf(e), 1);
}
