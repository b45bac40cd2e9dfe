// The run-time library's cost over hand-written SQLite code: 100 000 INSERTs
// with host variables in one transaction, and a cursor fetching 1 000 000
// rows into host variables. The embedded side is embedded.vq as vexac
// translates it; the peer prepares once, binds, steps and resets. Both run on
// an in-memory database of their own in every iteration (paired.h). Prints
// each ratio beside its target.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../paired.h"
#include "embedded.h"

namespace {

constexpr long kInsertRows = 100000;
constexpr long kFetchRows = 1000000;
constexpr double kTarget = 1.15;  // embedded time over hand-written time, at most
constexpr int kIterations = 7;
// Room for 15 characters and the terminator.
constexpr std::size_t kNameSize = 16;

[[noreturn]] void die(const char* what, long code) {
  std::fprintf(stderr, "toolchain_bench: %s failed (%ld)\n", what, code);
  std::exit(1);
}

// Lets through the three results that mean progress: SQLITE_OK from prepare and exec, SQLITE_ROW
// and SQLITE_DONE from step. Anything else ends the program with the connection's message.
void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "toolchain_bench: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The hand-written program's database: the same tables as vq_setup makes.
class Hand {
 public:
  Hand() {
    check(db_,
          sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          "open");
    exec("CREATE TABLE ins (id INTEGER, name TEXT, amount REAL)");
    exec("CREATE TABLE f (id INTEGER, name TEXT, amount REAL)");
    char sql[256];
    // The recursive query starts at 0 and adds 1 while x < 999999, so x runs from 0 to 999999 and
    // makes exactly kFetchRows rows.
    std::snprintf(sql, sizeof sql,
                  "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < %ld) "
                  "INSERT INTO f SELECT x, 'customer', x * 0.5 FROM c",
                  kFetchRows - 1);
    exec(sql);
  }
  ~Hand() { sqlite3_close(db_); }
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  void exec(const char* sql) { check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }

  // Prepares once and reuses the statement for all n rows inside one transaction, so neither
  // parsing nor a commit is paid per row.
  void insert(long n) {
    sqlite3_stmt* stmt = nullptr;
    exec("BEGIN");
    check(db_, sqlite3_prepare_v2(db_, "INSERT INTO ins VALUES (?, ?, ?)", -1, &stmt, nullptr), "prepare");
    char name[kNameSize] = "customer";
    for (long id = 0; id < n; ++id) {
      double amount = static_cast<double>(id) * 0.5;
      sqlite3_bind_int64(stmt, 1, id);
      // SQLITE_STATIC makes SQLite use the buffer without copying it, which holds because name
      // outlives every step of the statement.
      sqlite3_bind_text(stmt, 2, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
      sqlite3_bind_double(stmt, 3, amount);
      check(db_, sqlite3_step(stmt), "insert");
      // A stepped statement must be reset before new values can be bound to it for the next row.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    exec("COMMIT");
  }

  // Copies every row into local variables, as a program with host variables would, and adds all
  // three to *sum so that the reads have a use. Row x = 1 adds 0.5 + 1 + 99, the last being the
  // code of 'c'.
  long fetch(double* sum) {
    sqlite3_stmt* stmt = nullptr;
    check(db_, sqlite3_prepare_v2(db_, "SELECT id, name, amount FROM f", -1, &stmt, nullptr), "prepare");
    long rows = 0;
    long id;
    char name[kNameSize];
    double amount;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      id = static_cast<long>(sqlite3_column_int64(stmt, 0));
      const unsigned char* text = sqlite3_column_text(stmt, 1);
      // The length is asked for after the text, so it counts the bytes of the form that
      // sqlite3_column_text returned.
      std::size_t len = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
      // Cuts longer text to leave a byte for the terminator; 'customer' takes 8 of the 15 bytes
      // and is kept whole.
      if (len > kNameSize - 1) len = kNameSize - 1;
      std::memcpy(name, text, len);
      name[len] = '\0';
      amount = sqlite3_column_double(stmt, 2);
      *sum += amount + static_cast<double>(id) + static_cast<double>(name[0]);
      ++rows;
    }
    // The loop stops at any result but a row, so this tells the normal end, SQLITE_DONE, from an
    // error.
    check(db_, rc, "fetch");
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Created in main before the benchmarks run and deleted after them; both benchmarks use it without
// a null check.
Hand* g_hand = nullptr;

void BM_Insert(benchmark::State& state) {
  paired::run(
      state, kInsertRows,
      [] {
        // Emptying the table stays outside timeNs on both sides, so just the inserts are measured.
        if (long rc = vq_clear()) die("vq_clear", rc);
        double ns = paired::timeNs([] {
          if (long rc = vq_insert(kInsertRows)) die("vq_insert", rc);
        });
        return ns;
      },
      [] {
        g_hand->exec("DELETE FROM ins");
        return paired::timeNs([] { g_hand->insert(kInsertRows); });
      });
}

void BM_Fetch(benchmark::State& state) {
  // The sums keep growing over the iterations and are compared once at the end. Every addend is a
  // multiple of 0.5 and the totals stay far below the limit of exact doubles, so plain equality is
  // enough.
  double sums[2] = {0, 0};
  paired::run(
      state, kFetchRows,
      [&] {
        return paired::timeNs([&] {
          long rows = vq_fetch(&sums[0]);
          if (rows != kFetchRows) die("vq_fetch", rows);
        });
      },
      [&] {
        return paired::timeNs([&] {
          if (g_hand->fetch(&sums[1]) != kFetchRows) die("fetch", 0);
        });
      });
  if (sums[0] != sums[1]) die("comparing the sums of both sides", 0);
}

BENCHMARK(BM_Insert)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fetch)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_hand = new Hand;
  if (long rc = vq_setup(kFetchRows)) die("vq_setup", rc);
  paired::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // A ratio above the target is just marked in the output; the exit status stays 0.
  std::printf("\nembedded SQL time / hand-written SQLite time (target: at most %.2f)\n", kTarget);
  for (const auto& [name, ratio] : rep.ratios)
    std::printf("  %-12s %.3f  %s\n", name.c_str(), ratio, ratio <= kTarget ? "ok" : "ABOVE TARGET");
  delete g_hand;
  vq_teardown();
  benchmark::Shutdown();
  return 0;
}
