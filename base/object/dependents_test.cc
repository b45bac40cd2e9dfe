// The dependents registry: registration in both directions, notification
// order, removal on destruction, a randomized check against a model of pairs,
// and allocation failures during registration and destruction.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/indexedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vexbase_testing.h"

namespace {

// An application class that records the notifications it receives.
class Watcher : public IObject {
  VEXBASE_DECLARE_CLASS(Watcher)

  static Watcher* create(std::string name) {
    auto* w = static_cast<Watcher*>(newObject(&classWatcher));
    w->m_name = std::move(name);
    return w;
  }
  void update(IObject* model, void* arg) override {
    log.push_back({this, model, arg});
    if (onUpdate) onUpdate(this);
  }
  void clear(int flag) override {
    if (flag) IObject::clear(flag);
  }
  const std::string& name() const { return m_name; }

  /// Both registry dictionaries are gone.
  static bool registryGone() { return !m_Dependents && !m_DependsOn; }

  struct Call {
    Watcher* who;
    IObject* model;
    void* arg;
  };
  static inline std::vector<Call> log;
  static inline std::function<void(Watcher*)> onUpdate;
  static inline int live = 0;

 protected:
  Watcher() { ++live; }
  ~Watcher() override {
    Watcher::clear(0);
    --live;
  }

 private:
  std::string m_name;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Watcher, IObject);

// The objects of a collection returned by dependents() or isDependentOn(),
// which the caller owns; null becomes "absent".
struct Listed {
  bool present = false;
  std::vector<IObject*> objects;
  bool operator==(const Listed&) const = default;
};

Listed take(IndexedCollection* c) {
  Listed out;
  if (!c) return out;
  out.present = true;
  c->eachDo(
      [](IObject* e, void* v) -> IObject* {
        static_cast<std::vector<IObject*>*>(v)->push_back(e);
        return nullptr;
      },
      &out.objects);
  c->delRef();
  return out;
}

Listed listed(std::vector<IObject*> objects) { return {true, std::move(objects)}; }
const Listed absent{};

short refs(const ObjRef* o) { return vexbase::refCountOf(o); }

class DependentsTest : public ::testing::Test {
 protected:
  Watcher* a = Watcher::create("a");
  Watcher* b = Watcher::create("b");
  Watcher* c = Watcher::create("c");
  Watcher* d = Watcher::create("d");

  void SetUp() override { Watcher::log.clear(); }
  void TearDown() override {
    Watcher::onUpdate = nullptr;
    vexbaseFailCreateAt(0, false);
    for (Watcher*& w : {std::ref(a), std::ref(b), std::ref(c), std::ref(d)}) ObjRef::delRef(w);
    EXPECT_EQ(Watcher::live, 0);
    EXPECT_TRUE(Watcher::registryGone()) << "registry left behind";
  }
};

TEST_F(DependentsTest, RegistrationIsRecordedInBothDirections) {
  EXPECT_TRUE(Watcher::registryGone());
  EXPECT_EQ(a->addDependent(b), b);
  EXPECT_FALSE(Watcher::registryGone());
  EXPECT_EQ(take(a->dependents()), listed({b}));
  EXPECT_EQ(take(b->isDependentOn()), listed({a}));
  EXPECT_EQ(take(b->dependents()), absent);
  EXPECT_EQ(take(a->isDependentOn()), absent);
  EXPECT_EQ(refs(a), 1) << "the registry holds no reference";
  EXPECT_EQ(refs(b), 1);

  a->addDependent(b);
  EXPECT_EQ(take(a->dependents()), listed({b})) << "listed once";
  EXPECT_EQ(take(b->isDependentOn()), listed({a}));
}

TEST_F(DependentsTest, DependsOnIsTheSameRegistration) {
  b->dependsOn(a);
  c->dependsOn(nullptr);
  EXPECT_EQ(take(a->dependents()), listed({b}));
  b->stopDependingOn(a);
  c->stopDependingOn(nullptr);
  EXPECT_EQ(take(a->dependents()), listed({}));
  EXPECT_EQ(take(b->isDependentOn()), listed({}));
}

TEST_F(DependentsTest, RemovalLeavesAnEmptyListUntilRelease) {
  a->addDependent(b);
  a->addDependent(c);
  EXPECT_EQ(a->removeDependent(d), a) << "never registered";
  EXPECT_EQ(take(a->dependents()), listed({b, c}));
  EXPECT_EQ(a->removeDependent(b), a);
  EXPECT_EQ(take(a->dependents()), listed({c}));
  EXPECT_EQ(take(b->isDependentOn()), listed({}));
  a->removeDependent(c);
  EXPECT_EQ(take(a->dependents()), listed({})) << "empty, not null";
  EXPECT_FALSE(Watcher::registryGone());
  EXPECT_EQ(b->removeDependent(a), b) << "b has no dependents list";
}

TEST_F(DependentsTest, TreeNodesPointersAndNullAreRefused) {
  IPointer* ip = IPointer::create(b);
  BtreeNode* node = BtreeNode::create(b);
  for (IObject* bad : {static_cast<IObject*>(ip), static_cast<IObject*>(node)}) {
    SCOPED_TRACE(bad->className());
    EXPECT_EQ(a->addDependent(bad), nullptr);
    EXPECT_EQ(bad->addDependent(a), nullptr);
    EXPECT_EQ(a->removeDependent(bad), nullptr);
    EXPECT_EQ(bad->removeDependent(a), nullptr);
    EXPECT_EQ(bad->dependents(), nullptr);
    EXPECT_EQ(bad->isDependentOn(), nullptr);
  }
  EXPECT_EQ(a->addDependent(nullptr), nullptr);
  EXPECT_EQ(a->removeDependent(nullptr), nullptr);
  EXPECT_TRUE(Watcher::registryGone()) << "nothing registered";
  node->delRef();
  ip->delRef();
  EXPECT_EQ(refs(b), 1);
}

TEST_F(DependentsTest, DestructionLeavesTheRegistry) {
  a->addDependent(b);
  a->addDependent(c);
  c->addDependent(a);
  b->del(0);  // emptying is no destruction: the registration stays
  EXPECT_EQ(take(a->dependents()), listed({b, c}));
  ObjRef::delRef(b);
  EXPECT_EQ(take(a->dependents()), listed({c}));
  ObjRef::delRef(c);
  EXPECT_EQ(take(a->dependents()), listed({}));
  EXPECT_EQ(take(a->isDependentOn()), listed({}));
  EXPECT_FALSE(Watcher::registryGone());
  ObjRef::delRef(a);
  EXPECT_TRUE(Watcher::registryGone()) << "last entries gone with the last object";
}

TEST_F(DependentsTest, ChangedNotifiesInRegistrationOrder) {
  int token = 0;
  a->changed(&token);  // nobody depends on a: nothing happens, nothing made
  EXPECT_TRUE(Watcher::log.empty());
  EXPECT_TRUE(Watcher::registryGone());

  a->addDependent(c);
  a->addDependent(b);
  a->addDependent(d);
  a->changedWith(&token);
  ASSERT_EQ(Watcher::log.size(), 3u);
  const Watcher* order[] = {c, b, d};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Watcher::log[i].who, order[i]);
    EXPECT_EQ(Watcher::log[i].model, a);
    EXPECT_EQ(Watcher::log[i].arg, &token);
  }
  EXPECT_EQ(refs(b), 1) << "the snapshot is released";
}

TEST_F(DependentsTest, SelfRegistrationNotifiesAndLeavesCleanly) {
  EXPECT_EQ(a->addDependent(a), a);
  a->changed(nullptr);
  ASSERT_EQ(Watcher::log.size(), 1u);
  EXPECT_EQ(Watcher::log[0].who, a);
  EXPECT_EQ(Watcher::log[0].model, a);
  ObjRef::delRef(a);
  EXPECT_TRUE(Watcher::registryGone());
}

// Dependents may unregister, register or drop objects during update: the
// walk runs over a snapshot that keeps every listed dependent alive.
TEST_F(DependentsTest, UpdateMayChangeTheRegistry) {
  a->addDependent(b);
  a->addDependent(c);
  a->addDependent(d);
  Watcher* dying = d;
  Watcher::onUpdate = [&](Watcher* w) {
    if (w == b) {
      a->removeDependent(b);
      a->addDependent(b);  // goes to the end of the list for the next change
      ObjRef::delRef(d);   // the last outside reference
    }
  };
  a->changed(nullptr);
  ASSERT_EQ(Watcher::log.size(), 3u);
  EXPECT_EQ(Watcher::log[2].who, dying) << "notified before it is destroyed";
  EXPECT_EQ(Watcher::live, 3);
  EXPECT_EQ(take(a->dependents()), listed({c, b}));
}

// Randomized operations checked against a model of registered pairs.
TEST(DependentsModel, MatchesAModelOfPairs) {
  constexpr int kSlots = 6;
  std::mt19937 rng(20261222);
  std::vector<Watcher*> objs(kSlots);
  for (int i = 0; i < kSlots; ++i) objs[i] = Watcher::create(std::to_string(i));

  // Ordered lists per object, and whether the object has an entry at all.
  std::map<IObject*, std::vector<IObject*>> deps, models;
  auto has = [](const std::vector<IObject*>& v, IObject* o) {
    return std::find(v.begin(), v.end(), o) != v.end();
  };
  auto erase = [](std::vector<IObject*>& v, IObject* o) {
    auto it = std::find(v.begin(), v.end(), o);
    if (it != v.end()) v.erase(it);
  };

  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    Watcher* x = objs[rng() % kSlots];
    Watcher* y = objs[rng() % kSlots];
    if (op < 5) {
      x->addDependent(y);
      if (!has(deps[x], y)) deps[x].push_back(y);
      if (!has(models[y], x)) models[y].push_back(x);
    } else if (op < 8) {
      x->removeDependent(y);
      if (deps.count(x)) {
        erase(deps[x], y);
        if (models.count(y)) erase(models[y], x);
      }
    } else {
      // Destroy x and put a fresh object in its slot.
      for (auto& [k, v] : deps) v.erase(std::remove(v.begin(), v.end(), x), v.end());
      for (auto& [k, v] : models) v.erase(std::remove(v.begin(), v.end(), x), v.end());
      deps.erase(x);
      models.erase(x);
      const std::string name = x->name();
      x->delRef();
      *std::find(objs.begin(), objs.end(), x) = Watcher::create(name);
    }
    for (Watcher* o : objs) {
      const Listed wantDeps = deps.count(o) ? listed(deps[o]) : absent;
      const Listed wantModels = models.count(o) ? listed(models[o]) : absent;
      ASSERT_EQ(take(o->dependents()), wantDeps) << "step " << step << " object " << o->name();
      ASSERT_EQ(take(o->isDependentOn()), wantModels) << "step " << step;
    }
  }
  for (Watcher* o : objs) o->delRef();
  EXPECT_TRUE(Watcher::registryGone());
  EXPECT_EQ(Watcher::live, 0);
}

// Every allocation of a registration may fail: addDependent still answers d,
// the pair is listed in both directions or in neither, and destroying the
// objects dismantles the whole registry. Crowded lists (a full first block)
// make the second half of the pair need an allocation of its own.
TEST(DependentsFailure, RegistrationSurvivesEveryAllocationFailure) {
  const struct {
    const char* name;
    int othersOfM;  // dependents m has already
    int othersOfX;  // models x depends on already
  } cases[] = {{"fresh pair", 0, 0}, {"m's list full", 16, 0}, {"x's list full", 0, 16}};
  auto contains = [](const Listed& l, const IObject* o) {
    return std::find(l.objects.begin(), l.objects.end(), o) != l.objects.end();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Watcher*> crowd;
    Watcher* m = nullptr;
    Watcher* x = nullptr;
    auto setUp = [&] {
      m = Watcher::create("m");
      x = Watcher::create("x");
      for (int i = 0; i < c.othersOfM + c.othersOfX; ++i) {
        crowd.push_back(Watcher::create("crowd"));
        if (i < c.othersOfM)
          m->addDependent(crowd.back());
        else
          crowd.back()->addDependent(x);
      }
    };
    auto tearDown = [&] {
      for (Watcher* w : crowd) w->delRef();
      crowd.clear();
      m->delRef();
      EXPECT_TRUE(Watcher::registryGone());
    };
    setUp();
    vexbaseFailCreateAt(0, false);
    m->addDependent(x);
    const unsigned long needed = vexbaseCreateCount();
    x->delRef();
    tearDown();
    ASSERT_GT(needed, 0u);
    for (bool sticky : {false, true}) {
      for (unsigned long nth = 1; nth <= needed; ++nth) {
        SCOPED_TRACE(::testing::Message() << "nth=" << nth << " sticky=" << sticky);
        setUp();
        vexbaseFailCreateAt(nth, sticky);
        EXPECT_EQ(m->addDependent(x), x);
        vexbaseFailCreateAt(0, false);
        EXPECT_EQ(contains(take(m->dependents()), x), contains(take(x->isDependentOn()), m))
            << "listed in one direction only";
        x->delRef();
        m->changed(nullptr);  // whatever was stored can be walked
        const Listed left = take(m->dependents());
        EXPECT_EQ(left.objects.size(), static_cast<size_t>(c.othersOfM)) << "x left m's list";
        tearDown();
      }
    }
  }
  EXPECT_EQ(Watcher::live, 0);
}

// The error value an operation throws, or -1 when it completes.
int thrownBy(const std::function<void()>& op) {
  try {
    op();
  } catch (IObjectError e) {
    return static_cast<int>(e);
  }
  return -1;
}

// Queries, removal and notification catch nothing: a failure at any of their
// allocations reaches the caller as createFailed and leaves the registry, the
// objects and their counts as they were.
TEST(DependentsFailure, OperationsPassEveryCreationErrorOn) {
  using Op = std::function<void(Watcher*, Watcher*)>;
  const struct {
    const char* name;
    Op op;
  } cases[] = {
      // clang-format off
      {"dependents", [](Watcher* m, Watcher*) { take(m->dependents()); }},
      {"isDependentOn", [](Watcher*, Watcher* x) { take(x->isDependentOn()); }},
      {"removeDependent", [](Watcher* m, Watcher* x) { m->removeDependent(x); }},
      {"stopDependingOn", [](Watcher* m, Watcher* x) { x->stopDependingOn(m); }},
      {"changed", [](Watcher* m, Watcher*) { m->changed(nullptr); }},
      // clang-format on
  };
  Watcher* m = Watcher::create("m");
  Watcher* x = Watcher::create("x");
  m->addDependent(x);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vexbaseFailCreateAt(0, false);
    c.op(m, x);
    const unsigned long needed = vexbaseCreateCount();
    m->addDependent(x);  // undo a removal
    Watcher::log.clear();
    ASSERT_GT(needed, 0u);
    for (bool sticky : {false, true}) {
      for (unsigned long nth = 1; nth <= needed; ++nth) {
        SCOPED_TRACE(::testing::Message() << "nth=" << nth << " sticky=" << sticky);
        vexbaseFailCreateAt(nth, sticky);
        EXPECT_EQ(thrownBy([&] { c.op(m, x); }), static_cast<int>(createFailed));
        vexbaseFailCreateAt(0, false);
        EXPECT_EQ(take(m->dependents()), listed({x}));
        EXPECT_EQ(take(x->isDependentOn()), listed({m}));
        EXPECT_TRUE(Watcher::log.empty()) << "no update before the snapshot exists";
        EXPECT_EQ(refs(x), 1);
      }
    }
  }
  EXPECT_EQ(Watcher::live, 2);
  x->delRef();
  m->delRef();
  EXPECT_TRUE(Watcher::registryGone());
}

// Destruction never allocates, so it cannot fail: a registered object held by
// an association is released while every allocation fails.
TEST(DependentsFailure, DestructionWorksWhenMemoryIsGone) {
  Watcher* m = Watcher::create("m");
  Watcher* x = Watcher::create("x");
  m->addDependent(x);
  Association* holder = Association::create(x, m);
  x->delRef();
  m->delRef();
  vexbaseFailCreateAt(1, true);
  holder->delRef();  // destroys x and m from inside a destructor
  vexbaseFailCreateAt(0, false);
  EXPECT_EQ(Watcher::live, 0);
  EXPECT_TRUE(Watcher::registryGone());
}

}  // namespace
