// Tests of OrderedCollection: insertion and removal anywhere, block by block
// and cursor by cursor, against a deque model, and under allocation failure.
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vexbase_testing.h"
#include "growarray_testing.h"
#include "ordered_model.h"

using P = GrowArrayProbe;
using vexbase::Ref;
using vexbase::refCountOf;
using vexbase::testing::FailurePoint;
using vexbase::testing::forEachAllocationFailure;
using vexbase::testing::IntegerPool;

namespace {

using OC = OrderedCollection;

// Appends the pool elements from..to, both ends included, so to < from gives an empty collection.
// Filling only through addLast packs the blocks: 1..8 with block size 4 gives [1 2 3 4] [5 6 7 8],
// the starting layout many cases below count on. The Ref adopts the reference that create returns,
// so no extra one is left over.
Ref<OC> collectionOf(long blockSize, const IntegerPool& pool, int from, int to) {
  auto oc = Ref<OC>::adopt(OC::create(blockSize));
  for (int i = from; i <= to; ++i) oc->addLast(pool[static_cast<size_t>(i)]);
  return oc;
}

// Removes element i and drops the reference the caller receives.
void dropIndex(OC* oc, long i) {
  // removeIndex empties the slot before closing the gap, so the reference the collection held
  // comes out with the element and has to be dropped here, or the reference counts checked later
  // would be one too high.
  IObject* e = oc->removeIndex(i);
  ObjRef::delRef(e);
}

// The element the cursor names, as text ("reset" when it names none).
std::string cursorOn(OC* oc) {
  // The position counts elements from the front across all blocks, so it can index the flat
  // element list directly. A negative position means the cursor names no element.
  const long at = P::cursorPosition(oc);
  return at < 0 ? "reset" : P::name(P::elements(oc)[static_cast<size_t>(at)]);
}

// An application subclass that overrides nothing.
class PlainDerived : public OrderedCollection {
  // Being a class of its own is enough to make isExactly<OrderedCollection>() false, so addFirst,
  // addLast and removeFirst leave their short paths and go through putPrev, add and
  // removeIndex(0).
  VEXBASE_DECLARE_CLASS(PlainDerived)
  static PlainDerived* create(long n) {
    // OrderedCollection::create always builds from classOrderedCollection, so the subclass needs
    // its own create to get an object that carries its own class.
    auto* c = static_cast<PlainDerived*>(newObject(&classPlainDerived));
    c->initialize(n);
    return c;
  }

 protected:
  PlainDerived() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(PlainDerived, OrderedCollection);

// An application subclass whose overrides count their calls.
class Counting : public OrderedCollection {
  // Each override adds to its counter and then makes a qualified call to the base method, so the
  // behaviour stays that of OrderedCollection and only the route taken becomes visible.
  VEXBASE_DECLARE_CLASS(Counting)
  static Counting* create(long n) {
    auto* c = static_cast<Counting*>(newObject(&classCounting));
    c->initialize(n);
    return c;
  }
  IObject* add(IObject* o) override { return ++calls["add"], OrderedCollection::add(o); }
  int checkIndex(long i) const override { return ++calls["checkIndex"], OrderedCollection::checkIndex(i); }
  // Mutable because checkIndex and atEnd are const and still have to count. Looking up a name that
  // was never counted inserts it with 0, which is what lets a test read any name without checking
  // for it first.
  mutable std::map<std::string, int> calls;

 protected:
  Counting() = default;
  int atEnd() const override { return ++calls["atEnd"], OrderedCollection::atEnd(); }
  int positionAtIndex(long i) override {
    return ++calls["positionAtIndex"], OrderedCollection::positionAtIndex(i);
  }
  int positionAtNext() override { return ++calls["positionAtNext"], OrderedCollection::positionAtNext(); }
  int positionAtPrev() override { return ++calls["positionAtPrev"], OrderedCollection::positionAtPrev(); }
  IObject* putPrev(IObject* o) override { return ++calls["putPrev"], OrderedCollection::putPrev(o); }
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Counting, OrderedCollection);

}  // namespace

// --- insertion -------------------------------------------------------------------

TEST(OrderedCollection, WorkedExampleBlockByBlock) {
  // The pool holds one reference to each Integer, so a count of 1 means that no collection holds
  // the element, and each slot that holds it adds one.
  IntegerPool pool(30);
  // p, q, r, s and t are the Integers 20 to 24.
  IObject* p = pool[20];
  IObject* q = pool[21];
  IObject* r = pool[22];
  IObject* s = pool[23];
  Ref<OC> oc = collectionOf(4, pool, 1, 8);
  ASSERT_EQ(P::layout(oc.get()), "[1 2 3 4] [5 6 7 8]");
  // The steps run in order on one collection, so each layout is the starting point of the next
  // step and a step cannot be moved or dropped alone.
  struct Step {
    std::function<IObject*()> op;
    IObject* result;
    const char* layout;
  } steps[] = {
      // clang-format off
      {[&] { return oc->addAfterIndex(p, 1); }, p, "[1 2 20 3] [4] [5 6 7 8]"},
      {[&] { return oc->addAfterIndex(q, 3); }, q, "[1 2 20 3] [21 4] [5 6 7 8]"},
      {[&] { return oc->addBeforeIndex(r, 0); }, r, "[22] [1 2 20 3] [21 4] [5 6 7 8]"},
      {[&] { return oc->addFirst(s); }, s, "[23 22] [1 2 20 3] [21 4] [5 6 7 8]"},
      // clang-format on
  };
  // Step 1 finds both blocks full: 4 leaves for a new block between them and 3 moves up to make
  // room for 20. Step 2 inserts after 3, the last slot of a full block, and so opens slot 0 of
  // [4]. Step 3 has no previous block and links a new one in front. Step 4 finds room in [22] and
  // needs no further block.
  for (Step& st : steps) {
    EXPECT_EQ(st.op(), st.result);
    EXPECT_EQ(P::layout(oc.get()), st.layout);
    EXPECT_EQ(P::get(oc.get()), st.result) << "the cursor rests on the new element";
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
  EXPECT_EQ(oc->size(), 12);
  // One reference is the pool's and one the collection's: moving elements between blocks must not
  // change the count.
  EXPECT_EQ(refCountOf(p), 2);

  // Index 6 is 7, in slot 2 of a full block whose previous block is full too. A new block is
  // linked in front and takes 5, then 6 moves down to slot 0 and 24 takes the freed slot 1, while
  // 7 and 8 stay where they are.
  Ref<OC> again = collectionOf(4, pool, 1, 8);
  EXPECT_EQ(again->addBeforeIndex(pool[24], 6), pool[24]);
  EXPECT_EQ(P::layout(again.get()), "[1 2 3 4] [5] [6 24 7 8]");
  EXPECT_EQ(cursorOn(again.get()), "24");
  EXPECT_EQ(P::check(again.get(), false), "");
}

// Every case starts from [1 2 3 4] [5 6 7 8]. Those that need room drop an element first, so the
// index given to the insertion counts the elements left after the drop.
TEST(OrderedCollection, InsertionNextToFullBlocks) {
  IntegerPool pool(30);
  struct Case {
    const char* name;
    std::function<IObject*(OC*)> op;
    const char* layout;
  } cases[] = {
      // After the last slot of a full block with room in the next block.
      {"after last, next has room",
       [&](OC* oc) {
         // Without 5 the second block is [6 7 8]. Index 3 is the last slot of the full first
         // block, so the new element itself goes to slot 0 of the next block and nothing leaves
         // the first one.
         dropIndex(oc, 4);
         return oc->addAfterIndex(pool[20], 3);
       },
       "[1 2 3 4] [20 6 7 8]"},
      {"after the middle, next has room",
       [&](OC* oc) {
         // The same free slot, but the insertion point is inside the full block: its last element,
         // 4, goes to the front of the next block, and 3 moves up so that 20 can follow 2.
         dropIndex(oc, 4);
         return oc->addAfterIndex(pool[20], 1);
       },
       "[1 2 20 3] [4 6 7 8]"},
      {"after last, next is full", [&](OC* oc) { return oc->addAfterIndex(pool[20], 3); },
       "[1 2 3 4] [20] [5 6 7 8]"},
      {"before the first, previous is full", [&](OC* oc) { return oc->addBeforeIndex(pool[20], 4); },
       "[1 2 3 4] [20] [5 6 7 8]"},
      {"after last of the last block", [&](OC* oc) { return oc->addAfterIndex(pool[20], 7); },
       "[1 2 3 4] [5 6 7 8] [20]"},
      {"after the middle of the last block", [&](OC* oc) { return oc->addAfterIndex(pool[20], 5); },
       "[1 2 3 4] [5 6 20 7] [8]"},
      {"before the first of a block after a block with room",
       [&](OC* oc) {
         // Without 1 the first block has a free slot at its end. Index 3 is now 5, the first of a
         // full block, so 20 goes behind 4 and the second block is not touched.
         dropIndex(oc, 0);
         return oc->addBeforeIndex(pool[20], 3);
       },
       "[2 3 4 20] [5 6 7 8]"},
      {"before the middle with room before",
       [&](OC* oc) {
         // Index 5 is now 7, in slot 2 of a full block. Its first element, 5, fills the free slot
         // of the previous block, 6 moves down to slot 0, and 20 takes slot 1.
         dropIndex(oc, 0);
         return oc->addBeforeIndex(pool[20], 5);
       },
       "[2 3 4 5] [6 20 7 8]"},
      {"into a block with room",
       [&](OC* oc) {
         // Without 7 the second block is [5 6 8] and has room itself, so its elements move up
         // within the block; the full block before it does not matter.
         dropIndex(oc, 6);
         return oc->addBeforeIndex(pool[20], 4);
       },
       "[1 2 3 4] [20 5 6 8]"},
      {"after the last element of a partly filled block",
       [&](OC* oc) {
         // Index 6 is 7, the last of three elements in a block for four. The block only grows by
         // one slot, with no element moved.
         dropIndex(oc, 7);
         return oc->addAfterIndex(pool[20], 6);
       },
       "[1 2 3 4] [5 6 7 20]"},
      {"addLast on a full last block", [&](OC* oc) { return oc->addLast(pool[20]); },
       "[1 2 3 4] [5 6 7 8] [20]"},
  };
  // Each case gets a collection of its own, because the operations change the layout the next case
  // would start from.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OC> oc = collectionOf(4, pool, 1, 8);
    EXPECT_EQ(c.op(oc.get()), pool[20]);
    EXPECT_EQ(P::layout(oc.get()), c.layout);
    EXPECT_EQ(cursorOn(oc.get()), "20");
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
}

TEST(OrderedCollection, AddFirstInsertsInEveryState) {
  IntegerPool pool(10);
  struct Case {
    // Both ends are included, so 1..0 asks for an empty collection.
    int from, to;
    const char* layout;
  } cases[] = {
      // clang-format off
      {1, 0, "[9]"},                      // empty: the only element
      {1, 3, "[9 1 2 3]"},                // room in the first block: shifted up
      {1, 4, "[9] [1 2 3 4]"},            // full first block: a new first block
      {1, 6, "[9] [1 2 3 4] [5 6]"},
      // clang-format on
  };
  for (const Case& c : cases) {
    Ref<OC> oc = collectionOf(4, pool, c.from, c.to);
    EXPECT_EQ(oc->addFirst(pool[9]), pool[9]);
    EXPECT_EQ(P::layout(oc.get()), c.layout);
    EXPECT_EQ(oc->first(), pool[9]);
    EXPECT_EQ(cursorOn(oc.get()), "9");
    // A front insertion must leave firstIndex at 0 whichever way it went: into the room of the
    // first block, into a new block, or by append when the collection is empty.
    EXPECT_EQ(P::firstIndex(oc.get()), 0);
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
}

// Long runs at the front: a block drained from the front, refilled from
// the front, and used as a queue keeps its elements in slot order from slot
// 0 with every slot past them empty, however its slots were last moved.
TEST(OrderedCollection, RunsAtTheFrontKeepEachBlockInOrder) {
  // The items repeat after 16, so the same Integer can sit in several slots at once. That is
  // harmless here because all removals go by position and the model holds the same pointers in the
  // same order.
  IntegerPool pool(16);
  for (long bs : {2L, 3L, 4L, 16L}) {
    SCOPED_TRACE("block size " + std::to_string(bs));
    auto oc = Ref<OC>::adopt(OC::create(bs));
    std::deque<IObject*> model;
    auto checkAll = [&] {
      ASSERT_EQ(P::check(oc.get(), false), "");
      ASSERT_EQ(P::elements(oc.get()), std::vector<IObject*>(model.begin(), model.end()));
    };
    size_t next = 0;
    auto item = [&] { return pool[next++ % 16]; };
    // Each round adds more than it removes, so the model is never empty when its front is read.
    // With block size 2, round 0 appends 6, removes 3 and puts 1 in front, which leaves 4, and
    // each later round adds 4 more.
    for (int round = 0; round < 6; ++round) {
      for (long k = 0; k < 3 * bs; ++k) {
        IObject* e = item();
        oc->addLast(e);
        model.push_back(e);
      }
      // At least one removal more than a block holds. In the first round the blocks are packed, so
      // this drains the first block, unlinks it and then takes an element from the next one.
      for (long k = 0; k < bs + 1 + round; ++k) {
        IObject* e = oc->removeFirst();
        ASSERT_EQ(e, model.front());
        model.pop_front();
        e->delRef();
        checkAll();
      }
      // These insertions follow removals, so they first meet a block with free slots at its front
      // and, as the rounds get longer, also need new blocks.
      for (long k = 0; k < bs / 2 + round; ++k) {
        IObject* e = item();
        oc->addFirst(e);
        model.push_front(e);
        checkAll();
      }
    }
    // removeFirst returns null both for an empty collection and for a null element in front. No
    // nulls were added here, so the loop ends only when nothing is left.
    while (IObject* e = oc->removeFirst()) {
      ASSERT_EQ(e, model.front());
      model.pop_front();
      e->delRef();
      checkAll();
    }
    EXPECT_TRUE(model.empty());
    // A queue that stays within one block: appends behind, removals in front.
    for (long k = 0; k < bs - 1; ++k) {
      IObject* e = item();
      oc->addLast(e);
      model.push_back(e);
    }
    // With block size 4 the count goes from 3 to 4 and back to 3 in each of 16 passes. That is
    // more passes than the block has slots, so elements cannot simply keep their places.
    for (long k = 0; k < 4 * bs; ++k) {
      IObject* e = item();
      oc->addLast(e);
      model.push_back(e);
      checkAll();
      IObject* gone = oc->removeFirst();
      ASSERT_EQ(gone, model.front());
      model.pop_front();
      gone->delRef();
      checkAll();
    }
    oc->removeAll(nullptr);
    model.clear();
  }
  // All references taken for the four block sizes must have been given back: through the caller's
  // delRef for single removals and inside removeAll for the rest.
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(refCountOf(pool[k]), 1);
}

TEST(OrderedCollection, PutPrevReplacesExceptAtTheFront) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(4, pool, 1, 3);
  // The cursor is on 3. putPrev first moves it back to 2 and then overwrites that slot, so the
  // size stays 3 and the collection's reference to 2 is dropped.
  P::positionAtIndex(oc.get(), 2);
  EXPECT_EQ(P::putPrev(oc.get(), pool[9]), pool[9]);
  EXPECT_EQ(P::layout(oc.get()), "[1 9 3]") << "with a previous element it is replaced";
  EXPECT_EQ(refCountOf(pool[2]), 1);
  // From the reset position the first block's slot cannot be opened, so the
  // front insertion gets a block of its own even though the block has room.
  oc->reset();
  EXPECT_EQ(P::putPrev(oc.get(), pool[8]), pool[8]);
  EXPECT_EQ(P::layout(oc.get()), "[8] [1 9 3]");
  EXPECT_EQ(P::check(oc.get(), false), "");
}

TEST(OrderedCollection, InsertionNextToAnElementFindsItByValue) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(3, pool, 1, 5);
  // A separate Integer equal to the stored 3 but not the same object: a search by pointer would
  // not find it.
  Ref<Integer> three = Ref<Integer>::adopt(Integer::create(3));
  EXPECT_EQ(oc->addAfter(pool[8], three.get()), pool[8]);
  EXPECT_EQ(oc->addBefore(pool[9], three.get()), pool[9]);
  // The start is [1 2 3] [4 5]. 8 goes after the last slot of the full first block and so to the
  // front of the second. 9 goes before 3 in a full block with none before it: 1 moves to a new
  // block, 2 moves down and 9 takes slot 1.
  EXPECT_EQ(P::layout(oc.get()), "[1] [2 9 3] [8 4 5]");
  EXPECT_EQ(P::check(oc.get(), false), "");
  const std::string before = P::layout(oc.get());
  // Puts the cursor on a known element, so that the check after the refused insertions can tell a
  // kept cursor from a moved one.
  oc->atGet(1);
  EXPECT_EQ(oc->addAfter(pool[7], pool[0]), nullptr);
  EXPECT_EQ(oc->addBefore(pool[7], pool[0]), nullptr);
  // The collection holds 7 elements, so 7 is the first index past the end.
  for (long bad : {-1L, 7L, 100L}) {
    EXPECT_EQ(oc->addAfterIndex(pool[7], bad), nullptr);
    EXPECT_EQ(oc->addBeforeIndex(pool[7], bad), nullptr);
  }
  EXPECT_EQ(P::layout(oc.get()), before);
  EXPECT_EQ(P::cursorPosition(oc.get()), 1) << "a refused insertion keeps the cursor";
  EXPECT_EQ(refCountOf(pool[7]), 1);
  EXPECT_EQ(oc->addAllFirst(oc.get()), nullptr);
  EXPECT_EQ(oc->addAllLast(oc.get()), nullptr);
  EXPECT_EQ(P::layout(oc.get()), before);
}

// With one slot per block no insertion can shift anything: each new element needs a new block.
// From [1] [2] [3], 7 is linked behind 1, 8 in front of 1, and 9 in front of index 3, which is 2
// by then.
TEST(OrderedCollection, BlockSizeOneMovesElementsIntoNewBlocks) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(1, pool, 1, 3);
  oc->addAfterIndex(pool[7], 0);
  oc->addBeforeIndex(pool[8], 0);
  oc->addBeforeIndex(pool[9], 3);
  EXPECT_EQ(P::layout(oc.get()), "[8] [1] [7] [9] [2] [3]");
  EXPECT_EQ(P::check(oc.get(), false), "");
}

// --- lookups -----------------------------------------------------------------------

TEST(OrderedCollection, AfterAndBeforeStopAtTheEnds) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(2, pool, 1, 5);
  struct Case {
    IObject* x;
    IObject* after;
    IObject* before;
  } cases[] = {
      // clang-format off
      {pool[1], pool[2], nullptr},
      {pool[2], pool[3], pool[1]},  // across a block boundary
      {pool[3], pool[4], pool[2]},
      {pool[5], nullptr, pool[4]},
      {pool[9], nullptr, nullptr},
      // clang-format on
  };
  // Null has two meanings here: the element is at that end of the collection, or it was not found
  // at all, as with 9.
  for (const Case& c : cases) {
    EXPECT_EQ(oc->after(c.x), c.after);
    EXPECT_EQ(oc->before(c.x), c.before);
  }
}

TEST(OrderedCollection, CopyFromToSharesARange) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(2, pool, 0, 4);
  // copyFromTo walks with the source's own cursor and puts it back afterwards, so the cursor needs
  // a position that can be recognised, for refused ranges too.
  oc->atGet(3);
  struct Case {
    // Both ends are included and both must be valid indexes. With 5 elements {0, 5} is refused,
    // not cut short, while {4, 4} gives one element.
    long from, to;
    const char* layout;  // null: refused
  } cases[] = {
      {2, 1, nullptr},       {0, 5, nullptr},   {-1, 2, nullptr}, {5, 5, nullptr},
      {0, 4, "[0 1 2 3 4]"}, {1, 3, "[1 2 3]"}, {4, 4, "[4]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    OC* part = oc->copyFromTo(c.from, c.to);
    EXPECT_EQ(P::cursorPosition(oc.get()), 3) << "the cursor is put back";
    if (!c.layout) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(P::layout(part), c.layout);
    // The copy has blocks of 16 whatever the source uses, so the ranges here, which span blocks of
    // 2, end up in a single block.
    EXPECT_EQ(P::blockSize(part), 16);
    EXPECT_EQ(refCountOf(part), 1);
    // One reference each for the pool, the source and the copy: the range shares its elements and
    // does not clone them.
    EXPECT_EQ(refCountOf(pool[static_cast<size_t>(c.from)]), 3) << "held by both collections";
    part->delRef();
  }
}

// --- removal -----------------------------------------------------------------------

TEST(OrderedCollection, RemoveLeavesTheCursorOnTheFollower) {
  IntegerPool pool(10);
  // Removing 3 from [1 2 3] [4 5] leaves nothing above its slot in the block, so the cursor goes
  // on to slot 0 of the next block. Removing 7, the last element, also unlinks its block, and the
  // cursor steps back to 6.
  struct Case {
    int count;  // elements 1..count, block size 3
    int x;      // removed value
    const char* layout;
    const char* cursor;
  } cases[] = {
      // clang-format off
      {3, 1, "[2 3]", "2"},
      {3, 3, "[1 2]", "2"},             // the last: on the new last element
      {3, 2, "[1 3]", "3"},
      {1, 1, "[]", "reset"},            // the only one: one empty block
      {5, 3, "[1 2] [4 5]", "4"},       // the end of a block: the next block's first
      {7, 7, "[1 2 3] [4 5 6]", "6"},   // the only element of the last block
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " of " + std::to_string(c.count));
    Ref<OC> oc = collectionOf(3, pool, 1, c.count);
    // Searching with an equal Integer of its own shows that remove returns the stored element, not
    // the argument.
    Ref<Integer> x = Ref<Integer>::adopt(Integer::create(c.x));
    IObject* e = oc->remove(x.get());
    ASSERT_EQ(e, pool[static_cast<size_t>(c.x)]);
    EXPECT_EQ(refCountOf(e), 2) << "the caller receives the collection's reference";
    e->delRef();
    EXPECT_EQ(P::layout(oc.get()), c.layout);
    EXPECT_EQ(cursorOn(oc.get()), c.cursor);
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
}

TEST(OrderedCollection, RemovingAMiddleBlocksLastElementUnlinksIt) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(4, pool, 1, 8);
  oc->addAfterIndex(pool[9], 1);  // [1 2 9 3] [4] [5 6 7 8]
  // The removal below unlinks this block and drops the chain's reference to it, so the pointer
  // must not be used after that.
  GrowArrayNode* middle = P::firstBlock(oc.get())->next;
  ASSERT_EQ(middle->used, 1);
  IObject* e = oc->remove(pool[4]);
  ASSERT_EQ(e, pool[4]);
  e->delRef();
  EXPECT_EQ(P::layout(oc.get()), "[1 2 9 3] [5 6 7 8]");
  EXPECT_EQ(P::check(oc.get(), false), "");
  EXPECT_EQ(cursorOn(oc.get()), "5");
  // Both directions have to be joined again: a stale prev link would not show in the layout, which
  // reads the chain from the front.
  EXPECT_EQ(P::firstBlock(oc.get())->next, P::lastBlock(oc.get()));
  EXPECT_EQ(P::lastBlock(oc.get())->prev, P::firstBlock(oc.get()));
  EXPECT_EQ(oc->first(), pool[1]);
  EXPECT_EQ(oc->last(), pool[8]);
  // Index 4 passes over the four elements of the first block and lands in slot 0 of the second, so
  // lookups must not count the block that is gone.
  EXPECT_EQ(oc->atGet(4), pool[5]);
  EXPECT_EQ(oc->atGet(3), pool[3]);
  EXPECT_EQ(oc->indexOf(pool[8]), 7);
}

TEST(OrderedCollection, RemovalByPositionHandsOutTheElement) {
  IntegerPool pool(10);
  struct Case {
    const char* name;
    std::function<IObject*(OC*)> op;
    // The value of the element expected back, not its index.
    int removed;  // -1: nothing
    const char* layout;
    const char* cursor;
  } cases[] = {
      // clang-format off
      {"removeIndex(size-1)", [](OC* oc) { return oc->removeIndex(4); }, 5, "[1 2] [3 4]", "4"},
      {"removeIndex(0)", [](OC* oc) { return oc->removeIndex(0); }, 1, "[2] [3 4] [5]", "2"},
      {"removeIndex(2)", [](OC* oc) { return oc->removeIndex(2); }, 3, "[1 2] [4] [5]", "4"},
      {"removeIndex(size)", [](OC* oc) { return oc->removeIndex(5); }, -1, "[1 2] [3 4] [5]", "2"},
      {"removeIndex(-1)", [](OC* oc) { return oc->removeIndex(-1); }, -1, "[1 2] [3 4] [5]", "2"},
      {"removeFirst", [](OC* oc) { return oc->removeFirst(); }, 1, "[2] [3 4] [5]", "2"},
      {"removeLast", [](OC* oc) { return oc->removeLast(); }, 5, "[1 2] [3 4]", "4"},
      // clang-format on
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OC> oc = collectionOf(2, pool, 1, 5);
    // Refused removals must leave the cursor here, on 2. Successful ones move it to the element
    // that took the removed one's index, or to the new last element: removing index 4 of 5 ends on
    // index 3, which is 4.
    oc->atGet(1);
    IObject* e = c.op(oc.get());
    if (c.removed < 0) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_EQ(e, pool[static_cast<size_t>(c.removed)]);
      EXPECT_EQ(refCountOf(e), 2);
      e->delRef();
    }
    EXPECT_EQ(P::layout(oc.get()), c.layout);
    EXPECT_EQ(cursorOn(oc.get()), c.cursor);
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
}

TEST(OrderedCollection, RemovalsFromAnEmptyCollectionGiveNull) {
  Ref<OC> oc = Ref<OC>::adopt(OC::create(3));
  IntegerPool pool(1);
  EXPECT_EQ(oc->removeFirst(), nullptr);
  EXPECT_EQ(oc->removeLast(), nullptr);
  EXPECT_EQ(oc->removeIndex(0), nullptr);
  EXPECT_EQ(oc->remove(pool[0]), nullptr);
  EXPECT_EQ(oc->remove(nullptr), nullptr);
  // A null argument means the collection itself, which is why it is also the return value.
  EXPECT_EQ(oc->removeAll(nullptr), oc.get());
  EXPECT_EQ(oc->after(pool[0]), nullptr);
  EXPECT_EQ(oc->before(pool[0]), nullptr);
  EXPECT_EQ(P::check(oc.get(), false), "");
}

TEST(OrderedCollection, NullElementsAreNotRemovedByPosition) {
  IntegerPool pool(5);
  Ref<OC> oc = Ref<OC>::adopt(OC::create(2));
  oc->addLast(nullptr);
  oc->addLast(pool[1]);
  oc->addLast(nullptr);
  // A null element cannot be told from "nothing removed" in the return value, so these removals
  // give up before changing anything and the size stays 3.
  EXPECT_EQ(oc->removeFirst(), nullptr);
  EXPECT_EQ(oc->removeLast(), nullptr);
  EXPECT_EQ(oc->removeIndex(2), nullptr);
  EXPECT_EQ(oc->size(), 3);
  EXPECT_EQ(oc->remove(pool[1]), nullptr) << "the search stops at the null element";
  // Passing the collection itself takes the same path as null: removeFirst is repeated until it
  // returns null, here at once because of the null in front.
  EXPECT_EQ(oc->removeAll(oc.get()), oc.get());
  EXPECT_EQ(P::layout(oc.get()), "[- 1] [-]") << "removeAll stops at the null in front";
  EXPECT_EQ(refCountOf(pool[1]), 2);
}

TEST(OrderedCollection, RemoveAllOfAnotherCollectionRemovesEachElementOnce) {
  IntegerPool pool(10);
  Ref<OC> oc = collectionOf(3, pool, 1, 8);
  // A second 2 behind the 8. Each element of the argument removes only the first match, so this
  // one must survive.
  oc->addLast(pool[2]);
  Ref<GrowArray> other = Ref<GrowArray>::adopt(GrowArray::create(4));
  // 9 is not in the collection: its removal finds nothing, and the walk over the argument goes on
  // to 8.
  for (int v : {2, 5, 9, 8}) other->add(pool[static_cast<size_t>(v)]);
  EXPECT_EQ(oc->removeAll(other.get()), other.get());
  EXPECT_EQ(P::elements(oc.get()),
            (std::vector<IObject*>{pool[1], pool[3], pool[4], pool[6], pool[7], pool[2]}));
  EXPECT_EQ(P::check(oc.get(), false), "");
  EXPECT_EQ(other->size(), 4) << "the argument is left alone";
  // Held by the pool and by the argument; only the collection's own reference is gone.
  EXPECT_EQ(refCountOf(pool[5]), 2);

  EXPECT_EQ(oc->removeAll(nullptr), oc.get());
  EXPECT_EQ(P::layout(oc.get()), "[]");
  EXPECT_EQ(P::check(oc.get(), false), "");
  // 2, 5 and 8 are left out because the argument still holds them.
  for (int v : {1, 3, 4, 6, 7}) EXPECT_EQ(refCountOf(pool[static_cast<size_t>(v)]), 1);
}

// --- copies ---------------------------------------------------------------------------

TEST(OrderedCollection, CopiesComeOnlyFromOrderedCollections) {
  IntegerPool pool(10);
  Ref<OC> src = collectionOf(2, pool, 1, 4);
  src->addAfterIndex(pool[9], 0);  // [1 9] [2] [3 4]
  Ref<OC> dst = collectionOf(5, pool, 5, 6);
  EXPECT_EQ(dst->copyFrom(src.get()), src.get());
  EXPECT_EQ(P::layout(dst.get()), "[1 9] [2 3] [4]") << "the copy is packed again";
  // The target was made with blocks of 5 and takes over the source's block size along with its
  // elements.
  EXPECT_EQ(P::blockSize(dst.get()), 2);
  EXPECT_EQ(refCountOf(pool[5]), 1);
  // The pool, the source and the shallow copy hold one reference each, and 5, which the target
  // held before, has been released.
  EXPECT_EQ(refCountOf(pool[9]), 3);

  Ref<OC> deep = Ref<OC>::adopt(OC::create(3));
  EXPECT_EQ(deep->deepCopyFrom(src.get()), src.get());
  EXPECT_EQ(P::layout(deep.get()), "[1 9] [2 3] [4]");
  // The layouts read the same because the values are equal; only the pointers show that a deep
  // copy holds elements of its own.
  EXPECT_NE(deep->first(), pool[1]);
  EXPECT_EQ(P::firstIndex(deep.get()), 0);

  Ref<GrowArray> plain = Ref<GrowArray>::adopt(GrowArray::create(2));
  plain->add(pool[0]);
  // A plain GrowArray is refused with null, and the target must still hold its earlier elements,
  // as the layout below shows.
  EXPECT_EQ(dst->copyFrom(plain.get()), nullptr);
  EXPECT_EQ(dst->deepCopyFrom(plain.get()), nullptr);
  EXPECT_EQ(P::layout(dst.get()), "[1 9] [2 3] [4]");

  Ref<OC> assigned = Ref<OC>::adopt(OC::create(3));
  *assigned = *src;
  EXPECT_EQ(P::layout(assigned.get()), "[1 9] [2 3] [4]");
  // Assignment copies the contents only, so the target's own reference count must not be
  // overwritten by the source's.
  EXPECT_EQ(refCountOf(assigned.get()), 1);

  IObject* c = src->copyObject();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->className(), "OrderedCollection");
  EXPECT_EQ(P::layout(static_cast<OC*>(c)), "[1 9] [2 3] [4]");
  c->delRef();
}

TEST(OrderedCollection, CreateChecksTheSizeThroughTheFirstBlock) {
  vexbaseFailCreateAt(0, false);
  try {
    // A block size of 0 is reported by throwing badSize, not by a null result. 1, used below, is
    // accepted.
    OC::create(0);
    ADD_FAILURE() << "create(0) returned";
  } catch (IObjectError e) {
    EXPECT_EQ(e, badSize);
  }
  EXPECT_EQ(vexbaseCreateCount(), 1u) << "the collection is made (and released) first";
  Ref<OC> oc = Ref<OC>::adopt(OC::create(1));
  EXPECT_EQ(P::check(oc.get(), false), "");
  EXPECT_STREQ(oc->className(), "OrderedCollection");
  EXPECT_EQ(oc->superClass(), &GrowArray::classGrowArray);
}

// --- model-based --------------------------------------------------------------------

// The library's own collections take direct paths that a subclass never
// takes; a subclass that overrides nothing must behave the same.
TEST(OrderedCollection, BehavesLikeADequeUnderRandomOperations) {
  constexpr int kSteps = 1500;
  const orderedmodel::Create plain = &OC::create;
  // The lambda turns the PlainDerived pointer into the base type that Create returns. The loop
  // compares against this same constant to label a failure.
  const orderedmodel::Create derived = [](long n) -> OC* { return PlainDerived::create(n); };
  for (orderedmodel::Create create : {plain, derived}) {
    for (bool nulls : {false, true}) {
      for (int size = 0; size < orderedmodel::kBlockSizeChoices; ++size) {
        // The seed differs for each pair of size and nulls but does not depend on the creator, so
        // the exact class and the subclass run the same operation string and a difference between
        // them comes from the path taken.
        std::mt19937 rng(static_cast<unsigned>(7 * size + nulls));
        const std::vector<std::uint8_t> ops = orderedmodel::randomInput(rng, size, kSteps);
        EXPECT_EQ(orderedmodel::run(ops.data(), ops.size(), create, nulls), "")
            << "block size choice " << size << (nulls ? " with nulls" : "")
            << (create == derived ? ", subclass" : "");
      }
    }
  }
}

// Every overridable cursor move the operations make is still called on a
// subclass, whose overrides here count their calls.
TEST(OrderedCollection, SubclassesKeepTheirOverrides) {
  IntegerPool pool(6);
  struct Case {
    const char* op;
    long size;  // elements 0 .. size-1 before the operation
    std::function<void(Counting*)> run;
    // The overrides that must run at least once. Others may run too, and how often is not checked.
    std::vector<const char*> called;
    const char* after;  // the blocks afterwards
  } cases[] = {
      // clang-format off
      {"addLast", 3, [&](Counting* c) { c->addLast(pool[5]); },
       {"add", "atEnd", "positionAtNext"}, "[0 1] [2 5]"},
      {"add", 0, [&](Counting* c) { c->add(pool[5]); }, {"atEnd", "positionAtNext"}, "[5]"},
      {"addFirst", 3, [&](Counting* c) { c->addFirst(pool[5]); },
       {"putPrev", "positionAtPrev"}, "[5] [0 1] [2]"},
      {"addFirst empty", 0, [&](Counting* c) { c->addFirst(pool[5]); },
       {"putPrev", "positionAtPrev", "add"}, "[5]"},
      {"removeFirst", 3, [&](Counting* c) { IObject* e = c->removeFirst(); ObjRef::delRef(e); },
       {"positionAtIndex", "checkIndex", "atEnd"}, "[1] [2]"},
      {"removeIndex", 3, [&](Counting* c) { dropIndex(c, 2); },
       {"positionAtIndex", "checkIndex", "atEnd"}, "[0 1]"},
      // clang-format on
      {"eachDo",
       3,
       [&](Counting* c) { c->eachDo([](IObject*, void*) -> IObject* { return nullptr; }, nullptr); },
       {"positionAtNext"},
       "[0 1] [2]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    auto c = Ref<Counting>::adopt(Counting::create(2));
    for (long i = 0; i < k.size; ++i) c->addLast(pool[static_cast<size_t>(i)]);
    // Filling goes through the counted overrides as well, so without this the names would already
    // be above 0 before the operation runs.
    c->calls.clear();
    k.run(c.get());
    for (const char* name : k.called) EXPECT_GT(c->calls[name], 0) << name << " was not called";
    EXPECT_EQ(P::layout(c.get()), k.after);
    EXPECT_EQ(P::check(c.get(), false), "");
  }
}

// The direct paths of the library's own collection must leave every element
// in the same block and slot, and the cursor on the same slot, as the
// virtual cursor moves a subclass goes through: the deque model above sees
// only the order of the elements, not how the blocks hold them.
TEST(OrderedCollection, DirectPathsBuildTheSameBlocksAsASubclass) {
  IntegerPool pool(12);
  // Gives the cursor as block:slot, with the block found by counting from the front. A flat
  // position would hide the case where both collections name the same element in different blocks.
  auto cursor = [](OC* c) {
    long block = 0;
    for (GrowArrayNode* b = P::firstBlock(c); b && b != P::curBlock(c); b = b->next) ++block;
    return std::to_string(block) + ":" + std::to_string(P::curIndex(c));
  };
  for (long bs : {1L, 2L, 3L, 4L, 5L, 16L, 17L}) {
    SCOPED_TRACE("block size " + std::to_string(bs));
    std::mt19937 rng(static_cast<unsigned>(31 * bs));
    auto pick = [&](long n) { return std::uniform_int_distribution<long>(0, n - 1)(rng); };
    auto mine = Ref<OC>::adopt(OC::create(bs));
    auto theirs = Ref<OC>::adopt(PlainDerived::create(bs));
    for (int n = 0; n < 2000; ++n) {
      // About one element in ten is null, which makes removeFirst and removeIndex refuse on some
      // steps; both collections must refuse alike.
      IObject* o = pick(10) == 0 ? nullptr : pool[static_cast<size_t>(pick(12))];
      const IObject* x = pool[static_cast<size_t>(pick(12))];
      // Runs from -1 to size, so one invalid index at each end is drawn along with the valid ones.
      // With 3 elements pick(5) - 1 gives -1..3.
      const long i = pick(mine->size() + 2) - 1;
      const long op = pick(9);
      IObject* r[2] = {};
      int k = 0;
      // All random values are drawn before this loop, so both collections get the same operation
      // with the same arguments.
      for (OC* c : {mine.get(), theirs.get()}) {
        switch (op) {
          case 0:
          case 1:
            r[k] = c->addFirst(o);
            break;
          case 2:
          case 3:
            r[k] = c->addLast(o);
            break;
          case 4:
            r[k] = c->addAfterIndex(o, i);
            break;
          case 5:
            r[k] = c->addBefore(o, x);
            break;
          case 6:
            r[k] = c->removeFirst();
            break;
          case 7:
            r[k] = c->removeIndex(i);
            break;
          case 8:
            r[k] = c->remove(x);
            break;
        }
        // Operations 6 to 8 are removals and hand over a reference. The insertions return the
        // argument itself without one, so releasing it would take a reference the collection owns.
        if (op >= 6) ObjRef::delRef(r[k]);
        ++k;
      }
      // The elements may already have been released by the collections, but the pool keeps them
      // alive and only their addresses are compared.
      ASSERT_EQ(r[0], r[1]) << "step " << n << " operation " << op;
      ASSERT_EQ(P::layout(mine.get()), P::layout(theirs.get())) << "step " << n;
      ASSERT_EQ(cursor(mine.get()), cursor(theirs.get())) << "step " << n;
    }
  }
}

// --- allocation failures --------------------------------------------------------------

TEST(OrderedCollectionAllocation, InsertionsFailWithTheCollectionUnchanged) {
  IntegerPool pool(10);
  // Every target block is full and so is the neighbour an element could move to, so each operation
  // has to create a block and can fail there.
  struct Case {
    const char* name;
    std::function<void(OC*)> op;
    const char* done;
  } cases[] = {
      // clang-format off
      {"addFirst", [&](OC* oc) { oc->addFirst(pool[9]); }, "[9] [1 2 3 4] [5 6 7 8]"},
      {"addLast", [&](OC* oc) { oc->addLast(pool[9]); }, "[1 2 3 4] [5 6 7 8] [9]"},
      {"addAfterIndex", [&](OC* oc) { oc->addAfterIndex(pool[9], 1); }, "[1 2 9 3] [4] [5 6 7 8]"},
      {"addBeforeIndex", [&](OC* oc) { oc->addBeforeIndex(pool[9], 6); }, "[1 2 3 4] [5] [6 9 7 8]"},
      {"addAfter", [&](OC* oc) { oc->addAfter(pool[9], pool[8]); }, "[1 2 3 4] [5 6 7 8] [9]"},
      {"addBefore", [&](OC* oc) { oc->addBefore(pool[9], pool[1]); }, "[9] [1 2 3 4] [5 6 7 8]"},
      // clang-format on
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    forEachAllocationFailure([&](FailurePoint& p) {
      Ref<OC> oc = collectionOf(4, pool, 1, 8);
      oc->atGet(2);
      // Only the operation runs inside the attempt; the collection is built before it and is
      // complete when the operation starts.
      const auto r = p.attempt([&] { c.op(oc.get()); });
      EXPECT_NE(r, FailurePoint::threwOther);
      EXPECT_EQ(P::check(oc.get(), false), "");
      if (r == FailurePoint::completed) {
        EXPECT_EQ(P::layout(oc.get()), c.done);
      } else {
        // The insertions create the new block before they move an element or raise the count, so a
        // throw at that point leaves the chain as it was. A change that moves elements first would
        // break this.
        EXPECT_EQ(P::layout(oc.get()), "[1 2 3 4] [5 6 7 8]");
        EXPECT_EQ(refCountOf(pool[9]), 1);
      }
    });
  }
}

TEST(OrderedCollectionAllocation, CopiesFailWithoutLeaks) {
  IntegerPool pool(10);
  struct Case {
    const char* name;
    std::function<void(OC*)> op;
  } cases[] = {
      {"copyFromTo",
       [](OC* oc) {
         OC* part = oc->copyFromTo(1, 6);
         ObjRef::delRef(part);
       }},
      {"copyFrom",
       [&](OC* oc) {
         // Building the source is part of the attempt, so a failure may also strike before the
         // copy starts.
         Ref<OC> src = collectionOf(3, pool, 0, 7);
         oc->copyFrom(src.get());
       }},
      {"deepCopyFrom",
       [&](OC* oc) {
         Ref<OC> src = collectionOf(3, pool, 0, 5);
         oc->deepCopyFrom(src.get());
       }},
      {"copyObject",
       [](OC* oc) {
         IObject* c = oc->copyObject();
         ObjRef::delRef(c);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    forEachAllocationFailure([&](FailurePoint& p) {
      Ref<OC> oc = collectionOf(4, pool, 1, 8);
      oc->atGet(2);
      const auto r = p.attempt([&] { c.op(oc.get()); });
      EXPECT_NE(r, FailurePoint::threwOther);
      // No layout is compared, as the outcome differs from case to case. What must hold after a
      // failure is a sound block chain and, by the lines below, a collection that still accepts
      // elements.
      EXPECT_EQ(P::check(oc.get(), false, true), "");
      oc->addLast(pool[0]);
      EXPECT_EQ(oc->last(), pool[0]);
    });
  }
  // Every collection made in the runs is gone by now, so a count above 1 would mean that a
  // half-built copy kept a reference.
  for (Integer* e : pool.items) EXPECT_EQ(refCountOf(e), 1);
}

TEST(OrderedCollectionAllocation, LookupsAndRemovalsNeverAllocate) {
  IntegerPool pool(10);
  auto record = [](IObject*, void*) -> IObject* { return nullptr; };
  struct Case {
    const char* name;
    std::function<void(OC*, const Collection*)> op;
  } cases[] = {
      // clang-format off
      {"atGet", [](OC* oc, const Collection*) { oc->atGet(5); }},
      {"atPut", [&](OC* oc, const Collection*) { oc->atPut(5, pool[9]); }},
      {"indexOf", [&](OC* oc, const Collection*) { oc->indexOf(pool[3]); }},
      // clang-format on
      {"after and before",
       [&](OC* oc, const Collection*) {
         // 4 was dropped from the collection during the setup, so these are lookups that find
         // nothing.
         oc->after(pool[4]);
         oc->before(pool[4]);
       }},
      {"walks",
       [&](OC* oc, const Collection*) {
         oc->eachDo(record, nullptr);
         oc->reverseDo(record, nullptr);
       }},
      {"removals",
       [](OC* oc, const Collection*) {
         // A braced list is evaluated from left to right, so the removals run in this order: 1
         // from the front, 8 from the back, then index 2 of 2 3 5 6 7, which is 5.
         for (IObject* e : {oc->removeFirst(), oc->removeLast(), oc->removeIndex(2)}) ObjRef::delRef(e);
       }},
      {"remove",
       [&](OC* oc, const Collection*) {
         IObject* e = oc->remove(pool[5]);
         ObjRef::delRef(e);
       }},
      {"removeAll of another", [](OC* oc, const Collection* other) { oc->removeAll(other); }},
      {"removeAll of itself", [](OC* oc, const Collection*) { oc->removeAll(oc); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OC> oc = collectionOf(4, pool, 1, 8);
    dropIndex(oc.get(), 3);  // partly filled blocks: [1 2 3] [5 6 7 8]
    // 4 is in this collection but no longer in oc, so removeAll of another also meets an element
    // it cannot find.
    Ref<OC> other = collectionOf(3, pool, 2, 6);
    // Set up only after both collections exist, because building them does allocate.
    FailurePoint everyAllocation(1, true);
    EXPECT_EQ(everyAllocation.attempt([&] { c.op(oc.get(), other.get()); }), FailurePoint::completed);
    // Completing is not proof enough, since a failed allocation could have been caught on the way;
    // this shows that none was attempted.
    EXPECT_FALSE(everyAllocation.reached());
    EXPECT_EQ(P::check(oc.get(), false), "");
  }
}
