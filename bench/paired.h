// Paired timing for benchmarks that compare the library with a peer: both
// sides run back to back in every iteration, taking turns at going first, so
// both see the same machine load; the ratio reported is the median of the
// iterations' ratios, which a burst of load on one iteration does not move.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace paired {

/// Nanoseconds that \p f takes.
template <typename F>
double timeNs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

/// Median of \p v; 0 when it is empty.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

/// Runs \p ours and \p peer once each per iteration. Each side returns the
/// nanoseconds of its timed part (so it may prepare its data untimed first).
/// Sets the counters ours_ns and peer_ns (per item, \p items per side run)
/// and ratio (median of ours / peer over the iterations).
template <typename Ours, typename Peer>
void run(benchmark::State& state, long items, Ours ours, Peer peer) {
  double oursNs = 0, peerNs = 0;
  std::vector<double> ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    double o, p;
    if (oursFirst) {
      o = ours();
      p = peer();
    } else {
      p = peer();
      o = ours();
    }
    oursFirst = !oursFirst;
    oursNs += o;
    peerNs += p;
    if (p > 0) ratios.push_back(o / p);
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(items);
  state.counters["ours_ns"] = oursNs / n;
  state.counters["peer_ns"] = peerNs / n;
  state.counters["ratio"] = median(ratios);
}

/// Console reporter that also keeps each run's ratio counter by the
/// benchmark's name and arguments (without its run options).
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("ratio");
      if (it != r.counters.end()) {
        const std::string& args = r.run_name.args;
        ratios[r.run_name.function_name + (args.empty() ? "" : "/" + args)] = it->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ratios;
};

}  // namespace paired
