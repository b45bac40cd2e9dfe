// Change notification through the dependents registry (IObject::changed)
// against the plain observer pattern: a std::vector of observers called
// through a virtual update, and the same vector copied first (a snapshot, as
// changed takes one). Prints the time ratios after the runs.
#include <vexbase/values.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A library object whose update does the least a real one would.
class Counter : public IObject {
  VEXBASE_DECLARE_CLASS(Counter)
  static Counter* create() { return static_cast<Counter*>(newObject(&classCounter)); }
  void update(IObject*, void* arg) override {
    benchmark::DoNotOptimize(*static_cast<long*>(arg) += 1);
  }
  void clear(int flag) override {
    if (flag)
      IObject::clear(flag);
  }

protected:
  Counter() = default;
};
VEXBASE_IMPLEMENT_CREATABLE_CLASS(Counter, IObject);

// The peer: an observer interface and its subject's list.
struct Observer {
  virtual ~Observer() = default;
  virtual void update(void* model, void* arg) = 0;
};
// Not inlined, so every notification is a real call, as through the library.
struct CountingObserver : Observer {
  [[gnu::noinline]] void update(void*, void* arg) override {
    benchmark::DoNotOptimize(*static_cast<long*>(arg) += 1);
  }
};

void BM_changed(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Counter* model = Counter::create();
  std::vector<Counter*> deps;
  for (int i = 0; i < n; ++i) {
    deps.push_back(Counter::create());
    model->addDependent(deps.back());
  }
  long calls = 0;
  for (auto _ : state)
    model->changed(&calls);
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * n);
  for (Counter* d : deps)
    d->delRef();
  model->delRef();
}

template <bool Snapshot>
void BM_vector(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Observer>> owned;
  std::vector<Observer*> observers;
  for (int i = 0; i < n; ++i) {
    owned.push_back(std::make_unique<CountingObserver>());
    observers.push_back(owned.back().get());
  }
  int model = 0;
  long calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(observers.data());
    if constexpr (Snapshot) {
      const std::vector<Observer*> copy = observers;
      for (Observer* o : copy)
        o->update(&model, &calls);
    } else {
      for (Observer* o : observers)
        o->update(&model, &calls);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_changed)->Arg(1)->Arg(10)->Arg(1000);
BENCHMARK(BM_vector<false>)->Name("BM_vector")->Arg(1)->Arg(10)->Arg(1000);
BENCHMARK(BM_vector<true>)->Name("BM_vector_snapshot")->Arg(1)->Arg(10)->Arg(1000);

// Console output plus the times kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nTime ratios (changed / peer):\n");
  for (const char* n : {"1", "10", "1000"}) {
    const double ours = rep.times["BM_changed/" + std::string(n)];
    const double plain = rep.times["BM_vector/" + std::string(n)];
    const double snap = rep.times["BM_vector_snapshot/" + std::string(n)];
    if (ours > 0 && plain > 0 && snap > 0)
      std::printf("  %5s dependents: vector %.1f, vector snapshot %.1f\n", n, ours / plain,
                  ours / snap);
  }
  benchmark::Shutdown();
  return 0;
}
