// Iterators and forEach over the library's collections: the order each
// container promises, standard algorithms, and the cursor and walk state
// that iteration must leave alone.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/set.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "../engines/growarray_testing.h"

namespace {

using vexbase::forEach;
using vexbase::makeRef;
using vexbase::Ref;

template <class C>
using CategoryOf = typename std::iterator_traits<typename C::const_iterator>::iterator_category;
static_assert(std::is_base_of<std::forward_iterator_tag, CategoryOf<GrowArray>>::value, "GrowArray");
static_assert(std::is_base_of<std::forward_iterator_tag, CategoryOf<Btree>>::value, "Btree");
static_assert(std::is_base_of<std::forward_iterator_tag, CategoryOf<Dictionary>>::value, "Dictionary");
static_assert(std::is_base_of<std::forward_iterator_tag, CategoryOf<Set>>::value, "Set");

int valueOf(const IObject* e) { return e ? static_cast<const Integer*>(e)->getValue() : -1; }

// What eachDo visits, in its order: the reference every iterator is held to.
std::vector<IObject*> walked(const Collection& c) {
  std::vector<IObject*> out;
  c.eachDo(
      [](IObject* e, void* data) -> IObject* {
        static_cast<std::vector<IObject*>*>(data)->push_back(e);
        return nullptr;
      },
      &out);
  return out;
}

// A sequence fixture and where it leaves the cursor.
struct SequenceCase {
  const char* name;
  std::function<Ref<GrowArray>(vexbase::testing::IntegerPool&)> make;
};

TEST(SequenceIteration, IndexOrderWithoutMovingTheCursor) {
  const SequenceCase cases[] = {
      {"empty array", [](auto&) { return Ref<GrowArray>(makeRef<GrowArray>(4)); }},
      {"array over three blocks, last one partly filled",
       [](auto& pool) {
         auto a = makeRef<GrowArray>(4);
         for (int i = 0; i < 10; ++i) a->add(pool[i]);
         a->atGet(5);  // the cursor inside the second block
         return a;
       }},
      {"array with null elements",
       [](auto& pool) {
         auto a = makeRef<GrowArray>(2);
         a->add(nullptr);
         a->add(pool[1]);
         a->add(nullptr);
         return a;
       }},
      {"cleared array (no block at all)",
       [](auto& pool) {
         auto a = makeRef<GrowArray>(2);
         a->add(pool[0]);
         a->clear(1);
         return a;
       }},
      {"ordered collection with partly filled blocks",
       [](auto& pool) {
         auto o = makeRef<OrderedCollection>(4);
         for (int i = 0; i < 8; ++i) o->addLast(pool[i]);
         o->addAfterIndex(pool[8], 1);  // splits off a block
         o->addFirst(pool[9]);          // a new first block
         Ref<IObject> gone = Ref<IObject>::adopt(o->removeIndex(6));
         return Ref<GrowArray>(o);
       }},
      {"emptied ordered collection",
       [](auto& pool) {
         auto o = makeRef<OrderedCollection>(3);
         o->addLast(pool[0]);
         Ref<IObject> gone = Ref<IObject>::adopt(o->removeFirst());
         return Ref<GrowArray>(o);
       }},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    vexbase::testing::IntegerPool pool(10);
    Ref<GrowArray> a = c.make(pool);
    const std::vector<IObject*> expected = GrowArrayProbe::elements(a.get());
    GrowArrayNode* block = GrowArrayProbe::curBlock(a.get());
    const long index = GrowArrayProbe::curIndex(a.get());

    std::vector<IObject*> seen;
    for (IObject* e : *a) seen.push_back(e);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(walked(*a), expected);
    EXPECT_EQ(std::vector<IObject*>(a->begin(), a->end()), expected);
    EXPECT_EQ(std::distance(a->begin(), a->end()), a->size());
    EXPECT_EQ(GrowArrayProbe::curBlock(a.get()), block) << "cursor block moved";
    EXPECT_EQ(GrowArrayProbe::curIndex(a.get()), index) << "cursor index moved";
  }
}

// Fixtures of the keyed containers over one pool of Integers added in a
// scrambled order.
std::vector<int> scrambled() {
  std::vector<int> v;
  for (int i = 0; i < 40; ++i) v.push_back((i * 17) % 40);
  return v;
}

TEST(KeyedIteration, AscendingOrderAsTheWalks) {
  vexbase::testing::IntegerPool pool(40);
  auto tree = makeRef<Btree>();
  auto dict = makeRef<Dictionary>();
  auto ids = makeRef<IdentityDictionary>();
  auto set = makeRef<Set>();
  for (int i : scrambled()) {
    tree->add(pool[i]);
    dict->atPut(pool[i], pool[(i + 1) % 40]);
    ids->atPut(pool[i], pool[i]);
    set->add(pool[i]);
  }

  std::vector<int> treeValues;
  for (IObject* e : *tree) treeValues.push_back(valueOf(e));
  std::vector<int> ascending(40);
  for (int i = 0; i < 40; ++i) ascending[i] = i;
  EXPECT_EQ(treeValues, ascending);
  EXPECT_EQ(std::vector<IObject*>(tree->begin(), tree->end()), walked(*tree));

  // A dictionary iterates its associations in key order; its walk gives
  // their values in the same order.
  for (Dictionary* d : {dict.get(), static_cast<Dictionary*>(ids.get())}) {
    std::vector<IObject*> values;
    std::vector<int> keys;
    for (Association* assoc : *d) {
      keys.push_back(valueOf(assoc->key()));
      values.push_back(assoc->value());
    }
    EXPECT_EQ(values, walked(*d));
    EXPECT_EQ(std::distance(d->begin(), d->end()), d->size());
    if (d == dict.get()) {
      EXPECT_EQ(keys, ascending);
    }
  }

  std::vector<IObject*> members(set->begin(), set->end());
  EXPECT_EQ(members, walked(*set));
  EXPECT_EQ(members.size(), 40u);
  EXPECT_TRUE(std::is_sorted(members.begin(), members.end(), std::less<IObject*>()));

  auto seven = std::find_if(tree->begin(), tree->end(), [](IObject* e) { return valueOf(e) == 7; });
  ASSERT_NE(seven, tree->end());
  EXPECT_EQ(*seven, pool[7]);
  auto it = seven;  // forward iterators pass over the same elements again
  EXPECT_EQ(*++it, pool[8]);
  EXPECT_EQ(*seven, pool[7]);
  auto found =
      std::find_if(dict->begin(), dict->end(), [](Association* a) { return valueOf(a->key()) == 3; });
  ASSERT_NE(found, dict->end());
  EXPECT_EQ((*found)->value(), pool[4]);
}

TEST(KeyedIteration, EmptyContainersAndOnesWithoutContents) {
  auto tree = makeRef<Btree>();
  auto dict = makeRef<Dictionary>();
  auto set = makeRef<Set>();
  EXPECT_TRUE(tree->begin() == tree->end());
  EXPECT_TRUE(dict->begin() == dict->end());
  EXPECT_TRUE(set->begin() == set->end());
  set->clear(1);   // drops the set's dictionary
  dict->clear(1);  // and the dictionary's tree
  EXPECT_TRUE(set->begin() == set->end());
  EXPECT_TRUE(dict->begin() == dict->end());
}

// The tree a dictionary lends through associations() takes any element;
// the dictionary's own walks pass over what is not an association, and so
// must its iterator rather than read one as an association.
TEST(KeyedIteration, ADictionaryIteratesOnlyTheAssociationsOfItsTree) {
  vexbase::testing::IntegerPool pool(8);
  auto dict = makeRef<Dictionary>();
  for (int i : {2, 5}) dict->atPut(pool[i], pool[i + 1]);
  auto tree = Ref<Collection>::adopt(dict->associations());
  for (int i : {0, 4, 7}) tree->add(pool[i]);  // before, between and after the keys
  ASSERT_EQ(tree->size(), 5);

  std::vector<int> keys;
  for (Association* a : *dict) keys.push_back(valueOf(a->key()));
  EXPECT_EQ(keys, (std::vector<int>{2, 5}));
  std::vector<IObject*> values;
  for (Association* a : *dict) values.push_back(a->value());
  EXPECT_EQ(values, walked(*dict));
}

// Iterating inside a walk of the same tree neither disturbs that walk nor
// sees a different order.
TEST(KeyedIteration, IterationInsideAWalkLeavesTheWalkAlone) {
  vexbase::testing::IntegerPool pool(12);
  auto tree = makeRef<Btree>();
  for (int i : {5, 2, 9, 0, 7, 3, 11, 1, 8, 4, 10, 6}) tree->add(pool[i]);
  struct Seen {
    const Btree* tree;
    std::vector<int> outer;
    bool innerOk = true;
  } seen{tree.get(), {}, true};
  tree->eachDo(
      [](IObject* e, void* data) -> IObject* {
        auto& s = *static_cast<Seen*>(data);
        s.outer.push_back(valueOf(e));
        int expect = 0;
        for (IObject* inner : *s.tree) s.innerOk = s.innerOk && valueOf(inner) == expect++;
        return nullptr;
      },
      &seen);
  EXPECT_EQ(seen.outer, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(seen.innerOk);
  // The tree is not left marked as walked: it still takes changes.
  auto extra = makeRef<Integer>(12);
  EXPECT_EQ(tree->add(extra.get()), extra.get());
}

TEST(ForEach, CapturingCallableOverAnyCollection) {
  vexbase::testing::IntegerPool pool(6);
  auto ordered = makeRef<OrderedCollection>(2);
  auto tree = makeRef<Btree>();
  auto set = makeRef<Set>();
  auto dict = makeRef<Dictionary>();
  for (int i = 0; i < 6; ++i) {
    ordered->addLast(pool[i]);
    tree->add(pool[i]);
    set->add(pool[i]);
    dict->atPut(pool[i], pool[i]);
  }
  const Collection* all[] = {ordered.get(), tree.get(), set.get(), dict.get()};
  for (const Collection* c : all) {
    SCOPED_TRACE(c->className());
    int sum = 0;
    EXPECT_EQ(forEach(*c, [&sum](IObject* e) { sum += valueOf(e); }), nullptr);
    EXPECT_EQ(sum, 15);

    // A callable returning an object stops at its first non-null result.
    int calls = 0;
    IObject* stop = forEach(*c, [&](IObject* e) -> IObject* {
      ++calls;
      return valueOf(e) == 3 ? e : nullptr;
    });
    EXPECT_EQ(stop, pool[3]);
    EXPECT_LE(calls, 6);

    // An exception ends the walk and reaches the caller; the collection
    // walks normally afterwards.
    int before = 0;
    EXPECT_THROW(forEach(*c,
                         [&](IObject* e) {
                           if (valueOf(e) == 2) throw std::runtime_error("stop");
                           ++before;
                         }),
                 std::runtime_error);
    EXPECT_LT(before, 6);
    EXPECT_EQ(walked(*c).size(), 6u);
  }
  // A non-const collection binds as well, and the callable may be an lvalue.
  std::vector<int> values;
  auto record = [&values](IObject* e) { values.push_back(valueOf(e)); };
  forEach(*ordered, record);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A walk of a tree makes a walker object first: when it cannot be made the
// walk throws createFailed through forEach before calling anything, and the
// collection is left as it was, walkable and open to changes.
TEST(ForEach, AKeyedWalkWithoutItsWalkerThrowsAndLeavesTheCollectionUsable) {
  vexbase::testing::IntegerPool pool(4);
  auto tree = makeRef<Btree>();
  auto set = makeRef<Set>();
  auto dict = makeRef<Dictionary>();
  for (int i = 0; i < 3; ++i) {
    tree->add(pool[i]);
    set->add(pool[i]);
    dict->atPut(pool[i], pool[i]);
  }
  struct Case {
    Collection* c;
    std::function<IObject*()> addFourth;
  };
  const Case cases[] = {
      // clang-format off
      {tree.get(), [&] { return tree->add(pool[3]); }},
      {set.get(), [&] { return set->add(pool[3]); }},
      {dict.get(), [&] { return dict->atPut(pool[3], pool[3]); }},
      // clang-format on
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c->className());
    int calls = 0;
    vexbaseFailCreateAt(1, false);
    try {
      forEach(*k.c, [&calls](IObject*) { ++calls; });
      ADD_FAILURE() << "the walk went on without its walker";
    } catch (IObjectError e) {
      EXPECT_EQ(e, createFailed);
    }
    vexbaseFailCreateAt(0, false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(walked(*k.c).size(), 3u);
    EXPECT_EQ(k.addFourth(), pool[3]);
    EXPECT_EQ(walked(*k.c).size(), 4u);
  }
}

}  // namespace
