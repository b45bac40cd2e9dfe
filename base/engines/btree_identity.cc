// IdentityBtree and IdentityBtreeNode: trees ordered by element address.
#include <cstdint>

#include <vexbase/btree.h>

// Keeps a tree ordered by the addresses of its elements, so objects of equal value can be members
// side by side. The tree's createNode supplies nodes of the matching class, and their cmp makes
// that order.
VEXBASE_IMPLEMENT_CREATABLE_CLASS(IdentityBtreeNode, BtreeNode);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(IdentityBtree, Btree);

IdentityBtreeNode::IdentityBtreeNode() = default;

IdentityBtreeNode* IdentityBtreeNode::create(IObject* o) {
  IdentityBtreeNode* n =
      static_cast<IdentityBtreeNode*>(newObject(&IdentityBtreeNode::classIdentityBtreeNode));
  if (!o) {
    n->delRef();
    return nullptr;
  }
  n->putValue(o);
  return n;
}

// An add passes a node, which is unwrapped to its element; a lookup passes the bare key. Just this
// exact class is unwrapped.
int IdentityBtreeNode::cmp(const IObject* other) const {
  const IObject* x = other;
  if (other && other->GetRuntimeClass() == &classIdentityBtreeNode)
    x = static_cast<const IdentityBtreeNode*>(other)->value();
  uintptr_t a = reinterpret_cast<uintptr_t>(value());
  uintptr_t b = reinterpret_cast<uintptr_t>(x);
  return a < b ? -1 : a > b ? 1 : 0;
}

IdentityBtree::IdentityBtree() = default;

IdentityBtree* IdentityBtree::create() {
  return static_cast<IdentityBtree*>(newObject(&IdentityBtree::classIdentityBtree));
}

IdentityBtree& IdentityBtree::operator=(const IdentityBtree& src) {
  copyFrom(&src);
  return *this;
}

BtreeNode* IdentityBtree::createNode(IObject* o) const { return IdentityBtreeNode::create(o); }
