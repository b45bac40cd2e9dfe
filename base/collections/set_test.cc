// Set: identity membership over an IdentityDictionary, reference counts,
// removals, sets without contents and allocation failures.
#include <vexbase/set.h>

#include <vexbase/btree.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

// Integer::create hands over one reference and adopt takes it without adding another, so a fresh
// Integer counts 1. The reference counts checked below all start from that.
Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }
Ref<Set> newSet() { return Ref<Set>::adopt(Set::create()); }

// Collects what eachDo visits, in its order. The pointers are borrowed: no reference is taken, so
// they last only as long as the set or the caller holds the elements.
std::vector<const IObject*> elementsOf(const Set* s) {
  std::vector<const IObject*> out;
  s->eachDo(
      [](IObject* e, void* data) -> IObject* {
        static_cast<std::vector<const IObject*>*>(data)->push_back(e);
        // A non-null result would stop the walk at this element.
        return nullptr;
      },
      &out);
  return out;
}

TEST(Set, AnElementIsHeldOnceAsKeyAndValue) {
  auto s = newSet();
  auto five = num(5), otherFive = num(5);

  EXPECT_EQ(s->add(five.get()), five.get());
  EXPECT_EQ(refCountOf(five.get()), 3);  // ours, and the association's key and value
  // Adding the same object again returns it just as the first add did, so the result alone does
  // not tell whether anything was stored; the size and the count do.
  EXPECT_EQ(s->add(five.get()), five.get());
  EXPECT_EQ(s->size(), 1);
  EXPECT_EQ(refCountOf(five.get()), 3);
  s->add(otherFive.get());
  EXPECT_EQ(s->size(), 2);
  // Drops the last reference to the set. Its destructor lets go of the dictionary, and with it of
  // the key and the value reference of each element: 3 goes back to 1.
  s.reset();
  EXPECT_EQ(refCountOf(five.get()), 1);
  EXPECT_EQ(refCountOf(otherFive.get()), 1);
}

TEST(Set, MembershipIsIdentity) {
  auto s = newSet();
  auto five = num(5), otherFive = num(5);
  s->add(five.get());

  EXPECT_EQ(s->includes(five.get()), 1);
  EXPECT_EQ(s->includes(otherFive.get()), 0);
  // Set does not override includesIdentity, so the inherited answer has to agree with includes.
  EXPECT_EQ(s->includesIdentity(otherFive.get()), 0);
  EXPECT_EQ(s->includesIdentity(five.get()), 1);
  EXPECT_EQ(s->remove(otherFive.get()), nullptr);
  EXPECT_EQ(s->size(), 1);
}

TEST(Set, RemoveHandsOverTheAssociationThatKeepsTheElementAlive) {
  auto s = newSet();
  auto x = num(7);
  s->add(x.get());

  // The caller owns the reference that remove returns; adopting it keeps the count exact.
  auto a = Ref<IObject>::adopt(s->remove(x.get()));
  ASSERT_TRUE(a);
  // The runtime class is checked first because the static_cast below checks nothing.
  ASSERT_EQ(a->GetRuntimeClass(), &Association::classAssociation);
  auto* assoc = static_cast<Association*>(a.get());
  EXPECT_EQ(assoc->key(), x.get());
  EXPECT_EQ(assoc->value(), x.get());
  EXPECT_EQ(refCountOf(assoc), 1);
  EXPECT_EQ(s->size(), 0);
  // Still 3 although the set is empty: the key and value references left the set together with the
  // association, and they go only when it does.
  EXPECT_EQ(refCountOf(x.get()), 3);
  a.reset();
  EXPECT_EQ(refCountOf(x.get()), 1);
}

TEST(Set, RemoveAllDropsBothReferencesAtOnce) {
  using Run = std::function<Collection*(Set*, std::vector<Ref<Integer>>&)>;
  struct Case {
    const char* name;
    Run run;
    std::vector<int> kept;  // indexes into the elements
  };
  const std::vector<Case> cases = {
      {"null empties", [](Set* s, auto&) { return s->removeAll(nullptr); }, {}},
      {"itself empties", [](Set* s, auto&) { return s->removeAll(s); }, {}},
      {"the very elements of another collection",
       [](Set* s, std::vector<Ref<Integer>>& e) {
         auto other = Ref<GrowArray>::adopt(GrowArray::create(4));
         other->add(e[0].get());
         other->add(e[2].get());
         // The temporary Ref ends with this statement; after that the array's own reference keeps
         // the object alive.
         other->add(num(2).get());  // equal to e[1], not the same object
         return s->removeAll(other.get());
       },
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ref<Integer>> e;
    auto s = newSet();
    for (int i = 1; i <= 4; ++i) {
      // e[i] holds the value i + 1, so the kept indexes 1 and 3 stand for the Integers 2 and 4.
      e.push_back(num(i));
      s->add(e.back().get());
    }
    // Borrowed, not adopted: this is the tree the set's dictionary goes on using.
    Collection* result = c.run(s.get(), e);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isKindOf(&IdentityBtree::classIdentityBtree));
    EXPECT_EQ(s->size(), static_cast<long>(c.kept.size()));
    for (int i = 0; i < 4; ++i) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
      EXPECT_EQ(s->includes(e[i].get()), kept ? 1 : 0) << i;
      // A kept element counts ours plus key and value, a removed one only ours. The array of the
      // third case died when its lambda returned, so it adds nothing here.
      EXPECT_EQ(refCountOf(e[i].get()), kept ? 3 : 1) << i;
    }
  }
}

TEST(Set, EachDoVisitsElementsInAscendingAddressOrder) {
  auto s = newSet();
  std::vector<Ref<Integer>> e;
  for (int i = 0; i < 12; ++i) e.push_back(num(i));
  // Added in scrambled order, so that insertion order cannot pass for address order when the
  // allocator hands out rising addresses.
  for (int i : {7, 3, 11, 0, 5, 9, 1, 10, 2, 8, 4, 6}) s->add(e[i].get());
  auto seen = elementsOf(s.get());
  ASSERT_EQ(seen.size(), 12u);
  // The strict comparison of neighbours also rules out an element visited twice.
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(seen[i - 1]), reinterpret_cast<std::uintptr_t>(seen[i]));
}

TEST(Set, AnEmptySetAndANullElement) {
  auto s = newSet();
  auto x = num(1);
  EXPECT_EQ(s->size(), 0);
  EXPECT_EQ(s->isEmpty(), 1);
  EXPECT_EQ(s->includes(x.get()), 0);
  EXPECT_EQ(s->remove(x.get()), nullptr);
  // Null comes back whether or not the element was stored, so the size checked at the end is what
  // shows that nothing was.
  EXPECT_EQ(s->add(nullptr), nullptr);
  EXPECT_EQ(s->includes(nullptr), 0);
  EXPECT_EQ(s->remove(nullptr), nullptr);
  EXPECT_EQ(s->size(), 0);
}

// A copy has no dictionary (the root copy empties the receiver); neither has
// a set after clear or one made by its class record. Such a set answers as
// empty and adds nothing.
TEST(Set, WithoutContentsAnswersEmptyAndAddsNothing) {
  auto s = newSet();
  auto x = num(1);
  s->add(x.get());

  std::vector<Ref<Set>> hollow;
  hollow.push_back(Ref<Set>::adopt(static_cast<Set*>(s->copyObject())));
  hollow.push_back(Ref<Set>::adopt(static_cast<Set*>(s->deepCopy())));
  hollow.push_back(newSet());
  hollow.back()->clear(1);
  // Made by its class record alone: constructed, no dataInit, no init.
  hollow.push_back(Ref<Set>::adopt(static_cast<Set*>(static_cast<IObject*>(Set::classSet.createObject()))));
  for (auto& h : hollow) {
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetRuntimeClass(), &Set::classSet);
    EXPECT_EQ(h->add(x.get()), nullptr);
    EXPECT_EQ(h->size(), 0);
    EXPECT_EQ(h->isEmpty(), 1);
    EXPECT_EQ(h->includes(x.get()), 0);
    EXPECT_EQ(h->remove(x.get()), nullptr);
    // With a dictionary the same call returns the tree; null here marks its absence.
    EXPECT_EQ(h->removeAll(nullptr), nullptr);
    EXPECT_EQ(h->eachDo([](IObject*, void*) -> IObject* { return nullptr; }, nullptr), nullptr);
    EXPECT_EQ(h->dataInit(), 1);  // does not make the dictionary either
    EXPECT_EQ(h->add(x.get()), nullptr);
  }
  EXPECT_EQ(refCountOf(x.get()), 3);  // only the original set holds it
  EXPECT_EQ(s->size(), 1);
}

TEST(Set, ClassRecord) {
  auto s = newSet();
  EXPECT_STREQ(s->className(), "Set");
  EXPECT_EQ(s->superClass(), &AbSet::classAbSet);
  EXPECT_NE(Set::classSet.construct, nullptr);
  EXPECT_EQ(s->isKindOf(&Collection::classCollection), 1);
}

// Each allocation of create and add may fail: the operation then throws
// createFailed, and the set and its elements are as before.
TEST(Set, AllocationFailuresLeaveTheSetAsItWas) {
  for (bool sticky : {false, true}) {
    for (unsigned long nth = 1; nth < 10; ++nth) {
      vexbaseFailCreateAt(nth, sticky);
      try {
        auto s = newSet();
        // Zero turns the failures off. Both paths do this, or the setting would carry over into
        // the checks and the next round.
        vexbaseFailCreateAt(0, false);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->size(), 0);
      } catch (IObjectError e) {
        vexbaseFailCreateAt(0, false);
        EXPECT_EQ(e, createFailed);
      }
    }
  }

  auto s = newSet();
  std::vector<Ref<Integer>> e;
  for (int i = 0; i < 6; ++i) e.push_back(num(i));
  // Five of the six go in; e[5] stays out for the rounds below to add.
  for (int i = 0; i < 5; ++i) s->add(e[i].get());
  for (bool sticky : {false, true}) {
    for (unsigned long nth = 1; nth < 6; ++nth) {
      vexbaseFailCreateAt(nth, sticky);
      bool added = false;
      try {
        s->add(e[5].get());
        added = true;
      } catch (IObjectError err) {
        EXPECT_EQ(err, createFailed);
      }
      vexbaseFailCreateAt(0, false);
      EXPECT_EQ(s->size(), added ? 6 : 5);
      EXPECT_EQ(refCountOf(e[5].get()), added ? 3 : 1);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(s->includes(e[i].get()), 1);
      if (added) {
        // Takes the element out again so that every round starts from five members; dropping the
        // association brings e[5] back to a count of 1.
        auto a = Ref<IObject>::adopt(s->remove(e[5].get()));
        EXPECT_TRUE(a);
      }
    }
  }
}

// The walking operations allocate as well (a tree walk makes its walker):
// under every failure the set stays consistent with its elements' counts.
TEST(Set, AllocationFailuresInWalksKeepTheSetConsistent) {
  using Op = std::function<void(Set*, std::vector<Ref<Integer>>&)>;
  const std::pair<const char*, Op> ops[] = {
      {"eachDo", [](Set* s, auto&) { elementsOf(s); }},
      {"removeAll of another collection",
       [](Set* s, auto& e) {
         // The array is made while failures are armed, so its own allocations are among those that
         // may fail.
         auto other = Ref<GrowArray>::adopt(GrowArray::create(2));
         for (size_t i = 0; i < e.size(); i += 2) other->add(e[i].get());
         s->removeAll(other.get());
       }},
      {"removeAll of itself", [](Set* s, auto&) { s->removeAll(s); }},
      {"asArray", [](Set* s, auto&) { Ref<GrowArray>::adopt(s->asArray()); }},
      {"commaDelimited",
       [](Set* s, auto&) {
         CString out;
         s->commaDelimited(out);
       }},
  };
  for (auto& [name, op] : ops) {
    for (bool sticky : {false, true}) {
      SCOPED_TRACE(std::string(name) + (sticky ? " sticky" : ""));
      bool completed = false;
      // Moves the failure one allocation further each round until the operation gets through
      // untouched; the check after the loop demands that this happens before 20.
      for (unsigned long nth = 1; !completed && nth < 20; ++nth) {
        std::vector<Ref<Integer>> e;
        // A new set each round, since a removeAll that failed midway may already have taken
        // elements out.
        auto s = newSet();
        for (int i = 0; i < 8; ++i) {
          e.push_back(num(i));
          s->add(e.back().get());
        }
        // Armed only after the set is filled, so the count covers the operation's allocations
        // alone.
        vexbaseFailCreateAt(nth, sticky);
        try {
          op(s.get(), e);
          completed = true;
        } catch (IObjectError err) {
          EXPECT_EQ(err, createFailed);
        }
        vexbaseFailCreateAt(0, false);
        long members = 0;
        for (auto& x : e) {
          const int in = s->includes(x.get());
          members += in;
          // includes gives 1 or 0, so a member must count 1 + 2 = 3 and any other element 1. A
          // partial removal is accepted, but an element's key and value references must go
          // together.
          EXPECT_EQ(refCountOf(x.get()), 1 + 2 * in);
        }
        EXPECT_EQ(s->size(), members);
      }
      EXPECT_TRUE(completed);
    }
  }
}

}  // namespace
