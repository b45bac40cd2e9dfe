// The Collection protocol on the smallest concrete collection (TestBag).
#include "vexbase_testing.h"
#include "testbag.h"
#include "../object/slot_testing.h"

#include <vexbase/growarray.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

// The handle adopts the reference that create returns, so a fresh number has a count of 1 and each
// later holder adds to that.
Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }
Ref<TestBag> bagOf(std::initializer_list<IObject*> elements) {
  return Ref<TestBag>::adopt(TestBag::create(elements));
}

// The cast is unchecked: the element must be a non-null Integer. Bags holding null, an IPointer or
// another bag must not reach this function, nor isOdd and valuesOf, which call it.
int valueOf(IObject* e) { return static_cast<Integer*>(e)->getValue(); }

// Reads by index rather than through eachDo, so checks on a TestBag do not lean on the walk that
// the tested operations use themselves.
std::vector<int> valuesOf(const TestBag* bag) {
  std::vector<int> out;
  for (long i = 0; i < bag->size(); ++i) out.push_back(valueOf(bag->at(static_cast<size_t>(i))));
  return out;
}

// Test callback: counts its calls and answers "odd".
struct Probe {
  int calls = 0;
};
// Needs a Probe as data even in tests that ignore the count, since it is dereferenced before the
// element is looked at.
int isOdd(IObject* e, void* data) {
  ++static_cast<Probe*>(data)->calls;
  return valueOf(e) % 2 != 0;
}

TEST(CollectionProtocol, EmptyCollectionAnswersNoToEverything) {
  auto bag = bagOf({});
  auto five = num(5);
  auto target = bagOf({});
  Probe probe;
  // Starts with text so that the empty result below shows that commaDelimited clears its output
  // before walking, even when there is nothing to walk.
  CString out("left over");

  EXPECT_EQ(bag->isEmpty(), 1);
  EXPECT_EQ(bag->notEmpty(), 0);
  EXPECT_EQ(bag->includes(five.get()), 0);
  EXPECT_EQ(bag->includesIdentity(five.get()), 0);
  EXPECT_EQ(bag->detect(isOdd, &probe), nullptr);
  EXPECT_EQ(bag->selectInto(isOdd, target.get(), &probe), target.get());
  bag->commaDelimited(out);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(probe.calls, 0);
  EXPECT_EQ(target->size(), 0);
}

// includes asks each element's cmp about the argument, while includesIdentity compares addresses.
// A second Integer 5 therefore satisfies the first and not the second.
TEST(CollectionProtocol, IncludesComparesWhileIncludesIdentityNeedsTheSameObject) {
  auto five = num(5), otherFive = num(5), six = num(6);
  auto key = num(7), value = num(70);
  auto assoc = Ref<Association>::adopt(Association::create(key.get(), value.get()));
  auto bag = bagOf({five.get(), assoc.get()});
  auto bareKey = num(7);

  EXPECT_EQ(bag->includes(otherFive.get()), 1);
  EXPECT_EQ(bag->includesIdentity(otherFive.get()), 0);
  EXPECT_EQ(bag->includesIdentity(five.get()), 1);
  EXPECT_EQ(bag->includes(six.get()), 0);
  // An association compares its key with a non-association argument.
  EXPECT_EQ(bag->includes(bareKey.get()), 1);
  EXPECT_EQ(bag->includesIdentity(bareKey.get()), 0);
}

TEST(CollectionProtocol, NullElementsNeverCrashTheWalks) {
  auto one = num(1);
  auto bag = bagOf({nullptr, one.get(), nullptr});
  // A separate object of equal value, so the hit must come from cmp, after the walk has passed the
  // leading null without calling it.
  auto otherOne = num(1);
  CString out;

  EXPECT_EQ(bag->includes(otherOne.get()), 1);
  EXPECT_EQ(bag->includes(nullptr), 0);  // a null element equals nothing by cmp
  // Identity compares plain pointers, so a null argument matches the first null element. The walk
  // then returns the collection itself as its stop mark, not the null it found, and the answer is
  // still 1.
  EXPECT_EQ(bag->includesIdentity(nullptr), 1);
  // Null elements are skipped before the separator is considered, so they leave no commas behind,
  // unlike elements that print as empty text.
  bag->commaDelimited(out);
  EXPECT_EQ(out, "1");
}

TEST(CollectionProtocol, DetectStopsCallingAfterTheFirstMatch) {
  auto two = num(2), three = num(3), five = num(5);
  auto bag = bagOf({two.get(), three.get(), five.get()});
  Probe probe;
  const short before = refCountOf(three.get());

  EXPECT_EQ(bag->detect(isOdd, &probe), three.get());
  // 2 is asked and refused, 3 is asked and returned, and 5 is not reached.
  EXPECT_EQ(probe.calls, 2);
  EXPECT_EQ(refCountOf(three.get()), before);  // detect lends, it does not count
}

TEST(CollectionProtocol, IntoFormsAddTheChosenElementsToTheTarget) {
  using Form = std::function<Collection*(const Collection&, Collection*, Probe*)>;
  struct Case {
    const char* name;
    Form run;
    // Must not be empty: the loop reads its first value to learn whether 1 or 2 went into the
    // target. {1, 3} means that 1 gained a reference; {2, 4} means that 2 did.
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"selectInto", [](const Collection& c, Collection* t, Probe* p) { return c.selectInto(isOdd, t, p); }, {1, 3}},
      {"selectInto swapped", [](const Collection& c, Collection* t, Probe* p) { return c.selectInto(isOdd, static_cast<void*>(p), t); }, {1, 3}},
      {"collectInto", [](const Collection& c, Collection* t, Probe* p) { return c.collectInto(isOdd, t, p); }, {1, 3}},
      {"collectInto swapped", [](const Collection& c, Collection* t, Probe* p) { return c.collectInto(isOdd, static_cast<void*>(p), t); }, {1, 3}},
      {"rejectInto", [](const Collection& c, Collection* t, Probe* p) { return c.rejectInto(isOdd, t, p); }, {2, 4}},
      {"rejectInto swapped", [](const Collection& c, Collection* t, Probe* p) { return c.rejectInto(isOdd, static_cast<void*>(p), t); }, {2, 4}},
      // clang-format on
  };
  auto one = num(1), two = num(2), three = num(3), four = num(4);
  auto bag = bagOf({one.get(), two.get(), three.get(), four.get()});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = bagOf({});
    Probe probe;
    // Taken anew for each case, after the previous target has released its elements, so the
    // differences below belong to this case alone.
    const short oneRefs = refCountOf(one.get()), twoRefs = refCountOf(two.get());

    EXPECT_EQ(c.run(*bag, target.get(), &probe), target.get());
    EXPECT_EQ(valuesOf(target.get()), c.expected);
    EXPECT_EQ(probe.calls, 4);  // never stops early
    // The target holds its own reference to what it received.
    const bool oneIn = c.expected.front() == 1;
    EXPECT_EQ(refCountOf(one.get()), oneRefs + (oneIn ? 1 : 0));
    EXPECT_EQ(refCountOf(two.get()), twoRefs + (oneIn ? 0 : 1));

    // A null target: null result, no walk, the test function never called.
    Probe unused;
    // The walk count is compared as well as the calls, because a walk over the elements could
    // happen without the test function being called.
    const int walks = bag->walks;
    EXPECT_EQ(c.run(*bag, nullptr, &unused), nullptr);
    EXPECT_EQ(unused.calls, 0);
    EXPECT_EQ(bag->walks, walks);
  }
}

// A null function counts as answering 0. Selecting wants 1 and adds nothing, rejecting wants 0 and
// adds everything, and detect finds no match.
TEST(CollectionProtocol, ANullTestFunctionAnswersNoForEveryElement) {
  auto one = num(1), two = num(2);
  auto bag = bagOf({one.get(), two.get()});
  auto selected = bagOf({}), rejected = bagOf({});
  EXPECT_EQ(bag->detect(nullptr, nullptr), nullptr);
  // Both argument orders accept these types, but a bag pointer converts better to a Collection
  // pointer than to a void pointer, so the form with the target second is chosen.
  bag->selectInto(nullptr, selected.get(), nullptr);
  bag->rejectInto(nullptr, rejected.get(), nullptr);
  EXPECT_EQ(selected->size(), 0);
  EXPECT_EQ(valuesOf(rejected.get()), (std::vector<int>{1, 2}));
}

TEST(CollectionProtocol, FilteringIntoItselfVisitsOnlyTheElementsItHad) {
  auto one = num(1), two = num(2), three = num(3);
  auto bag = bagOf({one.get(), two.get(), three.get()});
  Probe probe;
  // The limit starts at the size of 3. Visiting 1, 2 and 3 appends 1 and 3 and brings the limit to
  // 0, and the step then ends the walk at the first appended element without testing it.
  EXPECT_EQ(bag->selectInto(isOdd, bag.get(), &probe), bag.get());
  EXPECT_EQ(valuesOf(bag.get()), (std::vector<int>{1, 2, 3, 1, 3}));
  EXPECT_EQ(probe.calls, 3);
  // The limit is now 5, for 1, 2, 3, 1, 3. The single even number among them is appended once, and
  // the new 2 is not visited.
  bag->rejectInto(isOdd, static_cast<void*>(&probe), bag.get());
  EXPECT_EQ(valuesOf(bag.get()), (std::vector<int>{1, 2, 3, 1, 3, 2}));
}

TEST(CollectionProtocol, AddAllAddsEveryElementAndReturnsItsArgument) {
  auto one = num(1), two = num(2);
  auto src = bagOf({one.get(), two.get()});
  auto dst = bagOf({});

  // The result is the argument, not the receiver, so chained calls would act on the source.
  EXPECT_EQ(dst->addAll(src.get()), src.get());
  EXPECT_EQ(valuesOf(dst.get()), (std::vector<int>{1, 2}));
  EXPECT_EQ(refCountOf(one.get()), 3);  // our handle, src, dst
  EXPECT_EQ(dst->addAll(nullptr), nullptr);
  EXPECT_EQ(dst->size(), 2);
}

// The limit is 2 here: both elements are appended, then the third visit ends the walk. An empty
// collection has a limit of 0 and is not walked at all.
TEST(CollectionProtocol, AddAllOfItselfAddsEachPresentElementOnce) {
  auto one = num(1), two = num(2);
  auto bag = bagOf({one.get(), two.get()});
  auto empty = bagOf({});

  EXPECT_EQ(bag->addAll(bag.get()), bag.get());
  EXPECT_EQ(valuesOf(bag.get()), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(empty->addAll(empty.get()), empty.get());
  EXPECT_EQ(empty->size(), 0);
}

// The separator depends on whether the output has text yet, not on the element's position. Leading
// empty elements thus vanish, while 1, empty, 2 grows as "1", then "1, ", then "1, , 2".
TEST(CollectionProtocol, CommaDelimitedSeparatorFollowsTheTextBuiltSoFar) {
  auto one = num(1), two = num(2), three = num(3), minus = num(-42);
  auto nothing = Ref<IPointer>::adopt(IPointer::create(nullptr));  // prints as empty text
  auto inner = bagOf({});                                          // prints its class name
  struct Case {
    // Borrowed pointers: the handles declared above must outlive the table.
    std::vector<IObject*> elements;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {{one.get(), two.get(), three.get()}, "1, 2, 3"},
      {{}, ""},
      {{minus.get()}, "-42"},
      {{nothing.get(), one.get()}, "1"},
      // clang-format on
      // After non-empty text an empty element still brings its separator.
      // clang-format off
      {{one.get(), nothing.get(), two.get()}, "1, , 2"},
      {{nothing.get(), nothing.get()}, ""},
      {{inner.get(), one.get()}, "TestBag, 1"},
      // clang-format on
  };
  for (const Case& c : cases) {
    auto bag = bagOf({});
    for (IObject* e : c.elements) bag->add(e);
    CString out("previous text");
    bag->commaDelimited(out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CollectionProtocol, CommaDelimitedPassesStringFailuresOnWithThePartialText) {
  auto one = num(1), two = num(2), three = num(3);
  auto bag = bagOf({one.get(), two.get(), three.get()});
  const std::string full = "1, 2, 3";
  int failures = 0;
  // The bound only has to exceed the string allocations of one call. Rounds beyond the last
  // allocation complete normally and must yield the full text.
  for (unsigned long nth = 1; nth < 40; ++nth) {
    for (bool sticky : {false, true}) {
      // Built before the failure is armed, so that its own allocation is not the one that fails.
      CString out("previous text");
      vexbaseFailStringAt(nth, sticky);
      try {
        bag->commaDelimited(out);
      } catch (CException* e) {
        EXPECT_EQ(e, CException::memoryException());
        // The exception is caught by pointer, so the handler has to dispose of it through Delete.
        e->Delete();
        ++failures;
      }
      // Disarmed on both paths, or the next round's CString could fail outside the try block.
      vexbaseFailStringAt(0, false);
      // What was built so far is a beginning of the full text.
      const std::string got = out.str();
      // A failure can strike before the output has been cleared, in which case the earlier text is
      // still there and is no prefix of the result.
      if (got != "previous text") {
        EXPECT_EQ(full.compare(0, got.size(), got), 0) << got;
      }
    }
  }
  // Keeps the test from passing without a single injected failure having been raised.
  EXPECT_GT(failures, 0);
}

TEST(CollectionProtocol, ApplyDetectObjectMatchesOnlyIPointersToTheObject) {
  auto target = num(1), other = num(2);
  auto toTarget = Ref<IPointer>::adopt(IPointer::create(target.get()));
  auto toOther = Ref<IPointer>::adopt(IPointer::create(other.get()));
  struct Case {
    IObject* element;
    int expected;
  };
  // The target itself gives 0 although it is the object sought: an element must be an IPointer
  // before its object is compared. Null is turned away before its class is asked.
  const Case cases[] = {
      {toTarget.get(), 1},
      {toOther.get(), 0},
      {target.get(), 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(applyDetectObject(c.element, target.get()), c.expected);

  auto bag = bagOf({toOther.get(), toTarget.get()});
  EXPECT_EQ(bag->detect(applyDetectObject, target.get()), toTarget.get());
  // The bag is an object that no element points to, so both elements refuse and the walk runs to
  // its end.
  EXPECT_EQ(bag->detect(applyDetectObject, bag.get()), nullptr);
}

// The collection operations are the library's binary interface: they follow
// IObject's last operation, update, in this order.
TEST(CollectionProtocol, VirtualOperationsKeepTheirSlotOrder) {
  // The order of this list is the expected order. If update had slot 10, add would need 11 and
  // size 19, so inserting, removing or moving a virtual operation between them fails the test.
  const long slots[] = {
      slotOf(&IObject::update),     slotOf(&Collection::add),      slotOf(&Collection::addAll),
      slotOf(&Collection::eachDo),  slotOf(&Collection::includes), slotOf(&Collection::includesIdentity),
      slotOf(&Collection::isEmpty), slotOf(&Collection::remove),   slotOf(&Collection::removeAll),
      slotOf(&Collection::size),
  };
  // The loop measures every other slot from this one, so a negative base would make its
  // comparisons meaningless.
  ASSERT_GE(slots[0], 0);
  for (size_t i = 1; i < std::size(slots); ++i) EXPECT_EQ(slots[i], slots[0] + static_cast<long>(i)) << i;
}

// Serves the result collections, which are known here only as Collection, by walking them with
// eachDo. A TestBag pointer still selects the indexed overload above. The callback returns null
// each time, since a non-null answer would end the walk.
std::vector<int> valuesOf(const Collection* c) {
  std::vector<int> out;
  c->eachDo(
      [](IObject* e, void* data) -> IObject* {
        static_cast<std::vector<int>*>(data)->push_back(valueOf(e));
        return nullptr;
      },
      &out);
  return out;
}

// A bag of the Integers 1..n, with our handles kept alive beside it.
struct Numbers {
  // Index i holds the Integer i + 1, which is why the tests look up the value v at v - 1.
  std::vector<Ref<Integer>> handles;
  Ref<TestBag> bag = bagOf({});
  explicit Numbers(int n) {
    for (int i = 1; i <= n; ++i) {
      handles.push_back(num(i));
      bag->add(handles.back().get());
    }
  }
  // Every element is held by our handle and the bag, and by nothing else.
  bool onlyBagHoldsThem() const {
    for (auto& h : handles)
      if (refCountOf(h.get()) != 2) return false;
    return true;
  }
};

using Build = std::function<Collection*(const Collection&, Probe*)>;
struct ResultCase {
  // The first letter carries meaning: the allocation test takes a name starting with 'a' for a
  // conversion that keeps all elements, and others for a filter that keeps half. New cases must
  // follow this.
  const char* name;
  Build build;
  CRuntimeClass* cls;
  std::vector<int> expected;  // of the bag 1..4
};
const std::vector<ResultCase>& resultCases() {
  static const std::vector<ResultCase> cases = {
      {"select",
       [](const Collection& c, Probe* p) { return c.select(isOdd, p); },
       &OrderedCollection::classOrderedCollection,
       {1, 3}},
      {"collect",
       [](const Collection& c, Probe* p) { return c.collect(isOdd, p); },
       &OrderedCollection::classOrderedCollection,
       {1, 3}},
      {"reject",
       [](const Collection& c, Probe* p) { return c.reject(isOdd, p); },
       &OrderedCollection::classOrderedCollection,
       {2, 4}},
      {"asArray",
       [](const Collection& c, Probe*) { return c.asArray(); },
       &GrowArray::classGrowArray,
       {1, 2, 3, 4}},
      {"asOrderedCollection",
       [](const Collection& c, Probe*) { return c.asOrderedCollection(); },
       &OrderedCollection::classOrderedCollection,
       {1, 2, 3, 4}},
  };
  return cases;
}

TEST(CollectionResults, EachIsANewCollectionOwnedByTheCallerHoldingItsElements) {
  Numbers n(4);
  for (const ResultCase& c : resultCases()) {
    SCOPED_TRACE(c.name);
    Probe probe;
    // The handle takes over the reference handed to the caller, so the count of 1 below shows that
    // nobody else kept the result.
    auto result = Ref<Collection>::adopt(c.build(*n.bag, &probe));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetRuntimeClass(), c.cls);
    EXPECT_EQ(refCountOf(result.get()), 1);
    EXPECT_EQ(valuesOf(result.get()), c.expected);
    // Three holders: our handle, the source bag and the result.
    for (int v : c.expected) EXPECT_EQ(refCountOf(n.handles[v - 1].get()), 3);
    // Releasing the result must also release its elements, which brings each count back to 2.
    result.reset();
    EXPECT_TRUE(n.onlyBagHoldsThem());
  }
}

// An empty outcome is still a real collection, not null, so the caller has to release it like any
// other.
TEST(CollectionResults, OfAnEmptyCollectionAreEmpty) {
  auto bag = bagOf({});
  for (const ResultCase& c : resultCases()) {
    SCOPED_TRACE(c.name);
    Probe probe;
    // asOrderedCollection sizes its blocks by the source: an empty source
    // must still give a valid block size.
    auto result = Ref<Collection>::adopt(c.build(*bag, &probe));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 0);
    EXPECT_EQ(probe.calls, 0);
  }
}

// The source has 3 elements, so the result is created with 3 as its size argument. Five additions
// at the end and one at the front take it to 9, which checks growth in both directions.
TEST(CollectionResults, AsOrderedCollectionKeepsGrowingPastItsFirstBlock) {
  Numbers n(3);
  auto oc = Ref<OrderedCollection>::adopt(n.bag->asOrderedCollection());
  for (int i = 0; i < 5; ++i) oc->add(n.handles[0].get());
  oc->addFirst(n.handles[2].get());
  EXPECT_EQ(valuesOf(oc.get()), (std::vector<int>{3, 1, 2, 3, 1, 1, 1, 1, 1}));
}

// Every allocation of a result operation may fail: the operation then throws
// createFailed and leaves nothing behind.
TEST(CollectionResults, AllocationFailuresThrowAndLeakNothing) {
  Numbers n(40);  // more than one block of 16
  for (const ResultCase& c : resultCases()) {
    SCOPED_TRACE(c.name);
    for (bool sticky : {false, true}) {
      bool completed = false;
      // Moves the failing allocation one further each round until a round completes. By then each
      // allocation the operation makes has been the first to fail; the bound of 200 merely stops
      // an endless loop.
      for (unsigned long nth = 1; !completed && nth < 200; ++nth) {
        Probe probe;
        // Armed after the numbers and their bag exist, so the count covers the operation alone.
        vexbaseFailCreateAt(nth, sticky);
        try {
          auto result = Ref<Collection>::adopt(c.build(*n.bag, &probe));
          // Disarmed before the checks, so that they run without injected failures.
          vexbaseFailCreateAt(0, false);
          completed = true;
          ASSERT_TRUE(result);
          // Of 1 to 40, 20 are odd and 20 are even, so both filters give 20 and the conversions
          // give 40.
          EXPECT_EQ(result->size(), c.name[0] == 'a' ? 40 : 20) << nth;
        } catch (IObjectError e) {
          vexbaseFailCreateAt(0, false);
          EXPECT_EQ(e, createFailed);
        }
        // Reached after success and failure alike. The result handle is gone by then, and a
        // half-filled result must have released what it had already taken.
        EXPECT_TRUE(n.onlyBagHoldsThem()) << nth;
      }
      // Fails if the bound was reached first, which would mean that some allocations had not been
      // tried.
      EXPECT_TRUE(completed);
    }
  }
}

// Unlike the operations that make their own result, selectInto does not undo its additions: the
// target belongs to the caller and keeps what it received before the failure.
TEST(CollectionResults, IntoFormsLeaveWhatWasAddedWhenTheTargetFails) {
  Numbers n(40);
  for (unsigned long nth = 1; nth < 8; ++nth) {
    // Created before arming, so the failures hit its growth. The 20 odd numbers are far more than
    // the 4 it is created with.
    auto target = Ref<OrderedCollection>::adopt(OrderedCollection::create(4));
    Probe probe;
    vexbaseFailCreateAt(nth, true);
    try {
      n.bag->selectInto(isOdd, target.get(), &probe);
    } catch (IObjectError e) {
      EXPECT_EQ(e, createFailed);
    }
    vexbaseFailCreateAt(0, false);
    // The target stays a valid collection of a prefix of the odd numbers.
    std::vector<int> got = valuesOf(target.get());
    // The stored count must agree with what a walk finds, so an addition that failed may not have
    // been counted.
    EXPECT_EQ(static_cast<long>(got.size()), target->size());
    // The prefix runs 1, 3, 5, 7: index 0 gives 1 and index 3 gives 7. A gap or a repeated element
    // would break the formula.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], static_cast<int>(2 * i + 1));
  }
}

}  // namespace
