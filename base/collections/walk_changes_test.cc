// Callbacks that change the collection being walked. A tree refuses every
// change while one of its walks runs; a sequence survives any change and the
// walk ends, at worst early. Run under ASan: before these rules the cases
// below read freed nodes and blocks.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/set.h>
#include <vexbase/values.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vexbase::Ref;

namespace {

constexpr int kElements = 40;  // more than two blocks of 16

// --- trees -------------------------------------------------------------------

// One tree-backed collection filled with the Integers 0..kElements-1, with
// the change that a callback tries and whether that change was refused.
struct TreeCase {
  std::string name;
  std::function<Collection*()> make;
};

Collection* filled(Collection* c) {
  for (int i = 0; i < kElements; ++i) {
    Integer* n = Integer::create(i);
    if (c->isKindOf(&Dictionary::classDictionary))
      static_cast<Dictionary*>(c)->atPut(n, n);
    else
      c->add(n);
    n->delRef();
  }
  return c;
}

const std::vector<TreeCase>& treeCases() {
  static const std::vector<TreeCase> cases = {
      // clang-format off
      {"Btree", [] { return filled(Btree::create()); }},
      {"IdentityBtree", [] { return filled(IdentityBtree::create()); }},
      {"Dictionary", [] { return filled(Dictionary::create()); }},
      {"IdentityDictionary", [] { return filled(IdentityDictionary::create()); }},
      {"Set", [] { return filled(Set::create()); }},
      // clang-format on
  };
  return cases;
}

// Each change a callback may try on the collection it walks; each answers
// null while the walk runs.
struct Change {
  std::string name;
  std::function<IObject*(Collection* self, IObject* element)> run;
};

IObject* addNew(Collection* self, IObject*) {
  auto n = Ref<Integer>::adopt(Integer::create(1000));
  if (self->isKindOf(&Dictionary::classDictionary))
    return static_cast<Dictionary*>(self)->atPut(n.get(), n.get());
  return self->add(n.get());
}

IObject* removeCurrent(Collection* self, IObject* e) {
  if (self->isKindOf(&Dictionary::classDictionary)) return static_cast<Dictionary*>(self)->removeKey(e);
  return self->remove(e);
}

const std::vector<Change>& treeChanges() {
  static const std::vector<Change> changes = {
      // clang-format off
      {"add", addNew},
      {"remove", removeCurrent},
      {"removeAll(self)", [](Collection* self, IObject*) { return self->removeAll(self); }},
      {"removeAll(null)", [](Collection* self, IObject*) { return self->removeAll(nullptr); }},
      // clang-format on
      {"copyFrom(self)",
       [](Collection* self, IObject*) { return const_cast<IObject*>(self->copyFrom(self)); }},
      {"deepCopyFrom(self)",
       [](Collection* self, IObject*) { return const_cast<IObject*>(self->deepCopyFrom(self)); }},
  };
  return changes;
}

struct TreeWalk {
  Collection* self;
  const Change* change;
  int visits = 0;
  int accepted = 0;
};

IObject* changeDuringTreeWalk(IObject* e, void* data) {
  auto* w = static_cast<TreeWalk*>(data);
  ++w->visits;
  if (IObject* r = w->change->run(w->self, e)) {
    ++w->accepted;
    // A removal that went through hands over a reference.
    if (w->change->name == "remove") r->delRef();
  }
  return nullptr;
}

TEST(WalkChanges, TreesRefuseEveryChangeWhileWalked) {
  for (const TreeCase& tc : treeCases()) {
    for (const Change& ch : treeChanges()) {
      SCOPED_TRACE(tc.name + " " + ch.name);
      Collection* c = tc.make();
      // A set has no copy of its own: the root protocol's copy empties it
      // (the walk keeps the tree it walks alive meanwhile).
      if (c->isKindOf(&Set::classSet) && ch.name.find("opyFrom") != std::string::npos) {
        c->delRef();
        continue;
      }
      TreeWalk w{c, &ch};
      EXPECT_EQ(c->eachDo(changeDuringTreeWalk, &w), nullptr);
      EXPECT_EQ(w.visits, kElements) << "the walk is undisturbed";
      EXPECT_EQ(w.accepted, 0);
      EXPECT_EQ(c->size(), kElements);
      // After the walk the tree takes changes again.
      EXPECT_NE(addNew(c, nullptr), nullptr);
      EXPECT_EQ(c->size(), kElements + 1);
      c->delRef();
    }
  }
}

// The last reference to the tree dropped by the callback: the walk keeps the
// tree until it ends.
TEST(WalkChanges, TreeReleasedByItsOwnCallbackLivesToTheWalksEnd) {
  for (const TreeCase& tc : treeCases()) {
    SCOPED_TRACE(tc.name);
    Collection* c = tc.make();
    struct Drop {
      Collection* c;
      int visits = 0;
    } drop{c};
    c->eachDo(
        [](IObject*, void* data) -> IObject* {
          auto* d = static_cast<Drop*>(data);
          if (d->visits++ == 0) d->c->delRef();
          return nullptr;
        },
        &drop);
    EXPECT_EQ(drop.visits, kElements);
  }
}

// A walk with its own walker over the tree, nested inside another walk: the
// inner walk ending does not lift the outer walk's refusal.
TEST(WalkChanges, NestedWalksKeepTheTreeLockedUntilTheOuterEnds) {
  Btree* t = static_cast<Btree*>(filled(Btree::create()));
  struct Outer {
    Btree* t;
    int refusedAfterInner = 0;
  } outer{t};
  t->eachDo(
      [](IObject*, void* data) -> IObject* {
        auto* o = static_cast<Outer*>(data);
        o->t->eachDo([](IObject*, void*) -> IObject* { return nullptr; }, nullptr);
        auto n = Ref<Integer>::adopt(Integer::create(-1));
        if (o->t->add(n.get()) == nullptr) ++o->refusedAfterInner;
        return nullptr;
      },
      &outer);
  EXPECT_EQ(outer.refusedAfterInner, kElements);
  EXPECT_EQ(t->size(), kElements);
  t->delRef();
}

// --- sequences -----------------------------------------------------------------

struct SeqChange {
  std::string name;
  std::function<void(OrderedCollection* self, IObject* element)> run;
};

const std::vector<SeqChange>& seqChanges() {
  static const std::vector<SeqChange> changes = {
      {"removeAll(self)", [](OrderedCollection* s, IObject*) { s->removeAll(s); }},
      {"remove current",
       [](OrderedCollection* s, IObject* e) {
         if (IObject* r = s->remove(e)) r->delRef();
       }},
      {"removeFirst",
       [](OrderedCollection* s, IObject*) {
         if (IObject* r = s->removeFirst()) r->delRef();
       }},
      {"removeLast",
       [](OrderedCollection* s, IObject*) {
         if (IObject* r = s->removeLast()) r->delRef();
       }},
      // clang-format off
      {"add", [](OrderedCollection* s, IObject* e) { s->add(e); }},
      {"addFirst", [](OrderedCollection* s, IObject* e) { s->addFirst(e); }},
      {"addBeforeIndex", [](OrderedCollection* s, IObject* e) { s->addBeforeIndex(e, 1); }},
      {"clear", [](OrderedCollection* s, IObject*) { s->clear(1); }},
      {"copyFrom(self)", [](OrderedCollection* s, IObject*) { s->copyFrom(s); }},
      {"deepCopyFrom(self)", [](OrderedCollection* s, IObject*) { s->deepCopyFrom(s); }},
      // clang-format on
  };
  return changes;
}

struct SeqWalk {
  OrderedCollection* self;
  const SeqChange* change;
  int visits = 0;
};

IObject* changeDuringSeqWalk(IObject* e, void* data) {
  auto* w = static_cast<SeqWalk*>(data);
  ++w->visits;
  w->change->run(w->self, e);
  return nullptr;
}

OrderedCollection* sequence() {
  OrderedCollection* oc = OrderedCollection::create(16);
  for (int i = 0; i < kElements; ++i) {
    Integer* n = Integer::create(i);
    oc->add(n);
    n->delRef();
  }
  return oc;
}

using Walk = IObject* (OrderedCollection::*)(DoFunc, void*) const;

TEST(WalkChanges, SequencesSurviveAnyChangeByTheCallback) {
  const std::vector<std::pair<std::string, Walk>> walks = {{"eachDo", &OrderedCollection::eachDo},
                                                           {"reverseDo", &OrderedCollection::reverseDo}};
  for (const auto& [walkName, walk] : walks) {
    for (const SeqChange& ch : seqChanges()) {
      SCOPED_TRACE(walkName + " " + ch.name);
      OrderedCollection* oc = sequence();
      SeqWalk w{oc, &ch};
      EXPECT_EQ((oc->*walk)(changeDuringSeqWalk, &w), nullptr);
      EXPECT_LE(w.visits, kElements) << "no more visits than elements at the start";
      // The collection is whole afterwards: every element can be reached
      // by index and by both walks, and it takes new elements.
      const long n = oc->size();
      for (long i = 0; i < n; ++i) oc->atGet(i);
      int forward = 0, backward = 0;
      oc->eachDo([](IObject*, void* c) -> IObject* { return ++*static_cast<int*>(c), nullptr; }, &forward);
      oc->reverseDo([](IObject*, void* c) -> IObject* { return ++*static_cast<int*>(c), nullptr; },
                    &backward);
      EXPECT_EQ(forward, n);
      EXPECT_EQ(backward, n);
      auto extra = Ref<Integer>::adopt(Integer::create(-1));
      oc->add(extra.get());
      EXPECT_EQ(oc->last(), extra.get());
      oc->delRef();
    }
  }
}

// The walk over a plain growable array whose callback empties it.
TEST(WalkChanges, GrowArrayEmptiedByItsCallbackEndsTheWalk) {
  GrowArray* g = GrowArray::create(4);
  for (int i = 0; i < kElements; ++i) {
    Integer* n = Integer::create(i);
    g->add(n);
    n->delRef();
  }
  struct Empty {
    GrowArray* g;
    int visits = 0;
  } empty{g};
  g->eachDo(
      [](IObject*, void* data) -> IObject* {
        auto* e = static_cast<Empty*>(data);
        ++e->visits;
        e->g->removeAll(e->g);
        return nullptr;
      },
      &empty);
  EXPECT_EQ(empty.visits, 1);
  EXPECT_EQ(g->size(), 0);
  g->delRef();
}

}  // namespace
