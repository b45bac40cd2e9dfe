// The model driver of the balanced trees, shared by the model test (random
// operation strings from fixed seeds) and the tree fuzzer (any bytes): a
// value tree against a std::set of ints and an identity tree over a pool of
// equal-valued objects against a std::set of addresses, with the AVL
// invariants, sizes, walks and reference counts checked after every step.
#pragma once

#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "btree_testing.h"
#include "vexbase_testing.h"

namespace btreemodel {

namespace detail {

inline int valueOf(const IObject* o) { return static_cast<const Integer*>(o)->getValue(); }

// A walk that records what it visits and stops at one value.
struct Stop {
  int at;
  std::vector<int> seen;
};

inline IObject* visit(IObject* e, void* d) {
  auto* s = static_cast<Stop*>(d);
  s->seen.push_back(valueOf(e));
  return valueOf(e) == s->at ? e : nullptr;
}

inline IObject* collectPointer(IObject* e, void* d) {
  static_cast<std::vector<IObject*>*>(d)->push_back(e);
  return nullptr;
}

// Objects of the identity pool: four values, many objects each.
constexpr int kPool = 64;
constexpr int kPoolValues = 4;

class Run {
 public:
  Run() {
    for (int i = 0; i < kPool; ++i) m_pool.push_back(Integer::create(i % kPoolValues));
  }
  ~Run() {
    m_values->delRef();
    m_ids->delRef();
    for (Integer* i : m_pool) i->delRef();
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // One step: the operation byte and its operand. Returns "" or what failed.
  std::string step(std::uint8_t op, std::uint8_t operand) {
    const int v = operand;
    Integer* key = Integer::create(v);
    std::string failure = apply(op % 8, op, v, key);
    key->delRef();
    if (failure.empty()) failure = check();
    return failure;
  }

  // At the end: every element is held by its tree only.
  std::string finish() {
    std::vector<IObject*> elements;
    m_values->eachDo(collectPointer, &elements);
    for (IObject* e : elements)
      if (vexbase::refCountOf(e) != 1) return "value element count at the end";
    return "";
  }

 private:
  std::string apply(int what, std::uint8_t op, int v, Integer* key) {
    switch (what) {
      case 0:
      case 1: {
        if (m_values->add(key) != key) return "add result";
        const bool fresh = m_model.insert(v).second;
        if (vexbase::refCountOf(key) != (fresh ? 2 : 1)) return "add reference";
        return "";
      }
      case 2:
      case 3: {
        IObject* r = m_values->remove(key);
        const bool present = m_model.erase(v) == 1;
        if ((r != nullptr) != present) return "remove result";
        if (r) {
          // The stored element, not the key, with the tree's reference.
          const bool ok = r != key && valueOf(r) == v && vexbase::refCountOf(r) == 1;
          r->delRef();
          if (!ok) return "removed element";
        }
        return "";
      }
      case 4: {
        IObject* f = m_values->find(key);
        const bool present = m_model.count(v) == 1;
        if ((f != nullptr) != present || (f && valueOf(f) != v)) return "find";
        if (m_values->includes(key) != (present ? 1 : 0)) return "includes";
        return checkWalk(static_cast<BTWalkOrder>(op / 8 % 4), v);
      }
      case 5: {
        Integer* e = m_pool[static_cast<std::size_t>(v) % m_pool.size()];
        m_ids->add(e);
        m_idModel.insert(reinterpret_cast<std::uintptr_t>(e));
        return "";
      }
      case 6: {
        Integer* e = m_pool[static_cast<std::size_t>(v) % m_pool.size()];
        if (m_ids->find(e) != (m_idModel.count(reinterpret_cast<std::uintptr_t>(e)) ? e : nullptr))
          return "identity find";
        IObject* r = m_ids->remove(e);
        const bool had = m_idModel.erase(reinterpret_cast<std::uintptr_t>(e)) == 1;
        if ((r == e) != had || (r == nullptr) == had) return "identity remove";
        if (r) r->delRef();
        return "";
      }
      default:
        return copyAndRemoveBelow(v);
    }
  }

  // Copies the value tree and takes the elements below v out of the copy
  // again through removeAll.
  std::string copyAndRemoveBelow(int v) {
    auto* copy = static_cast<Btree*>(m_values->copyObject());
    std::string failure;
    if (!btreetest::avlError(copy).empty() || copy->size() != m_values->size()) failure = "copy";
    Btree* low = Btree::create();
    for (int k : m_model) {
      if (k >= v) break;
      Integer* x = Integer::create(k);
      low->add(x);
      x->delRef();
    }
    copy->removeAll(low);
    long left = 0;
    for (int k : m_model) left += k >= v;
    if (failure.empty() && (copy->size() != left || !btreetest::avlError(copy).empty()))
      failure = "removeAll";
    low->delRef();
    copy->delRef();
    return failure;
  }

  std::string checkWalk(BTWalkOrder order, int stopAt) {
    Stop s{stopAt, {}};
    IObject* r = m_values->eachDo(visit, order, &s);
    if (order < BTInorder || order > BTPostorder)
      return !r && s.seen.empty() ? "" : "walk of an unknown order";
    const bool present = m_model.count(stopAt) == 1;
    if ((r != nullptr) != present) return "walk result";
    if (r && (valueOf(r) != stopAt || s.seen.back() != stopAt)) return "walk stop";
    if (order == BTInorder) {
      std::vector<int> expect;
      for (int v : m_model) {
        expect.push_back(v);
        if (v == stopAt) break;
      }
      if (s.seen != expect) return "in-order walk";
    } else if (!present && s.seen.size() != m_model.size()) {
      return "complete walk";
    }
    return "";
  }

  std::string check() {
    if (!btreetest::avlError(m_values).empty()) return "value tree invariant";
    if (m_values->size() != static_cast<long>(m_model.size())) return "value tree size";
    if (!btreetest::avlError(m_ids).empty()) return "identity tree invariant";
    if (m_ids->size() != static_cast<long>(m_idModel.size())) return "identity tree size";
    for (Integer* i : m_pool) {
      const bool in = m_idModel.count(reinterpret_cast<std::uintptr_t>(i)) == 1;
      if (vexbase::refCountOf(i) != (in ? 2 : 1)) return "identity element count";
    }
    std::vector<IObject*> seen;
    m_ids->eachDo(collectPointer, &seen);
    std::vector<std::uintptr_t> addrs;
    for (IObject* e : seen) addrs.push_back(reinterpret_cast<std::uintptr_t>(e));
    if (addrs != std::vector<std::uintptr_t>(m_idModel.begin(), m_idModel.end()))
      return "identity walk order";
    return "";
  }

  Btree* m_values = Btree::create();
  std::set<int> m_model;
  IdentityBtree* m_ids = IdentityBtree::create();
  std::vector<Integer*> m_pool;
  std::set<std::uintptr_t> m_idModel;
};

}  // namespace detail

/// Runs the operations in \p data, two bytes a step: the operation (its low
/// three bits: add, remove, find with a walk, identity add, identity remove,
/// copy and removeAll; bits 3 and 4 the walk order) and the operand (a value
/// 0..255, or an object of the identity pool). Returns "" or the first
/// failure with its step.
inline std::string run(const std::uint8_t* data, std::size_t size) {
  detail::Run r;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::string failure = r.step(data[i], data[i + 1]);
    if (!failure.empty()) return failure + " at step " + std::to_string(i / 2);
  }
  return r.finish();
}

}  // namespace btreemodel
