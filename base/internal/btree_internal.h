// The tree's internals that the library's own sources share: the mark a
// running walk sets on its tree, and the iterative insertion that add and
// Dictionary::atPut use.
#pragma once

#include <vexbase/btree.h>

#include "hold.h"
#include "speed_paths.h"

/// The one friend of Btree inside the library.
class BtreeInternals {
 public:
  static int& walkDepth(const Btree* t) { return t->walkDepth; }
  static BtreeNode*& left(BtreeNode* n) { return n->left; }
  static BtreeNode*& right(BtreeNode* n) { return n->right; }
  static int balance(const BtreeNode* n) { return n->balance; }

  /// The descent of an insertion: the link where a new node goes and the
  /// directions taken from the deepest node whose balance is not 0 (only
  /// the nodes from there down change their balance, and only there can a
  /// rotation happen).
  struct Path {
    /// Longer than any run of balanced nodes in a tree of addressable size
    /// (an AVL tree of 2^64 nodes is less than 93 levels high).
    static constexpr int mostSteps = 96;
    BtreeNode** topLink;          // the link that holds top
    BtreeNode* top;               // null for an empty tree
    BtreeNode** link;             // where the new node goes
    int steps;                    // directions recorded from top
    signed char dirs[mostSteps];  // -1 left, +1 right
    bool complete;                // false: the run was longer than mostSteps
  };

  /// Descends from the root comparing each node with \p x (compareNodes,
  /// which records lastCmp). Returns the node equal to \p x, or null with
  /// \p path ready for link.
  static BtreeNode* descend(const Btree& t, const IObject* x, Path& path);
  /// Links \p n where \p path ends and rebalances as the recursive insertion
  /// does: the same balances, rotations, BalanceData and final heightChanged.
  static void link(Btree& t, Path& path, BtreeNode* n);
  /// Inserts the new node \p n (the tree's workNode) for Btree::add: the
  /// iterative form of root := addNode(root).
  static void insert(Btree& t, BtreeNode* n);
  /// For Dictionary::atPut: finds the element equal to \p key with one
  /// descent; when there is none, makes the element with \p make and inserts
  /// it on the same path, as add would (ChangeData, count), setting
  /// \p inserted; the new element's creation reference is dropped (its node
  /// holds it). Returns the element found, or null. \p make may throw; the
  /// tree is then unchanged.
  template <class Make>
  static IObject* findOrInsert(Btree& t, const IObject* key, Make make, bool& inserted);

  /// Recorded by a walk while it runs; changes are refused meanwhile.
  static bool walking(const Btree* t) { return t && t->walkDepth != 0; }
  static void setChange(Btree& t, const IObject* key, BtreeNode* n) {
    t.changeData.duplicate = 0;
    t.changeData.heightChanged = 0;
    t.changeData.key = key;
    t.changeData.workNode = n;
  }
  static BtreeNode* createNode(const Btree& t, IObject* o) { return t.createNode(o); }
  /// A new BtreeNode with count 1, made as BtreeNode::create makes it
  /// (createFailed when it cannot be made), holding no element yet.
  static BtreeNode* newNode();
  /// A new BtreeNode holding \p e with the reference the caller had, so that
  /// the count of \p e does not move; \p e is released when no node can be
  /// made (createFailed is thrown).
  static BtreeNode* adoptingNode(IObject* e);
  static void counted(Btree& t) { t.incrElementCount(); }
};

template <class Make>
IObject* BtreeInternals::findOrInsert(Btree& t, const IObject* key, Make make, bool& inserted) {
  inserted = false;
  Path path;
  if (BtreeNode* found = descend(t, key, path)) return found->obj;
  IObject* e = make();
  BtreeNode* n = nullptr;
  if (vexbase::detail::isExactly<Btree>(&t)) {
    // A plain tree's createNode makes a BtreeNode holding the element: the
    // node takes over the creation reference instead of adding its own and
    // dropping the creation's.
    n = adoptingNode(e);  // nothing is linked yet
  } else {
    try {
      n = createNode(t, e);  // nothing is linked yet
    } catch (...) {
      e->delRef();
      throw;
    }
    e->delRef();  // the node holds the element now
    if (!n) return nullptr;
  }
  setChange(t, e, n);
  if (path.complete) {
    link(t, path, n);
  } else {
    t.root = t.addNode(t.root);
    if (t.changeData.duplicate) return nullptr;
  }
  counted(t);
  inserted = true;
  return nullptr;
}

/// The mark a running walk sets on its tree. While any walk of a tree runs,
/// the tree refuses every change (the walk holds bare node pointers), and the
/// walk holds a reference to the tree so that a callback cannot destroy it.
class BtreeWalkGuard {
 public:
  explicit BtreeWalkGuard(const Btree* t) : m_tree(t), m_hold(t) { ++BtreeInternals::walkDepth(t); }
  // The mark goes before the reference: the release may destroy the tree.
  ~BtreeWalkGuard() { --BtreeInternals::walkDepth(m_tree); }
  BtreeWalkGuard(const BtreeWalkGuard&) = delete;
  BtreeWalkGuard& operator=(const BtreeWalkGuard&) = delete;

  /// True while a walk of \p t runs.
  static bool walking(const Btree* t) { return BtreeInternals::walking(t); }

 private:
  const Btree* m_tree;
  vexbase::detail::Hold m_hold;
};
