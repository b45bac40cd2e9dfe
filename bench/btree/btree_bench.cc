// Btree against std::set<IObject*> (comparator calling the same virtual cmp)
// and an intrusive AVL set: add, find and remove of N Integers in random and
// ascending order; memory per element; allocations of a full walk. Prints the
// time ratios after the runs.
#include <vexbase/btree.h>
#include <vexbase/values.h>

#include <benchmark/benchmark.h>
#include <boost/intrusive/avl_set.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

void* countedAlloc(std::size_t n) {
  ++g_newCalls;
  g_newBytes += n;
  return std::malloc(n ? n : 1);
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

enum Impl { kBtree, kStdSet, kAvlSet };
enum Op { kAdd, kFind, kRemove };
const char* const kImplName[] = {"Btree", "std::set", "avl_set"};
const char* const kOpName[] = {"add", "find", "remove"};

void runOp(benchmark::State& state, Impl impl, Op op) {
  const long n = state.range(0);
  const bool ascending = state.range(1) != 0;
  Data& d = dataFor(n, ascending);
  for (auto _ : state) {
    switch (impl) {
      case kBtree: {
        if (op == kAdd) {
          Btree* t = buildBtree(d);
          state.PauseTiming();
          t->delRef();
          state.ResumeTiming();
          break;
        }
        state.PauseTiming();
        Btree* t = buildBtree(d);
        state.ResumeTiming();
        if (op == kFind) {
          for (Integer* e : d.elems) benchmark::DoNotOptimize(t->find(e));
        } else {
          for (Integer* e : d.elems) t->remove(e)->delRef();
        }
        state.PauseTiming();
        t->delRef();
        state.ResumeTiming();
        break;
      }
      case kStdSet: {
        if (op == kAdd) {
          auto* s = new StdSet;
          for (Integer* e : d.elems) s->insert(e);
          state.PauseTiming();
          delete s;
          state.ResumeTiming();
          break;
        }
        state.PauseTiming();
        auto* s = new StdSet(d.elems.begin(), d.elems.end());
        state.ResumeTiming();
        if (op == kFind) {
          for (Integer* e : d.elems) benchmark::DoNotOptimize(s->find(e));
        } else {
          for (Integer* e : d.elems) s->erase(e);
        }
        state.PauseTiming();
        delete s;
        state.ResumeTiming();
        break;
      }
      case kAvlSet: {
        if (op == kAdd) {
          AvlSet s;
          for (Item& i : d.items) s.insert(i);
          state.PauseTiming();
          s.clear();
          state.ResumeTiming();
          break;
        }
        state.PauseTiming();
        AvlSet s;
        for (Item& i : d.items) s.insert(i);
        state.ResumeTiming();
        if (op == kFind) {
          for (Integer* e : d.elems) benchmark::DoNotOptimize(s.find(e, ItemKeyLess()));
        } else {
          for (Integer* e : d.elems) s.erase(s.find(e, ItemKeyLess()));
        }
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void registerAll() {
  for (int op = kAdd; op <= kRemove; ++op) {
    for (int impl = kBtree; impl <= kAvlSet; ++impl) {
      std::string name = std::string(kOpName[op]) + "/" + kImplName[impl];
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [impl, op](benchmark::State& s) {
        runOp(s, static_cast<Impl>(impl), static_cast<Op>(op));
      });
      b->ArgNames({"n", "ascending"})->Unit(benchmark::kMillisecond);
      for (long n : {1000L, 100000L}) b->Args({n, 0})->Args({n, 1});
      // Three short repetitions; the ratios use their median.
      b->MinTime(0.1)->Repetitions(3)->ReportAggregatesOnly(true);
      // The largest size runs once: a run is long enough to measure, and the whole
      // program stays within about two minutes.
      auto* big = benchmark::RegisterBenchmark(name.c_str(), [impl, op](benchmark::State& s) {
        runOp(s, static_cast<Impl>(impl), static_cast<Op>(op));
      });
      big->ArgNames({"n", "ascending"})->Unit(benchmark::kMillisecond);
      big->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);
    }
  }
}

// Collects the time of every benchmark (the median of repeated ones), keyed
// by "op/impl/arguments".
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      times[r.run_name.str()] = r.GetAdjustedRealTime();  // per iteration of n items
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

std::string keyOf(const std::string& name, const char* impl) {
  // Replace the implementation segment of "op/impl/args".
  size_t a = name.find('/');
  size_t b = name.find('/', a + 1);
  return name.substr(0, a + 1) + impl + name.substr(b);
}

void printRatios(const RatioReporter& rep) {
  std::printf("\nTime ratios (Btree / peer; targets: find <= 1.15, add and remove <= 1.5"
              " against std::set)\n");
  std::printf("%-44s %12s %12s\n", "benchmark", "vs std::set", "vs avl_set");
  for (const auto& [name, t] : rep.times) {
    if (name.find("/Btree/") == std::string::npos) continue;
    auto s = rep.times.find(keyOf(name, "std::set"));
    auto a = rep.times.find(keyOf(name, "avl_set"));
    if (s == rep.times.end() || a == rep.times.end()) continue;
    std::string shown = name;
    shown.erase(name.find("/Btree"), 6);
    std::printf("%-44s %12.3f %12.3f\n", shown.c_str(), t / s->second, t / a->second);
  }
}

// Bytes requested from operator new per element while building each
// container of n elements (the elements themselves are made beforehand).
void printMemory(long n) {
  Data& d = dataFor(n, false);
  std::size_t before = g_newBytes;
  Btree* t = buildBtree(d);
  double btreeBytes = static_cast<double>(g_newBytes - before) / static_cast<double>(n);
  before = g_newBytes;
  auto* s = new StdSet(d.elems.begin(), d.elems.end());
  double setBytes = static_cast<double>(g_newBytes - before - sizeof(StdSet)) / static_cast<double>(n);
  std::printf("\nMemory per element, n = %ld: Btree %.1f bytes, std::set %.1f bytes,"
              " ratio %.3f (target <= 1.3); avl_set 0 (intrusive hooks, %zu bytes in the item)\n",
              n, btreeBytes, setBytes, btreeBytes / setBytes, sizeof(Item) - sizeof(IObject*));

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
  std::printf("Walk of %ld elements: %zu operator new calls (%zu bytes; a walker is %d bytes)\n",
              visited, g_newCalls - before, g_newBytes - bytes,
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
