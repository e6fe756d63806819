// Cost of the preferences store on the loop, on a real SQLite file.
//
//   Frame benchmarks: one iteration is one frame of 60 SetInt calls plus the EndFrame commit;
//   "per_write" is the frame's time divided by 60 (goal: 1 us or less); the argument is how many
//   different keys the 60 writes touch. Every frame commits: nothing is left for a later frame.
//   "worst_frame_us" is the slowest frame and "slow_frames" counts those over 2 ms: this loop
//   commits thousands of times a second, faster than the checkpoint thread can copy the WAL, so
//   now and then the WAL reaches the size where a checkpoint holds a commit back. BM_PacedFrames
//   leaves time between frames, as the game does, and shows where checkpoints land there.
//   Save benchmarks: one write and a durable Save, as on pause; a WAL checkpoint is timed next to
//   it because it is the other way to make writes durable.
//
// The file goes under $PREFS_BENCH_DIR if set, else the system temp folder: point it at the
// disk a save folder would be on, since a tmpfs makes every fsync free.
#include "engine/log.h"
#include "engine/prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWritesPerFrame = 60;

struct BenchFile {
  fs::path dir;
  fs::path file;
  BenchFile() {
    const char* base = std::getenv("PREFS_BENCH_DIR");
    std::string pattern =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "prefs_bench_XXXXXX";
    dir = mkdtemp(pattern.data());
    file = dir / "prefs.db";
  }
  ~BenchFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  // Key names as long as the game's ("Store_2_Shelf_7_Count"): past the small-string buffer.
  for (int i = 0; i < count; ++i) keys.push_back("Store_2_Shelf_" + std::to_string(i) + "_Count");
  return keys;
}

std::unique_ptr<eng::SqlitePrefs> OpenOrSkip(benchmark::State& state, const fs::path& file) {
  std::string error;
  auto prefs = eng::SqlitePrefs::Open(file, &error);
  if (!prefs) state.SkipWithError(error.c_str());
  return prefs;
}

void SetPerWrite(benchmark::State& state, int writesPerIteration) {
  state.counters["per_write"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * writesPerIteration,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 60 writes a frame spread over `range(0)` keys, every value changing, then the commit.
void BM_FrameOfWrites(benchmark::State& state) {
  BenchFile bench;
  auto prefs = OpenOrSkip(state, bench.file);
  if (!prefs) return;
  const auto keys = Keys(static_cast<int>(state.range(0)));
  int value = 0;
  std::chrono::steady_clock::duration worst{};
  int slowFrames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWritesPerFrame; ++i)
      prefs->SetInt(keys[static_cast<std::size_t>(i) % keys.size()], ++value);
    prefs->EndFrame();
    const auto took = std::chrono::steady_clock::now() - start;
    worst = std::max(worst, took);
    if (took > std::chrono::milliseconds(2)) ++slowFrames;
    if (prefs->HasPendingChanges()) state.SkipWithError("a frame left its changes uncommitted");
  }
  SetPerWrite(state, kWritesPerFrame);
  state.counters["worst_frame_us"] = std::chrono::duration<double, std::micro>(worst).count();
  state.counters["slow_frames"] = slowFrames;
}
BENCHMARK(BM_FrameOfWrites)->Arg(1)->Arg(8)->Arg(60)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Frames as the game makes them: 8 writes and the commit, then the rest of the frame spent
// elsewhere (1 ms here, untimed; a real frame leaves 16). Shows whether a WAL checkpoint's fsyncs
// land on the loop: "worst_frame_us" against the median frame.
void BM_PacedFrames(benchmark::State& state) {
  BenchFile bench;
  auto prefs = OpenOrSkip(state, bench.file);
  if (!prefs) return;
  const auto keys = Keys(8);
  int value = 0;
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& key : keys) prefs->SetInt(key, ++value);
    prefs->EndFrame();
    frames.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
  }
  std::sort(frames.begin(), frames.end());
  if (frames.empty()) return;
  state.counters["median_frame_us"] = frames[frames.size() / 2];
  state.counters["p999_frame_us"] = frames[frames.size() * 999 / 1000];
  state.counters["worst_frame_us"] = frames.back();
}
BENCHMARK(BM_PacedFrames)->Iterations(6000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same 60 writes with nothing committed: the part the game's code itself waits for.
void BM_SetIntInMemory(benchmark::State& state) {
  BenchFile bench;
  auto prefs = OpenOrSkip(state, bench.file);
  if (!prefs) return;
  const auto keys = Keys(kWritesPerFrame);
  int value = 0;
  for (auto _ : state) {
    for (const auto& key : keys) prefs->SetInt(key, ++value);
  }
  SetPerWrite(state, kWritesPerFrame);
}
BENCHMARK(BM_SetIntInMemory);

// One write, then a durable Save.
void BM_SaveAfterOneWrite(benchmark::State& state) {
  BenchFile bench;
  auto prefs = OpenOrSkip(state, bench.file);
  if (!prefs) return;
  const auto keys = Keys(200); // a save of typical size
  for (const auto& key : keys) prefs->SetInt(key, 1);
  prefs->Save();
  int value = 0;
  for (auto _ : state) {
    prefs->SetInt(keys[0], ++value);
    prefs->Save();
  }
}
BENCHMARK(BM_SaveAfterOneWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// On pause the frame's writes are usually committed already; Save still has to reach the disk.
void BM_SaveAfterEndFrame(benchmark::State& state) {
  BenchFile bench;
  auto prefs = OpenOrSkip(state, bench.file);
  if (!prefs) return;
  const auto keys = Keys(200);
  for (const auto& key : keys) prefs->SetInt(key, 1);
  prefs->Save();
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prefs->SetInt(keys[0], ++value);
    prefs->EndFrame();
    state.ResumeTiming();
    prefs->Save();
  }
}
BENCHMARK(BM_SaveAfterEndFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The alternative to a FULL commit: a normal commit, then a WAL checkpoint (raw SQLite).
void BM_CommitThenCheckpoint(benchmark::State& state) {
  BenchFile bench;
  sqlite3* db = nullptr;
  sqlite3_open(bench.file.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
               " WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs VALUES('coins', 0, ?1) ON CONFLICT(key) DO UPDATE SET "
                     "value = excluded.value",
                     -1, &upsert, nullptr);
  int value = 0;
  for (auto _ : state) {
    sqlite3_bind_int(upsert, 1, ++value);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_CommitThenCheckpoint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
