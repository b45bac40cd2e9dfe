// Balanced binary trees: the AVL tree of elements (Btree), its nodes, the
// tree walker and the identity variants that order elements by address.
#pragma once

#include <vexbase/abset.h>
#include <vexbase/collection.h>
#include <vexbase/export.h>
#include <vexbase/forwarditerator.h>
#include <vexbase/object.h>

#include <cstddef>
#include <iterator>

class Btree;
class BtreeNode;
class BtreeInternals;

/// Order of a tree walk. The underlying type is fixed so that any int value
/// may be passed; values outside 0..2 walk nothing.
enum BTWalkOrder : int {
  BTInorder = 0,   ///< left subtree, node, right subtree (ascending)
  BTPreorder = 1,  ///< node, left subtree, right subtree
  BTPostorder = 2  ///< left subtree, right subtree, node
};

/// Compare function installed on a tree: negative, zero or positive when the
/// node's element is smaller than, equal to or greater than `other`. `other`
/// is a node during `add` and the caller's key otherwise.
typedef int (*BtreeCmpFunc)(const BtreeNode* node, const IObject* other, void* data);

/// One node of a Btree: holds one counted element, the AVL balance and the
/// two children. A node does not own its children; the tree releases them.
class VEXBASE_API BtreeNode : public IObject {
  VEXBASE_DECLARE_CLASS(BtreeNode)

 public:
  /// Makes a node holding `o` (one reference taken); null when `o` is null.
  /// Throws createFailed when no object can be made.
  static BtreeNode* create(IObject* o);

  /// The element (borrowed).
  IObject* value() const { return obj; }
  /// Counted store of `o` as the element; returns `o`.
  IObject* putValue(IObject* o);

  /// Compares this node's element with `other`: against `other`'s element
  /// when `other` is exactly a BtreeNode holding one, else against `other`
  /// itself. A node without an element is equal to null (and to another
  /// node without one) and below everything else.
  int cmp(const IObject* other) const override;
  /// Drops the element; children and balance stay.
  void clear(int state) override;
  /// Returns 1 and changes nothing.
  int dataInit() override;

 protected:
  BtreeNode();
  ~BtreeNode() override;

  IObject* getObj() const { return obj; }
  BtreeNode* leftNode() const { return left; }
  BtreeNode* rightNode() const { return right; }
  /// Height of the right subtree minus height of the left one.
  int getBalance() const { return balance; }

 private:
  friend class Btree;
  friend class BtreeWalker;
  friend class BtreeInternals;

  IObject* obj;
  int balance;
  BtreeNode* left;
  BtreeNode* right;
};

/// AVL-balanced binary search tree of elements. Elements are ordered by the
/// node comparison (the element's own cmp) or by an installed compare
/// function; an element equal to a stored one is not added.
class VEXBASE_API Btree : public AbSet {
  VEXBASE_DECLARE_CLASS(Btree)

 public:
  /// Makes an empty tree with no compare function.
  /// Throws createFailed when no object can be made.
  static Btree* create();

  /// Installs `f` as the comparison; null restores the node comparison.
  void putCmpFunc(BtreeCmpFunc f) { cmpFunc = f; }
  /// Sets the third argument passed to the compare function.
  void putCmpData(void* d) { cmpData = d; }

  /// Inserts `o` unless an equal element is present; returns `o` (null for a
  /// null `o`, and null with no change while a walk of this tree runs: the
  /// same holds for every operation that changes the tree). Throws IObjectError createFailed, tree unchanged,
  /// when no node can be made.
  IObject* add(IObject* o) override;
  /// The stored element equal to `key` (borrowed), or null.
  IObject* find(const IObject* key) const;
  /// 1 when an element equal to `key` is stored, else 0.
  int includes(const IObject* key) const override;
  /// Takes out the element equal to `key` and hands the tree's reference to
  /// the caller; null when absent.
  IObject* remove(const IObject* key) override;
  /// Removes every element equal to a member of `c` (releasing them); a null
  /// `c` or the tree itself empties the tree. Returns the tree. Throws what
  /// `c`'s eachDo throws.
  Collection* removeAll(const Collection* c) override;
  /// Number of elements.
  long size() const override;
  /// In-order walk: `fn` for each element ascending, stopping at the first
  /// non-null result, which is returned. Every walk makes a BtreeWalker:
  /// throws createFailed, before calling `fn`, when it cannot be made.
  IObject* eachDo(DoFunc fn, void* data) const override;
  /// Walk in the given order; an order outside 0..2 visits nothing. Throws
  /// as the in-order walk.
  virtual IObject* eachDo(DoFunc fn, BTWalkOrder order, void* data) const;

  /// Releases every node and element; keeps the comparison.
  void clear(int state) override;
  /// Empty tree (nodes still held are released), node comparison.
  int dataInit() override;
  /// Empties the tree and adds the elements of the tree `src` (shared) with
  /// this tree's comparison. Null, tree unchanged, unless `src` is of this
  /// tree's class or one derived from it. Throws createFailed when a node
  /// or the walker of `src` cannot be made.
  const IObject* copyFrom(const IObject* src) override;
  /// As copyFrom, but adds a copyObject of each element of `src`. Null when
  /// an element copy fails; the copies made so far stay. Throws createFailed
  /// when a copy or a node cannot be made.
  const IObject* deepCopyFrom(const IObject* src) override;

  /// Forward iterator over the elements in ascending order (the in-order
  /// walk). It keeps its own path through the tree and never touches the
  /// tree's walk state, so it makes nothing and never throws. It stays valid
  /// until the tree changes: after an add, remove, removeAll, clear or copy
  /// into the tree, every iterator of it is invalid (using one may read
  /// freed nodes). To change a tree while visiting it, collect what to
  /// change first, or walk it with eachDo or forEach, during which changes
  /// to it are refused.
  class const_iterator
      : public vexbase::ForwardIterator<const_iterator, IObject*, IObject* const*, IObject* const&> {
   public:
    using ForwardIterator::operator++;

    const_iterator() = default;
    reference operator*() const { return elementOf(m_path[m_depth - 1]); }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      const BtreeNode* n = m_path[--m_depth];
      descendLeft(rightOf(n));
      return *this;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_depth == b.m_depth && (a.m_depth == 0 || a.m_path[a.m_depth - 1] == b.m_path[b.m_depth - 1]);
    }

   private:
    friend class Btree;
    explicit const_iterator(const BtreeNode* root) { descendLeft(root); }
    // The path to the smallest element of the subtree \p n.
    void descendLeft(const BtreeNode* n) {
      for (; n && m_depth < maxDepth; n = leftOf(n)) m_path[m_depth++] = n;
    }

    // An AVL tree of this height has more nodes than any memory can hold.
    static constexpr int maxDepth = 64;
    const BtreeNode* m_path[maxDepth] = {};
    int m_depth = 0;
  };
  using iterator = const_iterator;

  /// The smallest element (range-for and standard algorithms).
  const_iterator begin() const { return const_iterator(root); }
  const_iterator end() const { return const_iterator(); }

  /// Virtual copyFrom of `src`; the reference count stays.
  Btree& operator=(const Btree& src);
  Btree(const Btree&) = delete;

 protected:
  /// Scratch values of the rotations.
  struct BalanceData {
    BtreeNode* p1;
    BtreeNode* p2;
    int b1;
    int b2;
  };
  /// State of the insertion or deletion under way.
  struct ChangeData {
    int heightChanged;
    int duplicate;
    BtreeNode* workNode;
    IObject* removed;
    const IObject* key;
    int lastCmp;
  };

  Btree();
  ~Btree() override;

  /// Makes the node for a new element.
  virtual BtreeNode* createNode(IObject* o) const;

  /// Compares node `n` with `x` (positive: `x` belongs left of `n`) and
  /// records the result in lastCmp.
  int compareNodes(const BtreeNode* n, const IObject* x) const;
  /// The node equal to `key` in the subtree `from`, or null.
  BtreeNode* find(const BtreeNode* from, const IObject* key) const;

  /// Recursive steps of insertion and deletion; each returns the root that
  /// replaces the subtree root it was given.
  BtreeNode* addNode(BtreeNode* p);
  BtreeNode* removeIt(BtreeNode* p);
  BtreeNode* removeMoveLeaf(BtreeNode* r);
  BtreeNode* removedLeft(BtreeNode* p);
  BtreeNode* removedRight(BtreeNode* p);
  /// Releases the subtree `n` bottom-up; returns null.
  BtreeNode* kill(BtreeNode* n);

  BtreeNode* rootNode() const { return root; }
  BalanceData& getBalanceData() const { return balanceData; }
  ChangeData& getChangeData() const { return changeData; }
  BtreeNode*& p1() const { return balanceData.p1; }
  BtreeNode*& p2() const { return balanceData.p2; }
  int& b1() const { return balanceData.b1; }
  int& b2() const { return balanceData.b2; }

 private:
  friend class BtreeWalker;
  friend class BtreeInternals;

  // Node links for the iterator (a friend of the nodes as the tree is).
  static IObject* const& elementOf(const BtreeNode* n) { return n->obj; }
  static const BtreeNode* leftOf(const BtreeNode* n) { return n->left; }
  static const BtreeNode* rightOf(const BtreeNode* n) { return n->right; }

  mutable BalanceData balanceData;
  mutable ChangeData changeData;
  BtreeNode* root;
  BtreeCmpFunc cmpFunc;
  void* cmpData;
  /// Walks of this tree under way; while one runs, changes are refused.
  mutable int walkDepth = 0;
};

/// Walks a Btree in one of three orders, applying a callback to each element
/// (or node) and stopping at the first non-null result.
class VEXBASE_API BtreeWalker : public IObject {
  VEXBASE_DECLARE_CLASS(BtreeWalker)

 public:
  /// Makes a walker calling `fn` (null: every visit is a no-op).
  /// Throws createFailed when no object can be made.
  static BtreeWalker* create(DoFunc fn, BTWalkOrder walkOrder);

  /// Walks `tree` handing `fn` each element; returns the stopping result.
  IObject* walk(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const;
  /// Walks `tree` handing `fn` each node; returns the stopping result.
  IObject* walkNodes(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const;

 protected:
  BtreeWalker();

  /// One whole walk; its result is null unless a callback stopped it.
  IObject* doWalk(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const;
  IObject* doWalkInorder(const BtreeNode* n, IObject* data) const;
  IObject* doWalkPreorder(const BtreeNode* n, IObject* data) const;
  IObject* doWalkPostorder(const BtreeNode* n, IObject* data) const;
  /// One visit: the callback's result, or null without a callback.
  IObject* doWalkApply(const BtreeNode* node, IObject* data) const;

 private:
  DoFunc walkFunc;
  mutable int nodesMode;
  BTWalkOrder order;
};

/// Tree node that compares by the address of its element.
class VEXBASE_API IdentityBtreeNode : public BtreeNode {
  VEXBASE_DECLARE_CLASS(IdentityBtreeNode)

 public:
  IdentityBtreeNode();

  /// Makes a node holding `o`; null when `o` is null.
  /// Throws createFailed when no object can be made.
  static IdentityBtreeNode* create(IObject* o);

  /// Address order of this node's element against `other`'s element (when
  /// `other` is exactly an IdentityBtreeNode) or `other` itself.
  int cmp(const IObject* other) const override;
};

/// Btree whose elements are ordered by address: distinct equal objects are
/// all kept and an element is found only by itself.
class VEXBASE_API IdentityBtree : public Btree {
  VEXBASE_DECLARE_CLASS(IdentityBtree)

 public:
  IdentityBtree();

  /// Makes an empty identity tree.
  /// Throws createFailed when no object can be made.
  static IdentityBtree* create();

  /// Virtual copyFrom of `src`.
  IdentityBtree& operator=(const IdentityBtree& src);

 protected:
  BtreeNode* createNode(IObject* o) const override;
};
