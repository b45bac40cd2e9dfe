// Btree and BtreeNode: AVL insertion and deletion with the working values
// kept in the tree's own BalanceData and ChangeData records.
#include <vexbase/btree.h>

#include <vexbase/values.h>

#include "btree_internal.h"
#include "hold.h"
#include "speed_paths.h"

#include <new>

using vexbase::detail::Hold;
using vexbase::detail::isExactly;
using vexbase::detail::KnownNodeCompare;

VEXBASE_IMPLEMENT_CREATABLE_CLASS(BtreeNode, IObject);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Btree, AbSet);

// --- BtreeNode ---------------------------------------------------------------

BtreeNode::BtreeNode() : obj(nullptr), balance(0), left(nullptr), right(nullptr) {}

BtreeNode::~BtreeNode() { BtreeNode::clear(0); }

// The creation protocol written out for the node's own record, whose
// construct function and size are BtreeNode's and never change: the
// record's create-object (the allocation hook asked first, null: throws
// createFailed) without its indirect construct call, and count 1. dataInit
// is BtreeNode's own, which answers 1 and does nothing, so it is not called.
// WARNING: performance-critical (btree_bench add, dictionary_bench atPut).
BtreeNode* BtreeNode::create(IObject* o) {
  BtreeNode* n = BtreeInternals::newNode();
  if (!o) {
    n->delRef();
    return nullptr;
  }
  n->putValue(o);
  return n;
}

BtreeNode* BtreeInternals::newNode() {
  void* raw = vexbase::detail::objectMemory(sizeof(BtreeNode));
  if (!raw) throw createFailed;
  auto* n = ::new (raw) BtreeNode;  // sets fields only, cannot throw
  n->initNumRefs(1);
  return n;
}

// WARNING: performance-critical (dictionary_bench atPut).
BtreeNode* BtreeInternals::adoptingNode(IObject* e) {
  BtreeNode* n;
  try {
    n = newNode();
  } catch (...) {
    e->delRef();
    throw;
  }
  n->obj = e;
  return n;
}

IObject* BtreeNode::putValue(IObject* o) {
  if (o) o->newRef();
  if (obj) obj->delRef();
  obj = o;
  return o;
}

int BtreeNode::cmp(const IObject* other) const {
  const bool plainNode = other && other->GetRuntimeClass() == &classBtreeNode;
  return vexbase::detail::compareElement(obj, vexbase::detail::nodeOperand(other, plainNode));
}

void BtreeNode::clear(int state) {
  if (obj) {
    obj->delRef();
    obj = nullptr;
  }
  if (state) IObject::clear(state);
}

int BtreeNode::dataInit() { return 1; }

// --- Btree: life cycle -------------------------------------------------------

Btree::Btree()
    : balanceData{nullptr, nullptr, 0, 0},
      changeData{0, 0, nullptr, nullptr, nullptr, 0},
      root(nullptr),
      cmpFunc(nullptr),
      cmpData(nullptr) {}

Btree::~Btree() { Btree::clear(0); }

Btree* Btree::create() {
  Btree* t = static_cast<Btree*>(newObject(&Btree::classBtree));
  if (!t->dataInit()) {
    t->delRef();
    return nullptr;
  }
  return t;
}

int Btree::dataInit() {
  if (BtreeWalkGuard::walking(this)) return 0;
  int r = AbSet::dataInit();
  if (r) {
    // A tree that already holds nodes releases them rather than losing them.
    BtreeNode* old = root;
    root = nullptr;
    if (old) {
      kill(old);
      zeroElementCount();
    }
    cmpFunc = nullptr;
  }
  return r;
}

void Btree::clear(int state) {
  if (BtreeWalkGuard::walking(this)) return;  // a walk holds the nodes
  BtreeNode* old = root;
  root = nullptr;
  kill(old);
  zeroElementCount();
  if (state) AbSet::clear(state);
}

// A node that is exactly a BtreeNode and holds only the tree's reference is
// destroyed as its last delRef would destroy it, without the calls of the
// release chain: a tree node never takes part in the dependents registry,
// so its release has nothing to do.
// WARNING: performance-critical (dictionary_bench atPut, which destroys its dictionary).
BtreeNode* Btree::kill(BtreeNode* n) {
  if (!n) return nullptr;
  n->left = kill(n->left);
  n->right = kill(n->right);
  if (n->nrefs() == 1 && isExactly<BtreeNode>(n))
    delete n;
  else
    n->delRef();
  return nullptr;
}

BtreeNode* Btree::createNode(IObject* o) const { return BtreeNode::create(o); }

// --- Btree: lookup -----------------------------------------------------------

namespace {

// Asks the processor to fetch the memory at `p` ahead of its use; a hint
// only, harmless for null.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace

int Btree::compareNodes(const BtreeNode* n, const IObject* x) const {
  const int c = cmpFunc ? cmpFunc(n, x, cmpData) : n->cmp(x);
  changeData.lastCmp = c;
  return c;
}

// compareNodes for every node on the path. When the path starts at a node
// that is exactly a BtreeNode (so do all the nodes of a plain tree), the
// known-node comparison is worked out once for the whole lookup.
// WARNING: performance-critical (btree_bench find, dictionary_bench atGet).
BtreeNode* Btree::find(const BtreeNode* from, const IObject* key) const {
  const BtreeNode* n = from;
  if (!n) return nullptr;
  if (cmpFunc || !isExactly<BtreeNode>(n)) {
    while (n) {
      int c = compareNodes(n, key);
      if (c == 0) return const_cast<BtreeNode*>(n);
      n = c > 0 ? n->left : n->right;
    }
    return nullptr;
  }
  const KnownNodeCompare known(key);
  // Below the root of a tree that is exactly a Btree every node is exactly a
  // BtreeNode (its createNode made them all); in any other tree each node
  // is asked.
  const bool plainNodes = from == root && isExactly<Btree>(this);
  while (n) {
    // Both children are fetched while this node's element is compared, so
    // that the next step does not wait for its node.
    prefetch(n->left);
    prefetch(n->right);
    // cmpFunc stays null meanwhile: a comparison must not operate on the
    // tree that calls it.
    const int c = plainNodes || isExactly<BtreeNode>(n) ? known(n->obj) : n->cmp(key);
    changeData.lastCmp = c;
    if (c == 0) return const_cast<BtreeNode*>(n);
    n = c > 0 ? n->left : n->right;
  }
  return nullptr;
}

IObject* Btree::find(const IObject* key) const {
  BtreeNode* n = find(root, key);
  return n ? n->obj : nullptr;
}

int Btree::includes(const IObject* key) const { return find(key) ? 1 : 0; }

long Btree::size() const { return getElementCount(); }

// --- Btree: insertion --------------------------------------------------------

// The insertion runs iteratively (BtreeInternals::insert); addNode is the
// same insertion written recursively, kept for subclasses that call it.
IObject* Btree::add(IObject* o) {
  if (BtreeWalkGuard::walking(this)) return nullptr;
  ChangeData& cd = changeData;
  cd.duplicate = 0;
  cd.heightChanged = 0;
  cd.key = o;
  cd.workNode = createNode(o);
  if (!cd.workNode) return nullptr;
  try {
    BtreeInternals::insert(*this, cd.workNode);
  } catch (...) {
    // A comparison threw on the way down, before any node was relinked.
    if (cd.workNode) cd.workNode->delRef();
    cd.workNode = nullptr;
    throw;
  }
  if (!cd.duplicate) incrElementCount();
  return o;
}

namespace {

// The descent of an insertion with the comparison `cmp` of one node with the
// object being inserted or looked up.
template <class Cmp>
BtreeNode* descendWith(BtreeNode** link, BtreeInternals::Path& path, Cmp cmp) {
  using Path = BtreeInternals::Path;
  path.topLink = link;
  path.top = *link;
  path.steps = 0;
  path.complete = true;
  for (BtreeNode* p = *link; p; p = *link) {
    prefetch(BtreeInternals::left(p));  // as in find: the next node arrives during the compare
    prefetch(BtreeInternals::right(p));
    const int c = cmp(p);
    if (c == 0) return p;
    if (BtreeInternals::balance(p) != 0) {
      // Nodes above this one keep their balance whatever happens below.
      path.topLink = link;
      path.top = p;
      path.steps = 0;
      path.complete = true;
    }
    if (path.steps < Path::mostSteps)
      path.dirs[path.steps++] = static_cast<signed char>(c > 0 ? -1 : 1);
    else
      path.complete = false;
    link = c > 0 ? &BtreeInternals::left(p) : &BtreeInternals::right(p);
  }
  path.link = link;
  return nullptr;
}

}  // namespace

// Like find, the comparison with `x` is worked out once for the descent when
// the tree compares through nodes that are exactly BtreeNodes.
// WARNING: performance-critical (btree_bench add, dictionary_bench atPut).
BtreeNode* BtreeInternals::descend(const Btree& t, const IObject* x, Path& path) {
  BtreeNode** root = const_cast<BtreeNode**>(&t.root);
  if (t.cmpFunc || !*root || !isExactly<BtreeNode>(*root))
    return descendWith(root, path, [&](const BtreeNode* n) { return t.compareNodes(n, x); });
  const KnownNodeCompare known(x);
  // Every node of a tree that is exactly a Btree was made by its createNode
  // and so is exactly a BtreeNode. Exactness is asked of the dynamic class:
  // a subclass without a record of its own may make other nodes.
  if (isExactly<Btree>(&t))
    return descendWith(root, path, [&](const BtreeNode* n) {
      const int c = known(n->obj);
      t.changeData.lastCmp = c;
      return c;
    });
  return descendWith(root, path, [&](const BtreeNode* n) {
    const int c = isExactly<BtreeNode>(n) ? known(n->obj) : n->cmp(x);
    t.changeData.lastCmp = c;
    return c;
  });
}

void BtreeInternals::link(Btree& t, Path& path, BtreeNode* n) {
  Btree::ChangeData& cd = t.changeData;
  *path.link = n;
  BtreeNode* const top = path.top;
  if (!top) {
    cd.heightChanged = 1;  // the new node is the root
    return;
  }
  // Every node below top on the path was balanced and leans now towards the
  // new node; each of those subtrees grew by one level.
  BtreeNode* q = path.dirs[0] < 0 ? top->left : top->right;
  for (int i = 1; q != n; ++i) {
    q->balance = path.dirs[i];
    q = path.dirs[i] < 0 ? q->left : q->right;
  }
  const int dir = path.dirs[0];
  if (top->balance == 0) {
    top->balance = dir;  // top is the root: the whole tree grew
    cd.heightChanged = 1;
    return;
  }
  cd.heightChanged = 0;
  if (top->balance != dir) {
    top->balance = 0;
    return;
  }
  // top leaned towards the side that grew: the rotations of addNode.
  Btree::BalanceData& bd = t.balanceData;
  BtreeNode* p = top;
  BtreeNode* newTop;
  if (dir < 0) {
    bd.p1 = p->left;
    if (bd.p1->balance == -1) {
      p->left = bd.p1->right;
      bd.p1->right = p;
      p->balance = 0;
      newTop = bd.p1;
    } else {
      bd.p2 = bd.p1->right;
      bd.p1->right = bd.p2->left;
      bd.p2->left = bd.p1;
      p->left = bd.p2->right;
      bd.p2->right = p;
      p->balance = bd.p2->balance == -1 ? 1 : 0;
      bd.p1->balance = bd.p2->balance == 1 ? -1 : 0;
      newTop = bd.p2;
    }
  } else {
    bd.p1 = p->right;
    if (bd.p1->balance == 1) {
      p->right = bd.p1->left;
      bd.p1->left = p;
      p->balance = 0;
      newTop = bd.p1;
    } else {
      bd.p2 = bd.p1->left;
      bd.p1->left = bd.p2->right;
      bd.p2->right = bd.p1;
      p->right = bd.p2->left;
      bd.p2->left = p;
      p->balance = bd.p2->balance == 1 ? -1 : 0;
      bd.p1->balance = bd.p2->balance == -1 ? 1 : 0;
      newTop = bd.p2;
    }
  }
  newTop->balance = 0;
  *path.topLink = newTop;
}

void BtreeInternals::insert(Btree& t, BtreeNode* n) {
  Btree::ChangeData& cd = t.changeData;
  Path path;
  if (descend(t, n, path)) {
    // An equal element is stored: it stays, the new node goes.
    cd.heightChanged = 0;
    cd.duplicate = 1;
    cd.workNode->delRef();
    cd.workNode = nullptr;
    return;
  }
  if (path.complete)
    link(t, path, n);
  else
    t.root = t.addNode(t.root);  // a run of balanced nodes too long to record
}

BtreeNode* Btree::addNode(BtreeNode* p) {
  ChangeData& cd = changeData;
  BtreeNode* n = cd.workNode;
  if (!p) {
    cd.heightChanged = 1;
    return n;
  }
  prefetch(p->left);  // as in find: the next node arrives during the compare
  prefetch(p->right);
  int c = compareNodes(p, n);
  if (c > 0) {
    p->left = addNode(p->left);
    if (cd.duplicate || !cd.heightChanged) return p;
    switch (p->balance) {
      case 1:
        p->balance = 0;
        cd.heightChanged = 0;
        return p;
      case 0:
        p->balance = -1;
        return p;
      default: {
        BtreeNode*& q1 = balanceData.p1;
        BtreeNode*& q2 = balanceData.p2;
        BtreeNode* top;
        q1 = p->left;
        if (q1->balance == -1) {
          p->left = q1->right;
          q1->right = p;
          p->balance = 0;
          top = q1;
        } else {
          q2 = q1->right;
          q1->right = q2->left;
          q2->left = q1;
          p->left = q2->right;
          q2->right = p;
          p->balance = q2->balance == -1 ? 1 : 0;
          q1->balance = q2->balance == 1 ? -1 : 0;
          top = q2;
        }
        top->balance = 0;
        cd.heightChanged = 0;
        return top;
      }
    }
  }
  if (c < 0) {
    p->right = addNode(p->right);
    if (cd.duplicate || !cd.heightChanged) return p;
    switch (p->balance) {
      case -1:
        p->balance = 0;
        cd.heightChanged = 0;
        return p;
      case 0:
        p->balance = 1;
        return p;
      default: {
        BtreeNode*& q1 = balanceData.p1;
        BtreeNode*& q2 = balanceData.p2;
        BtreeNode* top;
        q1 = p->right;
        if (q1->balance == 1) {
          p->right = q1->left;
          q1->left = p;
          p->balance = 0;
          top = q1;
        } else {
          q2 = q1->left;
          q1->left = q2->right;
          q2->right = q1;
          p->right = q2->left;
          q2->left = p;
          p->balance = q2->balance == 1 ? -1 : 0;
          q1->balance = q2->balance == -1 ? 1 : 0;
          top = q2;
        }
        top->balance = 0;
        cd.heightChanged = 0;
        return top;
      }
    }
  }
  // An equal element is stored: it stays, the new node goes.
  cd.heightChanged = 0;
  cd.duplicate = 1;
  cd.workNode->delRef();
  cd.workNode = nullptr;
  return p;
}

// --- Btree: deletion ---------------------------------------------------------

IObject* Btree::remove(const IObject* key) {
  if (BtreeWalkGuard::walking(this)) return nullptr;
  ChangeData& cd = changeData;
  cd.duplicate = 0;
  cd.heightChanged = 0;
  cd.key = key;
  cd.removed = nullptr;
  cd.workNode = nullptr;
  root = removeIt(root);
  return cd.removed;
}

BtreeNode* Btree::removeIt(BtreeNode* p) {
  ChangeData& cd = changeData;
  if (!p) {
    cd.heightChanged = 0;
    return nullptr;
  }
  prefetch(p->left);
  prefetch(p->right);
  int c = compareNodes(p, cd.key);
  if (c > 0) {
    p->left = removeIt(p->left);
    return cd.heightChanged ? removedLeft(p) : p;
  }
  if (c < 0) {
    p->right = removeIt(p->right);
    return cd.heightChanged ? removedRight(p) : p;
  }
  // The count follows the nodes, so a node whose element was cleared with
  // putValue(nullptr) still leaves the count when it goes.
  decrElementCount();
  cd.workNode = p;
  cd.removed = p->obj;
  if (cd.removed) cd.removed->newRef();
  BtreeNode* replacement;
  if (!p->right) {
    replacement = p->left;
    cd.heightChanged = 1;
  } else if (!p->left) {
    replacement = p->right;
    cd.heightChanged = 1;
  } else {
    p->left = removeMoveLeaf(p->left);
    replacement = cd.heightChanged ? removedLeft(p) : p;
  }
  cd.workNode->delRef();
  cd.workNode = nullptr;
  return replacement;
}

BtreeNode* Btree::removeMoveLeaf(BtreeNode* r) {
  ChangeData& cd = changeData;
  if (r->right) {
    r->right = removeMoveLeaf(r->right);
    return cd.heightChanged ? removedRight(r) : r;
  }
  // r holds the in-order predecessor: its element moves into the node being
  // deleted, and r is the node disposed of instead.
  cd.workNode->putValue(r->obj);
  cd.workNode = r;
  cd.heightChanged = 1;
  return r->left;
}

BtreeNode* Btree::removedLeft(BtreeNode* p) {
  ChangeData& cd = changeData;
  switch (p->balance) {
    case -1:
      p->balance = 0;
      return p;
    case 0:
      p->balance = 1;
      cd.heightChanged = 0;
      return p;
    default:
      break;
  }
  BalanceData& bd = balanceData;
  bd.p1 = p->right;
  bd.b1 = bd.p1->balance;
  if (bd.b1 >= 0) {
    p->right = bd.p1->left;
    bd.p1->left = p;
    if (bd.b1 == 0) {
      p->balance = 1;
      bd.p1->balance = -1;
      cd.heightChanged = 0;
    } else {
      p->balance = 0;
      bd.p1->balance = 0;
    }
    return bd.p1;
  }
  bd.p2 = bd.p1->left;
  bd.b2 = bd.p2->balance;
  bd.p1->left = bd.p2->right;
  bd.p2->right = bd.p1;
  p->right = bd.p2->left;
  bd.p2->left = p;
  p->balance = bd.b2 == 1 ? -1 : 0;
  bd.p1->balance = bd.b2 == -1 ? 1 : 0;
  bd.p2->balance = 0;
  return bd.p2;
}

BtreeNode* Btree::removedRight(BtreeNode* p) {
  ChangeData& cd = changeData;
  switch (p->balance) {
    case 1:
      p->balance = 0;
      return p;
    case 0:
      p->balance = -1;
      cd.heightChanged = 0;
      return p;
    default:
      break;
  }
  BalanceData& bd = balanceData;
  bd.p1 = p->left;
  bd.b1 = bd.p1->balance;
  if (bd.b1 <= 0) {
    p->left = bd.p1->right;
    bd.p1->right = p;
    if (bd.b1 == 0) {
      p->balance = -1;
      bd.p1->balance = 1;
      cd.heightChanged = 0;
    } else {
      p->balance = 0;
      bd.p1->balance = 0;
    }
    return bd.p1;
  }
  bd.p2 = bd.p1->right;
  bd.b2 = bd.p2->balance;
  bd.p1->right = bd.p2->left;
  bd.p2->left = bd.p1;
  p->left = bd.p2->right;
  bd.p2->right = p;
  p->balance = bd.b2 == -1 ? 1 : 0;
  bd.p1->balance = bd.b2 == 1 ? -1 : 0;
  bd.p2->balance = 0;
  return bd.p2;
}

namespace {

// Callback of removeAll: removes one element of the other collection.
IObject* removeOne(IObject* e, void* tree) {
  IObject* r = static_cast<Btree*>(tree)->remove(e);
  if (r) r->delRef();
  return nullptr;
}

// Callback of deepCopyFrom: adds a copy of one element; a non-null result
// (the element whose copy failed) stops the walk.
IObject* addCopy(IObject* e, void* tree) {
  if (!e) return nullptr;  // a node whose element was cleared: nothing to copy
  IObject* c = e->copyObject();
  if (!c) return e;
  IObject* added;
  try {
    added = static_cast<Btree*>(tree)->add(c);
  } catch (...) {
    c->delRef();
    throw;
  }
  c->delRef();
  return added ? nullptr : e;
}

}  // namespace

Collection* Btree::removeAll(const Collection* c) {
  if (BtreeWalkGuard::walking(this)) return nullptr;
  if (!c || c == this) {
    clear(1);
  } else {
    const Hold keep(c);  // c may be an element of this tree
    c->eachDo(removeOne, this);
  }
  return this;
}

// --- Btree: walks and copies -------------------------------------------------

IObject* Btree::eachDo(DoFunc fn, void* data) const { return eachDo(fn, BTInorder, data); }

IObject* Btree::eachDo(DoFunc fn, BTWalkOrder order, void* data) const {
  BtreeWalker* w = BtreeWalker::create(fn, order);
  struct Release {
    BtreeWalker* w;
    ~Release() { w->delRef(); }
  } release{w};
  return w->walk(this, order, static_cast<IObject*>(data));
}

// The source is held for the whole copy: it may be an element of this tree,
// which the clearing would destroy otherwise.
const IObject* Btree::copyFrom(const IObject* src) {
  if (BtreeWalkGuard::walking(this)) return nullptr;
  const Hold keep(src);
  const IObject* r = IObject::copyFrom(src);
  if (!r) return nullptr;
  clear(1);
  addAll(static_cast<const Collection*>(r));
  return src;
}

const IObject* Btree::deepCopyFrom(const IObject* src) {
  if (BtreeWalkGuard::walking(this)) return nullptr;
  const Hold keep(src);
  const IObject* r = IObject::deepCopyFrom(src);
  if (!r) return nullptr;
  clear(1);
  if (static_cast<const Btree*>(r)->eachDo(addCopy, this)) return nullptr;
  return src;
}

Btree& Btree::operator=(const Btree& src) {
  copyFrom(&src);
  return *this;
}
