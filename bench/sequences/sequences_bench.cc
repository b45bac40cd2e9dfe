// GrowArray and OrderedCollection against the standard sequences. Every peer
// does the library's reference counting too: newRef on insertion, delRef on
// removal and teardown. Both sides run in every iteration (paired timing).
// Prints the time ratios after the runs, and the space of the block chain
// after many insertions in the middle.
#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include "bench/paired.h"
#include "growarray_testing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kBlock = 16;  // the block size the library's own callers use
// A second block size for the ends of an ordered collection: as many
// elements as a std::deque chunk of 512 bytes holds.
constexpr long kWideBlock = 64;

// Elements to insert: a pool of Integers, reused so that counts stay small.
struct Pool {
  Pool() {
    for (int i = 0; i < 1024; ++i) items.push_back(Integer::create(i));
  }
  ~Pool() {
    for (IObject* e : items) e->delRef();
  }
  IObject* operator[](long i) const { return items[static_cast<size_t>(i) & 1023]; }
  std::vector<IObject*> items;
};

Pool& pool() {
  static Pool p;
  return p;
}

IObject* countOne(IObject*, void* data) {
  ++*static_cast<long*>(data);
  return nullptr;
}

template <class Seq>
void releaseAll(Seq& s) {
  for (IObject* e : s) e->delRef();
  s.clear();
}

// --- one timed pass of each side ------------------------------------------------
// Each returns the nanoseconds of its timed part.

double addGrowArray(long n, long block) {
  return paired::timeNs([&] {
    GrowArray* a = GrowArray::create(block);
    for (long i = 0; i < n; ++i) a->add(pool()[i]);
    a->delRef();
  });
}

double addVector(long n) {
  return paired::timeNs([&] {
    std::vector<IObject*> v;
    for (long i = 0; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      v.push_back(e);
    }
    releaseAll(v);
  });
}

// add alone: the array is made and destroyed untimed, as the vector's
// elements are released untimed; both sides count every element.
double addAloneGrowArray(long n, long block) {
  GrowArray* a = GrowArray::create(block);
  const double t = paired::timeNs([&] {
    for (long i = 0; i < n; ++i) a->add(pool()[i]);
  });
  a->delRef();
  return t;
}

double addAloneVector(long n) {
  std::vector<IObject*> v;
  const double t = paired::timeNs([&] {
    for (long i = 0; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      v.push_back(e);
    }
  });
  releaseAll(v);
  return t;
}

enum End { front, back };

template <End end>
double addEndOrdered(long n, long block) {
  return paired::timeNs([&] {
    OrderedCollection* oc = OrderedCollection::create(block);
    for (long i = 0; i < n; ++i) end == front ? oc->addFirst(pool()[i]) : oc->addLast(pool()[i]);
    oc->delRef();
  });
}

template <End end, class Seq>
double addEndStd(long n) {
  return paired::timeNs([&] {
    Seq s;
    for (long i = 0; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      if constexpr (end == front)
        s.push_front(e);
      else
        s.push_back(e);
    }
    releaseAll(s);
  });
}

// The collection is filled untimed; the drain and the release of the emptied
// container are timed on both sides.
double removeFirstOrdered(long n, long block) {
  OrderedCollection* oc = OrderedCollection::create(block);
  for (long i = 0; i < n; ++i) oc->addLast(pool()[i]);
  return paired::timeNs([&] {
    while (IObject* e = oc->removeFirst()) e->delRef();
    oc->delRef();
  });
}

template <class Seq>
double removeFirstStd(long n) {
  auto* s = new Seq;
  for (long i = 0; i < n; ++i) {
    pool()[i]->newRef();
    s->push_back(pool()[i]);
  }
  return paired::timeNs([&] {
    while (!s->empty()) {
      IObject* e = s->front();
      s->pop_front();
      e->delRef();
    }
    delete s;
  });
}

double middleOrdered(long n, long block) {
  return paired::timeNs([&] {
    OrderedCollection* oc = OrderedCollection::create(block);
    oc->addLast(pool()[0]);
    for (long i = 1; i < n; ++i) oc->addBeforeIndex(pool()[i], oc->size() / 2);
    oc->delRef();
  });
}

template <class Seq>
double middleStd(long n) {
  return paired::timeNs([&] {
    Seq s;
    pool()[0]->newRef();
    s.push_back(pool()[0]);
    for (long i = 1; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      s.insert(std::next(s.begin(), static_cast<long>(s.size()) / 2), e);
    }
    releaseAll(s);
  });
}

// A full eachDo over an array built once, against the same callback called
// through a pointer the compiler cannot see into for every vector element.
struct EachDoData {
  explicit EachDoData(long n) : array(GrowArray::create(kBlock)) {
    for (long i = 0; i < n; ++i) {
      array->add(pool()[i]);
      pool()[i]->newRef();
      vector.push_back(pool()[i]);
    }
    benchmark::DoNotOptimize(fn);
  }
  ~EachDoData() {
    array->delRef();
    releaseAll(vector);
  }
  double ours() {
    return paired::timeNs([&] {
      long seen = 0;
      benchmark::DoNotOptimize(array->eachDo(countOne, &seen));
      benchmark::DoNotOptimize(seen);
    });
  }
  double peer() {
    return paired::timeNs([&] {
      long seen = 0;
      IObject* r = nullptr;
      for (IObject* e : vector)
        if ((r = fn(e, &seen)) != nullptr) break;
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(seen);
    });
  }
  GrowArray* array;
  std::vector<IObject*> vector;
  DoFunc fn = countOne;
};

constexpr long kMany = 100000;
constexpr long kMiddle = 20000;

// One paired benchmark: our side at a block size against a peer.
struct Pair {
  const char* op;
  const char* peerName;
  long n;
  long block;
  double (*ours)(long n, long block);
  double (*peer)(long n);
  const char* target;
};

constexpr long kFew = 1000;
// The end operations' earlier target of 2 against std::deque is withdrawn:
// the block design costs more (see the instruction counts of
// sequences_icount); the ratios are still printed.
constexpr const char* kWithdrawn = "withdrawn (was <= 2)";

const Pair kPairs[] = {
    // clang-format off
    {"add", "vector", kMany, kBlock, addGrowArray, addVector, "<= 2 (with destruction)"},
    {"add alone", "vector", kFew, kBlock, addAloneGrowArray, addAloneVector, "none"},
    {"add alone", "vector", kMany, kBlock, addAloneGrowArray, addAloneVector, "none"},
    {"addFirst", "deque", kMany, kBlock, addEndOrdered<front>, addEndStd<front, std::deque<IObject*>>, kWithdrawn},
    {"addFirst", "list", kMany, kBlock, addEndOrdered<front>, addEndStd<front, std::list<IObject*>>, ""},
    {"addFirst", "deque", kMany, kWideBlock, addEndOrdered<front>, addEndStd<front, std::deque<IObject*>>, ""},
    {"addLast", "deque", kMany, kBlock, addEndOrdered<back>, addEndStd<back, std::deque<IObject*>>, kWithdrawn},
    {"addLast", "list", kMany, kBlock, addEndOrdered<back>, addEndStd<back, std::list<IObject*>>, ""},
    {"addLast", "deque", kMany, kWideBlock, addEndOrdered<back>, addEndStd<back, std::deque<IObject*>>, ""},
    {"removeFirst", "deque", kMany, kBlock, removeFirstOrdered, removeFirstStd<std::deque<IObject*>>, kWithdrawn},
    {"removeFirst", "list", kMany, kBlock, removeFirstOrdered, removeFirstStd<std::list<IObject*>>, ""},
    {"removeFirst", "deque", kMany, kWideBlock, removeFirstOrdered, removeFirstStd<std::deque<IObject*>>, ""},
    {"middle", "deque", kMiddle, kBlock, middleOrdered, middleStd<std::deque<IObject*>>, ""},
    {"middle", "list", kMiddle, kBlock, middleOrdered, middleStd<std::list<IObject*>>, ""},
    // clang-format on
};

std::string nameOf(const Pair& p) {
  char text[96];
  std::string op = p.op;
  std::replace(op.begin(), op.end(), ' ', '_');
  std::snprintf(text, sizeof text, "%s/%s/%ld/block:%ld", op.c_str(), p.peerName, p.n, p.block);
  return text;
}

void registerAll() {
  for (const Pair& p : kPairs)
    benchmark::RegisterBenchmark(nameOf(p).c_str(),
                                 [&p](benchmark::State& state) {
                                   paired::run(
                                       state, p.n, [&] { return p.ours(p.n, p.block); },
                                       [&] { return p.peer(p.n); });
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1);
  benchmark::RegisterBenchmark("eachDo/vector/100000",
                               [](benchmark::State& state) {
                                 EachDoData data(kMany);
                                 paired::run(
                                     state, kMany, [&] { return data.ours(); }, [&] { return data.peer(); });
                               })
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(1);
}

void printRatios(const paired::Reporter& rep) {
  std::printf("\nTime ratios (ours / peer, median over the paired iterations)\n");
  std::printf("%-12s %-22s %6s %-8s %7s %8s  %s\n", "operation", "ours", "block", "peer", "n", "ratio",
              "target");
  auto row = [&](const char* op, const char* ours, long block, const char* peer, long n,
                 const std::string& name, const char* target) {
    auto it = rep.ratios.find(name);
    if (it != rep.ratios.end())
      std::printf("%-12s %-22s %6ld %-8s %7ld %8.3f  %s\n", op, ours, block, peer, n, it->second, target);
  };
  for (const Pair& p : kPairs)
    row(p.op, p.ours == addGrowArray || p.ours == addAloneGrowArray ? "GrowArray" : "OrderedCollection",
        p.block, p.peerName, p.n, nameOf(p), p.target);
  row("eachDo", "GrowArray", kBlock, "vector", kMany, "eachDo/vector/100000", "<= 2");
}

// The block chain after n insertions, by where they go. Blocks are never
// merged or refilled, so an insertion into a full block whose neighbour is
// full too leaves a new block with a single element behind.
void printSpace(long n) {
  using Build = void (*)(OrderedCollection*, long);
  struct Shape {
    const char* name;
    Build build;
  } shapes[] = {
      {"appends",
       [](OrderedCollection* oc, long count) {
         for (long i = 0; i < count; ++i) oc->addLast(pool()[i]);
       }},
      {"middle index",
       [](OrderedCollection* oc, long count) {
         for (long i = 0; i < count; ++i)
           oc->size() ? oc->addBeforeIndex(pool()[i], oc->size() / 2) : oc->addLast(pool()[i]);
       }},
      {"random index",
       [](OrderedCollection* oc, long count) {
         std::mt19937 rng(7);
         for (long i = 0; i < count; ++i) {
           const long size = oc->size();
           size ? oc->addBeforeIndex(pool()[i], std::uniform_int_distribution<long>(0, size - 1)(rng))
                : oc->addLast(pool()[i]);
         }
       }},
      // Appends, then one insertion into the middle of every full block,
      // back to front: each one splits off a block holding one element.
      {"one per block",
       [](OrderedCollection* oc, long count) {
         const long packed = count * kBlock / (kBlock + 1);
         for (long i = 0; i < packed; ++i) oc->addLast(pool()[i]);
         for (long k = packed / kBlock - 1, i = packed; k >= 0 && i < count; --k, ++i)
           oc->addAfterIndex(pool()[i], k * kBlock + kBlock / 2);
       }},
  };
  const double blockBytes =
      GrowArrayNode::classGrowArrayNode.objectSize +
      (kBlock > GrowArrayNode::inlineCapacity ? static_cast<double>(kBlock * sizeof(IObject*)) : 0);
  std::printf(
      "\nSpace after %ld insertions, block size %ld (a block is %.0f bytes with its"
      " slots; std::vector needs %zu bytes per element)\n",
      n, kBlock, blockBytes, sizeof(IObject*));
  for (const Shape& sh : shapes) {
    OrderedCollection* oc = OrderedCollection::create(kBlock);
    sh.build(oc, n);
    const auto blocks = GrowArrayProbe::blocks(oc);
    long small = 0;
    for (const auto& b : blocks) small += b.size() <= 2 ? 1 : 0;
    const double elements = static_cast<double>(oc->size());
    std::printf(
        "  %-13s %6zu blocks (%5ld with 1 or 2 elements), %5.1f%% of the slots used,"
        " %6.1f bytes per element\n",
        sh.name, blocks.size(), small, 100.0 * elements / static_cast<double>(blocks.size() * kBlock),
        blockBytes * static_cast<double>(blocks.size()) / elements);
    oc->delRef();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  paired::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatios(rep);
  printSpace(kMiddle);
  benchmark::Shutdown();
  return 0;
}
