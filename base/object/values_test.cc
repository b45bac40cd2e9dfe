// Value objects: the nil singleton, Integer order and printing, IPointer's
// uncounted address comparison and Association's keyed comparison and copies.
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <type_traits>

#include "vexbase_testing.h"

namespace {

// The tests make value objects through create, call cmp, copies, stores and printing on them, and
// check the results together with the reference counts read by refs. An object from create starts
// with a count of 1 owned by the test, which gives it back with delRef. The Association tests
// share three Integers from a fixture whose destructor checks that their counts are back at 1, so
// a leaked or doubly dropped reference fails there. Failure tests arm the global hook
// vexbaseFailCreateAt and must disarm it with 0, or a create in a later test could fail.
short refs(const ObjRef* o) { return vexbase::refCountOf(o); }

// An application class derived from Association: it does not count as an
// association when another association compares with it.
class Pair : public Association {
  // A class starts out private, yet the tests call create and duplicate: the macro leaves public
  // access behind it, so the protected section has to come after them.
  VEXBASE_DECLARE_CLASS(Pair)
  static Pair* create(IObject* k, IObject* v) {
    auto* p = static_cast<Pair*>(newObject(&classPair));
    // Takes one counted reference each to k and v; the Pair gives them back when it is destroyed.
    p->init(k, v);
    return p;
  }

  /// A plain copy, made outside create as a derived class may.
  static Pair* duplicate(const Pair& p) { return new Pair(p); }

 protected:
  Pair() = default;
  // Adds nothing of its own, so the references a copy holds are taken by Association's copy
  // constructor.
  Pair(const Pair&) = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Pair, Association);

// Users make value objects only through create: no public copy constructor
// or assignment that would bypass the counts.
template <class T>
constexpr bool kPublicCopy = requires(const T& t) {
  // Access is part of the check, so a protected copy constructor makes this false instead of
  // stopping the build. A new expression needs no destructor, whereas std::is_copy_constructible
  // would also be false for a non-public destructor alone.
  new T(t);
};
static_assert(!kPublicCopy<NilObject> && !kPublicCopy<Integer> && !kPublicCopy<IPointer> &&
              !kPublicCopy<Association>);
// Integer and Association are left out because they can be assigned: tests below use *b = *a and
// *a2 = *a1.
static_assert(!std::is_copy_assignable_v<IPointer> && !std::is_copy_assignable_v<NilObject>);

// --- NilObject ---------------------------------------------------------------

TEST(NilObjectTest, SingletonOutlivesCallersReleases) {
  const IObject* nil = NilObject::getNilObject();
  EXPECT_EQ(NilObject::getNilObject(), nil);
  EXPECT_EQ(nil->isNil(), 1);
  EXPECT_STREQ(nil->className(), "NilObject");

  IObject* copy = nil->copyObject();
  EXPECT_NE(copy, nil);
  EXPECT_EQ(copy->isNil(), 1);
  EXPECT_EQ(refs(copy), 1);
  copy->delRef();
  EXPECT_EQ(NilObject::getNilObject(), nil) << "destroying a copy keeps the singleton";

  // Releases by callers, more than it was ever given, leave it alive (ASan
  // reports the use below if one of them destroyed it).
  for (int i = 0; i < 3; ++i) const_cast<IObject*>(nil)->delRef();
  EXPECT_EQ(NilObject::getNilObject(), nil);
  // Comparing addresses does not read the object; this call does, so it is what exposes a
  // destroyed singleton.
  EXPECT_EQ(nil->isNil(), 1);
}

TEST(NilObjectTest, FailedCreationPassesOnAndNextAskMakesIt) {
  // Only the first ask creates the singleton; a process that has one
  // already has nothing to fail.
  vexbaseFailCreateAt(1, false);
  // True when this was the process's first ask and the armed failure struck; false when the
  // singleton already existed and nothing was allocated.
  const bool first = [] {
    try {
      NilObject::getNilObject();
      return false;
    } catch (IObjectError e) {
      EXPECT_EQ(e, createFailed);
      return true;
    }
  }();
  // If the singleton existed, the armed failure is still pending and would hit the next create, so
  // it is disarmed on both paths.
  vexbaseFailCreateAt(0, false);
  const IObject* nil = NilObject::getNilObject();
  ASSERT_NE(nil, nullptr);
  EXPECT_EQ(NilObject::getNilObject(), nil);
  // Skipping returns from the test, so it comes last: the checks above run in either case.
  if (!first) GTEST_SKIP() << "the singleton existed before this test";
}

TEST(NilObjectTest, OnlyNilAnswersIsNil) {
  Integer* i = Integer::create(0);
  IPointer* p = IPointer::create(nullptr);
  Association* a = Association::create(nullptr, nullptr);
  // The casts give the braced list a single element type; three different pointer types could not
  // form one.
  for (IObject* o : {static_cast<IObject*>(i), static_cast<IObject*>(p), static_cast<IObject*>(a)})
    EXPECT_EQ(o->isNil(), 0) << o->className();
  i->delRef();
  p->delRef();
  a->delRef();
}

// --- Integer -----------------------------------------------------------------

TEST(IntegerTest, PrintsDecimal) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{-42, "-42"}, {0, "0"}, {7, "7"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    Integer* i = Integer::create(c.value);
    // Starts with text so that printing which appended, giving "old-42", would be told from
    // printing which replaces.
    CString out = "old";
    i->printString(out);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(i->getValue(), c.value);
    i->delRef();
  }
}

TEST(IntegerTest, CompareIsTheWrappingDifference) {
  const struct {
    // INT_MIN - 1 is -2147483649; adding 2^32 gives 2147483647, which is INT_MAX. The sign
    // therefore follows numeric order only while the true difference fits in an int.
    int a, b, diff;
  } cases[] = {
      // clang-format off
      {7, 3, 4},       {3, 7, -4},      {5, 5, 0},
      {INT_MIN, 1, INT_MAX}, {INT_MAX, -1, INT_MIN},  // wrapped on overflow
      {INT_MIN, INT_MAX, 1},  {INT_MAX, INT_MIN, -1},  {-1, INT_MAX, INT_MIN},
      // clang-format on
  };
  for (const auto& c : cases) {
    Integer* a = Integer::create(c.a);
    Integer* b = Integer::create(c.b);
    EXPECT_EQ(a->cmp(b), c.diff) << c.a << " - " << c.b;
    a->delRef();
    b->delRef();
  }
}

TEST(IntegerTest, SortsAboveNullAndOtherClasses) {
  Integer* seven = Integer::create(7);
  Association* a = Association::create(seven, nullptr);
  EXPECT_EQ(seven->cmp(nullptr), 1);
  EXPECT_EQ(seven->cmp(NilObject::getNilObject()), 1);
  // The association's key is seven itself, yet the answer is 1: Integer does not look inside an
  // association. The reverse call, association against bare key, compares the keys.
  EXPECT_EQ(seven->cmp(a), 1);
  a->delRef();
  seven->delRef();
}

TEST(IntegerTest, CopiesTakeTheValueAndSelfCopyEmpties) {
  Integer* a = Integer::create(11);
  Integer* b = Integer::create(0);
  EXPECT_EQ(b->copyFrom(a), a);
  EXPECT_EQ(b->getValue(), 11);
  b->copyFrom(NilObject::getNilObject());
  EXPECT_EQ(b->getValue(), 11) << "foreign source refused";
  EXPECT_EQ(b->deepCopyFrom(a), a);
  *b = *a;
  EXPECT_EQ(b->getValue(), 11);
  EXPECT_EQ(refs(b), 1) << "assignment keeps the receiver's count";

  IObject* c = a->deepCopy();
  EXPECT_EQ(static_cast<Integer*>(c)->getValue(), 11);
  c->delRef();

  // Copying from itself still returns the source but turns 11 into 0, so a caller that wants to
  // keep the value must rule out source and receiver being the same object.
  EXPECT_EQ(a->copyFrom(a), a);
  EXPECT_EQ(a->getValue(), 0);
  a->delRef();
  b->delRef();
}

// --- IPointer ----------------------------------------------------------------

TEST(IPointerTest, ComparesAsTheHeldAddress) {
  Integer* o = Integer::create(1);
  // Equal in value to o, so a comparison by value would give 0 where the address comparison gives
  // -1 or 1.
  Integer* other = Integer::create(1);
  IPointer* p1 = IPointer::create(o);
  IPointer* p2 = IPointer::create(o);
  IPointer* pOther = IPointer::create(other);
  IPointer* pNull = IPointer::create(nullptr);
  EXPECT_EQ(refs(o), 1) << "no reference taken";

  EXPECT_EQ(p1->cmp(p2), 0);
  EXPECT_EQ(p1->cmp(o), 0);
  EXPECT_EQ(pNull->cmp(nullptr), 0);
  EXPECT_EQ(pNull->cmp(pNull), 0);
  // Heap order differs between runs, so the expected sign is computed. The integers are compared
  // because < on pointers to unrelated objects has no specified result.
  const bool oLower = reinterpret_cast<std::uintptr_t>(o) < reinterpret_cast<std::uintptr_t>(other);
  EXPECT_EQ(p1->cmp(pOther), oLower ? -1 : 1);
  EXPECT_EQ(p1->cmp(other), oLower ? -1 : 1);
  EXPECT_EQ(pOther->cmp(p1), oLower ? 1 : -1);
  EXPECT_EQ(p1->cmp(nullptr), 1);
  EXPECT_EQ(pNull->cmp(o), -1);

  for (IPointer* p : {p1, p2, pOther, pNull}) p->delRef();
  EXPECT_EQ(refs(o), 1) << "no reference dropped";
  o->delRef();
  other->delRef();
}

TEST(IPointerTest, OutlivesItsObjectAsAnAddress) {
  Integer* o = Integer::create(3);
  const IObject* address = o;
  IPointer* p = IPointer::create(o);
  // Drops the only reference and destroys o. From here p may be compared or asked for its address,
  // but not printed, since printing goes through the held object.
  o->delRef();
  EXPECT_EQ(p->getObject(), address);
  IPointer* q = IPointer::create(address);
  EXPECT_EQ(p->cmp(q), 0);
  p->delRef();
  q->delRef();
}

TEST(IPointerTest, PrintsTheHeldObjectOrLeavesTheText) {
  Integer* o = Integer::create(-5);
  IPointer* p = IPointer::create(o);
  IPointer* none = IPointer::create(nullptr);
  CString out = "earlier";
  none->printString(out);
  EXPECT_EQ(out, "earlier");
  p->printString(out);
  EXPECT_EQ(out, "-5");
  p->delRef();
  none->delRef();
  // Released after the printing, because p holds no reference that would keep o alive for it.
  o->delRef();
}

TEST(IPointerTest, CopyHoldsNull) {
  Integer* o = Integer::create(1);
  IPointer* p = IPointer::create(o);
  // The shallow and the deep copy both lose the address, so a copy cannot stand in for the
  // original pointer.
  for (IObject* c : {p->copyObject(), p->deepCopy()}) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<IPointer*>(c)->getObject(), nullptr);
    c->delRef();
  }
  p->delRef();
  o->delRef();
}

// --- Association -------------------------------------------------------------

struct AssociationTest : ::testing::Test {
  // five and otherFive are equal but distinct, which tells equality of keys from identity. Each
  // test gets a fresh fixture, so the counts start at 1.
  Integer* five = Integer::create(5);
  Integer* otherFive = Integer::create(5);
  Integer* nine = Integer::create(9);
  ~AssociationTest() override {
    EXPECT_EQ(refs(five), 1);
    EXPECT_EQ(refs(otherFive), 1);
    EXPECT_EQ(refs(nine), 1);
    five->delRef();
    otherFive->delRef();
    nine->delRef();
  }
};

TEST_F(AssociationTest, ComparesByKey) {
  Association* a = Association::create(five, nine);
  Association* b = Association::create(otherFive, nullptr);
  Pair* pair = Pair::create(otherFive, nullptr);
  EXPECT_EQ(refs(five), 2);
  EXPECT_EQ(a->cmp(otherFive), 0) << "bare key";
  EXPECT_EQ(a->cmp(b), 0) << "another association's key";
  // The key's own result passes through unchanged: 5 - 9 = -4, not just a sign.
  EXPECT_EQ(a->cmp(nine), -4);
  // The Pair's key equals five, but the Pair itself is handed to the key's cmp, and an Integer
  // answers 1 to another class.
  EXPECT_EQ(a->cmp(pair), 1) << "a derived class is compared as itself";
  EXPECT_EQ(a->cmp(nullptr), 1) << "the key's own answer for null";
  a->delRef();
  b->delRef();
  pair->delRef();
}

TEST_F(AssociationTest, WithoutKeyComparesAsNull) {
  Association* empty = Association::create(nullptr, nine);
  Association* alsoEmpty = Association::create(nullptr, nullptr);
  Association* keyed = Association::create(five, nullptr);
  EXPECT_EQ(empty->cmp(nullptr), 0);
  EXPECT_EQ(empty->cmp(alsoEmpty), 0);
  EXPECT_EQ(empty->cmp(five), -1);
  EXPECT_EQ(empty->cmp(keyed), -1);
  EXPECT_EQ(keyed->cmp(empty), 1) << "Integer above null";
  empty->delRef();
  alsoEmpty->delRef();
  keyed->delRef();
}

TEST_F(AssociationTest, PutsAreCountedStores) {
  Association* a = Association::create(five, nine);
  EXPECT_EQ(a->putKey(five), a);
  // One reference from the fixture and one from a.
  EXPECT_EQ(refs(five), 2) << "storing the held key keeps its count";
  a->putKey(otherFive)->putValue(nullptr);
  EXPECT_EQ(refs(five), 1);
  EXPECT_EQ(refs(nine), 1);
  EXPECT_EQ(a->key(), otherFive);
  EXPECT_EQ(a->value(), nullptr);
  a->delRef();
}

TEST_F(AssociationTest, CopyFromSharesKeyAndValue) {
  Association* a1 = Association::create(five, nine);
  // Holds otherFive twice, one reference for the key and one for the value; the copy below must
  // drop both.
  Association* a2 = Association::create(otherFive, otherFive);
  EXPECT_EQ(a2->copyFrom(a1), a1);
  EXPECT_EQ(a2->key(), five);
  EXPECT_EQ(a2->value(), nine);
  EXPECT_EQ(refs(five), 3);
  EXPECT_EQ(refs(nine), 3);
  EXPECT_EQ(a2->copyFrom(five), nullptr) << "an Integer is no association";
  EXPECT_EQ(a2->key(), five) << "refused copy does not clear";
  *a2 = *a1;
  // The assignment drops one reference to five and takes one, so fixture, a1 and a2 still make 3.
  EXPECT_EQ(refs(five), 3);
  a1->delRef();
  a2->delRef();
}

TEST_F(AssociationTest, DeepCopyFromHoldsNewCopies) {
  Association* a1 = Association::create(five, nine);
  Association* a2 = Association::create(otherFive, nine);
  EXPECT_EQ(a2->deepCopyFrom(a1), a1);
  ASSERT_NE(a2->key(), nullptr);
  ASSERT_NE(a2->value(), nullptr);
  EXPECT_NE(a2->key(), five);
  EXPECT_NE(a2->value(), nine);
  EXPECT_EQ(a2->key()->cmp(five), 0);
  EXPECT_EQ(a2->value()->cmp(nine), 0);
  EXPECT_EQ(refs(a2->key()), 1);
  EXPECT_EQ(refs(a2->value()), 1);
  // Only the fixture and a1 are left; nine falls from 3 to 2 as a2 swaps its shared value for a
  // copy.
  EXPECT_EQ(refs(five), 2);
  EXPECT_EQ(refs(nine), 2);

  Association* halfEmpty = Association::create(nullptr, nine);
  EXPECT_EQ(a2->deepCopyFrom(halfEmpty), halfEmpty);
  EXPECT_EQ(a2->key(), nullptr);
  EXPECT_NE(a2->value(), nine);

  IObject* deep = a1->deepCopy();
  EXPECT_NE(static_cast<Association*>(deep)->key(), five);
  deep->delRef();
  a1->delRef();
  a2->delRef();
  halfEmpty->delRef();
}

TEST_F(AssociationTest, SelfCopyEndsWithoutKeyAndValue) {
  Association* a = Association::create(five, nine);
  EXPECT_EQ(a->copyFrom(a), a);
  EXPECT_EQ(a->key(), nullptr);
  EXPECT_EQ(a->value(), nullptr);
  // The first self copy emptied a, so it is refilled; otherwise the deep self copy would start
  // with nothing to drop.
  a->putKey(five)->putValue(nine);
  EXPECT_EQ(a->deepCopyFrom(a), a);
  EXPECT_EQ(a->key(), nullptr);
  a->delRef();
}

TEST_F(AssociationTest, CopyConstructionHoldsItsOwnReferences) {
  Pair* p = Pair::create(five, nine);
  Pair* copy = Pair::duplicate(*p);
  EXPECT_EQ(copy->key(), five);
  EXPECT_EQ(copy->value(), nine);
  EXPECT_EQ(refs(copy), -2) << "made outside create";
  EXPECT_EQ(refs(five), 3);
  // A single delRef destroys the copy despite its count of -2, and its references go with it: five
  // falls from 3 to 2.
  copy->delRef();
  EXPECT_EQ(refs(five), 2);
  EXPECT_EQ(refs(nine), 2);
  p->delRef();
}

TEST_F(AssociationTest, DataInitAndClearDropBoth) {
  Association* a = Association::create(five, nine);
  EXPECT_EQ(a->dataInit(), 1);
  EXPECT_EQ(a->key(), nullptr);
  a->putKey(five)->putValue(nine);
  a->clear(0);
  EXPECT_EQ(a->value(), nullptr);
  a->delRef();
}

// Every allocation of a deep copy can fail: the error reaches the caller, and
// nothing leaks and no count is disturbed.
TEST_F(AssociationTest, DeepCopySurvivesEveryAllocationFailure) {
  Association* a = Association::create(five, nine);
  for (bool sticky : {false, true}) {
    // A deep copy allocates three times: the association, the key's copy and the value's copy.
    // With sticky set, later allocations fail too, so cleaning up must manage without any.
    for (unsigned long nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(::testing::Message() << "nth=" << nth << " sticky=" << sticky);
      vexbaseFailCreateAt(nth, sticky);
      EXPECT_THROW(a->deepCopy(), IObjectError);
      vexbaseFailCreateAt(0, false);
      EXPECT_EQ(refs(a), 1);
      EXPECT_EQ(refs(five), 2);
      EXPECT_EQ(refs(nine), 2);
    }
  }
  // The fourth allocation is never reached, which shows that three are all a deep copy makes.
  vexbaseFailCreateAt(4, false);
  IObject* ok = a->deepCopy();
  // The hook has counted three and is still armed; without this, creating target below would be
  // the fourth allocation and fail.
  vexbaseFailCreateAt(0, false);
  ASSERT_NE(ok, nullptr);
  ok->delRef();

  Association* target = Association::create(otherFive, nullptr);
  // The receiver already exists, so only the key's and the value's copies are allocated.
  vexbaseFailCreateAt(2, false);  // the value's copy
  EXPECT_THROW(target->deepCopyFrom(a), IObjectError);
  vexbaseFailCreateAt(0, false);
  EXPECT_NE(target->key(), five) << "key already replaced by its copy";
  // The failed call leaves target changed: a new key beside a shared value. It holds a reference
  // to each, so releasing it brings nine back to 2.
  EXPECT_EQ(target->value(), nine) << "value still shared";
  target->delRef();
  a->delRef();
}

TEST(ValueCreation, CreateThrowsCreateFailed) {
  vexbaseFailCreateAt(1, false);
  EXPECT_THROW(Integer::create(1), IObjectError);
  // The hook is not sticky and its one failure is spent, so it is armed again before each create
  // that should fail.
  vexbaseFailCreateAt(1, false);
  EXPECT_THROW(IPointer::create(nullptr), IObjectError);
  Integer* k = Integer::create(1);
  vexbaseFailCreateAt(1, false);
  EXPECT_THROW(Association::create(k, k), IObjectError);
  vexbaseFailCreateAt(0, false);
  // The failed create left no reference behind, though k was passed as both key and value.
  EXPECT_EQ(refs(k), 1);
  k->delRef();
}

}  // namespace
