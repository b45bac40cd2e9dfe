// Tests of the indexed collection bases: search by value from the back, the
// refusals of a fixed-size collection and the class records.
#include <vexbase/indexedcollection.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <vector>

using vexbase::Ref;

namespace {

// The smallest fixed-size collection: three slots, none of add and remove.
class Triple : public FixedSizeCollection {
 public:
  IObject* eachDo(DoFunc fn, void* data) const override {
    // Null slots are handed to fn as well, so a walk that runs to its end makes three calls.
    for (IObject* e : items)
      if (IObject* r = fn(e, data)) return r;
    return nullptr;
  }
  Collection* removeAll(const Collection*) override { return nullptr; }
  long size() const override { return 3; }
  IObject* atGet(long i) override { return checkIndex(i) ? items[i] : nullptr; }
  // Stores the bare pointer and takes no reference: the caller's Ref has to keep the element alive
  // for as long as it is read. A null result means either a refused index or a stored null.
  IObject* atPut(long i, IObject* o) override { return checkIndex(i) ? items[i] = o : nullptr; }
  int checkIndex(long i) const override { return i >= 0 && i < 3; }
  IObject* first() const override { return items[0]; }
  IObject* last() const override { return items[2]; }
  IObject* reverseDo(DoFunc fn, void* data) const override {
    for (int i = 2; i >= 0; --i)
      if (IObject* r = fn(items[i], data)) return r;
    return nullptr;
  }
  IObject* items[3] = {nullptr, nullptr, nullptr};
};

Ref<OrderedCollection> integers(std::vector<int> values) {
  // With two elements to a block, three or more values spread over several blocks, so the
  // five-value case below also searches across block boundaries.
  auto oc = Ref<OrderedCollection>::adopt(OrderedCollection::create(2));
  for (int v : values) {
    Integer* i = Integer::create(v);
    oc->add(i);
    // The collection holds its own reference after add; dropping the one from create leaves it as
    // the sole owner.
    i->delRef();
  }
  return oc;
}

}  // namespace

TEST(IndexedCollection, IndexOfFindsTheLastEqualElement) {
  struct Case {
    std::vector<int> values;
    // In the last row, probe 1 occurs at indexes 1 and 3; the search starts at index 4, passes the
    // 5 and stops at 3.
    int probe;
    long index;
  } cases[] = {
      {{7, 5, 7}, 7, 2}, {{7, 5, 7}, 5, 1}, {{7, 5, 7}, 9, -1}, {{}, 7, -1}, {{3, 1, 4, 1, 5}, 1, 3},
  };
  for (const Case& c : cases) {
    Ref<OrderedCollection> oc = integers(c.values);
    // A separate object from those stored, so a match can come only from cmp comparing values, not
    // from equal pointers.
    Ref<Integer> probe = Ref<Integer>::adopt(Integer::create(c.probe));
    EXPECT_EQ(oc->indexOf(probe.get()), c.index) << "probe " << c.probe;
    Ref<GrowArray> a = Ref<GrowArray>::adopt(oc->asArray());
    EXPECT_EQ(a->indexOf(probe.get()), c.index) << "the same on a growable array";
  }
}

TEST(IndexedCollection, IndexOfPassesOverNullElements) {
  Ref<OrderedCollection> oc = integers({7});
  oc->addFirst(nullptr);
  oc->addLast(nullptr);
  Ref<Integer> seven = Ref<Integer>::adopt(Integer::create(7));
  // The list is now null, 7, null: the search passes over index 2 and stops at 1.
  EXPECT_EQ(oc->indexOf(seven.get()), 1);
  // A null probe does not match the null slots at 0 and 2, because they are skipped before any
  // comparison, and 7 does not compare equal to null.
  EXPECT_EQ(oc->indexOf(nullptr), -1);
}

TEST(IndexedCollection, ReversedAndGrowSize) {
  Ref<OrderedCollection> oc = integers({1, 2, 3});
  Ref<GrowArray> a = Ref<GrowArray>::adopt(GrowArray::create(5));
  EXPECT_EQ(oc->reversed(), nullptr);
  // The refusal must also leave the source as it was, so its size and first element are checked
  // after the call.
  EXPECT_EQ(oc->size(), 3);
  EXPECT_EQ(static_cast<Integer*>(oc->first())->getValue(), 1);
  EXPECT_EQ(oc->growSize(), 10);
  EXPECT_EQ(a->growSize(), 10);
}

TEST(FixedSizeCollection, RefusesGrowthAndShrinkage) {
  Triple t;
  Ref<Integer> one = Ref<Integer>::adopt(Integer::create(1));
  // Slots 0 and 2 stay null, so the indexOf check below has to step over slot 2 before it reaches
  // the element.
  t.atPut(1, one.get());
  EXPECT_EQ(t.add(one.get()), nullptr);
  EXPECT_EQ(t.remove(one.get()), nullptr);
  EXPECT_EQ(t.atGet(1), one.get());
  EXPECT_EQ(t.indexOf(one.get()), 1) << "search works on any indexed collection";
  EXPECT_EQ(t.growSize(), 10);
  // Triple declares no class record of its own, so the name reported is that of its nearest base
  // that has one.
  EXPECT_STREQ(t.className(), "FixedSizeCollection");
}

// Only classes that can be created by class declare a construct function.
template <class T>
concept DeclaresConstruct = requires {
  &T::Construct;
};
// Checked at compile time. Lookup of Construct reaches base classes too, so the negative result
// also rules out an accessible one inherited from Collection.
static_assert(!DeclaresConstruct<IndexedCollection> && !DeclaresConstruct<FixedSizeCollection>);
static_assert(DeclaresConstruct<GrowArray> && DeclaresConstruct<GrowArrayNode> &&
              DeclaresConstruct<OrderedCollection>);

TEST(IndexedCollection, ClassRecordsOfTheSequenceClasses) {
  struct Case {
    CRuntimeClass* record;
    const char* name;
    CRuntimeClass* base;
    bool creatable;
  } cases[] = {
      {&IndexedCollection::classIndexedCollection, "IndexedCollection", &Collection::classCollection, false},
      {&FixedSizeCollection::classFixedSizeCollection, "FixedSizeCollection",
       &IndexedCollection::classIndexedCollection, false},
      // clang-format off
      {&GrowArray::classGrowArray, "GrowArray", &IndexedCollection::classIndexedCollection, true},
      {&GrowArrayNode::classGrowArrayNode, "GrowArrayNode", &IObject::classIObject, true},
      {&OrderedCollection::classOrderedCollection, "OrderedCollection", &GrowArray::classGrowArray, true},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.record->className, c.name);
    EXPECT_EQ(c.record->schema, 0xFFFFu);
    // An assertion that ends the test, since the next line calls through this pointer.
    ASSERT_NE(c.record->baseClass, nullptr);
    EXPECT_EQ(c.record->baseClass(), c.base);
    EXPECT_EQ(c.record->construct != nullptr, c.creatable);
    // Called for the abstract classes too, where it must return null rather than fail; the last
    // column of the table decides which outcome is expected.
    CObject* made = c.record->createObject();
    EXPECT_EQ(made != nullptr, c.creatable);
    if (made) {
      IObject* obj = static_cast<IObject*>(made);
      EXPECT_EQ(obj->GetRuntimeClass(), c.record);
      obj->delRef();  // constructed outside create: the first release destroys
    }
  }
  Ref<OrderedCollection> oc = integers({});
  EXPECT_EQ(oc->isKindOf(&GrowArray::classGrowArray), 1);
  EXPECT_EQ(oc->isKindOf(&IndexedCollection::classIndexedCollection), 1);
  Ref<GrowArray> a = Ref<GrowArray>::adopt(GrowArray::create(1));
  // Kinship runs only from derived to base: an ordered collection is a GrowArray, but a plain
  // GrowArray is not an ordered collection.
  EXPECT_EQ(a->isKindOf(&OrderedCollection::classOrderedCollection), 0);
}
