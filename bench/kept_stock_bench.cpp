// What keeping the stock costs the save: the busy grocer (every shelf and point open, four
// customers a shelf, a scripted shopkeeper on its round) on a real SQLite save for ten simulated
// minutes, counting the kept-stock keys ("Stock:...") each frame changes. The prefs benchmark's
// contract is 60 writes a frame at 1 us each; "max_writes_in_a_frame" and "writes_per_frame"
// show how far under it the stock stays. "frame_us" is the mean frame, commit included.
//   build/bench/kept_stock_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include <engine/log.h>
#include <engine/prefs.h>

#include "movement/PlayerController.h"
#include "runtime/game_runtime.h"
#include "sale_round.h"

namespace {

std::map<std::string, int> StockValues(const eng::Prefs& prefs) {
  std::map<std::string, int> out;
  for (const eng::PrefEntry& e : prefs.Entries())
    if (e.key.rfind("Stock:", 0) == 0 && e.type == eng::PrefType::Int) out[e.key] = std::get<int>(e.value);
  return out;
}

void BM_KeptStockWrites(benchmark::State& state) {
  app::Options options;
  options.headless = true;
  options.saveDir = std::filesystem::temp_directory_path() / ("shopgame-stock-" + std::to_string(::getpid()));
  std::filesystem::remove_all(*options.saveDir);
  eng::Log::SetConsoleEnabled(false);
  for (auto _ : state) {
    std::string error;
    auto rt = bench::StartGrocer(options, error);
    if (!rt) {
      state.SkipWithError(error.c_str());
      break;
    }
    eng::Engine& engine = rt->engine();
    const std::vector<glm::vec3> stops = bench::OpenStore(engine);
    auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
    if (!player || stops.empty()) {
      state.SkipWithError("no shopkeeper or stops");
      break;
    }
    const long frames = 10L * 60 * 60;
    long writes = 0, framesWithWrites = 0;
    int most = 0;
    std::size_t stop = 0;
    std::map<std::string, int> before = StockValues(engine.prefs());
    std::chrono::steady_clock::duration spent{};
    for (long f = 0; f < frames; ++f) {
      if (f % 30 == 0) {
        const glm::vec3 p = stops[stop++ % stops.size()];
        player->transform().SetPosition({p.x + 1.2f, 0, p.z - 1.2f});
      }
      const auto start = std::chrono::steady_clock::now();
      rt->Frame(app::GameRuntime::kFrameSeconds);
      spent += std::chrono::steady_clock::now() - start;
      state.PauseTiming();
      std::map<std::string, int> now = StockValues(engine.prefs());
      int changed = 0;
      for (const auto& [key, value] : now) {
        const auto it = before.find(key);
        if (it == before.end() || it->second != value) ++changed;
      }
      writes += changed;
      framesWithWrites += changed > 0;
      most = std::max(most, changed);
      before = std::move(now);
      state.ResumeTiming();
    }
    state.counters["stock_keys"] = double(before.size());
    state.counters["writes_per_frame"] = double(writes) / double(frames);
    state.counters["frames_with_writes_pct"] = 100.0 * double(framesWithWrites) / double(frames);
    state.counters["max_writes_in_a_frame"] = most;
    state.counters["frame_us"] = std::chrono::duration<double, std::micro>(spent).count() / double(frames);
  }
  eng::Log::SetConsoleEnabled(true);
  std::filesystem::remove_all(*options.saveDir);
}
BENCHMARK(BM_KeptStockWrites)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
