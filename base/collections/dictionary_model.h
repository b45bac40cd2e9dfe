// The model driver of the dictionaries, shared by the model test (random
// operation strings from fixed seeds) and the dictionary fuzzer (any bytes):
// a Dictionary against a std::map of ints and an IdentityDictionary over a
// pool of equal-valued key objects against a map of key addresses, with key
// order, values, copies, removals, allocation failures and reference counts
// checked after every step.
#pragma once

#include <vexbase/dictionary.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vexbase_testing.h"

namespace dictionarymodel {

namespace detail {

using vexbase::Ref;
using vexbase::refCountOf;

// The first check that fails ends the run with its text.
struct Failure {
  const char* what;
};

inline void require(bool ok, const char* what) {
  if (!ok) throw Failure{what};
}

constexpr int kNull = -1;  // model value of an entry stored with a null value
constexpr int kPool = 16;  // key objects of the identity dictionary

inline int valueOf(const IObject* o) { return o ? static_cast<const Integer*>(o)->getValue() : kNull; }

inline Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }

struct Seen {
  std::vector<const Association*> assocs;
};

inline IObject* collect(IObject* e, void* data) {
  static_cast<Seen*>(data)->assocs.push_back(static_cast<Association*>(e));
  return nullptr;
}

inline std::vector<const Association*> entries(const Dictionary* d) {
  Seen s;
  d->assocDo(collect, &s);
  return s.assocs;
}

// The entries, walked in key order, match the model.
inline void checkValues(const Dictionary* d, const std::map<int, int>& model) {
  auto es = entries(d);
  require(d->size() == static_cast<long>(model.size()), "size");
  require(es.size() == model.size(), "walk length");
  size_t i = 0;
  for (auto& [k, v] : model) {
    require(es[i]->GetRuntimeClass() == &Association::classAssociation, "element class");
    require(valueOf(es[i]->key()) == k, "key order");
    require(valueOf(es[i]->value()) == v, "value");
    ++i;
  }
}

struct State {
  Ref<Dictionary> d = Ref<Dictionary>::adopt(Dictionary::create());
  std::map<int, int> model;
  std::vector<Ref<Integer>> pool;
  Ref<IdentityDictionary> id = Ref<IdentityDictionary>::adopt(IdentityDictionary::create());
  std::map<std::uintptr_t, size_t> idModel;  // key address -> pool index of the value

  State() {
    for (int i = 0; i < kPool; ++i) pool.push_back(num(i % 4));  // equal values, distinct objects
  }

  static std::uintptr_t address(const IObject* o) { return reinterpret_cast<std::uintptr_t>(o); }

  void checkIdentity() {
    auto es = entries(id.get());
    require(id->size() == static_cast<long>(idModel.size()), "identity size");
    require(es.size() == idModel.size(), "identity walk length");
    size_t i = 0;
    for (auto& [addr, vi] : idModel) {
      require(address(es[i]->key()) == addr, "identity key order");
      require(es[i]->value() == pool[vi].get(), "identity value");
      ++i;
    }
  }

  void step(std::uint8_t op, std::uint8_t a, std::uint8_t b) {
    const int k = a % 32;
    const int v = b;
    switch (op % 14) {
      case 0: {
        auto value = num(v);
        require(d->atPut(num(k).get(), value.get()) == value.get(), "atPut result");
        model[k] = v;
        break;
      }
      case 1: {
        auto it = model.find(k);
        IObject* got = d->atGet(num(k).get());
        require(valueOf(got) == (it == model.end() ? kNull : it->second), "atGet");
        require(d->includesKey(num(k).get()) == (got != nullptr ? 1 : 0), "includesKey");
        break;
      }
      case 2: {
        auto removed = Ref<Association>::adopt(d->removeKey(num(k).get()));
        require(static_cast<bool>(removed) == (model.erase(k) == 1), "removeKey");
        if (removed) require(refCountOf(removed.get()) == 1, "removed association is the caller's");
        break;
      }
      case 3: {
        auto keys = Ref<GrowArray>::adopt(GrowArray::create(4));
        for (int key : {k, v % 32}) {
          keys->add(num(key).get());
          model.erase(key);
        }
        d->removeAll(keys.get());
        break;
      }
      case 4:
      case 5: {
        auto copy = Ref<Dictionary>::adopt(Dictionary::create());
        const IObject* r = op % 14 == 4 ? copy->copyFrom(d.get()) : copy->deepCopyFrom(d.get());
        require(r == d.get(), "copy result");
        checkValues(copy.get(), model);
        auto mine = entries(d.get()), theirs = entries(copy.get());
        for (size_t i = 0; i < mine.size(); ++i)
          require((mine[i] == theirs[i]) == (op % 14 == 4), "copy shares associations only when shallow");
        break;
      }
      case 6: {
        auto value = num(v);
        int lowest = kNull;
        for (auto& [mk, mv] : model)
          if (mv == v) {
            lowest = mk;
            break;
          }
        require(d->includes(value.get()) == (lowest != kNull ? 1 : 0), "includes looks at values");
        require(valueOf(d->keyAtValue(value.get())) == lowest, "keyAtValue");
        break;
      }
      case 7:
        id->atPut(pool[a % kPool].get(), pool[b % kPool].get());
        idModel[address(pool[a % kPool].get())] = b % kPool;
        break;
      case 8: {
        auto removed = Ref<Association>::adopt(id->removeKey(pool[a % kPool].get()));
        require(static_cast<bool>(removed) == (idModel.erase(address(pool[a % kPool].get())) == 1),
                "identity removeKey");
        break;
      }
      case 9:
        // An equal key that is not one of the stored objects is never found.
        require(id->atGet(num(a % 4).get()) == nullptr, "identity lookup by an equal object");
        break;
      case 10: {
        std::vector<int> values;
        for (auto& [mk, mv] : model)
          if (mv != kNull) values.push_back(mv);
        for (int value : values) model.erase(value);
        d->removeAll(d.get());
        break;
      }
      case 11:
        d->atPut(num(k).get(), nullptr);
        model[k] = kNull;
        break;
      case 12: {
        auto keys = Ref<GrowArray>::adopt(d->keys());
        require(keys->size() == static_cast<long>(model.size()), "keys size");
        long i = 0;
        for (auto& entry : model) require(valueOf(keys->atGet(i++)) == entry.first, "keys order");
        break;
      }
      default: {
        // A new key under allocation failure: all or nothing.
        vexbaseFailCreateAt(1 + b % 3, (b & 0x80) != 0);
        bool stored = true;
        try {
          d->atPut(num(k).get(), num(v).get());
        } catch (IObjectError e) {
          require(e == createFailed, "failure value");
          stored = false;
        }
        vexbaseFailCreateAt(0, false);
        if (stored) model[k] = v;
        break;
      }
    }
    checkValues(d.get(), model);
    checkIdentity();
  }
};

}  // namespace detail

/// The most steps a fuzz input runs, so that a long input stays quick.
constexpr std::size_t kFuzzSteps = 400;

/// Runs the operations in \p data, three bytes a step (an operation and two
/// operands), at most \p mostSteps of them, then releases both dictionaries:
/// every association must have been held once and every pool object must be
/// back to its single reference. Returns "" or the first failure with its
/// step.
inline std::string run(const std::uint8_t* data, std::size_t size, std::size_t mostSteps) {
  using namespace detail;
  std::size_t at = 0;
  try {
    State s;
    for (std::size_t i = 0; i + 2 < size && at < mostSteps; i += 3, ++at) {
      try {
        s.step(data[i], data[i + 1], data[i + 2]);
      } catch (IObjectError) {
        // Only the failure step creates objects under the hook, and it
        // catches its own failures; anything else is a fault.
        require(false, "unexpected creation failure");
      }
    }
    for (const Association* a : entries(s.d.get()))
      require(refCountOf(a) == 1, "association held more than once");
    s.d.reset();
    s.id.reset();
    for (auto& p : s.pool) require(refCountOf(p.get()) == 1, "pool object still held");
  } catch (Failure f) {
    vexbaseFailCreateAt(0, false);
    return std::string(f.what) + " at step " + std::to_string(at);
  }
  return "";
}

}  // namespace dictionarymodel
