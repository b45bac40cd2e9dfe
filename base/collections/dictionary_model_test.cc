// Dictionaries against std::map under random operation sequences (fixed
// seeds), and allocation-failure sweeps through every dictionary operation.
#include <vexbase/dictionary.h>

#include <vexbase/btree.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }
int valueOf(const IObject* e) { return e ? static_cast<const Integer*>(e)->getValue() : -1; }

struct Entry {
  const IObject* key;
  const IObject* value;
  const Association* assoc;
};

std::vector<Entry> entriesOf(const Dictionary* d) {
  std::vector<Entry> out;
  d->assocDo([](IObject* e, void* data) -> IObject* {
    auto* a = static_cast<Association*>(e);
    static_cast<std::vector<Entry>*>(data)->push_back({a->key(), a->value(), a});
    return nullptr;
  }, &out);
  return out;
}

// The dictionary's invariants: every entry is an association held once, the
// walk is in strictly ascending key order, and size() counts the walk.
void expectSound(const Dictionary* d, const std::function<bool(const IObject*, const IObject*)>& less) {
  auto es = entriesOf(d);
  EXPECT_EQ(d->size(), static_cast<long>(es.size()));
  for (size_t i = 0; i < es.size(); ++i) {
    EXPECT_GE(refCountOf(es[i].assoc), 1);
    if (i > 0) {
      EXPECT_TRUE(less(es[i - 1].key, es[i].key)) << i;
    }
  }
}

bool byValue(const IObject* a, const IObject* b) { return valueOf(a) < valueOf(b); }
bool byAddress(const IObject* a, const IObject* b) {
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

TEST(DictionaryModel, MatchesStdMapUnderRandomOperations) {
  for (unsigned seed : {1u, 2u, 3u, 42u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto d = Ref<Dictionary>::adopt(Dictionary::create());
    std::map<int, int> model;
    std::vector<Ref<Integer>> values;  // keep every value alive to compare identities
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    for (int step = 0; step < 3000; ++step) {
      const int k = pick(48);
      auto key = num(k);  // a fresh key object each time: matched by value
      switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
          values.push_back(num(pick(1000)));
          EXPECT_EQ(d->atPut(key.get(), values.back().get()), values.back().get());
          model[k] = values.back()->getValue();
          break;
        }
        case 3: {
          auto it = model.find(k);
          IObject* got = d->atGet(key.get());
          EXPECT_EQ(got != nullptr, it != model.end());
          if (it != model.end()) {
            EXPECT_EQ(valueOf(got), it->second);
          }
          break;
        }
        case 4: {
          auto a = Ref<Association>::adopt(d->removeKey(key.get()));
          EXPECT_EQ(static_cast<bool>(a), model.erase(k) == 1);
          if (a) {
            EXPECT_EQ(refCountOf(a.get()), 1);
          }
          break;
        }
        case 5: {
          auto ks = Ref<GrowArray>::adopt(GrowArray::create(8));
          for (int i = 0; i < 3; ++i) {
            const int r = pick(48);
            ks->add(num(r).get());
            model.erase(r);
          }
          d->removeAll(ks.get());
          break;
        }
        case 6: {
          auto copy = Ref<Dictionary>::adopt(Dictionary::create());
          ASSERT_EQ(copy->copyFrom(d.get()), d.get());
          ASSERT_EQ(copy->size(), static_cast<long>(model.size()));
          auto ks = Ref<GrowArray>::adopt(copy->keys());
          long i = 0;
          for (auto& [mk, mv] : model) {
            EXPECT_EQ(valueOf(ks->atGet(i)), mk);
            EXPECT_EQ(valueOf(copy->atGet(ks->atGet(i))), mv);
            ++i;
          }
          break;
        }
        default:
          EXPECT_EQ(d->includesKey(key.get()), model.count(k) == 1 ? 1 : 0);
          break;
      }
      ASSERT_EQ(d->size(), static_cast<long>(model.size()));
      if (step % 100 == 0) expectSound(d.get(), byValue);
    }
    auto es = entriesOf(d.get());
    ASSERT_EQ(es.size(), model.size());
    size_t i = 0;
    for (auto& [mk, mv] : model) {
      EXPECT_EQ(valueOf(es[i].key), mk);
      EXPECT_EQ(valueOf(es[i].value), mv);
      EXPECT_EQ(refCountOf(es[i].assoc), 1);
      ++i;
    }
    d.reset();
    for (auto& v : values) EXPECT_EQ(refCountOf(v.get()), 1);
  }
}

TEST(IdentityDictionaryModel, MatchesStdMapByKeyObjectUnderRandomOperations) {
  for (unsigned seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Ref<Integer>> pool;  // equal values among distinct objects
    for (int i = 0; i < 40; ++i) pool.push_back(num(i % 6));
    auto d = Ref<IdentityDictionary>::adopt(IdentityDictionary::create());
    std::map<const IObject*, const IObject*, bool (*)(const IObject*, const IObject*)> model(byAddress);

    for (int step = 0; step < 3000; ++step) {
      Integer* key = pool[static_cast<size_t>(pick(40))].get();
      Integer* value = pool[static_cast<size_t>(pick(40))].get();
      switch (pick(5)) {
        case 0:
        case 1:
          d->atPut(key, value);
          model[key] = value;
          break;
        case 2: {
          auto a = Ref<Association>::adopt(d->removeKey(key));
          EXPECT_EQ(static_cast<bool>(a), model.erase(key) == 1);
          break;
        }
        case 3: {
          // An equal key object that is not stored is never found.
          auto stranger = num(key->getValue());
          EXPECT_EQ(d->atGet(stranger.get()), nullptr);
          break;
        }
        default: {
          auto it = model.find(key);
          EXPECT_EQ(d->atGet(key), it == model.end() ? nullptr : it->second);
          break;
        }
      }
      ASSERT_EQ(d->size(), static_cast<long>(model.size()));
    }
    expectSound(d.get(), byAddress);
    auto es = entriesOf(d.get());
    ASSERT_EQ(es.size(), model.size());
    size_t i = 0;
    for (auto& [mk, mv] : model) {
      EXPECT_EQ(es[i].key, mk);
      EXPECT_EQ(es[i].value, mv);
      ++i;
    }
    d.reset();
    for (auto& p : pool) EXPECT_EQ(refCountOf(p.get()), 1);
  }
}

// --- allocation failures ----------------------------------------------------

// One operation under test, run on a dictionary of 20 entries.
struct Operation {
  const char* name;
  std::function<void(Dictionary* d, std::vector<Ref<IObject>>& results)> run;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"create Dictionary", [](Dictionary*, auto& r) { r.push_back(Ref<IObject>::adopt(Dictionary::create())); }},
      {"create IdentityDictionary", [](Dictionary*, auto& r) { r.push_back(Ref<IObject>::adopt(IdentityDictionary::create())); }},
      {"atPut of a new key", [](Dictionary* d, auto&) { d->atPut(num(1000).get(), num(1).get()); }},
      {"atPut of a present key", [](Dictionary* d, auto&) { d->atPut(num(3).get(), num(1).get()); }},
      {"keys", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->keys())); }},
      {"asArray", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->asArray())); }},
      {"removeAll of itself", [](Dictionary* d, auto&) { d->removeAll(d); }},
      {"copyFrom", [](Dictionary* d, auto& r) {
         auto c = Ref<Dictionary>::adopt(Dictionary::create());
         r.push_back(Ref<IObject>::retain(c.get()));
         c->copyFrom(d);
       }},
      {"deepCopyFrom", [](Dictionary* d, auto& r) {
         auto c = Ref<Dictionary>::adopt(Dictionary::create());
         r.push_back(Ref<IObject>::retain(c.get()));
         c->deepCopyFrom(d);
       }},
      {"copyObject", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->copyObject())); }},
      {"deepCopy", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->deepCopy())); }},
  };
  return ops;
}

TEST(DictionaryAllocationFailures, EachOperationCompletesOrThrowsAndLeaksNothing) {
  for (bool identity : {false, true}) {
    for (const Operation& op : operations()) {
      for (bool sticky : {false, true}) {
        SCOPED_TRACE(std::string(op.name) + (identity ? " identity" : "") + (sticky ? " sticky" : ""));
        bool completed = false;
        for (unsigned long nth = 1; !completed && nth < 100; ++nth) {
          std::vector<Ref<Integer>> objects;
          {
            Ref<Dictionary> d = identity ? Ref<Dictionary>::adopt(IdentityDictionary::create())
                                         : Ref<Dictionary>::adopt(Dictionary::create());
            for (int i = 0; i < 20; ++i) {
              objects.push_back(num(i));
              objects.push_back(num(i * 7 % 20));
              d->atPut(objects[objects.size() - 2].get(), objects.back().get());
            }
            const auto before = entriesOf(d.get());
            std::vector<Ref<IObject>> results;
            vexbaseFailCreateAt(nth, sticky);
            try {
              op.run(d.get(), results);
              completed = true;
            } catch (IObjectError e) {
              EXPECT_EQ(e, createFailed);
            }
            vexbaseFailCreateAt(0, false);
            expectSound(d.get(), identity ? byAddress : byValue);
            for (auto& r : results)
              if (r && r->isKindOf(&Dictionary::classDictionary)) {
                const bool byKeyObject = r->isKindOf(&IdentityDictionary::classIdentityDictionary);
                expectSound(static_cast<Dictionary*>(r.get()), byKeyObject ? byAddress : byValue);
              }
            // Operations that do not change the dictionary leave it exactly as it was.
            if (std::string(op.name).rfind("atPut", 0) != 0 && std::string(op.name) != "removeAll of itself") {
              auto after = entriesOf(d.get());
              ASSERT_EQ(after.size(), before.size());
              for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].assoc, before[i].assoc);
            }
          }
          for (auto& o : objects) EXPECT_EQ(refCountOf(o.get()), 1) << nth;
        }
        EXPECT_TRUE(completed);
      }
    }
  }
}

// A failure while a new key goes in leaves the dictionary without it.
TEST(DictionaryAllocationFailures, AtPutOfANewKeyIsAllOrNothing) {
  auto d = Ref<Dictionary>::adopt(Dictionary::create());
  auto k = num(1), v = num(2);
  for (unsigned long nth = 1; nth <= 2; ++nth) {
    vexbaseFailCreateAt(nth, false);
    EXPECT_THROW(d->atPut(k.get(), v.get()), IObjectError);
    vexbaseFailCreateAt(0, false);
    EXPECT_EQ(d->size(), 0);
    EXPECT_EQ(refCountOf(k.get()), 1);
    EXPECT_EQ(refCountOf(v.get()), 1);
  }
  d->atPut(k.get(), v.get());
  EXPECT_EQ(d->atGet(k.get()), v.get());
}

}  // namespace
