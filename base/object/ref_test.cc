// vexbase::Ref: a handle that holds exactly one reference, whichever way the
// object came in and whichever way it leaves. Run under LeakSanitizer, a
// lost reference shows as a leak and an extra release as a use-after-free.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/ref.h>
#include <vexbase/set.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "vexbase_testing.h"

namespace {

using vexbase::makeRef;
using vexbase::Ref;

short refs(const ObjRef* o) { return vexbase::refCountOf(o); }

// A raw pointer never turns into a handle without saying what happens to
// its reference, and a base handle never narrows to a derived one.
static_assert(!std::is_constructible<Ref<Integer>, Integer*>::value, "no guessing constructor");
static_assert(!std::is_convertible<Integer*, Ref<Integer>>::value, "no guessing conversion");
static_assert(std::is_convertible<Ref<IdentityDictionary>, Ref<Dictionary>>::value, "widening");
static_assert(!std::is_convertible<Ref<Dictionary>, Ref<IdentityDictionary>>::value, "no narrowing");
static_assert(!std::is_convertible<Ref<Integer>, Ref<Dictionary>>::value, "unrelated classes");

// Each way in gives a handle that holds exactly one reference of its own;
// the object keeps one more, held by the test, to read the count.
TEST(RefHandleTest, EveryWayInHoldsOneReference) {
  struct Case {
    const char* name;
    std::function<Ref<IObject>(Integer*)> make;
  };
  const Case cases[] = {
      {"adopt",
       [](Integer* p) {
         p->newRef();
         return Ref<IObject>(Ref<Integer>::adopt(p));
       }},
      {"retain", [](Integer* p) { return Ref<IObject>(Ref<Integer>::retain(p)); }},
      {"copy",
       [](Integer* p) {
         auto a = Ref<Integer>::retain(p);
         Ref<Integer> b(a);
         return Ref<IObject>(b);
       }},
      {"move",
       [](Integer* p) {
         auto a = Ref<Integer>::retain(p);
         Ref<Integer> b(std::move(a));
         return Ref<IObject>(std::move(b));
       }},
      {"converting copy",
       [](Integer* p) {
         auto a = Ref<Integer>::retain(p);
         Ref<IObject> b = a;
         return b;
       }},
      {"converting move", [](Integer* p) { return Ref<IObject>(Ref<Integer>::retain(p)); }},
      {"copy assignment",
       [](Integer* p) {
         auto a = Ref<Integer>::retain(p);
         Ref<Integer> b;
         b = a;
         return Ref<IObject>(b);
       }},
      {"move assignment",
       [](Integer* p) {
         Ref<IObject> b;
         b = Ref<Integer>::retain(p);
         return b;
       }},
      {"assignment over another object",
       [](Integer* p) {
         auto b = Ref<IObject>(makeRef<Integer>(9));
         b = Ref<Integer>::retain(p);
         return b;
       }},
      {"self assignment",
       [](Integer* p) {
         auto a = Ref<Integer>::retain(p);
         Ref<Integer>& alias = a;
         a = alias;
         a = std::move(alias);
         return Ref<IObject>(a);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Integer* raw = Integer::create(4);
    {
      Ref<IObject> h = c.make(raw);
      ASSERT_EQ(h.get(), raw);
      EXPECT_EQ(refs(raw), 2);
    }
    EXPECT_EQ(refs(raw), 1) << "the handle's reference went with it";
    raw->delRef();
  }
}

TEST(RefHandleTest, NullGivesAnEmptyHandle) {
  EXPECT_FALSE(Ref<Integer>::adopt(nullptr));
  EXPECT_FALSE(Ref<Integer>::retain(nullptr));
  Ref<Integer> empty = nullptr;
  EXPECT_TRUE(empty == nullptr);
  EXPECT_EQ(empty.get(), nullptr);
  // A create whose initialisation step fails answers null: makeRef is empty.
  EXPECT_FALSE(makeRef<BtreeNode>(nullptr));
  empty.reset();  // nothing to drop
  Ref<IObject> widened = std::move(empty);
  EXPECT_FALSE(widened);
}

// Each way out drops or hands over exactly the handle's reference.
TEST(RefHandleTest, EveryWayOutDropsOrHandsOverOneReference) {
  Integer* raw = Integer::create(5);
  auto keep = Ref<Integer>::adopt(raw);

  auto a = keep;
  a.reset();
  EXPECT_FALSE(a);
  EXPECT_EQ(refs(raw), 1) << "reset";

  a = keep;
  Integer* out = a.release();
  EXPECT_FALSE(a);
  EXPECT_EQ(refs(raw), 2) << "release hands the reference to the caller";
  out->delRef();

  a = keep;
  a = nullptr;
  EXPECT_EQ(refs(raw), 1) << "assigning an empty handle";

  a = keep;
  Ref<Integer> b;
  a.swap(b);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), raw);
  EXPECT_EQ(refs(raw), 2) << "swap moves no count";
  using std::swap;
  swap(a, b);  // found by argument-dependent lookup
  EXPECT_EQ(a.get(), raw);
  EXPECT_FALSE(b);
  EXPECT_EQ(refs(raw), 2);
}

TEST(RefHandleTest, MakeRefCallsCreateWithItsArguments) {
  auto i = makeRef<Integer>(42);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->getValue(), 42);
  EXPECT_EQ(refs(i.get()), 1);

  auto d = makeRef<Dictionary>();
  auto value = makeRef<Integer>(1);
  d->atPut(i.get(), value.get());
  EXPECT_EQ(d->atGet(i.get()), value.get());
  auto s = makeRef<Set>();
  EXPECT_EQ(s->add(i.get()), i.get());
  auto assoc = makeRef<Association>(i.get(), value.get());
  EXPECT_EQ(assoc->key(), i.get());
}

// Two Integers of one value are equal by cmp but are different objects:
// handles tell them apart, and containers of handles keep both.
TEST(RefHandleTest, ComparesAndHashesByIdentity) {
  auto a = makeRef<Integer>(7);
  auto b = makeRef<Integer>(7);
  ASSERT_EQ(a->cmp(b.get()), 0);
  Ref<IObject> a2 = a;
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a != a2);
  EXPECT_TRUE(a != b);
  EXPECT_NE(a < b, b < a);
  EXPECT_FALSE(a < a2);
  EXPECT_EQ(a < b, std::less<const ObjRef*>()(a.get(), b.get()));
  EXPECT_TRUE(Ref<Integer>() == Ref<IObject>());

  std::unordered_set<Ref<IObject>> hashed{a, b, a2};
  EXPECT_EQ(hashed.size(), 2u);
  EXPECT_EQ(hashed.count(a2), 1u);
  EXPECT_EQ(std::hash<Ref<Integer>>()(a), std::hash<Ref<IObject>>()(a2));
  std::set<Ref<IObject>> ordered{a, b, a2};
  EXPECT_EQ(ordered.size(), 2u);
  EXPECT_EQ(refs(a.get()), 4) << "a, a2 and one in each container";
}

}  // namespace
