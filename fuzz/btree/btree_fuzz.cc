// Differential fuzzer of Btree and IdentityBtree. Each input byte pair is one
// operation and its operand; after every step both trees are checked against
// a std::set model, the AVL invariants and the reference counts.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "vexbase_testing.h"
#include "btree_testing.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "btree fuzz: %s\n", what);
    std::abort();
  }
}

int valueOf(const IObject* o) { return static_cast<const Integer*>(o)->getValue(); }

struct Stop {
  int at;
  std::vector<int> seen;
};

IObject* visit(IObject* e, void* d) {
  Stop* s = static_cast<Stop*>(d);
  s->seen.push_back(valueOf(e));
  return valueOf(e) == s->at ? e : nullptr;
}

// The value tree and its model.
struct Values {
  Btree* tree = Btree::create();
  std::set<int> model;

  void check() {
    require(btreetest::avlError(tree).empty(), "value tree invariant");
    require(tree->size() == static_cast<long>(model.size()), "value tree size");
  }
  void checkWalk(BTWalkOrder order, int stopAt) {
    Stop s{stopAt, {}};
    IObject* r = tree->eachDo(visit, order, &s);
    if (order < BTInorder || order > BTPostorder) {
      require(!r && s.seen.empty(), "walk of an unknown order");
      return;
    }
    bool present = model.count(stopAt) == 1;
    require((r != nullptr) == present, "walk result");
    if (r) require(valueOf(r) == stopAt && s.seen.back() == stopAt, "walk stop");
    if (order == BTInorder) {
      std::vector<int> expect;
      for (int v : model) {
        expect.push_back(v);
        if (v == stopAt) break;
      }
      require(s.seen == expect, "in-order walk");
    } else if (!present) {
      require(s.seen.size() == model.size(), "complete walk");
    }
  }
};

// The identity tree over a pool of equal-valued objects, and its model.
struct Identities {
  IdentityBtree* tree = IdentityBtree::create();
  std::vector<Integer*> pool;
  std::set<std::uintptr_t> model;

  Identities() {
    for (int i = 0; i < 16; ++i) pool.push_back(Integer::create(i % 2));
  }
  void check() {
    require(btreetest::avlError(tree).empty(), "identity tree invariant");
    require(tree->size() == static_cast<long>(model.size()), "identity tree size");
    for (Integer* i : pool) {
      bool in = model.count(reinterpret_cast<std::uintptr_t>(i)) == 1;
      require(vexbase::refCountOf(i) == (in ? 2 : 1), "identity element count");
    }
  }
  ~Identities() {
    tree->delRef();
    for (Integer* i : pool) i->delRef();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values vals;
  Identities ids;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const int op = data[i] % 8;
    const int v = data[i + 1] % 64;
    Integer* key = Integer::create(v);
    switch (op) {
      case 0:
      case 1: {
        vals.tree->add(key);
        bool fresh = vals.model.insert(v).second;
        require(vexbase::refCountOf(key) == (fresh ? 2 : 1), "add reference");
        break;
      }
      case 2:
      case 3: {
        IObject* r = vals.tree->remove(key);
        require((r != nullptr) == (vals.model.erase(v) == 1), "remove result");
        if (r) {
          require(valueOf(r) == v && vexbase::refCountOf(r) == 1, "removed element");
          r->delRef();
        }
        break;
      }
      case 4:
        require((vals.tree->find(key) != nullptr) == (vals.model.count(v) == 1), "find");
        vals.checkWalk(static_cast<BTWalkOrder>(data[i] / 8 % 4), v);
        break;
      case 5: {
        Integer* e = ids.pool[v % ids.pool.size()];
        ids.tree->add(e);
        ids.model.insert(reinterpret_cast<std::uintptr_t>(e));
        break;
      }
      case 6: {
        Integer* e = ids.pool[v % ids.pool.size()];
        IObject* r = ids.tree->remove(e);
        bool had = ids.model.erase(reinterpret_cast<std::uintptr_t>(e)) == 1;
        require((r == e) == had && (r == nullptr) == !had, "identity remove");
        if (r) r->delRef();
        break;
      }
      default: {
        // Copy the value tree and take the elements below v out of the copy
        // again through removeAll.
        Btree* copy = static_cast<Btree*>(vals.tree->copyObject());
        require(btreetest::avlError(copy).empty() && copy->size() == vals.tree->size(),
                "copy");
        Btree* low = Btree::create();
        for (int k : vals.model) {
          if (k >= v) break;
          Integer* x = Integer::create(k);
          low->add(x);
          x->delRef();
        }
        copy->removeAll(low);
        long left = 0;
        for (int k : vals.model) left += k >= v;
        require(copy->size() == left && btreetest::avlError(copy).empty(), "removeAll");
        low->delRef();
        copy->delRef();
        break;
      }
    }
    key->delRef();
    vals.check();
    ids.check();
  }
  vals.tree->delRef();
  return 0;
}
