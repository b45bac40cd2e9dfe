// Btree: worked insertion and deletion shapes, reference counts, lookups,
// removeAll, copies and the compare function.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vexbase_testing.h"
#include "btree_testing.h"
#include "../object/slot_testing.h"

using btreetest::NodePeek;
using btreetest::TreePeek;
using vexbase::refCountOf;

namespace {

// A counted test element with a value and a live-object counter; its copy
// fails for negative values so that deep copies can be made to stop.
class Probe : public IObject {
  // Both the constructor and the destructor keep the live count, so copies made by a tree are
  // counted as well as objects made through create.
  VEXBASE_DECLARE_CLASS(Probe)

  static int live;
  static Probe* create(int v) {
    Probe* p = static_cast<Probe*>(newObject(&classProbe));
    p->value = v;
    return p;
  }
  // The difference of two comparisons gives just -1, 0 or 1: 7 against 5 is 1 - 0 = 1, and 5
  // against 7 is 0 - 1 = -1. Anything that is not a Probe sorts below every Probe.
  int cmp(const IObject* o) const override {
    const Probe* p = static_cast<const Probe*>(IObject::typeSafeCast(o, &classProbe));
    return p ? (value > p->value) - (value < p->value) : 1;
  }
  // The negative value is refused before the base copy runs and before the value is assigned, so a
  // failed copy leaves the target's value alone. The null result is what a deep copy of a tree
  // takes as its signal to stop.
  const IObject* copyFrom(const IObject* src) override {
    const Probe* p = static_cast<const Probe*>(IObject::typeSafeCast(src, &classProbe));
    if (!p || p->value < 0 || !IObject::copyFrom(src)) return nullptr;
    value = p->value;
    return src;
  }
  int value = 0;

 protected:
  Probe() { ++live; }
  ~Probe() override { --live; }
};
int Probe::live = 0;
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Probe, IObject);

// Whatever is not an Integer is cast to Probe without a check, so callers must pass a non-null
// Integer or Probe. A tree node has to be unwrapped with value() first.
int valueOf(const IObject* o) {
  if (const IObject* i = IObject::typeSafeCast(o, &Integer::classInteger))
    return static_cast<const Integer*>(i)->getValue();
  return static_cast<const Probe*>(o)->value;
}

std::string label(const IObject* o) { return std::to_string(valueOf(o)); }

std::string shapeOf(const Btree* t) { return btreetest::shape(TreePeek::root(t), label); }

// Adds a fresh Integer per value; the tree keeps the only reference.
void addInts(Btree* t, const std::vector<int>& values) {
  // Dropping the creator's reference right after add leaves the tree as sole owner. If an equal
  // element is already stored, the new Integer is destroyed here instead.
  for (int v : values) {
    Integer* i = Integer::create(v);
    t->add(i);
    i->delRef();
  }
}

// Removes the element equal to `v`; true when one was there.
bool removeInt(Btree* t, int v) {
  // The key is a separate object that merely equals the stored element. The element comes back
  // with the tree's reference, which has to be released here or it would leak.
  Integer* key = Integer::create(v);
  IObject* r = t->remove(key);
  key->delRef();
  if (r) r->delRef();
  return r != nullptr;
}

// The null result keeps the walk going; returning the element would end it there.
IObject* collectValue(IObject* e, void* out) {
  static_cast<std::vector<int>*>(out)->push_back(valueOf(e));
  return nullptr;
}

std::vector<int> inorder(const Btree* t) {
  std::vector<int> v;
  t->eachDo(collectValue, &v);
  return v;
}

class BtreeTest : public ::testing::Test {
 protected:
  void SetUp() override { tree = Btree::create(); }
  // The tree goes first, then the count is taken, so a test that forgets to release one of its own
  // Probes fails here too.
  void TearDown() override {
    ObjRef::delRef(tree);
    EXPECT_EQ(Probe::live, 0);
  }
  Btree* tree = nullptr;
};

// --- worked shapes -------------------------------------------------------------

struct ShapeCase {
  const char* name;
  std::vector<int> adds;
  std::vector<int> removes;
  // Each node is written as value(balance)[left,right], with "-" for a missing child or an empty
  // tree. The balance is the right height minus the left: "1(1)[-,2(0)]" is a root 1 whose only
  // child is 2, on the right.
  const char* shape;
};

// Two rows traced. Adding 3 to 5[2[1,4],8] puts it under 4 and makes 5 left-heavy by two while 2
// leans right, so 4 rises to the root; 3 passes to 2, and 5 is left with 8 alone, hence 5(1).
// Removing 5 in the predecessor row moves 4 into the root; 3 then has just 2[1] on its left and
// rotates to 2[1,3], and the left side, now one level lower, gives the root balance 1.
const ShapeCase kShapes[] = {
    // clang-format off
    {"ascending 1..7", {1, 2, 3, 4, 5, 6, 7}, {}, "4(0)[2(0)[1(0),3(0)],6(0)[5(0),7(0)]]"},
    {"insert double rotation left-right", {3, 1, 2}, {}, "2(0)[1(0),3(0)]"},
    {"insert double rotation right-left", {1, 3, 2}, {}, "2(0)[1(0),3(0)]"},
    {"insert single rotation left", {1, 2, 3}, {}, "2(0)[1(0),3(0)]"},
    {"insert single rotation right", {3, 2, 1}, {}, "2(0)[1(0),3(0)]"},
    {"insert double rotation, grandchild left-high", {5, 2, 8, 1, 4, 3},
     {}, "4(0)[2(0)[1(0),3(0)],5(1)[-,8(0)]]"},
    {"insert double rotation, grandchild right-high", {5, 2, 8, 1, 3, 4},
     {}, "3(0)[2(-1)[1(0),-],5(0)[4(0),8(0)]]"},
    {"remove root with two children", {1, 2, 3, 4, 5, 6, 7}, {4},
     // clang-format on
     "3(0)[2(-1)[1(0),-],6(0)[5(0),7(0)]]"},
    // clang-format off
    {"remove: single rotation, b1 = 0", {2, 1, 4, 3, 5}, {1}, "4(-1)[2(1)[-,3(0)],5(0)]"},
    {"remove: mirror single rotation, b1 = 0", {4, 5, 2, 1, 3}, {5}, "2(1)[1(0),4(-1)[3(0),-]]"},
    {"remove: single rotation, b1 = +1", {2, 1, 3, 4}, {1}, "3(0)[2(0),4(0)]"},
    {"remove: mirror single rotation, b1 = -1", {3, 4, 2, 1}, {4}, "2(0)[1(0),3(0)]"},
    {"remove: double rotation", {2, 1, 4, 3}, {1}, "3(0)[2(0),4(0)]"},
    {"remove: mirror double rotation", {3, 4, 1, 2}, {4}, "2(0)[1(0),3(0)]"},
    {"remove leaf, no rebalance", {2, 1, 3}, {3}, "2(-1)[1(0),-]"},
    {"remove node with one child", {2, 1, 3, 4}, {3}, "2(0)[1(0),4(0)]"},
    {"remove predecessor path rebalances", {5, 3, 8, 2, 4, 7, 9, 1, 6}, {5},
     // clang-format on
     "4(1)[2(0)[1(0),3(0)],8(-1)[7(-1)[6(0),-],9(0)]]"},
    {"remove everything", {1, 2, 3}, {2, 1, 3}, "-"},
};

class BtreeShapeTest : public BtreeTest, public ::testing::WithParamInterface<ShapeCase> {};

// The removals run in the listed order, because the shape depends on it. The size formula needs
// distinct values in adds and needs each entry of removes to be present. The invariant check is
// separate from the shape, so a wrongly worked expectation can be told from a broken tree.
TEST_P(BtreeShapeTest, ComesOutAsWorked) {
  const ShapeCase& c = GetParam();
  addInts(tree, c.adds);
  for (int v : c.removes) EXPECT_TRUE(removeInt(tree, v)) << v;
  EXPECT_EQ(shapeOf(tree), c.shape);
  EXPECT_EQ(tree->size(), static_cast<long>(c.adds.size() - c.removes.size()));
  EXPECT_EQ(btreetest::avlError(tree), "");
}

// Test names may hold only letters, digits and underscores, and must be unique within the suite.
// Other characters all become underscores, so "b1 = +1" and "b1 = -1" both turn into "b1____1";
// those rows stay distinct through the word "mirror". A new row needs a name that still differs
// after this.
std::string caseName(const ::testing::TestParamInfo<ShapeCase>& p) {
  std::string n;
  for (const char* c = p.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Worked, BtreeShapeTest, ::testing::ValuesIn(kShapes), caseName);

// The root 4 has two children, so its predecessor's element 3 moves into the root node and the
// node that held 3 goes. Whoever holds a node pointer across a removal may therefore find another
// element in it.
TEST_F(BtreeTest, RemovingTwoChildNodeKeepsItsNodeWithPredecessor) {
  addInts(tree, {1, 2, 3, 4, 5, 6, 7});
  BtreeNode* oldRoot = TreePeek::root(tree);
  ASSERT_TRUE(removeInt(tree, 4));
  EXPECT_EQ(TreePeek::root(tree), oldRoot);
  EXPECT_EQ(valueOf(oldRoot->value()), 3);
}

// Removing 1 leaves 2 with the right subtree 4[3,5], whose balance is 0. The left rotation gives
// 4[2[-,3],5], still three levels. This kind of rotation does not shorten the subtree, so a
// removal must not tell the levels above that the height fell.
TEST_F(BtreeTest, RemoveWithRotationKeepsHeight) {
  addInts(tree, {2, 1, 4, 3, 5});
  EXPECT_EQ(btreetest::height(TreePeek::root(tree)), 3);
  ASSERT_TRUE(removeInt(tree, 1));
  EXPECT_EQ(btreetest::height(TreePeek::root(tree)), 3);
}

// --- references and lookups --------------------------------------------------

TEST_F(BtreeTest, AddTakesOneReferenceAndReturnsTheElement) {
  Integer* i = Integer::create(5);
  EXPECT_EQ(tree->add(i), i);
  EXPECT_EQ(refCountOf(i), 2);
  EXPECT_EQ(tree->size(), 1);
  i->delRef();
}

// The result of add is the argument even when nothing was stored, so it cannot tell a caller
// whether the element went in; size or the reference count can. The count of 1 shows that the
// duplicate kept no reference, and adding the stored element again must not take a second one.
TEST_F(BtreeTest, AddOfEqualElementKeepsStoredOne) {
  Integer* first = Integer::create(5);
  Integer* second = Integer::create(5);
  tree->add(first);
  EXPECT_EQ(tree->add(second), second);
  EXPECT_EQ(tree->size(), 1);
  EXPECT_EQ(refCountOf(second), 1);
  EXPECT_EQ(tree->find(second), first);
  EXPECT_EQ(tree->add(first), first);  // the very element again
  EXPECT_EQ(refCountOf(first), 2);
  first->delRef();
  second->delRef();
}

TEST_F(BtreeTest, AddNullChangesNothing) {
  addInts(tree, {1, 2});
  EXPECT_EQ(tree->add(nullptr), nullptr);
  EXPECT_EQ(tree->size(), 2);
  EXPECT_EQ(shapeOf(tree), "1(1)[-,2(0)]");
}

// The removed element leaves the tree without being destroyed: its one reference passes from the
// tree to the caller. Two Probes are therefore live after the removal, the element and the key,
// and the caller's delRef is what destroys the element.
TEST_F(BtreeTest, RemoveHandsTheStoredElementToTheCaller) {
  Probe* stored = Probe::create(7);
  tree->add(stored);
  stored->delRef();  // the tree holds the only reference now
  Probe* key = Probe::create(7);
  IObject* r = tree->remove(key);
  EXPECT_EQ(r, stored);
  EXPECT_EQ(refCountOf(r), 1);
  EXPECT_EQ(tree->size(), 0);
  EXPECT_EQ(Probe::live, 2);
  r->delRef();
  EXPECT_EQ(Probe::live, 1);
  key->delRef();
}

// The key 5 lies between 4 and 6, so the search goes right from 4, then left from 6, and ends at a
// missing child. The failed removal must not have rebalanced anything on that path. An empty tree
// has no node to compare with, so even a null key is simply absent there.
TEST_F(BtreeTest, AbsentKeysAreNotFound) {
  addInts(tree, {2, 4, 6});
  Integer* key = Integer::create(5);
  EXPECT_EQ(tree->find(key), nullptr);
  EXPECT_EQ(tree->includes(key), 0);
  EXPECT_EQ(tree->remove(key), nullptr);
  EXPECT_EQ(tree->size(), 3);
  EXPECT_EQ(shapeOf(tree), "4(0)[2(0),6(0)]");
  key->delRef();

  Btree* empty = Btree::create();
  EXPECT_EQ(empty->find(nullptr), nullptr);
  EXPECT_EQ(empty->remove(nullptr), nullptr);
  EXPECT_EQ(empty->isEmpty(), 1);
  empty->delRef();
}

TEST_F(BtreeTest, LastCmpHoldsTheMostRecentComparison) {
  addInts(tree, {4, 2});
  Integer* key = Integer::create(3);
  EXPECT_EQ(tree->includes(key), 0);
  // 4 vs 3 gives 1 (go left), then 2 vs 3 gives -1: the last one stays.
  EXPECT_EQ(TreePeek::lastCmp(tree), -1);
  key->delRef();
}

TEST_F(BtreeTest, DestructionReleasesEveryElement) {
  for (int v : {5, 3, 8, 1, 4}) {
    Probe* p = Probe::create(v);
    tree->add(p);
    p->delRef();
  }
  EXPECT_EQ(Probe::live, 5);
  ObjRef::delRef(tree);
  EXPECT_EQ(Probe::live, 0);
}

// The second round fills the same tree again, which also shows that it can be used after clear.
TEST_F(BtreeTest, ClearAndDataInitReleaseNodes) {
  for (int round = 0; round < 2; ++round) {
    for (int v : {1, 2, 3}) {
      Probe* p = Probe::create(v);
      tree->add(p);
      p->delRef();
    }
    if (round == 0)
      tree->clear(1);
    else
      EXPECT_EQ(tree->dataInit(), 1);
    EXPECT_EQ(Probe::live, 0);
    EXPECT_EQ(tree->size(), 0);
    // The callback would write through the null data pointer if it were called, so this also
    // proves that no element is visited.
    EXPECT_EQ(tree->eachDo(collectValue, nullptr), nullptr);
  }
}

// --- removeAll -----------------------------------------------------------------

TEST_F(BtreeTest, RemoveAllOfNullOrItselfEmptiesTheTree) {
  for (bool self : {false, true}) {
    addInts(tree, {1, 2, 3});
    EXPECT_EQ(tree->removeAll(self ? tree : nullptr), tree);
    EXPECT_EQ(tree->size(), 0);
    EXPECT_EQ(TreePeek::root(tree), nullptr);
  }
}

// The value 9 has no equal in the tree and is passed over. The argument is only read, so it keeps
// all three of its elements.
TEST_F(BtreeTest, RemoveAllOfAnotherCollectionRemovesEqualMembers) {
  addInts(tree, {1, 2, 3, 4, 5});
  Btree* other = Btree::create();
  addInts(other, {2, 4, 9});
  EXPECT_EQ(tree->removeAll(other), tree);
  EXPECT_EQ(inorder(tree), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(other->size(), 3);
  EXPECT_EQ(btreetest::avlError(tree), "");
  other->delRef();
}

TEST_F(BtreeTest, RemoveAllReleasesRemovedElements) {
  Btree* other = Btree::create();
  for (int v : {1, 2}) {
    Probe* p = Probe::create(v);
    tree->add(p);
    p->delRef();
    // q equals p but is another object, so four Probes are live before the removal. Removing by
    // value must destroy the two held by this tree and leave the other tree's two alone.
    Probe* q = Probe::create(v);
    other->add(q);
    q->delRef();
  }
  tree->removeAll(other);
  EXPECT_EQ(Probe::live, 2);  // only the other tree's elements remain
  other->delRef();
}

// --- walks ---------------------------------------------------------------------

struct StopAt {
  int value;
  std::vector<int> seen;
};

// The value is recorded before the comparison, so the element that ends the walk is in the list
// too: stopping at 3 records 1, 2, 3.
IObject* stopAt(IObject* e, void* d) {
  StopAt* s = static_cast<StopAt*>(d);
  s->seen.push_back(valueOf(e));
  return valueOf(e) == s->value ? e : nullptr;
}

TEST_F(BtreeTest, EachDoStopsAtTheFirstNonNullResult) {
  addInts(tree, {1, 2, 3, 4, 5, 6, 7});
  StopAt s{3, {}};
  IObject* r = tree->eachDo(stopAt, &s);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(valueOf(r), 3);
  EXPECT_EQ(s.seen, (std::vector<int>{1, 2, 3}));
  // No element equals 99, so the walk has to run to its end, visit all seven elements and return
  // null.
  s = StopAt{99, {}};
  EXPECT_EQ(tree->eachDo(stopAt, &s), nullptr);
  EXPECT_EQ(s.seen.size(), 7u);
}

IObject* throwAt(IObject* e, void*) {
  if (valueOf(e) == 2) throw 42;
  return nullptr;
}

// The walk passes 1 and throws at 2, so the exception leaves eachDo half-way through the tree,
// with its walker still in use.
TEST_F(BtreeTest, WalkReleasesItsWalkerWhenTheCallbackThrows) {
  addInts(tree, {1, 2, 3});
  EXPECT_THROW(tree->eachDo(throwAt, nullptr), int);
  EXPECT_EQ(tree->size(), 3);  // the leak check of the sanitizer build tells the rest
}

// --- compare function ------------------------------------------------------------

struct CmpLog {
  int nodes = 0;
  int keys = 0;
};

// Orders Integers in descending order; recognises the new node during add.
int descending(const BtreeNode* n, const IObject* other, void* data) {
  CmpLog* log = static_cast<CmpLog*>(data);
  const IObject* x = other;
  if (other && other->isKindOf(&BtreeNode::classBtreeNode)) {
    x = static_cast<const BtreeNode*>(other)->value();
    if (log) ++log->nodes;
  } else if (log) {
    ++log->keys;
  }
  return valueOf(x) - valueOf(n->value());
}

// During the adds each comparison gets the new node, so the key counter must still be 0; the
// lookup then passes the Integer itself. The invariant check is given the same function, since the
// default order would call this tree wrongly sorted.
TEST_F(BtreeTest, CompareFunctionGetsNodesOnAddAndKeysOnLookup) {
  CmpLog log;
  tree->putCmpFunc(descending);
  tree->putCmpData(&log);
  addInts(tree, {1, 2, 3, 4});
  EXPECT_GT(log.nodes, 0);
  EXPECT_EQ(log.keys, 0);
  EXPECT_EQ(inorder(tree), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(btreetest::avlError(tree, descending), "");
  Integer* key = Integer::create(2);
  EXPECT_EQ(tree->includes(key), 1);
  EXPECT_GT(log.keys, 0);
  key->delRef();

  // Going back to the node comparison leaves the nodes where they are.
  tree->putCmpFunc(nullptr);
  // Only a walk is made from here on. A lookup would now search in ascending order through nodes
  // laid out in descending order and could miss elements that are present.
  EXPECT_EQ(inorder(tree), (std::vector<int>{4, 3, 2, 1}));
}

int throwingCmp(const BtreeNode*, const IObject*, void*) { throw 7; }

// The tree needs an element before the throwing function is set, because adding to an empty tree
// has nothing to compare. The count of 1 shows that the new node and its reference to the element
// are gone, and the shape shows that nothing was linked in.
TEST_F(BtreeTest, AddWhoseComparisonThrowsReleasesTheNewNode) {
  addInts(tree, {1, 2});
  tree->putCmpFunc(throwingCmp);
  Integer* i = Integer::create(3);
  EXPECT_THROW(tree->add(i), int);
  EXPECT_EQ(refCountOf(i), 1);
  EXPECT_EQ(tree->size(), 2);
  tree->putCmpFunc(nullptr);
  EXPECT_EQ(shapeOf(tree), "1(1)[-,2(0)]");
  i->delRef();
}

// --- copies --------------------------------------------------------------------

TEST_F(BtreeTest, CopyFromSharesElementsAndKeepsOwnComparison) {
  addInts(tree, {1, 2, 3});
  Btree* copy = Btree::create();
  copy->putCmpFunc(descending);
  addInts(copy, {9});
  EXPECT_EQ(copy->copyFrom(tree), tree);
  EXPECT_EQ(inorder(copy), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(btreetest::avlError(copy, descending), "");
  Integer* key = Integer::create(2);
  // The inner find yields the stored element and the outer one looks it up in the copy, where it
  // serves as a bare key. It stays valid after the copy is released because the first tree still
  // holds it.
  IObject* two = copy->find(tree->find(key));
  key->delRef();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(refCountOf(two), 2);  // held by both trees
  copy->delRef();
  EXPECT_EQ(refCountOf(two), 1);
}

// The source must be of the target's class or one derived from it, so a plain tree accepts an
// identity tree but not the reverse. A refused copy returns null and leaves the target's elements
// in place. Both Integers have the value 5 but different addresses, which makes them two members
// of the identity tree and one of the plain tree.
TEST_F(BtreeTest, CopyFromFollowsTheClassRule) {
  addInts(tree, {1, 2});
  Integer* notATree = Integer::create(1);
  EXPECT_EQ(tree->copyFrom(notATree), nullptr);
  EXPECT_EQ(tree->copyFrom(nullptr), nullptr);
  EXPECT_EQ(inorder(tree), (std::vector<int>{1, 2}));
  notATree->delRef();

  // An identity tree with two equal elements copies into a plain tree, which
  // keeps one of them; the other way round fails.
  IdentityBtree* ident = IdentityBtree::create();
  Integer* a = Integer::create(5);
  Integer* b = Integer::create(5);
  ident->add(a);
  ident->add(b);
  EXPECT_EQ(tree->copyFrom(ident), ident);
  EXPECT_EQ(inorder(tree), (std::vector<int>{5}));
  EXPECT_EQ(ident->copyFrom(tree), nullptr);
  EXPECT_EQ(ident->size(), 2);
  a->delRef();
  b->delRef();
  ident->delRef();
}

TEST_F(BtreeTest, CopyObjectAndAssignmentMakeEqualTrees) {
  addInts(tree, {3, 1, 2});
  Btree* copy = static_cast<Btree*>(tree->copyObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRuntimeClass(), &Btree::classBtree);
  EXPECT_EQ(shapeOf(copy), shapeOf(tree));
  EXPECT_EQ(refCountOf(copy), 1);

  Btree* target = Btree::create();
  // The extra reference makes the count 2, which differs from the source's 1. An assignment that
  // copied the count along with the contents would be caught, and the two delRef calls below match
  // create and newRef.
  target->newRef();
  *target = *tree;
  EXPECT_EQ(inorder(target), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(refCountOf(target), 2);  // assignment keeps the count
  target->delRef();
  target->delRef();
  copy->delRef();
}

// The result is the one a successful copy gives, yet the elements are gone, so a caller that may
// meet the same tree on both sides has to check for it first.
TEST_F(BtreeTest, CopyFromItselfEmptiesTheTree) {
  addInts(tree, {1, 2});
  EXPECT_EQ(tree->copyFrom(tree), tree);
  EXPECT_EQ(tree->size(), 0);
}

// The caller keeps its references so that the originals can be used as keys later. Three originals
// and three copies make six live Probes. A search by value finds the copy, which must be another
// object with a single reference, held by the new tree.
TEST_F(BtreeTest, DeepCopyMakesOneCopyPerElement) {
  std::vector<Probe*> originals;
  for (int v : {2, 1, 3}) {
    Probe* p = Probe::create(v);
    tree->add(p);
    originals.push_back(p);
  }
  Btree* copy = static_cast<Btree*>(tree->deepCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(inorder(copy), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Probe::live, 6);
  for (Probe* p : originals) {
    EXPECT_EQ(refCountOf(p), 2);  // the caller's and the source tree's
    IObject* c = copy->find(p);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, p);
    EXPECT_EQ(refCountOf(c), 1);
    p->delRef();
  }
  copy->delRef();
}

// The walk is ascending, so the failure comes before anything has been stored. A live count of 3
// shows that neither attempt left a copy behind, and deepCopy returns null rather than an
// incomplete tree.
TEST_F(BtreeTest, DeepCopyStopsAtAFailingElementCopy) {
  for (int v : {-1, 1, 2}) {  // -1 cannot be copied and comes first
    Probe* p = Probe::create(v);
    tree->add(p);
    p->delRef();
  }
  Btree* target = Btree::create();
  EXPECT_EQ(target->deepCopyFrom(tree), nullptr);
  EXPECT_EQ(target->size(), 0);
  EXPECT_EQ(tree->deepCopy(), nullptr);
  EXPECT_EQ(Probe::live, 3);
  target->delRef();
}

TEST_F(BtreeTest, DeepCopyKeepsTheCopiesMadeBeforeAFailure) {
  for (int v : {1, 2, -1}) {
    Probe* p = Probe::create(v);
    tree->add(p);
    p->delRef();
  }
  // Under a descending order the element -1 is walked last.
  Btree* target = Btree::create();
  Btree* desc = Btree::create();
  desc->putCmpFunc([](const BtreeNode* n, const IObject* o, void*) {
    const IObject* x =
        o && o->isKindOf(&BtreeNode::classBtreeNode) ? static_cast<const BtreeNode*>(o)->value() : o;
    return valueOf(x) - valueOf(n->value());
  });
  // The copy shares the elements, so -1 causes no failure here, and desc keeps its own order: the
  // walk below runs 2, 1, -1. The first two are copied before -1 fails, and target, in its own
  // ascending order, lists them as 1, 2. Unlike deepCopy, deepCopyFrom leaves such a partial
  // result to the caller, who must test for null.
  desc->copyFrom(tree);
  EXPECT_EQ(target->deepCopyFrom(desc), nullptr);
  EXPECT_EQ(inorder(target), (std::vector<int>{1, 2}));
  target->delRef();
  desc->delRef();
}

// --- classes and nodes ---------------------------------------------------------

TEST(BtreeClasses, RecordsNamesAndBases) {
  struct Row {
    CRuntimeClass* record;
    const char* name;
    CRuntimeClass* base;
  };
  const Row rows[] = {
      // clang-format off
      {&Btree::classBtree, "Btree", &AbSet::classAbSet},
      {&BtreeNode::classBtreeNode, "BtreeNode", &IObject::classIObject},
      {&BtreeWalker::classBtreeWalker, "BtreeWalker", &IObject::classIObject},
      {&IdentityBtree::classIdentityBtree, "IdentityBtree", &Btree::classBtree},
      // clang-format on
      {&IdentityBtreeNode::classIdentityBtreeNode, "IdentityBtreeNode", &BtreeNode::classBtreeNode},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(r.record->className, r.name);
    EXPECT_EQ(r.record->baseClass(), r.base) << r.name;
    EXPECT_NE(r.record->construct, nullptr) << r.name;
    EXPECT_EQ(r.record->schema, 0xFFFFu) << r.name;
  }
}

// The tree appends its ordered walk and createNode, in this order, right
// after the collection protocol's last operation, size.
struct SlotPeek : Btree {
  static long orderedWalk() {
    // The function eachDo is overloaded, and the cast picks the version that takes a walk order;
    // without it the address would be ambiguous.
    return slotOf(static_cast<IObject* (Btree::*)(DoFunc, BTWalkOrder, void*) const>(&SlotPeek::eachDo));
  }
  static long createNodeSlot() { return slotOf(&SlotPeek::createNode); }
};

// Compiled callers reach a virtual function by its slot number, so the order of declarations in
// the class matters. The expected slots are counted from that of size, which is why it is asserted
// first: if size were in slot 20, the walk would be 21 and createNode 22.
TEST(BtreeClasses, AppendedVirtualOperationsFollowSize) {
  const long size = slotOf(&Collection::size);
  ASSERT_GE(size, 0);
  EXPECT_EQ(SlotPeek::orderedWalk(), size + 1);
  EXPECT_EQ(SlotPeek::createNodeSlot(), size + 2);
}

// Integers compare by difference, 5 - 3 = 2, so callers of cmp should rely on the sign and not
// expect just 1. Each node holds one reference to its element. The Integer 3 reaches 4 with its
// creator, n3, i3 and finally n5, whose putValue gives up the 5 in exchange.
TEST(BtreeNodes, CreateAndCompare) {
  EXPECT_EQ(BtreeNode::create(nullptr), nullptr);
  EXPECT_EQ(IdentityBtreeNode::create(nullptr), nullptr);

  Integer* five = Integer::create(5);
  Integer* three = Integer::create(3);
  BtreeNode* n5 = BtreeNode::create(five);
  BtreeNode* n3 = BtreeNode::create(three);
  EXPECT_EQ(refCountOf(five), 2);
  EXPECT_EQ(n5->value(), five);
  EXPECT_EQ(n5->cmp(n3), 2);     // against the other node's element
  EXPECT_EQ(n5->cmp(three), 2);  // against a bare key
  IdentityBtreeNode* i3 = IdentityBtreeNode::create(three);
  EXPECT_EQ(n5->cmp(i3), 1);  // a derived node is not unwrapped: Integer vs node

  EXPECT_EQ(n5->putValue(three), three);
  EXPECT_EQ(refCountOf(five), 1);
  EXPECT_EQ(refCountOf(three), 4);
  n5->clear(1);
  EXPECT_EQ(n5->value(), nullptr);
  EXPECT_EQ(refCountOf(three), 3);
  for (BtreeNode* n : {n5, n3, static_cast<BtreeNode*>(i3)}) n->delRef();
  EXPECT_EQ(refCountOf(three), 1);
  five->delRef();
  three->delRef();
}

// A node whose element was cleared with putValue(nullptr) compares like an
// association without a key: equal to null and below everything else.
TEST(BtreeNodes, NodeWithoutElementComparesWithoutCrashing) {
  Integer* five = Integer::create(5);
  BtreeNode* empty = BtreeNode::create(five);
  EXPECT_EQ(empty->putValue(nullptr), nullptr);
  EXPECT_EQ(refCountOf(five), 1);
  BtreeNode* emptyToo = BtreeNode::create(five);
  emptyToo->putValue(nullptr);
  BtreeNode* full = BtreeNode::create(five);
  IdentityBtreeNode* ident = IdentityBtreeNode::create(five);

  // An identity node is a plain non-null object to these nodes: it is not unwrapped, so an empty
  // node sorts below it even though it holds an element.
  struct Row {
    const char* what;
    const BtreeNode* node;
    const IObject* other;
    int expect;
  };
  const Row rows[] = {
      // clang-format off
      {"empty vs null", empty, nullptr, 0},
      {"empty vs key", empty, five, -1},
      {"empty vs node with element", empty, full, -1},
      {"empty vs node without element", empty, emptyToo, 0},
      {"empty vs identity node", empty, ident, -1},
      {"element vs node without element", full, empty, 1},  // Integer vs a non-Integer
      // clang-format on
  };
  for (const Row& r : rows) EXPECT_EQ(r.node->cmp(r.other), r.expect) << r.what;
  for (BtreeNode* n : {empty, emptyToo, full, static_cast<BtreeNode*>(ident)}) n->delRef();
  EXPECT_EQ(refCountOf(five), 1);
  five->delRef();
}

// This callback gets tree nodes, not elements, so it can only be used with walkNodes. It reads the
// element before clearing it and must not meet the same node twice, since valueOf needs a non-null
// object.
IObject* clearElementOne(IObject* node, void*) {
  BtreeNode* n = static_cast<BtreeNode*>(node);
  if (valueOf(n->value()) == 1) n->putValue(nullptr);
  return nullptr;
}

TEST_F(BtreeTest, TreeWithAClearedElementStaysUsable) {
  for (int v : {1, 2, 3}) {
    Probe* p = Probe::create(v);
    tree->add(p);
    p->delRef();
  }
  // Clear the smallest element, so that the order stays valid.
  BtreeWalker* w = BtreeWalker::create(clearElementOne, BTInorder);
  w->walkNodes(tree, BTInorder, nullptr);
  w->delRef();
  EXPECT_EQ(Probe::live, 2);

  Probe* one = Probe::create(1);
  // The search goes left from 2 to the cleared node, which sorts below any real key, then right to
  // a missing child.
  EXPECT_EQ(tree->find(one), nullptr);
  EXPECT_EQ(tree->includes(nullptr), 0);  // the node is found, but holds nothing

  Btree* copy = static_cast<Btree*>(tree->copyObject());
  EXPECT_EQ(copy->size(), 2);  // no node is made for the missing element
  copy->delRef();
  Btree* deep = static_cast<Btree*>(tree->deepCopy());
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(inorder(deep), (std::vector<int>{2, 3}));
  deep->delRef();

  // A null key compares equal to the cleared node, so that node is removed although the result is
  // null: there is no element to hand over. A null result from remove therefore does not prove
  // that the tree is unchanged.
  EXPECT_EQ(tree->remove(nullptr), nullptr);
  EXPECT_EQ(tree->size(), 2);  // the node went, so the count follows
  EXPECT_EQ(shapeOf(tree), "2(1)[-,3(0)]");
  EXPECT_EQ(btreetest::avlError(tree), "");
  one->delRef();
}

// The operation's working record is left as the steps leave it.
TEST_F(BtreeTest, ChangeDataAfterAddAndRemove) {
  Integer* a = Integer::create(1);
  Integer* b = Integer::create(1);
  tree->add(a);
  // This is a reference to the tree's own record, not a copy, so the checks below see each later
  // operation without fetching it again.
  const auto& cd = TreePeek::change(tree);
  EXPECT_EQ(cd.workNode, TreePeek::root(tree));
  EXPECT_EQ(cd.key, a);
  EXPECT_EQ(cd.duplicate, 0);
  tree->add(b);
  EXPECT_EQ(cd.workNode, nullptr);  // the duplicate's node was destroyed
  EXPECT_EQ(cd.key, b);
  EXPECT_EQ(cd.duplicate, 1);
  // The key b equals a but was never stored, so the record ends with the two apart: removed is the
  // stored object and key is the one passed in.
  IObject* r = tree->remove(b);
  EXPECT_EQ(r, a);
  EXPECT_EQ(cd.removed, a);
  EXPECT_EQ(cd.key, b);
  EXPECT_EQ(cd.workNode, nullptr);
  // r and a are the same object with two references, the one the tree handed over and the one from
  // create, so both calls are needed.
  r->delRef();
  a->delRef();
  b->delRef();
}

}  // namespace
