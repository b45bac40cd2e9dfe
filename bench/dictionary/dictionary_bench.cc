// Dictionary against std::map<IObject*, IObject*> whose comparator calls the
// same virtual cmp of the keys: atPut of N new keys into an empty container,
// and atGet of every key through a separate but equal key object (as a user
// looks keys up). Both sides run back to back in each iteration; the median
// time ratios are printed after the runs.
#include <vexbase/dictionary.h>
#include <vexbase/values.h>

#include <benchmark/benchmark.h>

#include "bench/paired.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct VirtualLess {
  bool operator()(const IObject* a, const IObject* b) const { return a->cmp(b) < 0; }
};
using StdMap = std::map<IObject*, IObject*, VirtualLess>;

// N keys in random order, their values, and equal probe keys (other objects).
struct Data {
  std::vector<Integer*> keys, values, probes;
};

Data& dataFor(long n) {
  static std::map<long, Data> cache;
  Data& d = cache[n];
  if (d.keys.empty()) {
    std::vector<int> order(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) order[static_cast<size_t>(i)] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    for (int v : order) {
      d.keys.push_back(Integer::create(v));
      d.values.push_back(Integer::create(-v));
    }
    std::vector<int> probeOrder = order;
    std::shuffle(probeOrder.begin(), probeOrder.end(), std::mt19937(54321));
    for (int v : probeOrder) d.probes.push_back(Integer::create(v));
  }
  return d;
}

void BM_atPut(benchmark::State& state) {
  Data& d = dataFor(state.range(0));
  paired::run(
      state, state.range(0),
      [&] {
        return paired::timeNs([&] {
          Dictionary* dict = Dictionary::create();
          for (size_t i = 0; i < d.keys.size(); ++i) dict->atPut(d.keys[i], d.values[i]);
          benchmark::DoNotOptimize(dict->size());
          dict->delRef();
        });
      },
      [&] {
        return paired::timeNs([&] {
          StdMap m;
          for (size_t i = 0; i < d.keys.size(); ++i) m[d.keys[i]] = d.values[i];
          benchmark::DoNotOptimize(m.size());
        });
      });
}

void BM_atGet(benchmark::State& state) {
  Data& d = dataFor(state.range(0));
  // Each container is built in one go, so that its entries lie together as
  // in a program that fills one container, rather than interleaved with the
  // other's (which spreads the dictionary's two objects per entry apart).
  Dictionary* dict = Dictionary::create();
  for (size_t i = 0; i < d.keys.size(); ++i) dict->atPut(d.keys[i], d.values[i]);
  StdMap m;
  for (size_t i = 0; i < d.keys.size(); ++i) m[d.keys[i]] = d.values[i];
  paired::run(
      state, state.range(0),
      [&] {
        return paired::timeNs([&] {
          for (Integer* p : d.probes) benchmark::DoNotOptimize(dict->atGet(p));
        });
      },
      [&] {
        return paired::timeNs([&] {
          for (Integer* p : d.probes) {
            auto it = m.find(p);
            benchmark::DoNotOptimize(it == m.end() ? nullptr : it->second);
          }
        });
      });
  dict->delRef();
}

// Long enough for a dozen or more iterations at the larger size. Lookups run
// first, on a heap not yet churned by the insertion runs' many containers
// made and destroyed.
BENCHMARK(BM_atGet)->Arg(1000)->Arg(100000)->MinTime(3);
BENCHMARK(BM_atPut)->Arg(1000)->Arg(100000)->MinTime(3);

// The target of each figure: lookups, and insertion of new keys at both
// sizes.
const char* targetOf(const std::string& name) {
  if (name.rfind("BM_atGet", 0) == 0) return "<= 1.2";
  if (name == "BM_atPut/1000") return "<= 1.5";
  if (name == "BM_atPut/100000") return "<= 1.2";
  return "";
}

void printRatios(const paired::Reporter& rep) {
  std::printf("\nMedian time ratios (Dictionary / std::map with the same virtual key cmp)\n");
  std::printf("%-32s %8s  %s\n", "benchmark", "ratio", "target");
  for (const auto& [name, ratio] : rep.ratios)
    std::printf("%-32s %8.3f  %s\n", name.c_str() + 3, ratio, targetOf(name));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paired::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printRatios(rep);
  benchmark::Shutdown();
  return 0;
}
