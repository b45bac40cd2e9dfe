// Dictionaries against std::map under random operation sequences (fixed
// seeds, through the model driver shared with the dictionary fuzzer), and
// allocation-failure sweeps through every dictionary operation.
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

#include "dictionary_model.h"
#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

// Adopting takes over the creation reference, so the handle is the sole owner. In `num(3).get()`
// the handle lives until the end of the full expression, so whatever keeps the object must take
// its own reference during that call.
Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }
// The cast is unchecked, so only Integers or null may be passed. Null reads as -1, which stays
// unambiguous while the tests store no negative numbers.
int valueOf(const IObject* e) { return e ? static_cast<const Integer*>(e)->getValue() : -1; }

// Borrowed pointers that hold no references: an Entry may be dereferenced only while the
// dictionary still holds that association. After that, only comparing addresses makes sense.
struct Entry {
  const IObject* key;
  const IObject* value;
  const Association* assoc;
};

std::vector<Entry> entriesOf(const Dictionary* d) {
  std::vector<Entry> out;
  // The lambda captures nothing so that it converts to the plain callback pointer; the vector
  // travels through the data argument instead. Returning null keeps the walk going.
  d->assocDo(
      [](IObject* e, void* data) -> IObject* {
        auto* a = static_cast<Association*>(e);
        static_cast<std::vector<Entry>*>(data)->push_back({a->key(), a->value(), a});
        return nullptr;
      },
      &out);
  return out;
}

// The dictionary's invariants: every entry is an association held once, the
// walk is in strictly ascending key order, and size() counts the walk.
void expectSound(const Dictionary* d, const std::function<bool(const IObject*, const IObject*)>& less) {
  auto es = entriesOf(d);
  EXPECT_EQ(d->size(), static_cast<long>(es.size()));
  for (size_t i = 0; i < es.size(); ++i) {
    // At least one, not exactly one: after a completed copyFrom the source and the copy share each
    // association, which then has two holders.
    EXPECT_GE(refCountOf(es[i].assoc), 1);
    if (i > 0) {
      // Strictly less on neighbours rejects duplicates as well as disorder, and neighbours suffice
      // because the order is transitive.
      EXPECT_TRUE(less(es[i - 1].key, es[i].key)) << i;
    }
  }
}

bool byValue(const IObject* a, const IObject* b) { return valueOf(a) < valueOf(b); }
// The addresses are compared as integers because `<` on pointers to unrelated objects has no
// specified result in C++.
bool byAddress(const IObject* a, const IObject* b) {
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

// Random operation strings from fixed seeds (those of the two earlier model
// tests) through the model driver that the dictionary fuzzer runs too.
class DictionaryModel : public ::testing::TestWithParam<unsigned> {};

// The driver uses three bytes a step, so 3000 steps need 9000 bytes. The distribution draws ints
// and narrows them, since the standard does not allow it a byte-sized result type. A mismatch
// comes back as text naming the failed check and its step.
TEST_P(DictionaryModel, MatchesStdMapsByValueAndByKeyObject) {
  constexpr std::size_t kSteps = 3000;
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> ops(3 * kSteps);
  for (std::uint8_t& b : ops) b = static_cast<std::uint8_t>(byte(rng));
  EXPECT_EQ(dictionarymodel::run(ops.data(), ops.size(), kSteps), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, DictionaryModel, ::testing::Values(1u, 2u, 3u, 7u, 8u, 9u, 42u));

// --- allocation failures ----------------------------------------------------

// One operation under test, run on a dictionary of 20 entries.
struct Operation {
  // The name also steers the sweep: names beginning with "atPut" and the exact name "removeAll of
  // itself" are exempt from the check that the dictionary is unchanged.
  const char* name;
  // Objects the operation creates go into `results`, which keeps them alive for checking once the
  // failure hook is off.
  std::function<void(Dictionary* d, std::vector<Ref<IObject>>& results)> run;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      // clang-format off
      {"create Dictionary", [](Dictionary*, auto& r) { r.push_back(Ref<IObject>::adopt(Dictionary::create())); }},
      {"create IdentityDictionary", [](Dictionary*, auto& r) { r.push_back(Ref<IObject>::adopt(IdentityDictionary::create())); }},
      {"atPut of a new key", [](Dictionary* d, auto&) { d->atPut(num(1000).get(), num(1).get()); }},
      {"atPut of a present key", [](Dictionary* d, auto&) { d->atPut(num(3).get(), num(1).get()); }},
      {"keys", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->keys())); }},
      {"asArray", [](Dictionary* d, auto& r) { r.push_back(Ref<IObject>::adopt(d->asArray())); }},
      {"removeAll of itself", [](Dictionary* d, auto&) { d->removeAll(d); }},
      // clang-format on
      {"copyFrom",
       [](Dictionary* d, auto& r) {
         auto c = Ref<Dictionary>::adopt(Dictionary::create());
         // The copy is stored before it is filled, so a copyFrom that throws halfway still leaves
         // its target to be checked for soundness.
         r.push_back(Ref<IObject>::retain(c.get()));
         c->copyFrom(d);
       }},
      {"deepCopyFrom",
       [](Dictionary* d, auto& r) {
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
        // Fails the first creation, then the second, and so on until the operation gets through:
        // one that creates three objects completes at nth = 4. The bound of 100 ends a sweep that
        // never completes, which the check after the loop reports.
        for (unsigned long nth = 1; !completed && nth < 100; ++nth) {
          // Declared outside the block so that the objects outlive the dictionary and the results.
          // Once those are gone, a count above 1 is a leaked reference.
          std::vector<Ref<Integer>> objects;
          {
            Ref<Dictionary> d = identity ? Ref<Dictionary>::adopt(IdentityDictionary::create())
                                         : Ref<Dictionary>::adopt(Dictionary::create());
            for (int i = 0; i < 20; ++i) {
              objects.push_back(num(i));
              // 7 and 20 share no factor, so the values are 0 to 19 in another order (key 3 gets
              // 1). Hence removeAll of itself names every key by value, while by identity no value
              // object is a key.
              objects.push_back(num(i * 7 % 20));
              d->atPut(objects[objects.size() - 2].get(), objects.back().get());
            }
            const auto before = entriesOf(d.get());
            std::vector<Ref<IObject>> results;
            // Armed only after the setup, so that nth counts the operation's own creations, and
            // disarmed before the checks.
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
                // The order follows the result's class, not the source's: copyFrom fills a plain
                // Dictionary even in the identity runs, and that one is sorted by value.
                const bool byKeyObject = r->isKindOf(&IdentityDictionary::classIdentityDictionary);
                expectSound(static_cast<Dictionary*>(r.get()), byKeyObject ? byAddress : byValue);
              }
            // Operations that do not change the dictionary leave it exactly as it was.
            if (std::string(op.name).rfind("atPut", 0) != 0 &&
                std::string(op.name) != "removeAll of itself") {
              auto after = entriesOf(d.get());
              ASSERT_EQ(after.size(), before.size());
              // Comparing association addresses is stricter than comparing contents: an entry
              // rebuilt with the same key and value would fail.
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
  // Key and value exist before the hook is armed, so both counted creations happen inside atPut.
  // Whichever fails, the counts of 1 below show that atPut gave back any hold it had taken on
  // them.
  for (unsigned long nth = 1; nth <= 2; ++nth) {
    vexbaseFailCreateAt(nth, false);
    EXPECT_THROW(d->atPut(k.get(), v.get()), IObjectError);
    vexbaseFailCreateAt(0, false);
    EXPECT_EQ(d->size(), 0);
    EXPECT_EQ(refCountOf(k.get()), 1);
    EXPECT_EQ(refCountOf(v.get()), 1);
  }
  // The same dictionary must still accept the key after both failures.
  d->atPut(k.get(), v.get());
  EXPECT_EQ(d->atGet(k.get()), v.get());
}

}  // namespace
