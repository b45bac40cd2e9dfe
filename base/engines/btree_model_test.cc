// Randomized model checks of Btree and IdentityBtree against std::set (the
// model driver shared with the tree fuzzer), and allocation-failure sweeps
// through the creation hook.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexbase_testing.h"
#include "btree_model.h"
#include "btree_testing.h"

using btreetest::avlError;
using vexbase::refCountOf;

namespace {

int valueOf(const IObject* o) { return static_cast<const Integer*>(o)->getValue(); }

IObject* collectValue(IObject* e, void* d) {
  static_cast<std::vector<int>*>(d)->push_back(valueOf(e));
  return nullptr;
}

// --- value and identity trees against their models --------------------------------

// Random operation strings from fixed seeds through the model driver that the
// tree fuzzer runs too.
class BtreeModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(BtreeModel, MatchesStdSetsOfValuesAndAddresses) {
  constexpr int kSteps = 3000;
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> ops(2 * kSteps);
  for (std::uint8_t& b : ops) b = static_cast<std::uint8_t>(byte(rng));
  EXPECT_EQ(btreemodel::run(ops.data(), ops.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, BtreeModel, ::testing::Values(1u, 3u, 7u, 42u, 99u, 2024u));

// --- allocation failures -----------------------------------------------------------

// Shape and element values of a tree, to tell whether a failed operation
// changed it.
std::string snapshot(const Btree* t) {
  return btreetest::shape(btreetest::TreePeek::root(t),
                          [](const IObject* o) { return std::to_string(valueOf(o)); });
}

Btree* treeOf(std::initializer_list<int> values) {
  Btree* t = Btree::create();
  for (int v : values) {
    Integer* i = Integer::create(v);
    t->add(i);
    i->delRef();
  }
  return t;
}

struct SweepCase {
  const char* name;
  // Runs the operation on `t`, with `other` a second tree of 2, 4 and 7 made
  // before the hook is armed; returns the object it made (or null), which the
  // sweep releases. Throws IObjectError when an allocation fails.
  ObjRef* (*run)(Btree* t, Btree* other);
};

const SweepCase kSweeps[] = {
    {"add",
     [](Btree* t, Btree*) -> ObjRef* {
       Integer* i = Integer::create(10);
       try {
         t->add(i);
       } catch (...) {
         EXPECT_EQ(refCountOf(i), 1);
         i->delRef();
         throw;
       }
       i->delRef();
       return nullptr;
     }},
    {"eachDo",
     [](Btree* t, Btree*) -> ObjRef* {
       std::vector<int> seen;
       t->eachDo(collectValue, BTPostorder, &seen);
       EXPECT_EQ(seen.size(), 5u);
       return nullptr;
     }},
    {"create", [](Btree*, Btree*) -> ObjRef* { return Btree::create(); }},
    {"identity create", [](Btree*, Btree*) -> ObjRef* { return IdentityBtree::create(); }},
    {"walker create", [](Btree*, Btree*) -> ObjRef* { return BtreeWalker::create(nullptr, BTInorder); }},
    {"copyObject", [](Btree* t, Btree*) -> ObjRef* { return t->copyObject(); }},
    {"deepCopy", [](Btree* t, Btree*) -> ObjRef* { return t->deepCopy(); }},
    {"copyFrom into another tree",
     [](Btree* t, Btree* other) -> ObjRef* {
       other->copyFrom(t);
       return nullptr;
     }},
    {"deepCopyFrom into another tree",
     [](Btree* t, Btree* other) -> ObjRef* {
       other->deepCopyFrom(t);
       return nullptr;
     }},
    {"removeAll of another tree",
     [](Btree* t, Btree* other) -> ObjRef* {
       t->removeAll(other);
       return nullptr;
     }},
};

class BtreeAllocationSweep : public ::testing::TestWithParam<SweepCase> {};

// Fails the 1st, 2nd, ... allocation of the operation, once and from then on:
// every run either completes or throws createFailed, leaves both trees valid
// (the operated-on tree unchanged when it failed) and leaks nothing.
TEST_P(BtreeAllocationSweep, FailsCleanlyAtEveryAllocation) {
  const SweepCase& c = GetParam();
  for (bool sticky : {false, true}) {
    for (unsigned long nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(sticky ? "sticky " : "once ") + std::to_string(nth));
      Btree* t = treeOf({1, 2, 3, 4, 5});
      Btree* other = treeOf({2, 4, 7});
      const std::string before = snapshot(t);
      ObjRef* made = nullptr;
      bool threw = false;
      vexbaseFailCreateAt(nth, sticky);
      try {
        made = c.run(t, other);
      } catch (IObjectError e) {
        EXPECT_EQ(e, createFailed);
        threw = true;
      }
      unsigned long reached = vexbaseCreateCount();
      vexbaseFailCreateAt(0, false);
      EXPECT_EQ(avlError(t), "");
      EXPECT_EQ(avlError(other), "");
      if (threw) {
        EXPECT_EQ(snapshot(t), before);
      }
      ObjRef::delRef(made);
      t->delRef();
      other->delRef();
      if (!threw && reached < nth) break;  // the operation needs fewer allocations
      ASSERT_LT(nth, 100u);
    }
  }
}

std::string sweepName(const ::testing::TestParamInfo<SweepCase>& p) {
  std::string n;
  for (const char* c = p.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Operations, BtreeAllocationSweep, ::testing::ValuesIn(kSweeps), sweepName);

TEST(BtreeAllocation, FailedAddLeavesTreeAndElementAsTheyWere) {
  Btree* t = treeOf({1, 2, 3});
  Integer* i = Integer::create(4);
  vexbaseFailCreateAt(1, false);
  EXPECT_THROW(t->add(i), IObjectError);
  vexbaseFailCreateAt(0, false);
  EXPECT_EQ(t->size(), 3);
  EXPECT_EQ(refCountOf(i), 1);
  EXPECT_EQ(t->add(i), i);  // and the tree still works
  EXPECT_EQ(t->size(), 4);
  i->delRef();
  t->delRef();
}

}  // namespace
