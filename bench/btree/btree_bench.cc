// Btree against std::set<IObject*> (comparator calling the same virtual cmp)
// and an intrusive AVL set: add, find and remove of N Integers in random and
// ascending order; memory per element; allocations of a full walk. Prints the
// time ratios after the runs.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <benchmark/benchmark.h>
#include <boost/intrusive/avl_set.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

// --- allocation counting -------------------------------------------------------

namespace {
std::size_t g_newCalls = 0;
std::size_t g_newBytes = 0;
std::size_t g_heapBytes = 0;  // what the C library's heap gives each request

// The heap's own bookkeeping word in front of every block it hands out.
constexpr std::size_t kHeapHeader = sizeof(std::size_t);

std::size_t usableSize(void* p) {
#if defined(_WIN32)
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

void* countedAlloc(std::size_t n) {
  ++g_newCalls;
  g_newBytes += n;
  void* p = std::malloc(n ? n : 1);
  if (p) g_heapBytes += usableSize(p) + kHeapHeader;
  return p;
}
}  // namespace

// The replacements below pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  if (void* p = countedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// --- the three containers ----------------------------------------------------------

struct VirtualLess {
  bool operator()(const IObject* a, const IObject* b) const { return a->cmp(b) < 0; }
};
using StdSet = std::set<IObject*, VirtualLess>;

struct Item : boost::intrusive::avl_set_base_hook<> {
  IObject* obj = nullptr;
  friend bool operator<(const Item& a, const Item& b) { return a.obj->cmp(b.obj) < 0; }
};
using AvlSet = boost::intrusive::avl_set<Item>;
struct ItemKeyLess {
  bool operator()(const IObject* k, const Item& i) const { return k->cmp(i.obj) < 0; }
  bool operator()(const Item& i, const IObject* k) const { return i.obj->cmp(k) < 0; }
};

// N Integers in random or ascending order, made once per (N, order).
struct Data {
  std::vector<Integer*> elems;
  std::vector<Item> items;
};

Data& dataFor(long n, bool ascending) {
  static std::map<std::pair<long, bool>, Data> cache;
  Data& d = cache[{n, ascending}];
  if (d.elems.empty()) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    if (!ascending) std::shuffle(v.begin(), v.end(), std::mt19937(12345));
    for (int x : v) d.elems.push_back(Integer::create(x));
    d.items.resize(d.elems.size());
    for (size_t i = 0; i < d.elems.size(); ++i) d.items[i].obj = d.elems[i];
  }
  return d;
}

Btree* buildBtree(const Data& d) {
  Btree* t = Btree::create();
  for (Integer* e : d.elems) t->add(e);
  return t;
}

enum Impl { kBtree, kStdSet, kAvlSet, kImpls };
enum Op { kAdd, kFind, kRemove };
const char* const kOpName[] = {"add", "find", "remove"};

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One timed pass of `op` over all n elements on a fresh container of `impl`;
// building (for find and remove) and tearing down are not timed.
double timeOnce(Impl impl, Op op, Data& d) {
  double t = 0;
  switch (impl) {
    case kBtree: {
      Btree* tree = op == kAdd ? Btree::create() : buildBtree(d);
      auto t0 = Clock::now();
      if (op == kAdd) {
        for (Integer* e : d.elems) tree->add(e);
      } else if (op == kFind) {
        for (Integer* e : d.elems) benchmark::DoNotOptimize(tree->find(e));
      } else {
        for (Integer* e : d.elems) tree->remove(e)->delRef();
      }
      t = since(t0);
      tree->delRef();
      break;
    }
    case kStdSet: {
      auto* set = op == kAdd ? new StdSet : new StdSet(d.elems.begin(), d.elems.end());
      auto t0 = Clock::now();
      if (op == kAdd) {
        for (Integer* e : d.elems) set->insert(e);
      } else if (op == kFind) {
        for (Integer* e : d.elems) benchmark::DoNotOptimize(set->find(e));
      } else {
        for (Integer* e : d.elems) set->erase(e);
      }
      t = since(t0);
      delete set;
      break;
    }
    default: {
      AvlSet set;
      if (op != kAdd)
        for (Item& i : d.items) set.insert(i);
      auto t0 = Clock::now();
      if (op == kAdd) {
        for (Item& i : d.items) set.insert(i);
      } else if (op == kFind) {
        for (Integer* e : d.elems) benchmark::DoNotOptimize(set.find(e, ItemKeyLess()));
      } else {
        for (Integer* e : d.elems) set.erase(set.find(e, ItemKeyLess()));
      }
      t = since(t0);
      set.clear();
      break;
    }
  }
  return t;
}

// Each iteration times Btree, std::set and the intrusive set back to back, in
// a rotating order, so that all three meet the same machine load; the
// reported time is Btree's and the counters hold the ratios of the totals.
void runOp(benchmark::State& state, Op op) {
  const long n = state.range(0);
  Data& d = dataFor(n, state.range(1) != 0);
  double total[kImpls] = {};
  int round = 0;
  for (auto _ : state) {
    double btree = 0;
    for (int k = 0; k < kImpls; ++k) {
      Impl impl = static_cast<Impl>((round + k) % kImpls);
      double t = timeOnce(impl, op, d);
      total[impl] += t;
      if (impl == kBtree) btree = t;
    }
    ++round;
    state.SetIterationTime(btree);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["vs_std_set"] = total[kBtree] / total[kStdSet];
  state.counters["vs_avl_set"] = total[kBtree] / total[kAvlSet];
}

void registerAll() {
  for (int op = kAdd; op <= kRemove; ++op) {
    auto add = [op] {
      auto* b = benchmark::RegisterBenchmark(kOpName[op],
                                             [op](benchmark::State& s) { runOp(s, static_cast<Op>(op)); });
      return b->ArgNames({"n", "ascending"})->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    auto* small = add();
    for (long n : {1000L, 100000L}) small->Args({n, 0})->Args({n, 1});
    small->MinTime(0.3);
    // At the largest size the ascending runs go three times, so that each
    // container is timed once in each place of the rotation (a single run
    // always times Btree first); the random ones, ten times slower to build,
    // run once, so that the whole program stays within about two minutes.
    add()->Args({1000000, 0})->Iterations(1);
    add()->Args({1000000, 1})->Iterations(kImpls);
  }
}

// Keeps the ratio counters of every benchmark for the summary table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratios {
    double stdSet;
    double avlSet;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto s = r.counters.find("vs_std_set");
      auto a = r.counters.find("vs_avl_set");
      if (s != r.counters.end() && a != r.counters.end())
        ratios.push_back({r.benchmark_name(), {s->second.value, a->second.value}});
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<std::pair<std::string, Ratios>> ratios;
};

// The target against std::set of each figure: find 1.15; add 1.2 at a
// thousand random elements, 1.5 elsewhere, as for remove.
const char* targetOf(const std::string& name) {
  if (name.rfind("find", 0) == 0) return "<= 1.15";
  if (name.rfind("add/n:1000/ascending:0", 0) == 0) return "<= 1.2";
  return "<= 1.5";
}

void printRatios(const RatioReporter& rep) {
  std::printf("\nTime ratios, Btree / peer\n");
  std::printf("%-52s %12s %12s  %s\n", "benchmark", "vs std::set", "vs avl_set", "target vs std::set");
  for (const auto& [name, r] : rep.ratios)
    std::printf("%-52s %12.3f %12.3f  %s\n", name.c_str(), r.stdSet, r.avlSet, targetOf(name));
}

// Bytes per element while building each container of n elements (the
// elements themselves are made beforehand): requested from operator new,
// and taken from the heap (what it hands out plus its header per block).
void printMemory(long n) {
  Data& d = dataFor(n, false);
  const double per = static_cast<double>(n);
  std::size_t before = g_newBytes, heapBefore = g_heapBytes;
  Btree* t = buildBtree(d);
  const double btreeBytes = static_cast<double>(g_newBytes - before) / per;
  const double btreeHeap = static_cast<double>(g_heapBytes - heapBefore) / per;
  before = g_newBytes;
  heapBefore = g_heapBytes;
  auto* s = new StdSet(d.elems.begin(), d.elems.end());
  const double setBytes = static_cast<double>(g_newBytes - before - sizeof(StdSet)) / per;
  const double setHeap = static_cast<double>(g_heapBytes - heapBefore) / per;
  std::printf("\nMemory per element, n = %ld (avl_set: 0, intrusive hooks, %zu bytes in the item)\n", n,
              sizeof(Item) - sizeof(IObject*));
  std::printf("  %-10s %8s %10s %8s  %s\n", "measure", "Btree", "std::set", "ratio", "target");
  std::printf("  %-10s %8.1f %10.1f %8.3f  %s\n", "requested", btreeBytes, setBytes, btreeBytes / setBytes,
              "");
  std::printf("  %-10s %8.1f %10.1f %8.3f  %s\n", "heap", btreeHeap, setHeap, btreeHeap / setHeap, "<= 1.2");

  // A full walk allocates its walker and nothing else.
  before = g_newCalls;
  std::size_t bytes = g_newBytes;
  long visited = 0;
  t->eachDo(
      [](IObject*, void* c) -> IObject* {
        ++*static_cast<long*>(c);
        return nullptr;
      },
      &visited);
  std::printf("Walk of %ld elements: %zu operator new calls (%zu bytes; a walker is %d bytes)\n", visited,
              g_newCalls - before, g_newBytes - bytes,
              static_cast<int>(BtreeWalker::classBtreeWalker.objectSize));
  delete s;
  t->delRef();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatios(rep);
  printMemory(1000000);
  benchmark::Shutdown();
  return 0;
}
