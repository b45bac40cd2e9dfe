// AbSet: the contents slot takes over references, the counter has no bounds.
#include <vexbase/abset.h>

#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

// The smallest keyed set, opening AbSet's protected operations to the test.
class TestKeyed : public AbSet {
  VEXBASE_DECLARE_CLASS(TestKeyed)
  static TestKeyed* create() { return static_cast<TestKeyed*>(newObject(&classTestKeyed)); }

  IObject* add(IObject* obj) override { return obj; }
  IObject* remove(const IObject*) override { return nullptr; }
  Collection* removeAll(const Collection*) override { return this; }
  long size() const override { return getElementCount(); }

  using AbSet::decrElementCount;
  using AbSet::delContents;
  using AbSet::getContents;
  using AbSet::incrElementCount;
  using AbSet::setContents;
  using AbSet::zeroElementCount;

 protected:
  TestKeyed() = default;
  ~TestKeyed() override { delContents(); }
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(TestKeyed, AbSet);

TEST(AbSet, SetContentsTakesOverTheCallersReference) {
  auto k = Ref<TestKeyed>::adopt(TestKeyed::create());
  auto a = Ref<Integer>::adopt(Integer::create(1));
  auto b = Ref<Integer>::adopt(Integer::create(2));
  EXPECT_EQ(k->getContents(), nullptr);

  a->newRef();  // the reference the set takes over
  EXPECT_EQ(k->setContents(a.get()), a.get());
  EXPECT_EQ(refCountOf(a.get()), 2);
  b->newRef();
  k->setContents(b.get());  // drops the reference it held to a
  EXPECT_EQ(refCountOf(a.get()), 1);
  EXPECT_EQ(refCountOf(b.get()), 2);
  // Storing the object already held drops its reference first: the caller
  // hands over one more of its own.
  b->newRef();
  k->setContents(b.get());
  EXPECT_EQ(refCountOf(b.get()), 2);
  k->delContents();
  EXPECT_EQ(k->getContents(), nullptr);
  EXPECT_EQ(refCountOf(b.get()), 1);
  k->delContents();  // nothing held: nothing happens
}

TEST(AbSet, ElementCounterHasNoBounds) {
  auto k = Ref<TestKeyed>::adopt(TestKeyed::create());
  EXPECT_EQ(k->size(), 0);
  k->decrElementCount();
  EXPECT_EQ(k->size(), -1);
  k->incrElementCount();
  k->incrElementCount();
  EXPECT_EQ(k->size(), 1);
  k->zeroElementCount();
  EXPECT_EQ(k->size(), 0);
  EXPECT_EQ(k->dataInit(), 1);
  EXPECT_EQ(AbSet::classAbSet.construct, nullptr);
  EXPECT_STREQ(AbSet::classAbSet.className, "AbSet");
}

}  // namespace
