// Dictionary lookups with keys of application classes: the keys' own cmp
// decides matching and order, whether or not the class has a class record.
#include <vexbase/dictionary.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <new>
#include <vector>

using vexbase::Ref;

namespace {

int g_keyCmpCalls = 0;

// A key matching by its value modulo 10, with a class record of its own.
class DigitKey : public IObject {
  VEXBASE_DECLARE_CLASS(DigitKey)
  static DigitKey* create(int v) {
    auto* k = static_cast<DigitKey*>(newObject(&classDigitKey));
    k->value = v;
    return k;
  }
  int cmp(const IObject* other) const override {
    ++g_keyCmpCalls;
    const auto* o = static_cast<const DigitKey*>(IObject::typeSafeCast(other, &classDigitKey));
    return o ? value % 10 - o->value % 10 : 1;
  }
  int value = 0;

 protected:
  DigitKey() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(DigitKey, IObject);

// An Integer ordered backwards, written without the class macros: it answers
// Integer's class record, and only its dynamic type tells it apart.
class BackwardInteger : public Integer {
 public:
  static CRuntimeClass record;
  static BackwardInteger* create(int v) {
    auto* i = static_cast<BackwardInteger*>(newObject(&record));
    i->setValue(v);
    return i;
  }
  int cmp(const IObject* other) const override {
    ++g_keyCmpCalls;
    return -Integer::cmp(other);
  }
};
CRuntimeClass BackwardInteger::record = {"BackwardInteger",
                                         sizeof(BackwardInteger),
                                         0xFFFFu,
                                         [](void* p) { ::new (p) BackwardInteger; },
                                         [] { return &Integer::classInteger; },
                                         nullptr};

IObject* collectKey(IObject* k, void* out) {
  static_cast<std::vector<IObject*>*>(out)->push_back(k);
  return nullptr;
}

TEST(DictionaryUserKeys, TheKeysOwnCmpMatchesAndOrders) {
  struct Row {
    const char* what;
    IObject* (*make)(int);
    int probeShift;   // a probe made from value + shift equals the key
    bool descending;  // the class orders its values backwards
  };
  const Row rows[] = {
      {"key class with a record", [](int v) -> IObject* { return DigitKey::create(v); }, 10, false},
      {"key class without a record", [](int v) -> IObject* { return BackwardInteger::create(v); }, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto d = Ref<Dictionary>::adopt(Dictionary::create());
    std::vector<Ref<IObject>> keys;
    auto value = Ref<Integer>::adopt(Integer::create(0));
    for (int v : {3, 1, 2}) {
      keys.push_back(Ref<IObject>::adopt(r.make(v)));
      d->atPut(keys.back().get(), value.get());
    }
    ASSERT_EQ(d->size(), 3);

    // Probes are other objects of the same class, equal under its cmp.
    for (int v : {3, 1, 2}) {
      auto probe = Ref<IObject>::adopt(r.make(v + r.probeShift));
      g_keyCmpCalls = 0;
      Association* a = d->associationAt(probe.get());
      ASSERT_NE(a, nullptr) << v;
      EXPECT_GT(g_keyCmpCalls, 0);
      EXPECT_EQ(a->key(), keys[v == 3 ? 0 : v == 1 ? 1 : 2].get());
      EXPECT_EQ(d->atGet(probe.get()), value.get());
      EXPECT_EQ(d->includesKey(probe.get()), 1);
    }
    auto absent = Ref<IObject>::adopt(r.make(4));
    EXPECT_EQ(d->atGet(absent.get()), nullptr);

    std::vector<IObject*> order;
    d->keysDoWith(collectKey, &order);
    std::vector<IObject*> expect = {keys[1].get(), keys[2].get(), keys[0].get()};  // 1 2 3
    if (r.descending) expect = {keys[0].get(), keys[2].get(), keys[1].get()};      // 3 2 1
    EXPECT_EQ(order, expect);

    auto again = Ref<IObject>::adopt(r.make(2));
    Association* removed = d->removeKey(again.get());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->key(), keys[2].get());
    removed->delRef();
    EXPECT_EQ(d->size(), 2);
    EXPECT_EQ(d->atGet(again.get()), nullptr);
  }
}

}  // namespace
