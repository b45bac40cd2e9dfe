// BtreeWalker: recursive in-order, pre-order and post-order walks.
#include <vexbase/btree.h>

#include "btree_internal.h"

VEXBASE_IMPLEMENT_CREATABLE_CLASS(BtreeWalker, IObject);

BtreeWalker::BtreeWalker() : walkFunc(nullptr), nodesMode(0), order(BTInorder) {}

BtreeWalker* BtreeWalker::create(DoFunc fn, BTWalkOrder walkOrder) {
  BtreeWalker* w = static_cast<BtreeWalker*>(newObject(&BtreeWalker::classBtreeWalker));
  w->walkFunc = fn;
  w->nodesMode = 0;
  w->order = walkOrder;
  return w;
}

IObject* BtreeWalker::walk(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const {
  nodesMode = 0;
  return doWalk(tree, walkOrder, data);
}

IObject* BtreeWalker::walkNodes(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const {
  nodesMode = 1;
  return doWalk(tree, walkOrder, data);
}

IObject* BtreeWalker::doWalk(const Btree* tree, BTWalkOrder walkOrder, IObject* data) const {
  if (!tree) return nullptr;
  const BtreeWalkGuard guard(tree);
  const BtreeNode* root = tree->rootNode();
  switch (walkOrder) {
    case BTInorder:
      return doWalkInorder(root, data);
    case BTPreorder:
      return doWalkPreorder(root, data);
    case BTPostorder:
      return doWalkPostorder(root, data);
    default:
      return nullptr;
  }
}

// The walk result travels back as the return value: every walk, nested ones
// included, has its own.
IObject* BtreeWalker::doWalkInorder(const BtreeNode* n, IObject* data) const {
  if (!n) return nullptr;
  if (IObject* r = doWalkInorder(n->left, data)) return r;
  if (IObject* r = doWalkApply(n, data)) return r;
  return doWalkInorder(n->right, data);
}

IObject* BtreeWalker::doWalkPreorder(const BtreeNode* n, IObject* data) const {
  if (!n) return nullptr;
  if (IObject* r = doWalkApply(n, data)) return r;
  if (IObject* r = doWalkPreorder(n->left, data)) return r;
  return doWalkPreorder(n->right, data);
}

IObject* BtreeWalker::doWalkPostorder(const BtreeNode* n, IObject* data) const {
  if (!n) return nullptr;
  if (IObject* r = doWalkPostorder(n->left, data)) return r;
  if (IObject* r = doWalkPostorder(n->right, data)) return r;
  return doWalkApply(n, data);
}

// The callback may start a nested walk with this same walker in the other
// mode; the mode is given back after every visit (also when the callback
// throws), so the enclosing walk keeps handing its callback what it began
// with.
IObject* BtreeWalker::doWalkApply(const BtreeNode* node, IObject* data) const {
  if (!walkFunc) return nullptr;
  struct Restore {
    int& field;
    int saved;
    ~Restore() { field = saved; }
  } restore{nodesMode, nodesMode};
  IObject* arg = nodesMode ? const_cast<BtreeNode*>(node) : node->obj;
  return walkFunc(arg, data);
}
