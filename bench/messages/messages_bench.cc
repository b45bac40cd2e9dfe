// Message lookups over a 32767-record long-format file: cached-block hits,
// spread lookups, misses and alternating files, against a peer that loads
// the whole index into memory once and binary-searches it (std::lower_bound).
// Prints the index blocks read per lookup beside the ideal of the block-wise
// search, and the whole client start-up (settings, locale, first message)
// beside a bare process start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/locale/locale.h"
#include "client/locale/locale_internal.h"
#include "client/messages/catalog.h"
#include "client/messages/messages.h"
#include "client/settings/settings.h"
#include "platform/platform.h"
#include "tools/vexamsg/msgsrc.h"

namespace {

namespace fs = std::filesystem;

// With FIRST and the step of 3, the numbers run from 100000 to 198298 (index 32766), but
// make_installation renumbers that last record. So only indexes 0 to COUNT - 2 give a number that
// is in the file.
constexpr int COUNT = 32767;
constexpr int32_t FIRST = 100000;  // numbers FIRST, FIRST + 3, ...: long format, in os.vxm

fs::path install;
// Holds the characters that bench_setting returns a pointer into, so it must not change while a
// benchmark runs.
std::string install_text;

// The step of 3 leaves gaps: number_at(i) + 1 is never a record, which BM_Misses depends on. For
// example, 103000 is present and 103001 is absent.
int32_t number_at(int i) { return FIRST + 3 * i; }

const char* bench_setting(const char* name) {
  return std::string(name) == "ORVANTDIR" ? install_text.c_str() : nullptr;
}
int no_export(const char*, const char*) { return 0; }

// Aborts when the entries can't be encoded, since no figure would mean anything without the file.
// The stream is a temporary, so the file is closed on return and can be copied straight away.
void write_file(const fs::path& path, const std::vector<MsgEntry>& entries) {
  std::string bytes;
  MsgError error;
  if (!build_vxm(entries, &bytes, &error)) std::abort();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void make_installation() {
  install = fs::temp_directory_path() / ("vexa-msg-bench-" + std::to_string(plat_process_id()));
  fs::create_directories(install / "msg" / "en_us" / "04E4");
  install_text = install.string();
  std::vector<MsgEntry> big;
  for (int i = 0; i < COUNT; ++i)
    big.push_back({number_at(i), "%d: message text number " + std::to_string(i) + "\n", 0});
  // Overwrites the record at index COUNT - 1 instead of adding one, so the file keeps exactly
  // COUNT records.
  big.back().number = 32766;  // keep the unknown-number format in the same file
  big.back().text = "%d: unknown\n";
  // 32766 is below FIRST, so the renumbered record has to move from the end to the front. The
  // peer's binary search needs the numbers in ascending order.
  std::sort(big.begin(), big.end(), [](const MsgEntry& a, const MsgEntry& b) { return a.number < b.number; });
  write_file(install / "os.vxm", big);
  write_file(install / "vexaexe.vxm", {{-55913, "%d: Option -o needs a file name.\n", 0}});
  std::ofstream(install / "msg" / "en_us" / "04E4" / "vexaexe.vxm", std::ios::binary)
      << std::ifstream(install / "vexaexe.vxm", std::ios::binary).rdbuf();
  std::ofstream(install / "msg" / "en_us" / "04E4" / "os.vxm", std::ios::binary)
      << std::ifstream(install / "os.vxm", std::ios::binary).rdbuf();
}

// Called at the start of each benchmark that reads through bench_setting, because BM_ClientStartup
// takes that hook out again and the benchmarks must not depend on their order.
void use_bench_settings() {
  settings_seam_for_test(bench_setting, no_export);
  catalog_reset_for_test();
}

/// Index blocks per lookup beside the ideal log2(count / 8) + 2.
void report_blocks(benchmark::State& state, long reads_before) {
  // The probe's counter keeps growing across lookups, so the caller takes a reading after its
  // warm-up and only the difference counts.
  const long reads = catalog_probe_for_test().index_reads - reads_before;
  state.counters["blocks/lookup"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
  // For 32767 records this is log2(4095.9) + 2, about 14.0 blocks.
  state.counters["ideal"] = std::log2(COUNT / 8.0) + 2;
}

void BM_CachedBlockHit(benchmark::State& state) {
  use_bench_settings();
  char buffer[200];
  int16_t length;
  // An untimed lookup of the same record, made before the counter is read, so that the cost of the
  // first access stays out of the blocks per lookup.
  message_lookup(number_at(1000), buffer, sizeof buffer, &length);
  long before = catalog_probe_for_test().index_reads;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        message_lookup(number_at(1000 + state.iterations() % 2), buffer, sizeof buffer, &length));
  report_blocks(state, before);
}

void BM_SpreadLookups(benchmark::State& state) {
  use_bench_settings();
  char buffer[200];
  int16_t length;
  unsigned i = 0;
  message_lookup(number_at(0), buffer, sizeof buffer, &length);
  long before = catalog_probe_for_test().index_reads;
  for (auto _ : state) {
    // The stride shares no factor with 32766, so i takes every value from 0 to 32765 before it
    // repeats: 7919, 15838, 23757, 31676, 6829 and so on. The modulus leaves out index 32766,
    // whose number is not in the file.
    i = (i + 7919) % (COUNT - 1);  // a stride that visits every record
    benchmark::DoNotOptimize(message_lookup(number_at(static_cast<int>(i)), buffer, sizeof buffer, &length));
  }
  report_blocks(state, before);
}

void BM_Misses(benchmark::State& state) {
  use_bench_settings();
  char buffer[200];
  int16_t length;
  unsigned i = 0;
  message_lookup(number_at(0), buffer, sizeof buffer, &length);
  long before = catalog_probe_for_test().index_reads;
  for (auto _ : state) {
    i = (i + 7919) % (COUNT - 1);
    // Absent: the search fails, then the unknown-number text is looked up.
    benchmark::DoNotOptimize(
        message_lookup(number_at(static_cast<int>(i)) + 1, buffer, sizeof buffer, &length));
  }
  // Halved to give blocks per search, so that the figure can stand beside the same ideal as the
  // other benchmarks.
  state.counters["blocks/lookup"] = static_cast<double>(catalog_probe_for_test().index_reads - before) /
                                    static_cast<double>(state.iterations()) / 2;  // two searches per miss
  state.counters["ideal"] = std::log2(COUNT / 8.0) + 2;
}

// The two numbers live in different files, vexaexe.vxm and os.vxm, so no lookup follows one in the
// same file. It sets no blocks counter and is therefore missing from the block list that main
// prints.
void BM_AlternatingFiles(benchmark::State& state) {
  use_bench_settings();
  char buffer[200];
  int16_t length;
  bool driver = false;
  for (auto _ : state) {
    driver = !driver;
    benchmark::DoNotOptimize(
        message_lookup(driver ? -55913 : number_at(5000), buffer, sizeof buffer, &length));
  }
}

/// The peer: the whole index read into memory once, std::lower_bound, then
/// the text read from the file.
struct InMemoryIndex {
  std::vector<MsgEntry> entries;
  std::FILE* file = nullptr;
  // Runs parallel to entries: offsets[k] is where the text of entries[k] starts in the file.
  std::vector<long> offsets;

  InMemoryIndex() {
    std::ifstream in(install / "os.vxm", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MsgError error;
    read_vxm(bytes, &entries, &error);
    file = std::fopen((install / "os.vxm").string().c_str(), "rb");
    // The texts are taken to follow 4 bytes plus 10 per entry, so for 32767 entries the first
    // starts at 327674. Each later one starts where the text before it ends.
    long at = 4 + 10L * static_cast<long>(entries.size());
    for (const MsgEntry& e : entries) {
      offsets.push_back(at);
      at += static_cast<long>(e.text.size());
    }
  }
  ~InMemoryIndex() { std::fclose(file); }

  // Needs size to be at least 1. The text in memory supplies only its length; the bytes are read
  // from the file again, so that the peer pays for a text read too.
  int lookup(int32_t number, char* buffer, size_t size) {
    auto it = std::lower_bound(entries.begin(), entries.end(), number,
                               [](const MsgEntry& e, int32_t n) { return e.number < n; });
    // lower_bound gives the first entry not below number, which may be a different one: 100001
    // lands on 100003 and is reported as not found.
    if (it == entries.end() || it->number != number) return -1228;
    size_t n = std::min(it->text.size(), size - 1);
    std::fseek(file, offsets[static_cast<size_t>(it - entries.begin())], SEEK_SET);
    // The count that fread returns is the index of the terminator, so a short read still leaves a
    // terminated string.
    buffer[std::fread(buffer, 1, n, file)] = '\0';
    return 0;
  }
};

void BM_PeerInMemoryIndex(benchmark::State& state) {
  // Built before the loop, so loading the index is not part of the time per lookup.
  InMemoryIndex peer;
  char buffer[200];
  unsigned i = 0;
  for (auto _ : state) {
    i = (i + 7919) % (COUNT - 1);
    benchmark::DoNotOptimize(peer.lookup(number_at(static_cast<int>(i)), buffer, sizeof buffer));
  }
}

/// The whole start-up of a vexa process: settings, locale, first message.
void BM_ClientStartup(benchmark::State& state) {
  // Takes out bench_setting, so that ORVANTDIR no longer comes from memory and the settings file
  // written below comes into play.
  settings_seam_for_test(nullptr, nullptr);
  // Static because POSIX putenv keeps the pointer it is given instead of copying, so the
  // characters must outlive this function.
  static std::string config = "XDG_CONFIG_HOME=" + (install / "config").string();
  fs::create_directories(install / "config" / "orvant");
  std::ofstream(install / "config" / "orvant" / "environment") << "ORVANTDIR=" << install_text << "\n";
  plat_putenv(config.data());
  char buffer[200];
  int16_t length;
  for (auto _ : state) {
    // All three resets belong inside the loop: without them, later iterations could reuse what the
    // first one loaded and would not measure a start-up.
    settings_reset_for_test();
    locale_reset_for_test();
    catalog_reset_for_test();
    benchmark::DoNotOptimize(lookup_setting("ORVANTDIR"));
    benchmark::DoNotOptimize(message_lookup(-55913, buffer, sizeof buffer, &length));
  }
  // A prefix test on the last result, so that a quick failure is not reported as a fast start-up.
  if (std::string(buffer).rfind("%d: Option -o", 0) != 0)
    state.SkipWithError("start-up did not find the message");
}

void BM_BareProcessStart(benchmark::State& state) {
  const char* argv[] = {VEXA_NOOP, nullptr};
  PlatStartError error;
  for (auto _ : state) benchmark::DoNotOptimize(plat_spawn_wait(VEXA_NOOP, argv, &error));
}

// main looks up its ratios by these function names, and a renamed benchmark would silently drop
// out of the table.
BENCHMARK(BM_CachedBlockHit);
BENCHMARK(BM_SpreadLookups);
BENCHMARK(BM_PeerInMemoryIndex);
BENCHMARK(BM_Misses);
BENCHMARK(BM_AlternatingFiles);
BENCHMARK(BM_ClientStartup);
BENCHMARK(BM_BareProcessStart);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  std::map<std::string, double> blocks;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // The adjusted time is in the benchmark's own unit, so the ratios hold only while both sides
      // keep the same one. A repeated name keeps its last run.
      ns[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto it = r.counters.find("blocks/lookup");
      if (it != r.counters.end()) blocks[r.benchmark_name()] = it->second;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the runs because the benchmarks read the files it writes.
  make_installation();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    // A benchmark left out by a filter has no entry, and its ratio line is skipped. Testing count
    // first also keeps operator[] from adding empty entries.
    if (reporter.ns.count(a) && reporter.ns.count(b) && reporter.ns[b] > 0)
      std::printf("  %-22s / %-22s = %.2f\n", a, b, reporter.ns[a] / reporter.ns[b]);
  };
  std::printf("\nTime ratios (peer: the whole index in memory, std::lower_bound)\n");
  ratio("BM_SpreadLookups", "BM_PeerInMemoryIndex");
  ratio("BM_CachedBlockHit", "BM_PeerInMemoryIndex");
  ratio("BM_Misses", "BM_PeerInMemoryIndex");
  ratio("BM_AlternatingFiles", "BM_PeerInMemoryIndex");
  std::printf("Start-up (settings, locale, first message) beside a bare process start\n");
  ratio("BM_ClientStartup", "BM_BareProcessStart");
  std::printf("Index blocks read per lookup (ideal of the block-wise search: %.1f)\n",
              std::log2(COUNT / 8.0) + 2);
  for (const auto& [name, b] : reporter.blocks) std::printf("  %-22s %.2f\n", name.c_str(), b);
  std::error_code ignored;
  // The error_code overload keeps a failed clean-up from throwing after the results are printed.
  fs::remove_all(install, ignored);
  benchmark::Shutdown();
  return 0;
}
