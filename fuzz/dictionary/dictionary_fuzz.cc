// Differential fuzzer of Dictionary and IdentityDictionary. The input is a
// sequence of operations, each an opcode byte and two operand bytes; after
// every step both dictionaries are checked against their std::map models,
// key order and reference counts. Everything is released at the end, and
// every key and value object must then be back to its own single reference.
#include <vexbase/dictionary.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "vexbase_testing.h"

using vexbase::Ref;
using vexbase::refCountOf;

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "dictionary fuzz: %s\n", what);
    std::abort();
  }
}

constexpr int kNull = -1;  // model value of an entry stored with a null value
constexpr int kPool = 16;  // key objects of the identity dictionary

int valueOf(const IObject* o) { return o ? static_cast<const Integer*>(o)->getValue() : kNull; }

Ref<Integer> num(int v) { return Ref<Integer>::adopt(Integer::create(v)); }

struct Seen {
  std::vector<const Association*> assocs;
};

IObject* collect(IObject* e, void* data) {
  static_cast<Seen*>(data)->assocs.push_back(static_cast<Association*>(e));
  return nullptr;
}

std::vector<const Association*> entries(const Dictionary* d) {
  Seen s;
  d->assocDo(collect, &s);
  return s.assocs;
}

// The entries, walked in key order, match the model.
void checkValues(const Dictionary* d, const std::map<int, int>& model) {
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

  void step(uint8_t op, uint8_t a, uint8_t b) {
    const int k = a % 32;
    const int v = b;
    switch (op % 14) {
      case 0:
        d->atPut(num(k).get(), num(v).get());
        model[k] = v;
        break;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    State s;
    for (size_t i = 0; i + 2 < size && i < 3 * 400; i += 3) {
      try {
        s.step(data[i], data[i + 1], data[i + 2]);
      } catch (IObjectError) {
        // Only the failure step creates objects under the hook, and it
        // catches its own failures; anything else is a fault.
        require(false, "unexpected creation failure");
      }
    }
    s.d.reset();
    s.id.reset();
    for (auto& p : s.pool) require(refCountOf(p.get()) == 1, "pool object still held");
  }
  return 0;
}
