// Change notification through the dependents registry (IObject::changed)
// against the plain observer pattern: a std::vector of observers, copied
// first (a snapshot, as changed takes one) and called through a virtual
// update. Prints the paired time ratios with their targets.
#include <vexbase/values.h>

#include <benchmark/benchmark.h>

#include "bench/paired.h"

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
  void update(IObject*, void* arg) override { benchmark::DoNotOptimize(*static_cast<long*>(arg) += 1); }
  void clear(int flag) override {
    if (flag) IObject::clear(flag);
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

// One paired benchmark per number of dependents: changed on a model with n
// registered dependents against the same number of observers notified
// through a copied std::vector (the snapshot that changed takes too). Each
// side's timed part is `kRounds` notifications.
constexpr int kRounds = 1000;

void BM_changed(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Counter* model = Counter::create();
  std::vector<Counter*> deps;
  for (int i = 0; i < n; ++i) {
    deps.push_back(Counter::create());
    model->addDependent(deps.back());
  }
  std::vector<std::unique_ptr<Observer>> owned;
  std::vector<Observer*> observers;
  for (int i = 0; i < n; ++i) {
    owned.push_back(std::make_unique<CountingObserver>());
    observers.push_back(owned.back().get());
  }
  int subject = 0;
  long calls = 0;
  paired::run(
      state, kRounds,
      [&] {
        return paired::timeNs([&] {
          for (int r = 0; r < kRounds; ++r) model->changed(&calls);
        });
      },
      [&] {
        return paired::timeNs([&] {
          for (int r = 0; r < kRounds; ++r) {
            benchmark::DoNotOptimize(observers.data());
            const std::vector<Observer*> copy = observers;
            for (Observer* o : copy) o->update(&subject, &calls);
            benchmark::ClobberMemory();
          }
        });
      });
  benchmark::DoNotOptimize(calls);
  for (Counter* d : deps) d->delRef();
  model->delRef();
}

BENCHMARK(BM_changed)->Arg(1)->Arg(10)->Arg(1000)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paired::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nTime ratios, changed / copied vector of observers (median of paired rounds)\n");
  std::printf("%-12s %8s %8s\n", "dependents", "ratio", "target");
  const std::pair<const char*, double> targets[] = {{"1", 12}, {"10", 6}, {"1000", 5}};
  for (const auto& [n, target] : targets) {
    const auto it = rep.ratios.find("BM_changed/" + std::string(n));
    if (it != rep.ratios.end())
      std::printf("%-12s %8.2f %8s\n", n, it->second,
                  ("<= " + std::to_string(static_cast<int>(target))).c_str());
  }
  benchmark::Shutdown();
  return 0;
}
