// GrowArray and OrderedCollection against the standard sequences. Every peer
// does the library's reference counting too: newRef on insertion, delRef on
// removal and teardown. Prints the time ratios after the runs, and the space
// of the block chain after many insertions in the middle.
#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include "growarray_testing.h"

#include <benchmark/benchmark.h>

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
    for (int i = 0; i < 1024; ++i)
      items.push_back(Integer::create(i));
  }
  ~Pool() {
    for (IObject* e : items)
      e->delRef();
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
  for (IObject* e : s)
    e->delRef();
  s.clear();
}

// --- GrowArray::add and eachDo against std::vector --------------------------------

void addGrowArray(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    GrowArray* a = GrowArray::create(kBlock);
    for (long i = 0; i < n; ++i)
      a->add(pool()[i]);
    a->delRef();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void addVector(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    std::vector<IObject*> v;
    for (long i = 0; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      v.push_back(e);
    }
    releaseAll(v);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void eachDoGrowArray(benchmark::State& state) {
  const long n = state.range(0);
  GrowArray* a = GrowArray::create(kBlock);
  for (long i = 0; i < n; ++i)
    a->add(pool()[i]);
  for (auto _ : state) {
    long seen = 0;
    benchmark::DoNotOptimize(a->eachDo(countOne, &seen));
    benchmark::DoNotOptimize(seen);
  }
  a->delRef();
  state.SetItemsProcessed(state.iterations() * n);
}

void eachDoVector(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<IObject*> v;
  for (long i = 0; i < n; ++i) {
    pool()[i]->newRef();
    v.push_back(pool()[i]);
  }
  // The same callback, called through a pointer the compiler cannot see into.
  DoFunc fn = countOne;
  benchmark::DoNotOptimize(fn);
  for (auto _ : state) {
    long seen = 0;
    IObject* r = nullptr;
    for (IObject* e : v)
      if ((r = fn(e, &seen)) != nullptr)
        break;
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(seen);
  }
  releaseAll(v);
  state.SetItemsProcessed(state.iterations() * n);
}

// --- OrderedCollection at both ends and in the middle -------------------------------

enum End { front, back };

template <End end>
void addEndOrdered(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    OrderedCollection* oc = OrderedCollection::create(state.range(1));
    for (long i = 0; i < n; ++i)
      end == front ? oc->addFirst(pool()[i]) : oc->addLast(pool()[i]);
    oc->delRef();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <End end, class Seq>
void addEndStd(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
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
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void removeFirstOrdered(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    OrderedCollection* oc = OrderedCollection::create(state.range(1));
    for (long i = 0; i < n; ++i)
      oc->addLast(pool()[i]);
    state.ResumeTiming();
    while (IObject* e = oc->removeFirst())
      e->delRef();
    // Timed like the destruction of the emptied peer at the end of its loop.
    oc->delRef();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <class Seq>
void removeFirstStd(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    Seq s;
    for (long i = 0; i < n; ++i) {
      pool()[i]->newRef();
      s.push_back(pool()[i]);
    }
    state.ResumeTiming();
    while (!s.empty()) {
      IObject* e = s.front();
      s.pop_front();
      e->delRef();
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void middleOrdered(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    OrderedCollection* oc = OrderedCollection::create(kBlock);
    oc->addLast(pool()[0]);
    for (long i = 1; i < n; ++i)
      oc->addBeforeIndex(pool()[i], oc->size() / 2);
    oc->delRef();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <class Seq>
void middleStd(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    Seq s;
    pool()[0]->newRef();
    s.push_back(pool()[0]);
    for (long i = 1; i < n; ++i) {
      IObject* e = pool()[i];
      e->newRef();
      s.insert(std::next(s.begin(), static_cast<long>(s.size()) / 2), e);
    }
    releaseAll(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

constexpr long kMany = 100000;
constexpr long kMiddle = 20000;

void registerAll() {
  using Fn = void (*)(benchmark::State&);
  struct Entry {
    const char* name;
    Fn fn;
    long n;
    long block;  // the ordered collection's block size; 0 for the rest
  } entries[] = {
      {"add/GrowArray", addGrowArray, kMany, 0},
      {"add/vector", addVector, kMany, 0},
      {"eachDo/GrowArray", eachDoGrowArray, kMany, 0},
      {"eachDo/vector", eachDoVector, kMany, 0},
      {"addFirst/OrderedCollection", addEndOrdered<front>, kMany, kBlock},
      {"addFirst/OrderedCollection", addEndOrdered<front>, kMany, kWideBlock},
      {"addFirst/deque", addEndStd<front, std::deque<IObject*>>, kMany, 0},
      {"addFirst/list", addEndStd<front, std::list<IObject*>>, kMany, 0},
      {"addLast/OrderedCollection", addEndOrdered<back>, kMany, kBlock},
      {"addLast/OrderedCollection", addEndOrdered<back>, kMany, kWideBlock},
      {"addLast/deque", addEndStd<back, std::deque<IObject*>>, kMany, 0},
      {"addLast/list", addEndStd<back, std::list<IObject*>>, kMany, 0},
      {"removeFirst/OrderedCollection", removeFirstOrdered, kMany, kBlock},
      {"removeFirst/OrderedCollection", removeFirstOrdered, kMany, kWideBlock},
      {"removeFirst/deque", removeFirstStd<std::deque<IObject*>>, kMany, 0},
      {"removeFirst/list", removeFirstStd<std::list<IObject*>>, kMany, 0},
      {"middle/OrderedCollection", middleOrdered, kMiddle, 0},
      {"middle/deque", middleStd<std::deque<IObject*>>, kMiddle, 0},
      {"middle/list", middleStd<std::list<IObject*>>, kMiddle, 0},
  };
  for (const Entry& e : entries) {
    auto* b = benchmark::RegisterBenchmark(e.name, e.fn);
    if (e.block)
      b->Args({e.n, e.block});
    else
      b->Arg(e.n);
    b->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
  }
}

// Keeps the median time per iteration of every benchmark, by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void printRatios(const RatioReporter& rep) {
  struct Row {
    const char* op;
    long n;
    const char* ours;
    long block;  // block size in the name of our run; 0 when it has none
    const char* peer;
    const char* target;
  } rows[] = {
      {"add", kMany, "GrowArray", 0, "vector", "<= 2"},
      {"eachDo", kMany, "GrowArray", 0, "vector", "<= 2"},
      {"addFirst", kMany, "OrderedCollection", kBlock, "deque", "<= 2"},
      {"addFirst", kMany, "OrderedCollection", kBlock, "list", ""},
      {"addFirst", kMany, "OrderedCollection", kWideBlock, "deque", ""},
      {"addLast", kMany, "OrderedCollection", kBlock, "deque", "<= 2"},
      {"addLast", kMany, "OrderedCollection", kBlock, "list", ""},
      {"addLast", kMany, "OrderedCollection", kWideBlock, "deque", ""},
      {"removeFirst", kMany, "OrderedCollection", kBlock, "deque", "<= 2"},
      {"removeFirst", kMany, "OrderedCollection", kBlock, "list", ""},
      {"removeFirst", kMany, "OrderedCollection", kWideBlock, "deque", ""},
      {"middle", kMiddle, "OrderedCollection", 0, "deque", ""},
      {"middle", kMiddle, "OrderedCollection", 0, "list", ""},
  };
  std::printf("\nTime ratios (ours / peer, medians of 3 runs; block size %ld unless named)\n",
              kBlock);
  std::printf("%-12s %-28s %-8s %8s  %s\n", "operation", "ours", "peer", "ratio", "target");
  for (const Row& r : rows) {
    auto key = [&](const char* impl, long block) {
      char text[96];
      if (block)
        std::snprintf(text, sizeof text, "%s/%s/%ld/%ld", r.op, impl, r.n, block);
      else
        std::snprintf(text, sizeof text, "%s/%s/%ld", r.op, impl, r.n);
      return std::string(text);
    };
    auto a = rep.times.find(key(r.ours, r.block));
    auto b = rep.times.find(key(r.peer, 0));
    if (a == rep.times.end() || b == rep.times.end())
      continue;
    char ours[40];
    if (r.block && r.block != kBlock)
      std::snprintf(ours, sizeof ours, "%s(%ld)", r.ours, r.block);
    else
      std::snprintf(ours, sizeof ours, "%s", r.ours);
    std::printf("%-12s %-28s %-8s %8.3f  %s\n", r.op, ours, r.peer, a->second / b->second,
                r.target);
  }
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
         for (long i = 0; i < count; ++i)
           oc->addLast(pool()[i]);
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
         for (long i = 0; i < packed; ++i)
           oc->addLast(pool()[i]);
         for (long k = packed / kBlock - 1, i = packed; k >= 0 && i < count; --k, ++i)
           oc->addAfterIndex(pool()[i], k * kBlock + kBlock / 2);
       }},
  };
  const double blockBytes =
      GrowArrayNode::classGrowArrayNode.objectSize +
      (kBlock > GrowArrayNode::inlineCapacity ? static_cast<double>(kBlock * sizeof(IObject*)) : 0);
  std::printf("\nSpace after %ld insertions, block size %ld (a block is %.0f bytes with its"
              " slots; std::vector needs %zu bytes per element)\n",
              n, kBlock, blockBytes, sizeof(IObject*));
  for (const Shape& sh : shapes) {
    OrderedCollection* oc = OrderedCollection::create(kBlock);
    sh.build(oc, n);
    const auto blocks = GrowArrayProbe::blocks(oc);
    long small = 0;
    for (const auto& b : blocks)
      small += b.size() <= 2 ? 1 : 0;
    const double elements = static_cast<double>(oc->size());
    std::printf("  %-13s %6zu blocks (%5ld with 1 or 2 elements), %5.1f%% of the slots used,"
                " %6.1f bytes per element\n",
                sh.name, blocks.size(), small,
                100.0 * elements / static_cast<double>(blocks.size() * kBlock),
                blockBytes * static_cast<double>(blocks.size()) / elements);
    oc->delRef();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatios(rep);
  printSpace(kMiddle);
  benchmark::Shutdown();
  return 0;
}
