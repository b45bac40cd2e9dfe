// The mark a running walk sets on its tree. While any walk of a tree runs,
// the tree refuses every change (the walk holds bare node pointers), and the
// walk holds a reference to the tree so that a callback cannot destroy it.
#pragma once

#include <vexbase/btree.h>

#include "hold.h"

class BtreeWalkGuard {
 public:
  explicit BtreeWalkGuard(const Btree* t) : m_tree(t), m_hold(t) { ++t->walkDepth; }
  // The mark goes before the reference: the release may destroy the tree.
  ~BtreeWalkGuard() { --m_tree->walkDepth; }
  BtreeWalkGuard(const BtreeWalkGuard&) = delete;
  BtreeWalkGuard& operator=(const BtreeWalkGuard&) = delete;

  /// True while a walk of \p t runs.
  static bool walking(const Btree* t) { return t && t->walkDepth != 0; }

 private:
  const Btree* m_tree;
  vexbase::detail::Hold m_hold;
};
