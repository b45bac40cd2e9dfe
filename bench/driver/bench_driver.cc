// vexa on 1 and 100 .vq files (through a command file) with tools that exit
// at once, against a plain program that starts the same tool sequence;
// and vexa's start-up (settings, locale, first message) against starting one
// tool. Prints the ratios with their targets after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path root, work;

void setup_tree() {
  root = fs::temp_directory_path() / ("vexa-bench-" + std::to_string(plat_process_id()));
  work = root / "work";
  fs::create_directories(root / "orvant" / "lib");
  fs::create_directories(root / "bin");
  fs::create_directories(root / "config" / "orvant");
  fs::create_directories(work);
  for (const char* tool : {"cl.exe", "link.exe"}) fs::copy_file(VEXA_NOOP_TOOL, root / "bin" / tool);
  for (const char* tool : {"vexac", "vexamf"}) fs::copy_file(VEXA_NOOP_TOOL, root / "orvant" / "lib" / tool);
  std::ofstream(root / "config" / "orvant" / "environment")
      << "ORVANTDIR=" << (root / "orvant").string() << "\n";
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("PATH", ((root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  for (int n : {1, 100}) {
    std::ofstream list(work / ("files" + std::to_string(n) + ".txt"));
    for (int i = 0; i < n; ++i) list << "f" << i << ".vq\n";
  }
  fs::current_path(work);
}

int spawn(const std::string& path, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  PlatStartError error;
  return plat_spawn_wait(path.c_str(), argv.data(), &error);
}

// The driver's run: it prints nothing on a clean build with -n.
double vexa_ns(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vexa"};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = 0;
  double ns = paired::timeNs([&] { status = spawn(VEXA_EXE, argv); });
  return status == 0 ? ns : -1;
}

// The same sequence started by a plain program of its own (direct_spawn.cc).
double direct_ns(int n) {
  std::vector<std::string> argv = {"direct_spawn", (root / "orvant").string(), (root / "bin").string(),
                                   std::to_string(n)};
  int status = 0;
  double ns = paired::timeNs([&] { status = spawn(VEXA_DIRECT_SPAWN, argv); });
  return status == 0 ? ns : -1;
}

// vexa on N .vq files against the direct sequence, in paired rounds.
void BM_vexa_vs_direct(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::vector<std::string> args = {"-n", "@files" + std::to_string(n) + ".txt"};
  bool failed = false;
  paired::run(
      state, 1,
      [&] {
        double ns = vexa_ns(args);
        failed |= ns < 0;
        return ns;
      },
      [&] {
        double ns = direct_ns(n);
        failed |= ns < 0;
        return ns;
      });
  if (failed) state.SkipWithError("a run failed");
}

// Start-up: settings, locale set-up and one numbered message (-libs alone
// lists the libraries and ends with the "nothing to link" message), against
// starting one tool.
void BM_startup_vs_one_tool(benchmark::State& state) {
  std::string cl;
  plat_find_executable("cl.exe", &cl);
  // The listing and the message go to the null device, not the report.
  std::fflush(stdout);
  int saved = dup(1);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  paired::run(
      state, 1, [&] { return paired::timeNs([&] {
                        spawn(VEXA_EXE, {"vexa", "-libs"});
                      }); },
      [&] { return paired::timeNs([&] { spawn(cl, {"cl.exe"}); }); });
  dup2(saved, 1);
  close(null_fd);
  close(saved);
}

// Process starts are noisy on a busy machine: each round runs both sides
// back to back and the ratio is the median over the rounds.
BENCHMARK(BM_vexa_vs_direct)->Arg(1)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vexa_vs_direct)->Arg(100)->MinTime(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_startup_vs_one_tool)->MinTime(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setup_tree();
  paired::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct {
    const char* name;
    const char* what;
    const char* target;
  } figures[] = {
      // clang-format off
      {"BM_vexa_vs_direct/1", "vexa on 1 .vq / direct_spawn", "<= 1.10"},
      {"BM_vexa_vs_direct/100", "vexa on 100 .vq / direct_spawn", "<= 1.03"},
      {"BM_startup_vs_one_tool", "vexa -libs / one tool start", "(no target)"},
      // clang-format on
  };
  std::printf("\nTime ratios, medians of paired rounds:\n");
  for (const auto& f : figures) {
    auto it = reporter.ratios.find(f.name);
    if (it != reporter.ratios.end()) std::printf("  %-34s %6.3f  target %s\n", f.what, it->second, f.target);
  }
  benchmark::Shutdown();
  std::error_code ignored;
  fs::current_path(root.parent_path());
  fs::remove_all(root, ignored);
  return 0;
}
