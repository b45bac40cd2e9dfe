// vexa on 1 and 100 .vq files (through a command file) with tools that exit
// at once, against a program that starts the same tool sequence directly;
// and vexa's start-up (settings, locale, first message) against starting one
// tool. Prints the ratios after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
  std::ofstream(root / "config" / "orvant" / "environment") << "ORVANTDIR=" << (root / "orvant").string() << "\n";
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

void run_vexa(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vexa"};
  argv.insert(argv.end(), args.begin(), args.end());
  for (auto _ : state) {
    // The driver prints nothing on a clean build with -n.
    if (spawn(VEXA_EXE, argv) != 0) state.SkipWithError("vexa failed");
  }
}

void BM_vexa(benchmark::State& state) {
  run_vexa(state, {"-n", "@files" + std::to_string(state.range(0)) + ".txt"});
}

// The same sequence without the driver: per file the preprocessor and the
// filter, then one compile, the response file and the link.
void BM_direct(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string pre = (root / "orvant" / "lib" / "vexac").string();
  std::string filter = (root / "orvant" / "lib" / "vexamf").string();
  std::string cl, link;
  plat_find_executable("cl.exe", &cl);
  plat_find_executable("link.exe", &link);
  for (auto _ : state) {
    std::vector<std::string> compile = {"cl.exe", "-c", "-I" + (root / "orvant").string() + "\\incl\\vexa", "/D_X86_",
                                        "/D_CONSOLE", "/MD", "/DWIN32"};
    for (int i = 0; i < n; ++i) {
      std::string base = "f" + std::to_string(i);
      spawn(pre, {pre, base + ".vq"});
      spawn(filter, {filter, base + ".c"});
      compile.push_back(base + ".c");
    }
    spawn(cl, compile);
    {
      std::ofstream lnk("f0.lnk");
      lnk << " -OUT:f0.exe -MAP -SUBSYSTEM:CONSOLE";
      for (int i = 0; i < n; ++i) lnk << " f" << i << ".obj";
      lnk << " " << (root / "orvant").string() << "\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib\n";
    }
    spawn(link, {"link.exe", "@f0.lnk"});
  }
}

// Start-up: settings, locale set-up and one numbered message (-libs alone
// lists the libraries and ends with the "nothing to link" message).
void BM_vexa_startup(benchmark::State& state) {
  std::vector<std::string> argv = {"vexa", "-libs"};
  // The listing and the message go to the null device, not the report.
  std::fflush(stdout);
  int saved = dup(1);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  for (auto _ : state) spawn(VEXA_EXE, argv);
  dup2(saved, 1);
  close(null_fd);
  close(saved);
}

void BM_spawn_one_tool(benchmark::State& state) {
  std::string cl;
  plat_find_executable("cl.exe", &cl);
  for (auto _ : state) spawn(cl, {"cl.exe"});
}

// Process starts are noisy on a busy machine: the ratios use the medians.
BENCHMARK(BM_vexa)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_direct)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_spawn_one_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_vexa_startup)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// Keeps each benchmark's median real time so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
        times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setup_tree();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  auto ratio = [&](const std::string& a, const std::string& b) {
    if (t.count(a) && t.count(b) && t[b] > 0)
      std::fprintf(stderr, "ratio %-16s / %-18s = %.3f (medians)\n", a.c_str(), b.c_str(), t[a] / t[b]);
  };
  ratio("BM_vexa/1", "BM_direct/1");
  ratio("BM_vexa/100", "BM_direct/100");
  ratio("BM_vexa_startup", "BM_spawn_one_tool");
  if (t.count("BM_vexa_startup") && t.count("BM_spawn_one_tool"))
    std::fprintf(stderr, "start-up cost over one tool start: %.3f ms\n",
                 t["BM_vexa_startup"] - t["BM_spawn_one_tool"]);
  benchmark::Shutdown();
  std::error_code ignored;
  fs::current_path(root.parent_path());
  fs::remove_all(root, ignored);
  return 0;
}
