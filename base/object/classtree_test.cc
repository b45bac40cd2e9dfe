// The library's class records: names, the tree of base classes, which
// classes can be created by class, and kind-of queries along the tree.
#include <vexbase/abset.h>
#include <vexbase/btree.h>
#include <vexbase/collection.h>
#include <vexbase/dictionary.h>
#include <vexbase/growarray.h>
#include <vexbase/indexedcollection.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/set.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// What one class record must say. The test compares `record` with the other fields, so each row is
// an expectation written independently of the record.
struct Row {
  const CRuntimeClass* record;
  const char* name;
  const CRuntimeClass* base;
  bool creatable;
  std::int32_t size;
};

// Builds a row from the class name alone: ROW(Set, AbSet, true) gives &Set::classSet, "Set",
// &AbSet::classAbSet, true, sizeof(Set). A class without its static record therefore does not
// compile here.
#define ROW(Name, Base, creatable) \
  Row { &Name::class##Name, #Name, &Base::class##Base, creatable, sizeof(Name) }

const Row kTree[] = {
    ROW(ObjRef, CObject, false),
    ROW(IObject, ObjRef, false),
    ROW(NilObject, IObject, true),
    ROW(Integer, IObject, true),
    ROW(IPointer, IObject, true),
    ROW(Association, IObject, true),
    ROW(Collection, IObject, false),
    ROW(AbSet, Collection, false),
    ROW(Set, AbSet, true),
    ROW(Dictionary, AbSet, true),
    ROW(IdentityDictionary, Dictionary, true),
    ROW(Btree, AbSet, true),
    ROW(IdentityBtree, Btree, true),
    ROW(BtreeNode, IObject, true),
    ROW(IdentityBtreeNode, BtreeNode, true),
    ROW(BtreeWalker, IObject, true),
    ROW(IndexedCollection, Collection, false),
    ROW(FixedSizeCollection, IndexedCollection, false),
    ROW(GrowArray, IndexedCollection, true),
    ROW(GrowArrayNode, IObject, true),
    ROW(OrderedCollection, GrowArray, true),
};

#undef ROW

// Only classes that can be created by class have a construct function.
template <class T>
constexpr bool kHasConstruct = requires {
  T::Construct(nullptr);
};
// A missing Construct makes the requires expression false instead of an error. An inherited
// Construct counts too, so this does not prove that a class declares its own.
static_assert(!kHasConstruct<ObjRef> && !kHasConstruct<IObject>);
static_assert(kHasConstruct<Integer> && kHasConstruct<NilObject>);

TEST(ClassTreeTest, RecordsDescribeTheirClasses) {
  for (const Row& r : kTree) {
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(r.record->className, r.name);
    // Fatal, unlike the other checks, because the next line calls through this pointer; a null one
    // ends the test and leaves later rows unchecked.
    ASSERT_NE(r.record->baseClass, nullptr);
    EXPECT_EQ(r.record->baseClass(), r.base);
    EXPECT_EQ(r.record->construct != nullptr, r.creatable);
    EXPECT_EQ(r.record->schema, 0xFFFFu);
    EXPECT_EQ(r.record->objectSize, r.size);
    EXPECT_TRUE(r.record->isDerivedFrom(&CObject::classCObject)) << "chain ends at the root";
    if (!r.creatable) {
      // Asked only of classes that cannot be created, so no object results that would need
      // releasing.
      EXPECT_EQ(r.record->createObject(), nullptr);
    }
  }
}

TEST(ClassTreeTest, AnIdentityDictionaryAnswersForItsAncestorsOnly) {
  // Held through a base pointer, so the answers below must come from the object's own class.
  Dictionary* d = IdentityDictionary::create();
  EXPECT_STREQ(d->className(), "IdentityDictionary");
  EXPECT_EQ(d->superClass(), &Dictionary::classDictionary);
  for (CRuntimeClass* c : {&Dictionary::classDictionary, &AbSet::classAbSet, &Collection::classCollection,
                           &IObject::classIObject})
    EXPECT_EQ(d->isKindOf(c), 1) << c->className;
  // Set is a sibling: both classes descend from AbSet, but Set is not on this object's base chain.
  EXPECT_EQ(d->isKindOf(&Set::classSet), 0);
  EXPECT_EQ(d->isKindOf(nullptr), 0);
  EXPECT_EQ(d->castPtr(&Set::classSet), nullptr);
  EXPECT_EQ(IObject::typeSafeCast(d, &Collection::classCollection), d);
  // Drops the creation reference; a failed EXPECT does not leave the test, so this still runs.
  d->delRef();
}

}  // namespace
