// The local store's write path: the write-behind map against the naive design of one
// SQLite transaction per set, on the same file system, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqliteKeyValueStore.h"

namespace {

namespace fs = std::filesystem;

// A fresh database file in the temporary folder (a real disk here, not tmpfs: the
// flush figures include the fsync).
fs::path freshPath(const char* name) {
  auto dir = fs::temp_directory_path() / ("horror-kv-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto path = dir / name;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  return path;
}

std::vector<std::string> keys(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("Mission " + std::to_string(i) + " reward");
  return out;
}

void BM_SetUnchangedInt(benchmark::State& state) {
  horror::SqliteKeyValueStore store(freshPath("unchanged.db"));
  store.setInt("score", 120);
  store.flush();
  for (auto _ : state) {
    store.setInt("score", 120);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetUnchangedInt);

void BM_SetChangedInt(benchmark::State& state) {
  horror::SqliteKeyValueStore store(freshPath("changed.db"));
  const auto names = keys(50);
  for (const auto& k : names) store.setInt(k, 0);
  store.flush();
  std::int32_t v = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    store.setInt(names[i], ++v);
    if (++i == names.size()) {
      // Flush outside the timing so that every timed set really changes a clean key.
      i = 0;
      state.PauseTiming();
      store.flush();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SetChangedInt);

void BM_Flush50ChangedKeys(benchmark::State& state) {
  horror::SqliteKeyValueStore store(freshPath("flush.db"));
  const auto names = keys(50);
  std::int32_t v = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++v;
    for (const auto& k : names) store.setInt(k, v);
    state.ResumeTiming();
    store.flush();
  }
}
BENCHMARK(BM_Flush50ChangedKeys)->Unit(benchmark::kMicrosecond);

// Baseline: every set is its own transaction, with the store's pragmas.
void BM_BaselineTransactionPerSet(benchmark::State& state) {
  const auto path = freshPath("baseline.db");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)", -1, &upsert, nullptr);
  const std::string key = "score";
  std::int32_t v = 0;
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, ++v);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_BaselineTransactionPerSet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(fs::temp_directory_path() / ("horror-kv-bench-" + std::to_string(getpid())), ec);
  return 0;
}
