// The root object protocol through application-defined classes: class
// queries and records, creation, identity order, copies and printing.
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vexbase_testing.h"
#include "slot_testing.h"

// An application class whose dataInit makes a part and can fail doing so.
class Composite : public IObject {
  VEXBASE_DECLARE_CLASS(Composite)
  static Composite* create() { return static_cast<Composite*>(newObject(&classComposite)); }
  // Dropping the old part first means that a repeated call does not leak it. The static delRef
  // also sets m_part to null, so if Integer::create throws, the destructor finds no stale pointer
  // to release a second time.
  int dataInit() override {
    ObjRef::delRef(m_part);
    m_part = Integer::create(1);
    return 1;
  }
  // Flag 0 stops after this class's own member, and any other value goes on to the base class. The
  // destructor passes 0, as its base class has a destructor of its own to run.
  void clear(int flag) override {
    ObjRef::delRef(m_part);
    if (flag) IObject::clear(flag);
  }
  static inline int live = 0;

 protected:
  Composite() { ++live; }
  ~Composite() override {
    Composite::clear(0);
    --live;
  }

 private:
  Integer* m_part = nullptr;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Composite, IObject);

// An abstract application class: its record has no construct function.
class AbstractProbe : public IObject {
  VEXBASE_DECLARE_ABSTRACT_CLASS(AbstractProbe)
  virtual void pure() = 0;
  // A static member gives the tests a way to hand newObject any record, including null, without
  // going through a typed create.
  static IObject* createByRecord(CRuntimeClass* c) { return newObject(c); }
};

VEXBASE_IMPLEMENT_CLASS(AbstractProbe, IObject);

namespace {

// An application class, written as a user of the library would: it holds one
// counted object and a plain value, and its initialisation can fail.
class Probe : public IObject {
  VEXBASE_DECLARE_CLASS(Probe)

  static Probe* create(int tag, IObject* held = nullptr) {
    // newObject reports failure by throwing, so the pointer needs no null test here. When init
    // refuses, delRef takes the count from 1 to 0 and the destructor gives back whatever init had
    // already stored.
    auto* p = static_cast<Probe*>(newObject(&classProbe));
    if (!p->init(tag, held)) {
      p->delRef();
      return nullptr;
    }
    return p;
  }
  int tag() const { return m_tag; }
  IObject* held() const { return m_held; }

  void clear(int flag) override {
    ObjRef::delRef(m_held);
    m_tag = 0;
    if (flag) IObject::clear(flag);
  }
  // The base step comes first because it refuses null or a source of the wrong class, which makes
  // the cast below valid, and then empties the receiver. A source with a negative tag is therefore
  // refused after the receiver has already lost its old tag and held object.
  const IObject* copyFrom(const IObject* src) override {
    if (!IObject::copyFrom(src)) return nullptr;
    const auto* p = static_cast<const Probe*>(src);
    if (p->m_tag < 0) return nullptr;  // a copy step that can fail
    m_tag = p->m_tag;
    store(p->m_held);
    return src;
  }

  static inline int live = 0;

 protected:
  Probe() { ++live; }
  ~Probe() override {
    Probe::clear(0);
    --live;
  }
  // The object is stored before the tag is judged, so a refused init leaves a reference that the
  // destructor has to release.
  int init(int tag, IObject* held) {
    m_tag = tag;
    store(held);
    return tag != 0;  // tag 0 is refused
  }
  // Taking the new reference before dropping the old one matters when both are the same object: a
  // count of 1 goes to 2 and back to 1. In the other order it would reach 0 and the object would
  // be destroyed before being stored again.
  void store(IObject* o) {
    if (o) o->newRef();
    ObjRef::delRef(m_held);
    m_held = o;
  }

 private:
  int m_tag = 0;
  IObject* m_held = nullptr;
};

// A derived application class with a counted member of its own: destruction
// must release the members of both levels.
class SubProbe : public Probe {
  VEXBASE_DECLARE_CLASS(SubProbe)

  static SubProbe* create(IObject* extra) {
    // Tag 1 is one that init accepts, so its result is not tested. The extra object must not be
    // null, as newRef is called on it directly.
    auto* p = static_cast<SubProbe*>(newObject(&classSubProbe));
    p->init(1, nullptr);
    extra->newRef();
    p->m_extra = extra;
    return p;
  }
  // With a non-zero flag the call runs from SubProbe through Probe to IObject. The destructor
  // passes 0 and releases m_extra alone, and ~Probe then releases the held object.
  void clear(int flag) override {
    ObjRef::delRef(m_extra);
    if (flag) Probe::clear(flag);
  }

 protected:
  SubProbe() = default;
  ~SubProbe() override { SubProbe::clear(0); }

 private:
  IObject* m_extra = nullptr;
};

// The creatable form gives the record a construct function, which newObject needs. AbstractProbe
// uses the plain form and its construct stays null.
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Probe, IObject);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(SubProbe, Probe);

short refs(const ObjRef* o) { return vexbase::refCountOf(o); }

class ObjectTest : public ::testing::Test {
 protected:
  // The failure hook is disarmed first so that a test which ends early cannot make creations fail
  // in the next one. SubProbe objects are counted too, since their construction runs Probe's
  // constructor.
  void TearDown() override {
    vexbaseFailCreateAt(0, false);
    EXPECT_EQ(Probe::live, 0) << "objects left alive";
  }
};

// --- records and class queries ----------------------------------------------

TEST_F(ObjectTest, ClassQueriesFollowTheRecords) {
  struct Case {
    IObject* obj;
    const char* name;
    CRuntimeClass* base;
  };
  Probe* probe = Probe::create(1);
  Integer* seven = Integer::create(7);
  SubProbe* sub = SubProbe::create(seven);
  const Case cases[] = {
      // clang-format off
      {seven, "Integer", &IObject::classIObject},
      {probe, "Probe", &IObject::classIObject},
      {sub, "SubProbe", &Probe::classProbe},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.obj->className(), c.name);
    // This compares pointers, not text: className must return the string stored in the record.
    EXPECT_EQ(c.obj->className(), c.obj->classOf()->className) << "the record's own text";
    EXPECT_EQ(c.obj->superClass(), c.base);
    EXPECT_EQ(c.obj->isKindOf(&IObject::classIObject), 1);
    EXPECT_EQ(c.obj->isKindOf(&ObjRef::classObjRef), 1);
    EXPECT_EQ(c.obj->isKindOf(static_cast<CRuntimeClass*>(nullptr)), 0);
    EXPECT_EQ(c.obj->castPtr(c.obj->classOf()), c.obj);
    EXPECT_EQ(c.obj->castPtr(nullptr), nullptr);
    EXPECT_EQ(c.obj->classOf()->schema, 0xFFFFu);
  }
  EXPECT_EQ(IObject::classIObject.baseClass(), &ObjRef::classObjRef);
  EXPECT_EQ(ObjRef::classObjRef.baseClass(), &CObject::classCObject);

  // Given an object, isKindOf tests against that object's class, so the answer depends on the
  // direction: a SubProbe is a kind of Probe, but not the reverse.
  EXPECT_EQ(sub->isKindOf(probe), 1);
  EXPECT_EQ(probe->isKindOf(sub), 0);
  EXPECT_EQ(probe->isKindOf(static_cast<const IObject*>(nullptr)), 0);
  EXPECT_EQ(seven->isKindOf(&Probe::classProbe), 0);
  EXPECT_EQ(seven->typeSafeCast(&Probe::classProbe), nullptr);
  EXPECT_EQ(sub->typeSafeCast(&Probe::classProbe), sub);
  EXPECT_EQ(IObject::typeSafeCast(sub, &Probe::classProbe), sub);
  EXPECT_EQ(IObject::typeSafeCast(seven, &Probe::classProbe), nullptr);
  EXPECT_EQ(IObject::typeSafeCast(nullptr, &Probe::classProbe), nullptr);
  EXPECT_EQ(IObject::typeSafeCast(seven, nullptr), nullptr);
  // sub goes first because it holds a second reference to seven, whose count must then fall from 2
  // to 1.
  sub->delRef();
  probe->delRef();
  EXPECT_EQ(refs(seven), 1) << "SubProbe released its member";
  seven->delRef();
}

TEST_F(ObjectTest, RecordsAreRegisteredOnce) {
  std::vector<const CRuntimeClass*> expected = {
      &CObject::classCObject,         &ObjRef::classObjRef,   &IObject::classIObject,
      &NilObject::classNilObject,     &Integer::classInteger, &IPointer::classIPointer,
      &Association::classAssociation, &Probe::classProbe,     &SubProbe::classSubProbe};
  for (const CRuntimeClass* want : expected) {
    int seen = 0;
    for (const CRuntimeClass* c = CRuntimeClass::firstClass(); c; c = c->nextClass) seen += c == want;
    EXPECT_EQ(seen, 1) << want->className;
  }
  // Linking a record twice could make the list loop back on itself. The limit on n turns such an
  // endless walk into a failed check instead of a hang.
  CRuntimeClass::registerClass(&Probe::classProbe);  // a second time: no cycle
  int n = 0;
  for (const CRuntimeClass* c = CRuntimeClass::firstClass(); c && n < 100000; c = c->nextClass) ++n;
  EXPECT_LT(n, 100000);
}

TEST_F(ObjectTest, CreatingAbstractOrForeignRecordsThrowsCreateFailed) {
  // The cast gives the null entry the same type as the others, without which the braced list has
  // no single element type to deduce.
  for (CRuntimeClass* c : {&AbstractProbe::classAbstractProbe, &IObject::classIObject, &CObject::classCObject,
                           static_cast<CRuntimeClass*>(nullptr)}) {
    EXPECT_THROW(AbstractProbe::createByRecord(c), IObjectError);
  }
  EXPECT_EQ(AbstractProbe::classAbstractProbe.construct, nullptr);
  // createObject answers null for a record without a construct function, whereas newObject turns
  // the same case into an exception.
  EXPECT_EQ(AbstractProbe::classAbstractProbe.createObject(), nullptr);
  try {
    AbstractProbe::createByRecord(&AbstractProbe::classAbstractProbe);
  } catch (IObjectError e) {
    EXPECT_EQ(e, createFailed);
    EXPECT_EQ(static_cast<int>(e), 0);
  }
}

TEST_F(ObjectTest, FailedInitialisationReleasesTheHalfMadeObject) {
  Integer* held = Integer::create(3);
  // Tag 0 makes init fail after it has stored held, so the count goes from 1 to 2 and must be back
  // at 1 once the probe is destroyed.
  EXPECT_EQ(Probe::create(0, held), nullptr);
  EXPECT_EQ(refs(held), 1);
  held->delRef();
}

TEST_F(ObjectTest, CreateSurvivesEveryAllocationFailureOfDataInit) {
  for (bool sticky : {false, true}) {
    // The first creation is the Composite and the second is the Integer made in dataInit. With nth
    // 2 the Composite already exists when the exception is thrown, so live returns to 0 just if it
    // is destroyed on the way out.
    for (unsigned long nth = 1; nth <= 2; ++nth) {
      vexbaseFailCreateAt(nth, sticky);
      EXPECT_THROW(Composite::create(), IObjectError) << nth;
      EXPECT_EQ(Composite::live, 0) << "half-made object destroyed";
    }
  }
  // Setting the hook also restarts its count, so the 2 expected below covers this Composite and
  // its part, not the failed rounds above.
  vexbaseFailCreateAt(0, false);
  Composite* c = Composite::create();
  EXPECT_EQ(vexbaseCreateCount(), 2u);
  c->delRef();
  EXPECT_EQ(Composite::live, 0);
}

TEST_F(ObjectTest, ConstructFunctionAloneGivesAnUncreatedObject) {
  Probe::Construct(nullptr);  // does nothing
  void* raw = ::operator new(sizeof(Probe));
  Probe::Construct(raw);
  // Construct runs the constructor but none of the creation steps, so the count keeps its initial
  // -2 instead of becoming 1.
  auto* p = static_cast<Probe*>(static_cast<CObject*>(raw));
  EXPECT_EQ(refs(p), -2);
  EXPECT_EQ(Probe::live, 1);
  // A count of -2 is not decremented, but it is not above 0 either, so delRef goes straight to
  // del(1), which deletes the object.
  p->delRef();  // the first release destroys it
}

// --- identity order --------------------------------------------------------

TEST_F(ObjectTest, IdentityOrderFollowsAddresses) {
  Probe* a = Probe::create(1);
  Probe* b = Probe::create(2);
  EXPECT_EQ(a->cmp(a), 0);
  EXPECT_EQ(a->cmp(b), -b->cmp(a));
  // The addresses are compared as integers because the language does not specify the result of <
  // on pointers to unrelated objects.
  const bool aLower = reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  EXPECT_EQ(a->cmp(b), aLower ? -1 : 1);
  EXPECT_EQ(a->cmp(nullptr), 1) << "null sorts below every object";
  a->delRef();
  b->delRef();
}

// --- copies ------------------------------------------------------------------

TEST_F(ObjectTest, CopyFromAcceptsOnlyTheReceiversClassOrDerived) {
  Integer* x = Integer::create(5);
  Integer* y = Integer::create(6);
  Probe* base = Probe::create(4, x);
  SubProbe* sub = SubProbe::create(y);

  // The base is emptied, which takes x from 2 to 1, and then receives tag 1 and a null held object
  // from sub. The extra member of sub is not copied, as Probe's copy step does not know it.
  EXPECT_EQ(base->copyFrom(sub), sub) << "derived source";
  EXPECT_EQ(base->tag(), 1);
  EXPECT_EQ(base->held(), nullptr);
  EXPECT_EQ(refs(x), 1) << "receiver emptied first";

  EXPECT_EQ(sub->copyFrom(base), nullptr) << "base-class source refused";
  EXPECT_EQ(sub->copyFrom(x), nullptr) << "unrelated source refused";
  EXPECT_EQ(sub->copyFrom(nullptr), nullptr);
  EXPECT_EQ(sub->tag(), 1) << "refused copy leaves the receiver untouched";
  EXPECT_EQ(refs(y), 2);

  EXPECT_EQ(base->copyTo(nullptr), nullptr);
  EXPECT_EQ(base->deepCopyTo(nullptr), nullptr);
  // copyTo makes its argument the receiver and returns the source. The next line would have to
  // copy a Probe into a SubProbe, so it is refused like the direct call above.
  EXPECT_EQ(sub->copyTo(base), sub);
  EXPECT_EQ(base->deepCopyTo(sub), nullptr);

  sub->delRef();
  base->delRef();
  EXPECT_EQ(refs(y), 1) << "both levels released on destruction";
  x->delRef();
  y->delRef();
}

TEST_F(ObjectTest, SelfCopyReadsTheEmptiedReceiver) {
  Integer* x = Integer::create(5);
  Probe* p = Probe::create(4, x);
  // Source and receiver are one object, so the emptying step sets the tag to 0 and drops x before
  // they are read. Tag 0 is not negative, so the copy still succeeds and returns p.
  EXPECT_EQ(p->copyFrom(p), p);
  EXPECT_EQ(p->tag(), 0);
  EXPECT_EQ(p->held(), nullptr);
  EXPECT_EQ(refs(x), 1);
  p->delRef();
  x->delRef();
}

TEST_F(ObjectTest, CopyObjectMakesAnEqualObjectOfTheSameClass) {
  Integer* x = Integer::create(5);
  Probe* p = Probe::create(8, x);
  // Probe does not override deepCopyFrom, and the deep pass expects the same sharing as the
  // shallow one. The count of 3 for x is made up of the test, p and the copy.
  for (bool deep : {false, true}) {
    IObject* c = deep ? p->deepCopy() : p->copyObject();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, p);
    EXPECT_EQ(c->classOf(), &Probe::classProbe);
    EXPECT_EQ(refs(c), 1);
    EXPECT_EQ(static_cast<Probe*>(c)->tag(), 8);
    EXPECT_EQ(static_cast<Probe*>(c)->held(), x) << "held objects are shared";
    EXPECT_EQ(refs(x), 3);
    c->delRef();
  }
  EXPECT_EQ(refs(x), 2);
  p->delRef();
  x->delRef();
}

TEST_F(ObjectTest, FailingCopyStepDestroysTheCopy) {
  // Tag -1 passes init, which refuses 0, but fails the copy step, which refuses negative tags. The
  // copy has been constructed by then, so live would be 2 if it were not destroyed.
  Probe* p = Probe::create(-1);
  EXPECT_EQ(p->copyObject(), nullptr);
  EXPECT_EQ(p->deepCopy(), nullptr);
  EXPECT_EQ(Probe::live, 1);
  p->delRef();
}

TEST_F(ObjectTest, CopiesThrowCreateFailedWhenNoObjectCanBeMade) {
  Probe* p = Probe::create(2);
  for (bool sticky : {false, true}) {
    vexbaseFailCreateAt(1, sticky);
    EXPECT_THROW(p->copyObject(), IObjectError);
    EXPECT_EQ(Probe::live, 1);
    // The hook is set again because the copy above used up creation 1; setting it makes the next
    // creation number 1 once more.
    vexbaseFailCreateAt(1, sticky);
    EXPECT_THROW(p->deepCopy(), IObjectError);
    if (sticky)
      EXPECT_THROW(Probe::create(3), IObjectError);
    else
      Probe::create(3)->delRef();  // a single failure has passed
    vexbaseFailCreateAt(0, false);
  }
  EXPECT_EQ(Probe::live, 1);
  EXPECT_EQ(refs(p), 1);
  p->delRef();
}

TEST_F(ObjectTest, FailHookCountsCreations) {
  // A failed creation is counted as well: a, b, the one that throws and d make 4.
  vexbaseFailCreateAt(3, false);
  Integer* a = Integer::create(1);
  Integer* b = Integer::create(2);
  EXPECT_THROW(Integer::create(3), IObjectError);
  Integer* d = Integer::create(4);  // once: later creations succeed again
  EXPECT_EQ(vexbaseCreateCount(), 4u);
  a->delRef();
  b->delRef();
  d->delRef();
}

// --- virtual slot order ------------------------------------------------------

// The virtual operations are the library's binary interface: the root's
// GetRuntimeClass first, its destructor, its three hooks, then ObjRef's and
// IObject's own operations in this order.
TEST(ObjectSlots, VirtualOperationsKeepTheirSlotOrder) {
  EXPECT_EQ(slotOf(&CObject::GetRuntimeClass), 0);
  // The cast picks the virtual delRef without arguments over the static overload that takes a
  // pointer reference.
  const long slots[] = {
      slotOf(&CObject::Serialize), slotOf(&CObject::AssertValid),
      slotOf(&CObject::Dump),      slotOf(static_cast<void* (ObjRef::*)()>(&ObjRef::delRef)),
      slotOf(&ObjRef::clear),      slotOf(&ObjRef::dataInit),
      slotOf(&ObjRef::del),        slotOf(&ObjRef::newRef),
      slotOf(&IObject::cmp),       slotOf(&IObject::copyFrom),
      slotOf(&IObject::deepCopy),  slotOf(&IObject::deepCopyFrom),
      slotOf(&IObject::isNil),     slotOf(&IObject::printString),
      slotOf(&IObject::changed),   slotOf(&IObject::update),
  };
  EXPECT_GT(slots[0], 1) << "the destructor comes between GetRuntimeClass and the hooks";
  // The operations must sit in adjacent slots, so entry 3, delRef, is expected three slots after
  // Serialize. A virtual function added or moved between them shifts the later entries and fails
  // here.
  for (std::size_t i = 1; i < std::size(slots); ++i)
    EXPECT_EQ(slots[i], slots[0] + static_cast<long>(i)) << i;
}

// --- printing and notification defaults -----------------------------------

TEST_F(ObjectTest, PrintStringGivesExactlyTheClassName) {
  Probe* p = Probe::create(1);
  // The string starts with other text so that appending to it, instead of replacing it, would be
  // noticed.
  CString out = "previous text";
  p->printString(out);
  EXPECT_EQ(out, "Probe");
  p->update(p, nullptr);  // the default ignores notifications
  p->updateWith(nullptr, &out);
  EXPECT_EQ(p->isNil(), 0);
  p->delRef();
}

}  // namespace
