// vexbase::Ref: a handle that holds exactly one reference.
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

using vexbase::Ref;

short refs(const ObjRef* o) { return vexbase::refCountOf(o); }

TEST(RefHandleTest, HoldsOneReferenceThroughCopiesAndMoves) {
  Integer* raw = Integer::create(4);
  {
    auto a = Ref<Integer>::adopt(raw);
    EXPECT_EQ(refs(raw), 1) << "adopt takes over the creation reference";
    Ref<Integer> b(raw);
    EXPECT_EQ(refs(raw), 2);
    Ref<Integer> c = b;
    EXPECT_EQ(refs(raw), 3);
    Ref<Integer> d = std::move(c);
    EXPECT_FALSE(c);
    EXPECT_EQ(refs(raw), 3);
    d = b;  // the object already held
    EXPECT_EQ(refs(raw), 3);
    Ref<Integer>& alias = d;
    d = std::move(alias);  // moving into itself keeps the reference
    EXPECT_EQ(refs(raw), 3);
    b.reset();
    EXPECT_EQ(refs(raw), 2);
    EXPECT_EQ(d->getValue(), 4);
    EXPECT_EQ((*a).getValue(), 4);
    raw->newRef();  // keep it alive past the handles
  }
  EXPECT_EQ(refs(raw), 1);
  raw->delRef();
}

TEST(RefHandleTest, ResetAndReleaseFollowTheCountedStoreRule) {
  auto a = Ref<Integer>::adopt(Integer::create(1));
  Integer* other = Integer::create(2);
  Integer* first = a.get();
  first->newRef();
  a.reset(other);
  EXPECT_EQ(refs(first), 1);
  EXPECT_EQ(refs(other), 2);
  Integer* out = a.release();
  EXPECT_EQ(out, other);
  EXPECT_FALSE(a);
  EXPECT_EQ(refs(other), 2) << "release hands the reference over";
  out->delRef();
  other->delRef();
  first->delRef();
}

}  // namespace
