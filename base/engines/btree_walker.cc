// BtreeWalker: recursive in-order, pre-order and post-order walks.
#include <vexbase/btree.h>

VEXBASE_IMPLEMENT_CREATABLE_CLASS(BtreeWalker, IObject);

BtreeWalker::BtreeWalker() : walkFunc(nullptr), nodesMode(0), order(BTInorder) {}

BtreeWalker* BtreeWalker::create(DoFunc fn, BTWalkOrder walkOrder) {
  BtreeWalker* w = static_cast<BtreeWalker*>(newObject(&BtreeWalker::classBtreeWalker));
  w->walkFunc = fn;
  w->nodesMode = 0;
  w->order = walkOrder;
  return w;
}

IObject* BtreeWalker::walk(const Btree* tree, BTWalkOrder walkOrder,
                           IObject* data) const {
  return runWalk(tree, walkOrder, data, 0);
}

IObject* BtreeWalker::walkNodes(const Btree* tree, BTWalkOrder walkOrder,
                                IObject* data) const {
  return runWalk(tree, walkOrder, data, 1);
}

// Sets the visiting mode for one walk and gives the previous mode back when
// the walk ends, so a nested walk with the same walker in the other mode does
// not change what the enclosing walk hands its callback.
IObject* BtreeWalker::runWalk(const Btree* tree, BTWalkOrder walkOrder,
                              IObject* data, int mode) const {
  struct Restore {
    int& field;
    int saved;
    ~Restore() { field = saved; }
  } restore{nodesMode, nodesMode};
  nodesMode = mode;
  return doWalk(tree, walkOrder, data);
}

IObject* BtreeWalker::doWalk(const Btree* tree, BTWalkOrder walkOrder,
                             IObject* data) const {
  if (!tree) return nullptr;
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

IObject* BtreeWalker::doWalkApply(const BtreeNode* node, IObject* data) const {
  if (!walkFunc) return nullptr;
  IObject* arg = nodesMode ? const_cast<BtreeNode*>(node) : node->obj;
  return walkFunc(arg, data);
}
