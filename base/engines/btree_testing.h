// Test aids for the balanced trees: read access to the protected structure,
// a printable shape and a full check of the AVL invariants. Shared by the
// tree tests and the tree fuzzer.
#pragma once

#include <string>

#include <vexbase/btree.h>

#include "vexbase_testing.h"

namespace btreetest {

/// Reads the protected links and balance of a node.
struct NodePeek : BtreeNode {
  static BtreeNode* left(const BtreeNode* n) { return (n->*(&NodePeek::leftNode))(); }
  static BtreeNode* right(const BtreeNode* n) { return (n->*(&NodePeek::rightNode))(); }
  static int balance(const BtreeNode* n) { return (n->*(&NodePeek::getBalance))(); }
};

/// Reads the protected root and last comparison of a tree.
struct TreePeek : Btree {
  static BtreeNode* root(const Btree* t) { return (t->*(&TreePeek::rootNode))(); }
  static int lastCmp(const Btree* t) { return (t->*(&TreePeek::getChangeData))().lastCmp; }
  static const ChangeData& change(const Btree* t) { return (t->*(&TreePeek::getChangeData))(); }
};

/// Shape of the subtree `n` in pre-order: "label(balance)" for a leaf,
/// "label(balance)[left,right]" otherwise, "-" for an empty child.
template <class Label>
std::string shape(const BtreeNode* n, Label label) {
  if (!n) return "-";
  std::string s = label(n->value()) + "(" + std::to_string(NodePeek::balance(n)) + ")";
  const BtreeNode* l = NodePeek::left(n);
  const BtreeNode* r = NodePeek::right(n);
  if (l || r) s += "[" + shape(l, label) + "," + shape(r, label) + "]";
  return s;
}

/// Height of the subtree `n` (0 when empty).
inline int height(const BtreeNode* n) {
  if (!n) return 0;
  int l = height(NodePeek::left(n));
  int r = height(NodePeek::right(n));
  return 1 + (l > r ? l : r);
}

namespace detail {
struct Walk {
  BtreeCmpFunc cmp = nullptr;
  const BtreeNode* prev = nullptr;
  long nodes = 0;
  std::string error;
};

// Returns the height of `n`, recording the first broken invariant.
inline int check(const BtreeNode* n, Walk& w) {
  if (!n || !w.error.empty()) return 0;
  int hl = check(NodePeek::left(n), w);
  if (!w.error.empty()) return 0;
  ++w.nodes;
  if (!n->value()) w.error = "node without element";
  if (vexbase::refCountOf(n) != 1) w.error = "node count not 1";
  if (w.prev) {
    int c = w.cmp ? w.cmp(w.prev, n, nullptr) : w.prev->cmp(n);
    if (c >= 0) w.error = "in-order walk not ascending";
  }
  w.prev = n;
  int hr = check(NodePeek::right(n), w);
  int b = NodePeek::balance(n);
  if (b != hr - hl) w.error = "balance is not the height difference";
  if (b < -1 || b > 1) w.error = "balance out of range";
  return 1 + (hl > hr ? hl : hr);
}
}  // namespace detail

/// Empty when `t` is a valid AVL tree holding exactly its size in nodes;
/// otherwise the first broken invariant. `cmp` is the tree's compare
/// function, when one is installed (called with null data).
inline std::string avlError(const Btree* t, BtreeCmpFunc cmp = nullptr) {
  detail::Walk w;
  w.cmp = cmp;
  detail::check(TreePeek::root(t), w);
  if (w.error.empty() && w.nodes != t->size()) w.error = "size differs from node count";
  return w.error;
}

}  // namespace btreetest
