// Tree comparisons: lookups, insertions and removals give exactly the result
// of the virtual node comparison for every mix of element and key, and the
// overrides of node, element and key subclasses are called.
#include <vexbase/btree.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "vexbase_testing.h"
#include "btree_testing.h"

using btreetest::TreePeek;
using vexbase::Ref;
using vexbase::refCountOf;

namespace {

int g_overrideCalls = 0;

// The classes below are written without the class macros, as an application
// may write them: they answer their base's class record, so only their
// dynamic type tells them from the base. Each has a record of its own only
// to be made through the creation protocol.

// An association ordered against the order of its key.
class ReversedAssociation : public Association {
 public:
  static CRuntimeClass record;
  static ReversedAssociation* create(IObject* k, IObject* v) {
    auto* a = static_cast<ReversedAssociation*>(newObject(&record));
    a->init(k, v);
    return a;
  }
  int cmp(const IObject* other) const override {
    ++g_overrideCalls;
    return -Association::cmp(other);
  }
};
CRuntimeClass ReversedAssociation::record = {"ReversedAssociation",
                                             sizeof(ReversedAssociation),
                                             0xFFFFu,
                                             [](void* p) { ::new (p) ReversedAssociation; },
                                             [] { return &Association::classAssociation; },
                                             nullptr};

// A key ordered against the order of its value.
class ReversedInteger : public Integer {
 public:
  static CRuntimeClass record;
  static ReversedInteger* create(int v) {
    auto* i = static_cast<ReversedInteger*>(newObject(&record));
    i->setValue(v);
    return i;
  }
  int cmp(const IObject* other) const override {
    ++g_overrideCalls;
    return -Integer::cmp(other);
  }
};
CRuntimeClass ReversedInteger::record = {"ReversedInteger",
                                         sizeof(ReversedInteger),
                                         0xFFFFu,
                                         [](void* p) { ::new (p) ReversedInteger; },
                                         [] { return &Integer::classInteger; },
                                         nullptr};

// A node ordering its tree against the elements' order.
class ReversedNode : public BtreeNode {
 public:
  static CRuntimeClass record;
  int cmp(const IObject* other) const override {
    ++g_overrideCalls;
    return -BtreeNode::cmp(other);
  }
};
CRuntimeClass ReversedNode::record = {"ReversedNode",
                                      sizeof(ReversedNode),
                                      0xFFFFu,
                                      [](void* p) { ::new (p) ReversedNode; },
                                      [] { return &BtreeNode::classBtreeNode; },
                                      nullptr};

// A tree made of ReversedNodes.
class ReversedTree : public Btree {
 public:
  static CRuntimeClass record;
  static ReversedTree* create() { return static_cast<ReversedTree*>(newObject(&record)); }

 protected:
  BtreeNode* createNode(IObject* o) const override {
    if (!o) return nullptr;
    auto* n = static_cast<BtreeNode*>(newObject(&ReversedNode::record));
    n->putValue(o);
    return n;
  }
};
CRuntimeClass ReversedTree::record = {"ReversedTree",
                                      sizeof(ReversedTree),
                                      0xFFFFu,
                                      [](void* p) { ::new (p) ReversedTree; },
                                      [] { return &Btree::classBtree; },
                                      nullptr};

// A node that counts its comparisons and otherwise compares as BtreeNode.
class CountingNode : public BtreeNode {
 public:
  static CRuntimeClass record;
  int cmp(const IObject* other) const override {
    ++g_overrideCalls;
    return BtreeNode::cmp(other);
  }
};
CRuntimeClass CountingNode::record = {"CountingNode",
                                      sizeof(CountingNode),
                                      0xFFFFu,
                                      [](void* p) { ::new (p) CountingNode; },
                                      [] { return &BtreeNode::classBtreeNode; },
                                      nullptr};

// A tree mixing its node classes: plain nodes for even Integers, counting
// nodes for odd ones.
class MixedTree : public Btree {
 public:
  static CRuntimeClass record;
  static MixedTree* create() { return static_cast<MixedTree*>(newObject(&record)); }

 protected:
  BtreeNode* createNode(IObject* o) const override {
    if (!o) return nullptr;
    if (static_cast<Integer*>(o)->getValue() % 2 == 0) return BtreeNode::create(o);
    auto* n = static_cast<BtreeNode*>(newObject(&CountingNode::record));
    n->putValue(o);
    return n;
  }
};
CRuntimeClass MixedTree::record = {"MixedTree",
                                   sizeof(MixedTree),
                                   0xFFFFu,
                                   [](void* p) { ::new (p) MixedTree; },
                                   [] { return &Btree::classBtree; },
                                   nullptr};

// A derived association with a class record of its own and no other change.
class NamedAssociation : public Association {
  VEXBASE_DECLARE_CLASS(NamedAssociation)
  static NamedAssociation* create(IObject* k, IObject* v) {
    auto* a = static_cast<NamedAssociation*>(newObject(&classNamedAssociation));
    a->init(k, v);
    return a;
  }

 protected:
  NamedAssociation() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(NamedAssociation, Association);

IObject* clearElement(IObject* node, void*) {
  static_cast<BtreeNode*>(node)->putValue(nullptr);
  return nullptr;
}

// The objects of the comparison table; each holds the reference it was made
// with until the end of the test.
class BtreeCompare : public ::testing::Test {
 protected:
  template <class T>
  T* keep(T* o) {
    made.push_back(Ref<IObject>::adopt(o));
    return o;
  }
  Integer* num(int v) { return keep(Integer::create(v)); }

  // A tree holding `e` alone; a null `e` gives a node whose element was
  // cleared after it was added.
  Ref<Btree> treeOf(IObject* e) {
    auto t = Ref<Btree>::adopt(Btree::create());
    t->add(e ? e : num(5));
    if (!e) {
      BtreeWalker* w = BtreeWalker::create(clearElement, BTInorder);
      w->walkNodes(t.get(), BTInorder, nullptr);
      w->delRef();
    }
    return t;
  }

  std::vector<Ref<IObject>> made;
};

// Elements and keys of every kind the node comparison tells apart: plain
// values, exact and derived associations (with and without class records),
// associations without a key, plain, empty and identity nodes, and null;
// values at both ends of the range, whose difference wraps.
TEST_F(BtreeCompare, EveryPathGivesTheVirtualNodeComparison) {
  Integer* v = num(100);
  const std::vector<std::pair<std::string, IObject*>> elements = {
      // clang-format off
      {"Integer 5", num(5)},
      {"Integer 7", num(7)},
      {"Integer minimum", num(INT_MIN)},
      {"Association 5", keep(Association::create(num(5), v))},
      {"Association minimum", keep(Association::create(num(INT_MIN), v))},
      {"Association without key", keep(Association::create(nullptr, v))},
      {"recordless Association 5", keep(ReversedAssociation::create(num(5), v))},
      {"named Association 5", keep(NamedAssociation::create(num(5), v))},
      {"recordless Integer 5", keep(ReversedInteger::create(5))},
      {"no element", nullptr},
      // clang-format on
  };
  BtreeNode* emptyNode = keep(BtreeNode::create(num(5)));
  emptyNode->putValue(nullptr);
  std::vector<std::pair<std::string, const IObject*>> keys = {
      // clang-format off
      {"null", nullptr},
      {"node without element", emptyNode},
      {"node of Integer 5", keep(BtreeNode::create(num(5)))},
      {"node of Association 5", keep(BtreeNode::create(keep(Association::create(num(5), v))))},
      {"identity node of Integer 5", keep(IdentityBtreeNode::create(num(5)))},
      // clang-format on
  };
  // The keys that may also be added as elements.
  const std::vector<std::pair<std::string, IObject*>> values = {
      // clang-format off
      {"Integer 5", num(5)},
      {"Integer 3", num(3)},
      {"Integer 9", num(9)},
      {"Integer maximum", num(INT_MAX)},  // wraps against the minimum
      {"Association 5", keep(Association::create(num(5), v))},
      {"Association 3", keep(Association::create(num(3), v))},
      {"Association maximum", keep(Association::create(num(INT_MAX), v))},
      {"Association without key", keep(Association::create(nullptr, v))},
      {"recordless Association 5", keep(ReversedAssociation::create(num(5), v))},
      {"named Association 5", keep(NamedAssociation::create(num(5), v))},
      {"recordless Integer 3", keep(ReversedInteger::create(3))},
      // clang-format on
  };
  keys.insert(keys.end(), values.begin(), values.end());
  keys.push_back({"nil", NilObject::getNilObject()});

  for (const auto& [eName, e] : elements) {
    for (const auto& [kName, k] : keys) {
      SCOPED_TRACE(eName + " against " + kName);
      Ref<Btree> t = treeOf(e);
      const BtreeNode* root = TreePeek::root(t.get());
      const IObject* stored = root->value();
      const int expect = root->cmp(k);

      EXPECT_EQ(t->find(k), expect == 0 ? stored : nullptr);
      EXPECT_EQ(TreePeek::lastCmp(t.get()), expect);
      EXPECT_EQ(t->includes(k), expect == 0 && stored ? 1 : 0);
      IObject* removed = t->remove(k);
      EXPECT_EQ(TreePeek::lastCmp(t.get()), expect);
      EXPECT_EQ(removed, expect == 0 ? stored : nullptr);
      EXPECT_EQ(t->size(), expect == 0 ? 0 : 1);
      if (removed) removed->delRef();
    }
    for (const auto& [oName, o] : values) {
      SCOPED_TRACE(eName + " against a node of " + oName);
      Ref<Btree> t = treeOf(e);
      const BtreeNode* root = TreePeek::root(t.get());
      BtreeNode* probe = BtreeNode::create(o);
      const int expect = root->cmp(probe);
      probe->delRef();
      const int countBefore = refCountOf(o);

      EXPECT_EQ(t->add(o), o);
      EXPECT_EQ(TreePeek::lastCmp(t.get()), expect);
      EXPECT_EQ(t->size(), expect == 0 ? 1 : 2);
      EXPECT_EQ(refCountOf(o), expect == 0 ? countBefore : countBefore + 1);
    }
  }
}

// A node subclass overriding cmp, in a tree subclass making such nodes, is
// asked by every operation; here it reverses the tree's order.
TEST_F(BtreeCompare, NodeOverridesDecideTheOrder) {
  auto t = Ref<ReversedTree>::adopt(ReversedTree::create());
  g_overrideCalls = 0;
  for (int x : {1, 2, 3, 4, 5}) t->add(num(x));
  EXPECT_GT(g_overrideCalls, 0);

  std::vector<int> order;
  t->eachDo(
      [](IObject* e, void* out) -> IObject* {
        static_cast<std::vector<int>*>(out)->push_back(static_cast<Integer*>(e)->getValue());
        return nullptr;
      },
      &order);
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(btreetest::avlError(t.get()), "");

  Integer* four = num(4);
  g_overrideCalls = 0;
  IObject* found = t->find(four);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<Integer*>(found)->getValue(), 4);
  EXPECT_GT(g_overrideCalls, 0);

  g_overrideCalls = 0;
  IObject* removed = t->remove(four);
  ASSERT_NE(removed, nullptr);
  removed->delRef();
  EXPECT_GT(g_overrideCalls, 0);
  EXPECT_EQ(t->find(four), nullptr);
  EXPECT_EQ(t->size(), 4);
}

// A lookup that starts at a plain node still asks every derived node on its
// path: in the tree of 1 to 15 the root 8 and the inner nodes are plain, the
// odd leaves count.
TEST_F(BtreeCompare, EveryNodeOnTheLookupPathIsAskedByItsOwnClass) {
  auto t = Ref<MixedTree>::adopt(MixedTree::create());
  for (int x = 1; x <= 15; ++x) t->add(num(x));
  ASSERT_EQ(static_cast<Integer*>(TreePeek::root(t.get())->value())->getValue(), 8);
  for (int x = 1; x <= 15; ++x) {
    Integer* key = num(x);
    g_overrideCalls = 0;
    IObject* found = t->find(key);
    ASSERT_NE(found, nullptr) << x;
    EXPECT_EQ(static_cast<Integer*>(found)->getValue(), x);
    EXPECT_EQ(g_overrideCalls, x % 2) << x;  // only an odd leaf is on the path
    EXPECT_EQ(TreePeek::lastCmp(t.get()), 0);
    // The tree answers Btree's record but makes other nodes: adding an
    // equal element asks the same nodes on the same path.
    g_overrideCalls = 0;
    EXPECT_EQ(t->add(key), key);
    EXPECT_EQ(g_overrideCalls, x % 2) << x;
  }
  EXPECT_EQ(t->size(), 15);
  EXPECT_EQ(t->find(num(16)), nullptr);
}

// Elements and keys of classes overriding cmp are asked by a plain tree too:
// a tree of reversed associations, and one of reversed keys, keep their
// elements in descending order and find each of them.
TEST_F(BtreeCompare, ElementAndKeyOverridesDecideTheOrder) {
  Integer* v = num(0);
  struct Row {
    const char* what;
    IObject* (*make)(int, IObject*);
  };
  const Row rows[] = {
      {"reversed associations",
       [](int x, IObject* val) -> IObject* { return ReversedAssociation::create(Integer::create(x), val); }},
      {"association of reversed keys",
       [](int x, IObject* val) -> IObject* { return Association::create(ReversedInteger::create(x), val); }},
      {"reversed keys", [](int x, IObject*) -> IObject* { return ReversedInteger::create(x); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto t = Ref<Btree>::adopt(Btree::create());
    std::vector<IObject*> elems;
    for (int x : {3, 1, 4, 5, 2}) {
      IObject* e = keep(r.make(x, v));
      // The keys made inside associations are held by them alone.
      if (auto* a = dynamic_cast<Association*>(e)) a->key()->delRef();
      t->add(e);
      elems.push_back(e);
    }
    EXPECT_EQ(t->size(), 5);
    EXPECT_EQ(btreetest::avlError(t.get()), "");
    std::vector<IObject*> order;
    t->eachDo(
        [](IObject* e, void* out) -> IObject* {
          static_cast<std::vector<IObject*>*>(out)->push_back(e);
          return nullptr;
        },
        &order);
    // Descending: 5 4 3 2 1 are elems[3], [2], [0], [4], [1].
    EXPECT_EQ(order, (std::vector<IObject*>{elems[3], elems[2], elems[0], elems[4], elems[1]}));
    for (IObject* e : elems) {
      g_overrideCalls = 0;
      EXPECT_EQ(t->find(e), e);
      EXPECT_GT(g_overrideCalls, 0);
    }
  }
}

}  // namespace
