// The library's speed paths: direct forms of virtual operations, taken only
// for objects whose class is exactly the library class whose operation they
// stand for, so that a subclass always keeps its own virtual operations.
// Each rule that a speed path restates is written here once and used both by
// the plain operation and by the speed path. Every speed path carries a
// WARNING line naming the benchmark that pays for it; one that no benchmark
// pays for goes back to the plain call.
#pragma once

#include <vexbase/btree.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

#include "vexbase_testing.h"

namespace vexbase::detail {

/// True when the dynamic class of \p o is exactly \p T (its type_info, no
/// virtual call). A class that has two type_info objects fails the test and
/// takes the virtual path, never a wrong one.
template <class T>
bool isExactly(const IObject* o) {
  return &typeid(*o) == &typeid(T);
}

// --- the allocation of a class record's create-object

/// Memory for one object of \p size bytes, taken as a class record's
/// create-object takes it: the allocation hook is asked first. Null when the
/// hook fails the allocation or no memory is left.
inline void* objectMemory(std::size_t size) {
  return vexbaseTestAllocFails() ? nullptr : ::operator new(size, std::nothrow);
}

// --- the comparison rules of Integer::cmp, BtreeNode::cmp and Association::cmp

/// The order of two Integer values: the 32-bit two's-complement difference
/// \p a - \p b, wrapping on overflow. Callers and stored orders rely on this
/// exact value, not only on its sign.
inline int integerDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

/// An operand that is exactly an Integer, whose Integer::cmp a comparison
/// may answer from the value alone; null for anything else.
inline const Integer* exactInteger(const IObject* o) {
  return o && isExactly<Integer>(o) ? static_cast<const Integer*>(o) : nullptr;
}

/// What a node's element is compared with: the element of an `other` whose
/// class record is exactly BtreeNode's (\p plainNode) when it holds one,
/// else `other` itself; and what a node without an element tests for null
/// (that element of a plain node, else `other`).
struct NodeOperand {
  const IObject* compared;
  const IObject* emptyTest;
};
inline NodeOperand nodeOperand(const IObject* other, bool plainNode) {
  const IObject* v = plainNode ? static_cast<const BtreeNode*>(other)->value() : nullptr;
  return {v ? v : other, plainNode ? v : other};
}
/// A node holding \p e compared with \p x: the element's own cmp; a node
/// without an element is equal to null and below everything else.
inline int compareElement(const IObject* e, const NodeOperand& x) {
  if (!e) return x.emptyTest ? -1 : 0;
  return e->cmp(x.compared);
}

/// What an association's key is compared with: the key of an `other` whose
/// class record is exactly Association's (\p isAssociation), else `other`.
inline const IObject* associationOperand(const IObject* other, bool isAssociation) {
  return isAssociation ? static_cast<const Association*>(other)->key() : other;
}
/// An association with key \p k compared with \p operand: the key's own cmp;
/// an association without a key is equal to null and below everything else.
inline int compareKey(const IObject* k, const IObject* operand) {
  if (!k) return operand ? -1 : 0;
  return k->cmp(operand);
}

/// BtreeNode::cmp, and for an element that is exactly an Association also
/// Association::cmp, of a node that is exactly a BtreeNode, against one
/// object `x`, without their virtual dispatches. What the element (or the
/// association's key) is compared with depends on `x` alone, so it is worked
/// out once, asking `x` for its class record at most once, and a descent
/// uses it for every node on its path; other elements and every key are
/// still asked through their own virtual cmp.
// WARNING: performance-critical (btree_bench find and add, dictionary_bench atGet and atPut).
class KnownNodeCompare {
 public:
  explicit KnownNodeCompare(const IObject* x) {
    const CRuntimeClass* asked = nullptr;
    bool plainNode = false;
    // An exact Integer (the usual key) answers its own record, which is
    // neither a node's nor an association's, without being asked.
    const bool integer = x && isExactly<Integer>(x);
    if (x && !integer) {
      if (isExactly<BtreeNode>(x)) {
        plainNode = true;
      } else {
        asked = x->GetRuntimeClass();
        plainNode = asked == &BtreeNode::classBtreeNode;
      }
    }
    m_node = nodeOperand(x, plainNode);
    const IObject* arg = m_node.compared;
    bool association = false;
    if (arg == x && asked)
      association = asked == &Association::classAssociation;
    else if (arg && !(arg == x && integer))
      association = isExactly<Association>(arg) || arg->GetRuntimeClass() == &Association::classAssociation;
    m_key = associationOperand(arg, association);
    m_nodeInteger = exactInteger(m_node.compared);
    m_keyInteger = exactInteger(m_key);
  }

  /// The comparison of a node holding \p e with `x`. An element or key that
  /// is exactly an Integer, compared with an operand that is exactly an
  /// Integer too, is answered as its Integer::cmp answers, without the call.
  int operator()(const IObject* e) const {
    if (!e) return compareElement(e, m_node);
    const std::type_info& type = typeid(*e);
    if (&type == &typeid(Association)) {
      const IObject* k = static_cast<const Association*>(e)->key();
      if (m_keyInteger && k && isExactly<Integer>(k))
        return integerDifference(static_cast<const Integer*>(k)->getValue(), m_keyInteger->getValue());
      return compareKey(k, m_key);
    }
    if (m_nodeInteger && &type == &typeid(Integer))
      return integerDifference(static_cast<const Integer*>(e)->getValue(), m_nodeInteger->getValue());
    return compareElement(e, m_node);
  }

 private:
  NodeOperand m_node;
  const IObject* m_key;
  const Integer* m_nodeInteger;  // m_node.compared when exactly an Integer
  const Integer* m_keyInteger;   // m_key when exactly an Integer
};

}  // namespace vexbase::detail

// --- the growable array's own cursor moves -----------------------------------

// The exact-class tests of the growable array: a receiver that is exactly a
// GrowArray or an OrderedCollection moves its cursor with the library's own
// moves, which may then be called directly instead of through the virtual
// ones. (The public header declares the test; its only definitions are
// these, so that the header needs no run-time type information.)
// WARNING: performance-critical (sequences_bench add, eachDo, addFirst, addLast, removeFirst).
template <>
inline bool GrowArray::isExactly<GrowArray>() const {
  return vexbase::detail::isExactly<GrowArray>(this);
}
template <>
inline bool GrowArray::isExactly<OrderedCollection>() const {
  return vexbase::detail::isExactly<OrderedCollection>(this);
}
