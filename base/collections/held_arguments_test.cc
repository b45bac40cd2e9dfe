// Arguments that only the receiver itself holds: a copy whose source is an
// element of the receiver, a removeAll whose argument is one of the
// dictionary's values, and a dictionary copied from itself. Run under ASan:
// before, the receiver's own clearing destroyed the argument it then read.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vexbase::Ref;

namespace {

int valueOf(const IObject* e) { return e ? static_cast<const Integer*>(e)->getValue() : -1; }

std::vector<int> values(const Collection* c) {
  std::vector<int> out;
  c->eachDo(
      [](IObject* e, void* v) -> IObject* {
        static_cast<std::vector<int>*>(v)->push_back(valueOf(e));
        return nullptr;
      },
      &out);
  return out;
}

void addInts(Collection* c, std::initializer_list<int> vs) {
  for (int v : vs) {
    Integer* n = Integer::create(v);
    c->add(n);
    n->delRef();
  }
}

// A receiver that holds the only reference to the source of its own copy.
struct HeldSource {
  std::string name;
  std::function<Collection*()> makeReceiver;  // new, empty
  std::function<Collection*()> makeSource;    // new, holding 1 2 3
  bool deep;
};

TEST(HeldArguments, CopyFromASourceOnlyTheReceiverHolds) {
  const auto tree123 = [] {
    Collection* t = Btree::create();
    addInts(t, {1, 2, 3});
    return t;
  };
  const auto seq123 = [] {
    Collection* s = OrderedCollection::create(16);
    addInts(s, {1, 2, 3});
    return s;
  };
  const std::vector<HeldSource> cases = {
      // clang-format off
      {"tree in a tree", [] { return Btree::create(); }, tree123, false},
      {"tree in a tree, deep", [] { return Btree::create(); }, tree123, true},
      {"sequence in a sequence", [] { return OrderedCollection::create(16); }, seq123, false},
      {"sequence in a sequence, deep", [] { return OrderedCollection::create(16); }, seq123, true},
      // clang-format on
  };
  for (const HeldSource& c : cases) {
    SCOPED_TRACE(c.name);
    Collection* receiver = c.makeReceiver();
    Collection* source = c.makeSource();
    receiver->add(source);
    source->delRef();  // the receiver holds the only reference now
    const IObject* r = c.deep ? receiver->deepCopyFrom(source) : receiver->copyFrom(source);
    EXPECT_EQ(r, source);
    EXPECT_EQ(values(receiver), (std::vector<int>{1, 2, 3}));
    receiver->delRef();
  }
}

TEST(HeldArguments, AssociationCopiedFromItsOwnValue) {
  Integer* k = Integer::create(7);
  Integer* v = Integer::create(8);
  Association* inner = Association::create(k, v);
  Association* outer = Association::create(inner, inner);
  inner->delRef();  // held only by outer now
  EXPECT_EQ(outer->copyFrom(inner), inner);
  EXPECT_EQ(outer->key(), k);
  EXPECT_EQ(outer->value(), v);
  outer->delRef();
  k->delRef();
  v->delRef();
}

// removeAll(c) of a dictionary whose value c holds keys of the dictionary:
// removing the first of them releases c, yet every key of c goes.
TEST(HeldArguments, DictionaryRemoveAllOfOneOfItsValues) {
  Dictionary* d = Dictionary::create();
  std::vector<Integer*> keys;
  for (int i = 0; i < 4; ++i) keys.push_back(Integer::create(i));
  OrderedCollection* c = OrderedCollection::create(16);
  for (Integer* k : keys) c->add(k);
  d->atPut(keys[0], c);  // c is the value of the lowest key
  for (int i = 1; i < 4; ++i) d->atPut(keys[i], keys[i]);
  c->delRef();  // held only by the dictionary now
  d->removeAll(c);
  EXPECT_EQ(d->size(), 0);
  d->delRef();
  for (Integer* k : keys) k->delRef();
}

// A dictionary copied from itself ends empty and still stores and finds.
TEST(HeldArguments, DictionaryCopiedFromItselfStaysUsable) {
  const std::vector<std::pair<std::string, std::function<void(Dictionary*)>>> copies = {
      // clang-format off
      {"copyFrom", [](Dictionary* d) { d->copyFrom(d); }},
      {"assignment", [](Dictionary* d) { *d = *d; }},
      {"deepCopyFrom", [](Dictionary* d) { d->deepCopyFrom(d); }},
      // clang-format on
  };
  for (bool identity : {false, true}) {
    for (const auto& [name, copy] : copies) {
      SCOPED_TRACE(name + (identity ? " (identity)" : ""));
      Dictionary* d = identity ? IdentityDictionary::create() : Dictionary::create();
      auto k = Ref<Integer>::adopt(Integer::create(1));
      auto v = Ref<Integer>::adopt(Integer::create(2));
      d->atPut(k.get(), v.get());
      copy(d);
      EXPECT_EQ(d->size(), 0);
      EXPECT_EQ(d->atPut(k.get(), v.get()), v.get());
      EXPECT_EQ(d->atGet(k.get()), v.get()) << "the value answered is stored";
      EXPECT_EQ(d->size(), 1);
      d->delRef();
    }
  }
}

// An atPut that cannot store answers null instead of the value.
TEST(HeldArguments, AtPutWithoutATreeAnswersNull) {
  Dictionary* d = Dictionary::create();
  d->clear(1);  // no tree until dataInit runs again
  auto k = Ref<Integer>::adopt(Integer::create(1));
  EXPECT_EQ(d->atPut(k.get(), k.get()), nullptr);
  EXPECT_EQ(d->size(), 0);
  d->delRef();
}

}  // namespace
