// Dictionary and IdentityDictionary: lookups, updates, walks, removals,
// copies, reference counts and bad input.
#include <vexbase/dictionary.h>

#include <vexbase/btree.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/set.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The handle owns the only reference. A temporary such as `num(1).get()` dies at the end of its
// statement, so a stored object then lives on the dictionary's reference alone.
Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }
Ref<Dictionary> dict() { return Ref<Dictionary>::adopt(Dictionary::create()); }
Ref<IdentityDictionary> idDict() { return Ref<IdentityDictionary>::adopt(IdentityDictionary::create()); }

// Null reads as -1, so the tests keep to non-negative numbers. The cast is unchecked and needs an
// Integer.
int valueOf(const IObject* e) { return e ? static_cast<const Integer*>(e)->getValue() : -1; }

// Callback for assocDo; `data` must point to a Pairs. It returns null because any other result
// would end the walk.
IObject* collectPair(IObject* e, void* data) {
  auto* a = static_cast<Association*>(e);
  static_cast<Pairs*>(data)->push_back({valueOf(a->key()), valueOf(a->value())});
  return nullptr;
}

// The entries in walk order, as (key, value) with -1 for a null value.
Pairs entries(const Dictionary* d) {
  Pairs out;
  d->assocDo(collectPair, &out);
  return out;
}

// Serves both eachDo and keysDoWith, as each hands over the value or key itself and not the
// association. `data` must point to a vector of int.
IObject* collectValue(IObject* e, void* data) {
  static_cast<std::vector<int>*>(data)->push_back(valueOf(e));
  return nullptr;
}

// Fills `d` with the Integer pairs, dropping our creation references.
void fill(Dictionary* d, const Pairs& pairs) {
  // Both handles die with the statement, so afterwards each key and value is held only by its
  // association. Tests that count references on filled entries rely on this.
  for (auto [k, v] : pairs) d->atPut(num(k).get(), num(v).get());
}

// A class derived from Association: a dictionary refuses it.
class TaggedAssociation : public Association {
  VEXBASE_DECLARE_CLASS(TaggedAssociation)
  static TaggedAssociation* create(IObject* k, IObject* v) {
    // Created through its own class record, so the object answers TaggedAssociation and not
    // Association. That difference is what the exact-class check in add is tested with.
    auto* a = static_cast<TaggedAssociation*>(newObject(&classTaggedAssociation));
    a->init(k, v);
    return a;
  }

 protected:
  TaggedAssociation() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(TaggedAssociation, Association);

TEST(Dictionary, AtPutOnAPresentKeyReplacesTheValueInTheSameAssociation) {
  auto d = dict();
  // `sameKey` equals `k` by cmp but is a different object, which lets the test tell which of the
  // two the dictionary keeps.
  auto k = num(5), sameKey = num(5), v = num(50), w = num(51);

  EXPECT_EQ(d->atPut(k.get(), v.get()), v.get());
  EXPECT_EQ(d->atGet(sameKey.get()), v.get());
  Association* stored = d->associationAt(k.get());
  ASSERT_NE(stored, nullptr);
  // Two holders each: the test's handle and the stored association.
  EXPECT_EQ(refCountOf(k.get()), 2);
  EXPECT_EQ(refCountOf(v.get()), 2);

  EXPECT_EQ(d->atPut(sameKey.get(), w.get()), w.get());
  EXPECT_EQ(d->associationAt(k.get()), stored);
  EXPECT_EQ(stored->key(), k.get());  // the first key object stays
  EXPECT_EQ(d->at(k.get()), w.get());
  // The second key object was only used for the lookup, so it gains no reference. The replaced
  // value is released and the new one retained.
  EXPECT_EQ(refCountOf(sameKey.get()), 1);
  EXPECT_EQ(refCountOf(v.get()), 1);
  EXPECT_EQ(refCountOf(w.get()), 2);
  // associationAt lends its result without adding a reference, so `stored` must not be released
  // here and is valid only while the entry exists.
  EXPECT_EQ(refCountOf(stored), 1);  // only the tree holds it
  EXPECT_EQ(d->size(), 1);
}

TEST(Dictionary, KeysMatchByCmpInADictionaryAndByIdentityInAnIdentityDictionary) {
  struct Case {
    const char* name;
    Ref<Dictionary> d;
    bool equalKeyFinds;
  };
  // Both kinds are driven through a Dictionary handle, so the same calls must pick the right key
  // compare by themselves.
  Case cases[] = {{"Dictionary", dict(), true}, {"IdentityDictionary", Ref<Dictionary>(idDict()), false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = num(5), sameValue = num(5), v = num(1);
    c.d->atPut(k.get(), v.get());
    EXPECT_EQ(c.d->atGet(k.get()), v.get());
    EXPECT_EQ(c.d->atGet(sameValue.get()) != nullptr, c.equalKeyFinds);
    EXPECT_EQ(c.d->includesKey(sameValue.get()), c.equalKeyFinds ? 1 : 0);
    // Storing under the equal key adds a second entry only by identity.
    c.d->atPut(sameValue.get(), v.get());
    // With cmp the second atPut finds the entry for 5 and replaces its value, leaving one entry.
    // By identity the two objects are separate keys, leaving two.
    EXPECT_EQ(c.d->size(), c.equalKeyFinds ? 1 : 2);
  }
}

TEST(Dictionary, ANullValueIsStoredButCountsAsAbsent) {
  auto d = dict();
  auto k = num(1);
  EXPECT_EQ(d->atPut(k.get(), nullptr), nullptr);
  EXPECT_EQ(d->size(), 1);
  EXPECT_EQ(d->atGet(k.get()), nullptr);
  EXPECT_EQ(d->includesKey(k.get()), 0);
  // Only associationAt tells a key stored with null from a missing key; atGet and includesKey give
  // the same answer for both.
  EXPECT_NE(d->associationAt(k.get()), nullptr);
  EXPECT_EQ(d->includes(nullptr), 0);  // a null value never matches
  EXPECT_EQ(d->keyAtValue(nullptr), nullptr);
}

TEST(Dictionary, NullKeysAreRefusedWithoutTouchingTheTree) {
  for (Ref<Dictionary> d : {dict(), Ref<Dictionary>(idDict())}) {
    auto v = num(1), k = num(2);
    // One real entry makes the tree non-empty, so a refused null key can be seen to leave the size
    // at 1.
    fill(d.get(), {{2, 20}});
    // An association may itself be built with a null key; it is the dictionary that turns it away.
    // It holds `v`, which explains the count of 2 at the end.
    auto keyless = Ref<Association>::adopt(Association::create(nullptr, v.get()));

    EXPECT_EQ(d->atPut(nullptr, v.get()), nullptr);
    EXPECT_EQ(d->add(keyless.get()), nullptr);
    EXPECT_EQ(d->atGet(nullptr), nullptr);
    EXPECT_EQ(d->associationAt(nullptr), nullptr);
    EXPECT_EQ(d->includesKey(nullptr), 0);
    EXPECT_EQ(d->removeKey(nullptr), nullptr);
    EXPECT_EQ(d->size(), 1);
    EXPECT_EQ(refCountOf(v.get()), 2);  // our handle and the refused association
  }
}

TEST(Dictionary, WalksVisitValuesKeysAndAssociationsInKeyOrder) {
  auto d = dict();
  // Stored out of order, so the sorted results below come from the tree and not from the order of
  // insertion.
  fill(d.get(), {{3, 30}, {1, 10}, {2, 20}});

  std::vector<int> values, keys;
  EXPECT_EQ(d->eachDo(collectValue, &values), nullptr);
  EXPECT_EQ(d->keysDoWith(collectValue, &keys), nullptr);
  EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(entries(d.get()), (Pairs{{1, 10}, {2, 20}, {3, 30}}));

  // The first non-null callback result stops the walk and is its result.
  struct Stop {
    int seen = 0;
    // Any non-null object would do as the mark; the dictionary's own address is simply at hand.
    // The callback returns it without a new reference.
    IObject* mark;
  } stop{0, d.get()};
  auto stopAtSecond = [](IObject*, void* data) -> IObject* {
    auto* s = static_cast<Stop*>(data);
    // Returns null for the first entry and the mark for the second, so the third of the three
    // entries is never visited and `seen` stays at 2.
    return ++s->seen == 2 ? s->mark : nullptr;
  };
  EXPECT_EQ(d->eachDo(stopAtSecond, &stop), d.get());
  EXPECT_EQ(stop.seen, 2);
}

TEST(Dictionary, IncludesAndKeyAtValueLookAtValues) {
  auto d = dict();
  // Key 4 goes in before key 2 with the same value, so keyAtValue answering 2 shows that it
  // searches in key order, not insertion order.
  fill(d.get(), {{1, 9}, {4, 7}, {2, 7}});
  auto nine = num(9), one = num(1), seven = num(7), eight = num(8);

  EXPECT_EQ(d->includes(nine.get()), 1);
  // 1 is present as a key but not as a value, so includes must not find it.
  EXPECT_EQ(d->includes(one.get()), 0);
  EXPECT_EQ(valueOf(d->keyAtValue(seven.get())), 2);  // the lower of keys 2 and 4
  EXPECT_EQ(d->keyAtValue(eight.get()), nullptr);
  // Collection's includesIdentity walks the values as well.
  EXPECT_EQ(d->includesIdentity(d->atGet(one.get())), 1);
}

TEST(Dictionary, RemoveKeyHandsOverTheAssociationAndRemoveDoesNothing) {
  auto d = dict();
  auto k = num(1), v = num(10);
  d->atPut(k.get(), v.get());

  // remove answers null even for a key that is present, and the entry stays. Removal goes through
  // removeKey or removeAll.
  EXPECT_EQ(d->remove(k.get()), nullptr);
  EXPECT_EQ(d->remove(nullptr), nullptr);
  EXPECT_EQ(d->size(), 1);

  // removeKey passes the tree's reference to the caller, so the result is adopted; retaining it
  // would leave one reference too many. An equal key object is enough to find the entry.
  auto removed = Ref<Association>::adopt(d->removeKey(num(1).get()));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->key(), k.get());
  EXPECT_EQ(removed->value(), v.get());
  EXPECT_EQ(refCountOf(removed.get()), 1);  // now ours alone
  EXPECT_EQ(d->size(), 0);
  EXPECT_EQ(d->removeKey(k.get()), nullptr);
  // Key and value are released only with the association, so the removed entry keeps both alive
  // until this point.
  removed.reset();
  EXPECT_EQ(refCountOf(k.get()), 1);
  EXPECT_EQ(refCountOf(v.get()), 1);
}

TEST(Dictionary, RemoveAllTakesEachElementAsAKey) {
  using Run = std::function<void(Dictionary*)>;
  struct Case {
    const char* name;
    Run run;
    Pairs expected;
  };
  // With the dictionary as its own argument, the values 2, 5, 1 and 4 are taken as keys. Keys 2, 1
  // and 4 go, 5 is not there, and key 3 stays because no value is 3.
  const Pairs start = {{1, 2}, {2, 5}, {3, 1}, {4, 4}};
  const std::vector<Case> cases = {
      {"null empties", [](Dictionary* d) { d->removeAll(nullptr); }, {}},
      {"keys",
       [](Dictionary* d) {
         auto ks = Ref<GrowArray>::adopt(GrowArray::create(4));
         // Keys 2 and 4 are removed; 9 matches nothing and is passed over. The array holds the
         // keys after their handles are gone.
         for (int k : {2, 4, 9}) ks->add(num(k).get());
         d->removeAll(ks.get());
       },
       {{1, 2}, {3, 1}}},
      {"associations remove by their key",
       [](Dictionary* d) {
         auto src = Ref<Dictionary>::adopt(Dictionary::create());
         // The source's tree yields associations, so its keys 1 and 7 are looked up and the value
         // 99 plays no part. Only key 1 exists in the receiver.
         fill(src.get(), {{1, 99}, {7, 7}});
         auto tree = Ref<Collection>::adopt(src->associations());
         d->removeAll(tree.get());
       },
       {{2, 5}, {3, 1}, {4, 4}}},
      {"its own tree empties",
       [](Dictionary* d) {
         // The argument is the very tree being emptied, so removal must not lose its place and
         // skip entries. The result is the argument, not null.
         auto tree = Ref<Collection>::adopt(d->associations());
         EXPECT_EQ(d->removeAll(tree.get()), tree.get());
       },
       {}},
      {"itself removes its values as keys", [](Dictionary* d) { d->removeAll(d); }, {{3, 1}}},
      {"itself, with null values among them",
       [](Dictionary* d) {
         // A null value names no key, so the new entry neither removes anything nor is removed; it
         // shows up as 9 with -1.
         d->atPut(num(9).get(), nullptr);
         d->removeAll(d);
       },
       {{3, 1}, {9, -1}}},
      {"another dictionary's values",
       [](Dictionary* d) {
         auto other = Ref<Dictionary>::adopt(Dictionary::create());
         // Walking a dictionary yields values, so 3 and 42 are the keys to remove, not 100 and
         // 101. Key 3 goes and 42 is absent.
         fill(other.get(), {{100, 3}, {101, 42}});
         d->removeAll(other.get());
       },
       {{1, 2}, {2, 5}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = dict();
    // Each case starts from a fresh dictionary, since every run changes it.
    fill(d.get(), start);
    c.run(d.get());
    EXPECT_EQ(entries(d.get()), c.expected);
  }
}

TEST(Dictionary, RemoveAllReturnsTheTree) {
  auto d = dict();
  fill(d.get(), {{1, 1}});
  // Taken before the call so the result can be compared: the same tree object comes back, so it
  // was emptied in place and not replaced.
  auto tree = Ref<Collection>::adopt(d->associations());
  EXPECT_EQ(d->removeAll(nullptr), tree.get());
  EXPECT_EQ(d->size(), 0);
}

TEST(IdentityDictionary, RemoveAllMatchesOnlyTheVeryKeyObjects) {
  auto d = idDict();
  auto k1 = num(1), k2 = num(2), v = num(0);
  d->atPut(k1.get(), v.get());
  d->atPut(k2.get(), v.get());
  auto ks = Ref<GrowArray>::adopt(GrowArray::create(4));
  ks->add(k1.get());
  // The array keeps this object alive after its handle dies. By identity it matches no key, so the
  // entry for `k2` remains with its value 0.
  ks->add(num(2).get());  // equal to k2 but another object
  d->removeAll(ks.get());
  EXPECT_EQ(entries(d.get()), (Pairs{{2, 0}}));
}

TEST(Dictionary, AddTakesOnlyExactAssociationsWithANewKey) {
  auto d = dict();
  auto k = num(1), v = num(10), w = num(11);
  auto first = Ref<Association>::adopt(Association::create(k.get(), v.get()));
  // Its key is equal to `k` but another object, so add must recognise the duplicate by cmp. The
  // association holds that key once the temporary handle is gone.
  auto sameKey = Ref<Association>::adopt(Association::create(num(1).get(), w.get()));
  auto tagged = Ref<TaggedAssociation>::adopt(TaggedAssociation::create(num(2).get(), w.get()));

  EXPECT_EQ(d->add(first.get()), first.get());
  // add takes a reference of its own, and the caller keeps the one from create.
  EXPECT_EQ(refCountOf(first.get()), 2);
  // The result alone does not tell whether anything was stored: a duplicate key also returns the
  // argument. Callers that need to know must look the key up, as the next check does.
  EXPECT_EQ(d->add(sameKey.get()), sameKey.get());  // its argument, nothing stored
  EXPECT_EQ(d->associationAt(k.get()), first.get());
  EXPECT_EQ(refCountOf(sameKey.get()), 1);
  EXPECT_EQ(d->add(k.get()), nullptr);
  // The class must be exactly Association. A derived one is refused with null, just like an
  // Integer or a null pointer.
  EXPECT_EQ(d->add(tagged.get()), nullptr);
  EXPECT_EQ(d->add(nullptr), nullptr);
  EXPECT_EQ(d->size(), 1);
}

// A subclass without a class record of its own answers Dictionary's record
// but keeps its own add, which atPut of a new key goes through.
class AddCountingDictionary : public Dictionary {
 public:
  static AddCountingDictionary* make() {
    // Built with plain `new`, so the steps that follow creation are done by hand: the count is set
    // to the one reference the caller adopts, and dataInit makes the tree, without which nothing
    // could be stored.
    auto* d = new AddCountingDictionary;
    d->initNumRefs(1);
    d->dataInit();
    return d;
  }
  IObject* add(IObject* obj) override {
    ++adds;
    // Forwards to the base, so entries are really stored while the calls are counted.
    return Dictionary::add(obj);
  }
  int adds = 0;
};

TEST(Dictionary, AtPutOfANewKeyGoesThroughAnOverridingAdd) {
  auto d = Ref<AddCountingDictionary>::adopt(AddCountingDictionary::make());
  // The setup depends on this: the class record says Dictionary although the dynamic type does
  // not, so atPut cannot decide from the record alone whether add is overridden.
  ASSERT_EQ(d->GetRuntimeClass(), &Dictionary::classDictionary);
  auto k = num(1), v = num(10), w = num(11);
  EXPECT_EQ(d->atPut(k.get(), v.get()), v.get());
  EXPECT_EQ(d->adds, 1);
  // The value is replaced inside the existing association, so an overriding add sees new keys
  // only.
  EXPECT_EQ(d->atPut(num(1).get(), w.get()), w.get());  // a present key: no add
  EXPECT_EQ(d->adds, 1);
  EXPECT_EQ(d->atGet(k.get()), w.get());
}

TEST(Dictionary, ShallowCopiesShareAssociationsAndDeepCopiesDoNot) {
  auto d1 = dict();
  fill(d1.get(), {{1, 10}, {2, 20}});
  auto k1 = num(1), k3 = num(3), x = num(99);
  Association* a1 = d1->associationAt(k1.get());
  IObject* key1 = a1->key();

  auto shallow = dict();
  fill(shallow.get(), {{7, 7}});  // emptied by the copy
  EXPECT_EQ(shallow->copyFrom(d1.get()), d1.get());
  EXPECT_EQ(shallow->associationAt(k1.get()), a1);
  // One reference from each tree.
  EXPECT_EQ(refCountOf(a1), 2);

  auto deep = dict();
  EXPECT_EQ(deep->deepCopyFrom(d1.get()), d1.get());
  Association* deepA1 = deep->associationAt(k1.get());
  EXPECT_NE(deepA1, a1);
  // A deep copy goes one level down: it makes new associations around the same key and value
  // objects.
  EXPECT_EQ(deepA1->key(), key1);  // keys and values themselves stay shared
  EXPECT_EQ(refCountOf(deepA1), 1);
  EXPECT_EQ(refCountOf(a1), 2);  // d1 and the shallow copy

  // Key 1 is present, so atPut changes the value inside the association. The shallow copy shares
  // that association and sees 99, while the deep copy has its own and keeps 10.
  d1->atPut(k1.get(), x.get());
  // A new key changes only this dictionary's tree; the shallow copy shares associations but not
  // the tree, so key 3 does not appear there.
  d1->atPut(k3.get(), x.get());
  EXPECT_EQ(shallow->atGet(k1.get()), x.get());
  EXPECT_EQ(valueOf(deep->atGet(k1.get())), 10);
  EXPECT_EQ(shallow->atGet(k3.get()), nullptr);
  EXPECT_EQ(entries(shallow.get()), (Pairs{{1, 99}, {2, 20}}));
  EXPECT_EQ(entries(deep.get()), (Pairs{{1, 10}, {2, 20}}));
}

TEST(Dictionary, CopiesMadeByClassKeepNullValuesNull) {
  auto d = dict();
  auto k = num(1);
  d->atPut(k.get(), nullptr);
  fill(d.get(), {{2, 20}});
  for (bool deep : {false, true}) {
    // Both calls return a new object whose one reference belongs to the caller. They choose the
    // class themselves, unlike copyFrom, which fills an existing receiver.
    auto copy = Ref<IObject>::adopt(deep ? d->deepCopy() : d->copyObject());
    ASSERT_TRUE(copy);
    auto* c = static_cast<Dictionary*>(copy.get());
    EXPECT_EQ(c->GetRuntimeClass(), &Dictionary::classDictionary);
    EXPECT_EQ(entries(c), (Pairs{{1, -1}, {2, 20}}));
    // The association under key 1 is the same object in a shallow copy and a different one in a
    // deep copy, even when its value is null.
    EXPECT_EQ(c->associationAt(k.get()) == d->associationAt(k.get()), !deep);
  }
}

TEST(Dictionary, CopyFromRefusesForeignSourcesAndLeavesTheReceiver) {
  auto d = dict();
  fill(d.get(), {{1, 10}});
  auto id = idDict();
  auto intSource = num(3);
  auto plainSource = dict();

  EXPECT_EQ(d->copyFrom(intSource.get()), nullptr);
  EXPECT_EQ(d->copyFrom(nullptr), nullptr);
  EXPECT_EQ(d->deepCopyFrom(intSource.get()), nullptr);
  // A refused source leaves the old entry in place, so the receiver is not emptied before the
  // source's class is checked.
  EXPECT_EQ(entries(d.get()), (Pairs{{1, 10}}));
  // An identity dictionary only copies from identity dictionaries.
  id->atPut(num(5).get(), num(50).get());
  // The rule runs one way: a plain dictionary is not accepted here, and the null result leaves the
  // one entry alone.
  EXPECT_EQ(id->copyFrom(plainSource.get()), nullptr);
  EXPECT_EQ(id->size(), 1);
  // A dictionary may copy from an identity dictionary and then matches by cmp.
  EXPECT_EQ(d->copyFrom(id.get()), id.get());
  // A new Integer 5 finds the entry, which the identity dictionary it came from would not allow.
  // The compare belongs to the receiver and is not copied.
  EXPECT_EQ(valueOf(d->atGet(num(5).get())), 50);
}

TEST(Dictionary, CopyFromItselfEmptiesTheReceiver) {
  auto d = dict();
  fill(d.get(), {{1, 10}});
  // Null here does not mean that nothing happened, as it does for a foreign source: the entries
  // are lost. Callers must rule out the receiver itself beforehand.
  EXPECT_EQ(d->copyFrom(d.get()), nullptr);
  EXPECT_EQ(d->size(), 0);
}

TEST(Dictionary, AssignmentCopiesAndKeepsTheReceiversCount) {
  auto d1 = dict(), d2 = dict();
  fill(d1.get(), {{1, 10}});
  // A second holder makes the count differ from that of `d1`, which is 1. Had the assignment
  // copied the count along with the entries, the check below would see 1 instead of 2.
  auto extra = Ref<Dictionary>::retain(d2.get());  // count 2
  *d2 = *d1;
  EXPECT_EQ(entries(d2.get()), (Pairs{{1, 10}}));
  EXPECT_EQ(refCountOf(d2.get()), 2);
  auto i1 = idDict(), i2 = idDict();
  auto k = num(1);
  i1->atPut(k.get(), k.get());
  *i2 = *i1;
  EXPECT_EQ(i2->atGet(k.get()), k.get());
}

// A copied identity dictionary still finds its entries by the very key
// objects, and keeps working as more keys arrive.
TEST(IdentityDictionary, CopiesKeepTheIdentityKeyCompare) {
  std::vector<Ref<Integer>> keys;
  // Eight objects for each value from 0 to 4. A copy that fell back to cmp would merge them into 5
  // entries instead of 40.
  for (int i = 0; i < 40; ++i) keys.push_back(num(i % 5));  // equal values, distinct objects
  auto src = idDict();
  for (auto& k : keys) src->atPut(k.get(), k.get());
  ASSERT_EQ(src->size(), 40);

  using Make = std::function<Ref<Dictionary>()>;
  const std::pair<const char*, Make> makers[] = {
      // clang-format off
      {"copyFrom", [&] { auto c = idDict(); EXPECT_EQ(c->copyFrom(src.get()), src.get()); return Ref<Dictionary>(c); }},
      {"deepCopyFrom", [&] { auto c = idDict(); EXPECT_EQ(c->deepCopyFrom(src.get()), src.get()); return Ref<Dictionary>(c); }},
      {"copyObject", [&] { return Ref<Dictionary>::adopt(static_cast<Dictionary*>(src->copyObject())); }},
      {"deepCopy", [&] { return Ref<Dictionary>::adopt(static_cast<Dictionary*>(src->deepCopy())); }},
      // clang-format on
  };
  for (auto& [name, make] : makers) {
    SCOPED_TRACE(name);
    Ref<Dictionary> copy = make();
    ASSERT_TRUE(copy);
    // The class has to survive copying too, including in copyObject and deepCopy, where no
    // receiver supplies it.
    EXPECT_EQ(copy->GetRuntimeClass(), &IdentityDictionary::classIdentityDictionary);
    EXPECT_EQ(copy->size(), 40);
    for (auto& k : keys) EXPECT_EQ(copy->atGet(k.get()), k.get());
    EXPECT_EQ(copy->atGet(num(1).get()), nullptr);
    // Equal to eight keys already there, yet a new object, so the copy must grow to 41 and not
    // replace a value.
    auto more = num(1);
    copy->atPut(more.get(), more.get());
    EXPECT_EQ(copy->size(), 41);
    auto gone = Ref<Association>::adopt(copy->removeKey(keys[7].get()));
    EXPECT_TRUE(gone);
    EXPECT_EQ(copy->atGet(keys[7].get()), nullptr);
    // Removing from the copy leaves the source's tree alone, also for shallow copies that share
    // the associations.
    EXPECT_EQ(src->atGet(keys[7].get()), keys[7].get());
  }
}

TEST(IdentityDictionary, WalksInKeyAddressOrder) {
  auto d = idDict();
  std::vector<Ref<Integer>> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(num(i));
  // Stored in mixed order, so the ascending addresses below are the work of the tree.
  for (int i : {5, 2, 7, 0, 3, 6, 1, 4}) d->atPut(keys[i].get(), keys[i].get());
  std::vector<const IObject*> seen;
  d->keysDoWith(
      [](IObject* e, void* data) -> IObject* {
        static_cast<std::vector<const IObject*>*>(data)->push_back(e);
        return nullptr;
      },
      &seen);
  ASSERT_EQ(seen.size(), 8u);
  // Starts at 1 because each key is compared with the one before it. Strict order also excludes a
  // key visited twice.
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LT(reinterpret_cast<uintptr_t>(seen[i - 1]), reinterpret_cast<uintptr_t>(seen[i]));
}

TEST(Dictionary, KeysIsANewArrayOfTheKeysInKeyOrder) {
  auto d = dict();
  auto empty = Ref<GrowArray>::adopt(d->keys());
  ASSERT_TRUE(empty);
  // Without entries the result is an empty array and not null, so callers can use it unchecked and
  // must release it either way.
  EXPECT_EQ(empty->size(), 0);
  EXPECT_EQ(refCountOf(empty.get()), 1);

  fill(d.get(), {{3, 30}, {1, 10}, {2, 20}});
  auto ks = Ref<GrowArray>::adopt(d->keys());
  ASSERT_EQ(ks->size(), 3);
  // Index 0 holds key 1, index 1 key 2 and index 2 key 3.
  for (long i = 0; i < 3; ++i) EXPECT_EQ(valueOf(ks->atGet(i)), i + 1);
  EXPECT_EQ(refCountOf(ks->atGet(0)), 2);  // the association and the array
}

TEST(Dictionary, AssociationsLendsTheTreeWithAReference) {
  auto d = dict();
  fill(d.get(), {{1, 10}});
  // associations adds a reference for the caller, so the result is adopted. It is the live tree
  // and not a copy, so changes made through it show in the dictionary.
  auto tree = Ref<Collection>::adopt(d->associations());
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->isKindOf(&Btree::classBtree));
  EXPECT_EQ(refCountOf(tree.get()), 2);
  EXPECT_EQ(tree->size(), 1);
  d->clear(0);
  // clear lets go of the tree but does not destroy it while others hold it; only the test's handle
  // is left.
  EXPECT_EQ(refCountOf(tree.get()), 1);  // the tree outlives the dictionary's hold
  EXPECT_EQ(d->associations(), nullptr);
}

// An element put into the tree through associations() bypasses add: when it
// is not an association, lookups and walks pass over it.
TEST(Dictionary, ATreeElementThatIsNoAssociationCountsAsAbsent) {
  auto d = dict();
  fill(d.get(), {{1, 10}, {5, 50}});
  // 3 sorts between the keys 1 and 5, so a lookup of 3 meets the stray in the tree, and a walk has
  // to pass over it to reach 5.
  auto stray = num(3);
  auto tree = Ref<Collection>::adopt(d->associations());
  tree->add(stray.get());
  // size counts tree elements of any kind, so it can exceed the number of entries that a walk
  // visits.
  ASSERT_EQ(d->size(), 3);

  EXPECT_EQ(d->associationAt(stray.get()), nullptr);
  EXPECT_EQ(d->atGet(num(3).get()), nullptr);
  EXPECT_EQ(d->includesKey(num(3).get()), 0);
  EXPECT_NE(d->atGet(num(5).get()), nullptr);
  std::vector<int> values, keys;
  d->eachDo(collectValue, &values);
  d->keysDoWith(collectValue, &keys);
  EXPECT_EQ(values, (std::vector<int>{10, 50}));
  EXPECT_EQ(keys, (std::vector<int>{1, 5}));
  EXPECT_EQ(entries(d.get()), (Pairs{{1, 10}, {5, 50}}));
}

// A dictionary after clear, or one made by its class record alone (no
// dataInit), has no tree.
TEST(Dictionary, WithoutATreeEveryOperationAnswersEmpty) {
  using Make = std::function<Ref<Dictionary>()>;
  const std::pair<const char*, Make> makers[] = {
      {"cleared",
       [] {
         auto d = dict();
         fill(d.get(), {{1, 10}});
         d->clear(1);
         return d;
       }},
      {"cleared identity",
       [] {
         Ref<Dictionary> d = idDict();
         d->clear(1);
         return d;
       }},
      {"by record",
       [] {
         // Creating through the class record runs only the constructor. create would also have
         // made the tree, which this case must do without.
         return Ref<Dictionary>::adopt(
             static_cast<Dictionary*>(static_cast<IObject*>(Dictionary::classDictionary.createObject())));
       }},
  };
  for (auto& [name, make] : makers) {
    SCOPED_TRACE(name);
    Ref<Dictionary> d = make();
    auto k = num(1), v = num(2);
    auto a = Ref<Association>::adopt(Association::create(k.get(), v.get()));
    CString out;

    EXPECT_EQ(d->size(), 0);
    EXPECT_EQ(d->isEmpty(), 1);
    EXPECT_EQ(d->atGet(k.get()), nullptr);
    EXPECT_EQ(d->add(a.get()), nullptr);
    // There is no tree to store into, so atPut has no effect, as the size shows.
    d->atPut(k.get(), v.get());
    EXPECT_EQ(d->size(), 0);
    EXPECT_EQ(d->includes(v.get()), 0);
    EXPECT_EQ(d->keyAtValue(v.get()), nullptr);
    EXPECT_EQ(d->removeKey(k.get()), nullptr);
    EXPECT_EQ(d->removeAll(nullptr), nullptr);
    EXPECT_EQ(d->removeAll(d.get()), nullptr);
    // The null data pointer is acceptable only because there are no entries: collectValue would
    // dereference it on its first call.
    EXPECT_EQ(d->eachDo(collectValue, nullptr), nullptr);
    EXPECT_EQ(d->associations(), nullptr);
    auto ks = Ref<GrowArray>::adopt(d->keys());
    EXPECT_EQ(ks->size(), 0);
    d->commaDelimited(out);
    EXPECT_TRUE(out.IsEmpty());
    // One reference is the handle, the other the association `a`. The atPut above has left none
    // behind.
    EXPECT_EQ(refCountOf(k.get()), 2);  // only the association we made
    // dataInit makes it usable again.
    EXPECT_EQ(d->dataInit(), 1);
    d->atPut(k.get(), v.get());
    EXPECT_EQ(d->atGet(k.get()), v.get());
  }
}

// dataInit makes a new tree: a failure to make it reaches the caller. A
// plain dictionary makes the new tree before dropping the old one; an identity
// dictionary drops the plain tree it made first and is left without one.
TEST(Dictionary, DataInitPassesCreationFailuresOn) {
  struct Case {
    const char* name;
    bool identity;
    // Which creation inside dataInit fails, counted from 1. An identity dictionary makes two
    // trees, first the plain one and then its own.
    unsigned long failAt;
    // 1 when the old tree and its entry survive, 0 when it was already gone. For an identity
    // dictionary, failing at 1 keeps the old tree; at 2 the plain tree has replaced it and is
    // itself dropped.
    long sizeAfter;
  };
  const Case cases[] = {
      // clang-format off
      {"plain tree", false, 1, 1},
      {"plain tree of an identity dictionary", true, 1, 1},
      {"identity tree", true, 2, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = num(1), v = num(2);
    Ref<Dictionary> d = c.identity ? Ref<Dictionary>(idDict()) : dict();
    d->atPut(k.get(), v.get());
    vexbaseFailCreateAt(c.failAt, false);
    try {
      d->dataInit();
      // Without this line a dataInit that did not throw would pass unnoticed.
      ADD_FAILURE() << "no createFailed";
    } catch (IObjectError e) {
      EXPECT_EQ(e, createFailed);
    }
    vexbaseFailCreateAt(0, false);
    EXPECT_EQ(d->size(), c.sizeAfter);
    // The handle plus the association, if the entry survived: 2 for a remaining size of 1, and 1
    // for a size of 0.
    EXPECT_EQ(refCountOf(k.get()), c.sizeAfter + 1);
    // A later dataInit succeeds from either state and starts empty, releasing whatever entry was
    // left; hence the count of 1 for the value.
    EXPECT_EQ(d->dataInit(), 1);
    EXPECT_EQ(d->size(), 0);
    EXPECT_EQ(refCountOf(v.get()), 1);
    d->atPut(k.get(), v.get());
    EXPECT_EQ(d->atGet(k.get()), v.get());
  }
}

TEST(Dictionary, ClassRecords) {
  auto d = dict();
  auto id = idDict();
  EXPECT_STREQ(d->className(), "Dictionary");
  EXPECT_STREQ(id->className(), "IdentityDictionary");
  EXPECT_EQ(id->superClass(), &Dictionary::classDictionary);
  EXPECT_EQ(d->superClass(), &AbSet::classAbSet);
  // Walks up the base classes: isKindOf must accept every ancestor, not just the direct
  // superclass.
  for (CRuntimeClass* c : {&Dictionary::classDictionary, &AbSet::classAbSet, &Collection::classCollection,
                           &IObject::classIObject})
    EXPECT_EQ(id->isKindOf(c), 1) << c->className;
  EXPECT_EQ(d->isKindOf(&IdentityDictionary::classIdentityDictionary), 0);
  // Set is not among the ancestors of the dictionaries, although both kinds descend from AbSet.
  EXPECT_EQ(id->isKindOf(&Set::classSet), 0);
  // Collection and AbSet cannot be created through their records: they have no construct function,
  // and createObject answers null instead of failing.
  EXPECT_EQ(Collection::classCollection.createObject(), nullptr);
  EXPECT_EQ(AbSet::classAbSet.createObject(), nullptr);
  EXPECT_EQ(AbSet::classAbSet.construct, nullptr);
  EXPECT_EQ(Collection::classCollection.construct, nullptr);
}

TEST(Dictionary, CommaDelimitedPrintsTheValues) {
  auto d = dict();
  fill(d.get(), {{2, 20}, {1, 10}});
  CString out;
  d->commaDelimited(out);
  // Only the values are printed, in key order: key 1 gives 10 first although key 2 was stored
  // before it.
  EXPECT_EQ(out, "10, 20");
}

}  // namespace
