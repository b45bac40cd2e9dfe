// Reference counting: counts after create, newRef/delRef, objects built
// outside create, the protected count operations and the destructor chain.
#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include "vexbase_testing.h"

namespace {

// A library-style class that exposes the protected count operations and
// reports its destruction.
class Counted : public IObject {
  VEXBASE_DECLARE_CLASS(Counted)

  Counted() = default;
  ~Counted() override { ++destroyed; }

  static Counted* create() { return static_cast<Counted*>(newObject(&classCounted)); }

  using ObjRef::hasRef;
  using ObjRef::initNumRefs;
  using ObjRef::nrefs;
  using ObjRef::p_decrRefcnt;
  using ObjRef::p_incrRefcnt;
  using ObjRef::s_decrRefcnt;
  using ObjRef::s_incrRefcnt;
  void assignFrom(const Counted& o) { ObjRef::operator=(o); }

  static inline int destroyed = 0;
};

// Passes an explicit count to ObjRef's constructor.
struct Plain : ObjRef {
  explicit Plain(short n) : ObjRef(n) {}
  void clear(int) override {}
};

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Counted, IObject);

class RefTest : public ::testing::Test {
 protected:
  void SetUp() override { Counted::destroyed = 0; }
};

TEST_F(RefTest, CreateGivesOneReferenceAndOneDelRefDestroys) {
  Counted* c = Counted::create();
  EXPECT_EQ(c->nrefs(), 1);
  EXPECT_EQ(c->hasRef(), 1);
  EXPECT_EQ(c->delRef(), nullptr);
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RefTest, NewRefKeepsObjectAliveUntilLastDelRef) {
  Counted* c = Counted::create();
  EXPECT_EQ(c->newRef(), c);
  EXPECT_EQ(c->nrefs(), 2);
  EXPECT_EQ(c->delRef(), nullptr);
  EXPECT_EQ(Counted::destroyed, 0);
  EXPECT_EQ(c->nrefs(), 1);
  c->delRef();
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RefTest, ObjectBuiltOutsideCreateStartsAtMinusTwo) {
  auto* c = new Counted;
  EXPECT_EQ(c->nrefs(), -2);
  EXPECT_EQ(c->hasRef(), 0);
  c->delRef();
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RefTest, DecrementsNeverDestroyAndStopAtZero) {
  Counted* c = Counted::create();
  EXPECT_EQ(c->p_decrRefcnt(), 0);
  EXPECT_EQ(c->p_decrRefcnt(), 0);
  EXPECT_EQ(Counted::destroyed, 0);
  Counted::s_decrRefcnt(c);
  EXPECT_EQ(c->nrefs(), 0);
  Counted::s_incrRefcnt(c);
  EXPECT_EQ(c->p_incrRefcnt(), 2);
  Counted::s_incrRefcnt(nullptr);
  Counted::s_decrRefcnt(nullptr);
  c->initNumRefs(0);
  c->delRef();  // over-release destroys at once
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RefTest, AssignmentCopiesTheCount) {
  Counted* a = Counted::create();
  Counted* b = Counted::create();
  b->newRef();
  a->assignFrom(*b);
  EXPECT_EQ(a->nrefs(), 2);
  a->assignFrom(*a);
  EXPECT_EQ(a->nrefs(), 2);
  a->initNumRefs(1);
  a->delRef();
  b->delRef();
  b->delRef();
  EXPECT_EQ(Counted::destroyed, 2);
}

TEST_F(RefTest, StaticDelRefNullsThePointer) {
  ObjRef* p = nullptr;
  ObjRef::delRef(p);
  EXPECT_EQ(p, nullptr);

  Counted* c = Counted::create();
  c->newRef();
  ObjRef* q = c;
  ObjRef::delRef(q);  // not the last reference
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(Counted::destroyed, 0);
  Integer* i = nullptr;
  ObjRef::delRef(i);  // typed form tolerates null too
  ObjRef::delRef(c);  // last reference
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(RefTest, DelZeroEmptiesButKeepsTheObject) {
  Integer* k = Integer::create(1);
  Integer* v = Integer::create(2);
  Association* a = Association::create(k, v);
  EXPECT_EQ(a->del(0), nullptr);
  EXPECT_EQ(a->key(), nullptr);
  EXPECT_EQ(a->value(), nullptr);
  EXPECT_EQ(vexbase::refCountOf(a), 1);
  EXPECT_EQ(vexbase::refCountOf(k), 1);
  EXPECT_EQ(vexbase::refCountOf(v), 1);
  a->delRef();
  k->delRef();
  v->delRef();
}

// More references than the count can hold: the count stops at its largest
// value and no release destroys the object any more (it would otherwise be
// destroyed while the collection still holds it, and every later release
// would touch freed memory).
TEST_F(RefTest, CountThatReachesItsLargestValueStaysThere) {
  constexpr long kStores = 40000;  // beyond the 16-bit count
  Counted* c = Counted::create();
  OrderedCollection* oc = OrderedCollection::create(16);
  for (long i = 0; i < kStores; ++i) oc->add(c);
  EXPECT_EQ(c->nrefs(), ObjRef::pinnedCount);
  oc->delRef();
  EXPECT_EQ(Counted::destroyed, 0);
  EXPECT_EQ(c->nrefs(), ObjRef::pinnedCount);

  // Every way of changing the count leaves it pinned.
  c->newRef();
  c->delRef();
  c->p_incrRefcnt();
  c->p_decrRefcnt();
  Counted::s_incrRefcnt(c);
  Counted::s_decrRefcnt(c);
  EXPECT_EQ(c->nrefs(), ObjRef::pinnedCount);
  const Plain built(ObjRef::pinnedCount);
  EXPECT_EQ(vexbase::refCountOf(&built), ObjRef::pinnedCount);

  c->initNumRefs(1);  // the test's own way out, so the object is not leaked
  c->delRef();
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST(RefCount, ConstructorArgumentAppliesToOneConstruction) {
  const Plain given(5);
  EXPECT_EQ(vexbase::refCountOf(&given), 6);
  const Plain next(-2);
  EXPECT_EQ(vexbase::refCountOf(&next), -2);
  auto* fresh = new Counted;
  EXPECT_EQ(fresh->nrefs(), -2);
  fresh->delRef();
}

}  // namespace
