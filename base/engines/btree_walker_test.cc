// BtreeWalker orders, stop rule and nested walks; identity trees.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vexbase_testing.h"
#include "btree_testing.h"

using vexbase::refCountOf;

namespace {

// The cast is unchecked, so the argument must be an Integer element; a node has to be unwrapped
// with value() first.
int valueOf(const IObject* o) { return static_cast<const Integer*>(o)->getValue(); }

// Records every visited element; stops (returning it) at `stop`.
struct Visit {
  // No tree walked with a Visit holds -1000, so a default Visit lets the walk run to its end.
  int stop = -1000;
  std::vector<int> seen;
};

// The element is recorded before the stop check, so the one that ends the walk is the last entry
// in seen: stop 3 over an in-order walk leaves 1, 2, 3.
IObject* record(IObject* e, void* d) {
  Visit* v = static_cast<Visit*>(d);
  v->seen.push_back(valueOf(e));
  return valueOf(e) == v->stop ? e : nullptr;
}

// Hands the node's element on to record, so a stopped walk returns the element here and not the
// node.
IObject* recordNode(IObject* e, void* d) {
  EXPECT_TRUE(e->isKindOf(&BtreeNode::classBtreeNode));
  EXPECT_TRUE(e->isKindOf(&IObject::classIObject));
  return record(static_cast<BtreeNode*>(e)->value(), d);
}

// The default tree is made afresh on each call, and the caller owns the reference returned. The
// tree takes its own reference in add, so the creating one is dropped at once and the elements
// live as long as the tree keeps them.
Btree* treeOf(std::initializer_list<int> values, Btree* t = Btree::create()) {
  for (int v : values) {
    Integer* i = Integer::create(v);
    t->add(i);
    i->delRef();
  }
  return t;
}

class WalkerTest : public ::testing::Test {
 protected:
  // Ascending adds force rebalancing: the result is 4 at the root, 2 and 6 below it, and 1, 3, 5,
  // 7 as leaves. The pre-order and post-order sequences in kOrders depend on this shape; an
  // unbalanced chain would give 1 to 7 in pre-order.
  void SetUp() override { tree = treeOf({1, 2, 3, 4, 5, 6, 7}); }
  void TearDown() override { tree->delRef(); }
  Btree* tree = nullptr;
};

struct OrderCase {
  BTWalkOrder order;
  std::vector<int> all;
  // The part of all up to and including 3, since the stopping element is itself visited.
  std::vector<int> untilThree;
};

const OrderCase kOrders[] = {
    // clang-format off
    {BTInorder, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3}},
    {BTPreorder, {4, 2, 1, 3, 6, 5, 7}, {4, 2, 1, 3}},
    {BTPostorder, {1, 3, 2, 5, 7, 6, 4}, {1, 3}},
    // clang-format on
};

TEST_F(WalkerTest, OrdersAndStopRule) {
  BtreeWalker* elements = BtreeWalker::create(record, BTInorder);
  BtreeWalker* nodes = BtreeWalker::create(recordNode, BTInorder);
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(c.order);
    Visit v;
    EXPECT_EQ(tree->eachDo(record, c.order, &v), nullptr);
    EXPECT_EQ(v.seen, c.all);

    v = Visit{3, {}};
    IObject* r = tree->eachDo(record, c.order, &v);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(valueOf(r), 3);
    EXPECT_EQ(v.seen, c.untilThree);

    // A caller's walker gives the same, for elements and for nodes; the
    // order given to create does not matter.
    for (BtreeWalker* w : {elements, nodes}) {
      // Also puts stop back to its default; with 3 left in place the walks below would end early.
      v = Visit{};
      bool byNode = w == nodes;
      // The walker passes data through to the callback without using it as an object, so a pointer
      // to a plain struct can travel as an IObject pointer.
      IObject* data = reinterpret_cast<IObject*>(&v);
      EXPECT_EQ(byNode ? w->walkNodes(tree, c.order, data) : w->walk(tree, c.order, data), nullptr);
      EXPECT_EQ(v.seen, c.all);
    }
  }
  elements->delRef();
  nodes->delRef();
}

TEST_F(WalkerTest, WalkNodesStopsWithTheNode) {
  BtreeWalker* w = BtreeWalker::create(
      [](IObject* e, void*) -> IObject* {
        // Returning e gives back the node itself, which is what the walk must return in node mode;
        // 6 is reached after 4, 2, 1 and 3.
        return valueOf(static_cast<BtreeNode*>(e)->value()) == 6 ? e : nullptr;
      },
      BTPreorder);
  IObject* r = w->walkNodes(tree, BTPreorder, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetRuntimeClass(), &BtreeNode::classBtreeNode);
  EXPECT_EQ(valueOf(static_cast<BtreeNode*>(r)->value()), 6);
  w->delRef();
}

TEST_F(WalkerTest, NothingIsVisitedWithoutAValidOrderCallbackOrTree) {
  for (int order : {3, -1, 1000}) {
    Visit v;
    EXPECT_EQ(tree->eachDo(record, static_cast<BTWalkOrder>(order), &v), nullptr);
    // A completed walk returns null too, so only the empty record shows that the callback did not
    // run.
    EXPECT_TRUE(v.seen.empty()) << order;
  }
  // Without a function, doWalkApply returns null at each node, so the recursion passes over the
  // whole tree and reports nothing.
  BtreeWalker* none = BtreeWalker::create(nullptr, BTInorder);
  for (BTWalkOrder o : {BTInorder, BTPreorder, BTPostorder}) {
    EXPECT_EQ(none->walk(tree, o, nullptr), nullptr);
    EXPECT_EQ(none->walkNodes(tree, o, nullptr), nullptr);
  }
  EXPECT_EQ(tree->eachDo(nullptr, nullptr), nullptr);
  none->delRef();

  BtreeWalker* w = BtreeWalker::create(record, BTInorder);
  Btree* empty = Btree::create();
  Visit v;
  EXPECT_EQ(w->walk(empty, BTInorder, reinterpret_cast<IObject*>(&v)), nullptr);
  // doWalk checks for a null tree before it sets up its guard or asks for the root.
  EXPECT_EQ(w->walk(nullptr, BTInorder, reinterpret_cast<IObject*>(&v)), nullptr);
  EXPECT_TRUE(v.seen.empty());
  empty->delRef();
  w->delRef();
}

// Nested walks: the outer callback runs an inner walk with the same walker in
// the other mode; the inner walk stops early, the outer one must not.
struct Nested {
  BtreeWalker* walker;
  const Btree* inner;
  std::vector<int> outer;
  int innerStops = 0;
};

// Both walks share this callback and are told apart by what they hand over. walk() switches the
// walker to element mode, and doWalkApply restores node mode when this call returns. Without that,
// the outer walk would pass element 2 next, which would be taken for an inner visit and end the
// outer walk.
IObject* nestedStep(IObject* e, void* d) {
  Nested* n = static_cast<Nested*>(d);
  if (e->isKindOf(&BtreeNode::classBtreeNode)) {  // outer walk: nodes
    n->outer.push_back(valueOf(static_cast<BtreeNode*>(e)->value()));
    if (n->walker->walk(n->inner, BTInorder, reinterpret_cast<IObject*>(n))) ++n->innerStops;
    return nullptr;
  }
  return e;  // inner walk: stops at its first element
}

// Runs the protected whole-walk step, which uses the mode last set.
struct WalkerPeek : BtreeWalker {
  // Naming doWalk through the derived class gives access to the protected member, yet the pointer
  // applies to any BtreeWalker, so w need not be a WalkerPeek. Unlike walk and walkNodes, doWalk
  // does not set the mode first.
  static IObject* run(const BtreeWalker* w, const Btree* t, BTWalkOrder o, IObject* d) {
    return (w->*(&WalkerPeek::doWalk))(t, o, d);
  }
};

TEST_F(WalkerTest, NestedWalksKeepTheirOwnResultAndMode) {
  Btree* inner = treeOf({10, 20});
  BtreeWalker* w = BtreeWalker::create(nestedStep, BTInorder);
  Nested n{w, inner, {}, 0};
  EXPECT_EQ(w->walkNodes(tree, BTInorder, reinterpret_cast<IObject*>(&n)), nullptr);
  EXPECT_EQ(n.outer, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(n.innerStops, 7);
  // The outermost walk leaves its own mode in place: nodes again.
  n.outer.clear();
  // In element mode nestedStep would return the first element, 4, and leave outer empty.
  EXPECT_EQ(WalkerPeek::run(w, tree, BTPreorder, reinterpret_cast<IObject*>(&n)), nullptr);
  EXPECT_EQ(n.outer, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
  w->delRef();
  inner->delRef();
}

// --- identity trees ------------------------------------------------------------

TEST(IdentityBtree, KeepsEqualButDistinctObjects) {
  Integer* a = Integer::create(5);
  Integer* b = Integer::create(5);
  // Equal to a and b but not added to either tree, so only a comparison by value could find it.
  Integer* c = Integer::create(5);
  IdentityBtree* ident = IdentityBtree::create();
  Btree* plain = Btree::create();
  for (Integer* i : {a, b}) {
    ident->add(i);
    plain->add(i);
  }
  EXPECT_EQ(ident->size(), 2);
  EXPECT_EQ(plain->size(), 1);
  // The plain tree compares by value: b counted as a duplicate of a, and a stayed.
  EXPECT_EQ(plain->find(b), a);
  EXPECT_EQ(ident->includes(c), 0);
  EXPECT_EQ(ident->includes(b), 1);
  EXPECT_EQ(ident->find(b), b);
  EXPECT_EQ(ident->remove(c), nullptr);
  IObject* r = ident->remove(b);
  EXPECT_EQ(r, b);
  // remove passes a reference to the caller, which must be released; b is then left with its
  // creator's reference alone.
  r->delRef();
  EXPECT_EQ(ident->size(), 1);
  EXPECT_EQ(refCountOf(b), 1);
  EXPECT_EQ(btreetest::avlError(ident), "");
  for (ObjRef* o : std::initializer_list<ObjRef*>{ident, plain, a, b, c}) o->delRef();
}

IObject* collectAddress(IObject* e, void* d) {
  static_cast<std::vector<std::uintptr_t>*>(d)->push_back(reinterpret_cast<std::uintptr_t>(e));
  return nullptr;
}

TEST(IdentityBtree, WalksInAscendingAddressOrder) {
  IdentityBtree* ident = IdentityBtree::create();
  std::vector<Integer*> made;
  for (int i = 0; i < 40; ++i) {
    // Only the values 0, 1 and 2 occur, so a tree ordered by value would keep three elements
    // instead of 40.
    made.push_back(Integer::create(i % 3));
    ident->add(made.back());
  }
  std::vector<std::uintptr_t> seen;
  ident->eachDo(collectAddress, &seen);
  EXPECT_EQ(seen.size(), made.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(btreetest::avlError(ident), "");
  for (Integer* i : made) i->delRef();
  ident->delRef();
}

TEST(IdentityBtree, NodesCompareByElementAddress) {
  Integer* lo = Integer::create(9);
  Integer* hi = Integer::create(1);
  // Allocation order does not fix address order, so the two are swapped where needed to make lo
  // the lower address.
  if (reinterpret_cast<std::uintptr_t>(lo) > reinterpret_cast<std::uintptr_t>(hi)) std::swap(lo, hi);
  IdentityBtreeNode* nlo = IdentityBtreeNode::create(lo);
  IdentityBtreeNode* nhi = IdentityBtreeNode::create(hi);
  BtreeNode* plain = BtreeNode::create(hi);
  EXPECT_EQ(nlo->cmp(nhi), -1);
  EXPECT_EQ(nhi->cmp(nlo), 1);
  EXPECT_EQ(nlo->cmp(lo), 0);
  EXPECT_EQ(nlo->cmp(hi), -1);
  EXPECT_EQ(nlo->cmp(nullptr), 1);
  // A plain node is not unwrapped: the comparison is with the node's address.
  std::uintptr_t lop = reinterpret_cast<std::uintptr_t>(lo);
  std::uintptr_t pp = reinterpret_cast<std::uintptr_t>(plain);
  // The sign depends on where plain was allocated, so the expected value is computed; two live
  // objects cannot share an address, which rules out 0.
  EXPECT_EQ(nlo->cmp(plain), lop < pp ? -1 : 1);
  for (ObjRef* o : std::initializer_list<ObjRef*>{nlo, nhi, plain, lo, hi}) o->delRef();
}

TEST(IdentityBtree, MakesIdentityNodesAndCopiesAsItsClass) {
  Integer* a = Integer::create(2);
  Integer* b = Integer::create(2);
  IdentityBtree* ident = IdentityBtree::create();
  ident->add(a);
  ident->add(b);
  BtreeWalker* w = BtreeWalker::create(
      [](IObject* e, void*) -> IObject* {
        // Returns the first node of another class, so a null walk result means that each node is
        // an IdentityBtreeNode.
        return e->GetRuntimeClass() == &IdentityBtreeNode::classIdentityBtreeNode ? nullptr : e;
      },
      BTInorder);
  EXPECT_EQ(w->walkNodes(ident, BTInorder, nullptr), nullptr);
  w->delRef();

  IdentityBtree* copy = static_cast<IdentityBtree*>(ident->copyObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRuntimeClass(), &IdentityBtree::classIdentityBtree);
  EXPECT_EQ(copy->size(), 2);
  // Finding a itself by address shows that the copy shares the elements and does not clone them.
  EXPECT_EQ(copy->find(a), a);
  EXPECT_EQ(copy->find(b), b);

  IdentityBtree* assigned = IdentityBtree::create();
  *assigned = *ident;
  EXPECT_EQ(assigned->size(), 2);
  // One reference from create and one from each of the three trees: ident, copy and assigned.
  EXPECT_EQ(refCountOf(a), 4);
  for (ObjRef* o : std::initializer_list<ObjRef*>{assigned, copy, ident, a, b}) o->delRef();
}

TEST(IdentityBtree, DefaultConstructedTreeIsEmpty) {
  // Built on the stack without create, so its destructor ends it and no delRef is called on it.
  IdentityBtree t;
  EXPECT_EQ(t.size(), 0);
  Integer* a = Integer::create(1);
  t.add(a);
  EXPECT_EQ(t.find(a), a);
  IObject* r = t.remove(a);
  ASSERT_EQ(r, a);
  // Releases the reference remove handed over; the next line releases the one from create.
  r->delRef();
  a->delRef();
}

}  // namespace
