// Memory over a long sale: six simulated hours of the busy grocer (every shelf and point open,
// four customers a shelf, a scripted shopkeeper on its round), with the resident set size read
// from /proc every simulated half hour. The figure to watch is the growth after the first hour,
// once every pool and cache has reached its working size: it must stay flat.
//
// Three runs: a plain headless game (no log capture), the game with the driver on (its log is a
// bounded ring), and, for comparison, an unbounded capture nobody empties, as the log once kept.
//   build/bench/soak_bench                    (about a minute a run)
//   SOAK_HOURS=1 build/bench/soak_bench       (shorter)
//   SOAK_SAVE=memory build/bench/soak_bench   (the in-memory store instead of the SQLite file)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "core/GameManager.h"
#include "movement/PlayerController.h"
#include "runtime/game_runtime.h"
#include "sale_round.h"

namespace {

double RssMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// Bytes the allocator has handed out and not had back: a leak shows here, fragmentation does not.
double HeapMiB() {
  const auto m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}
/// What the allocator holds from the system, used or not.
double ArenaMiB() {
  const auto m = mallinfo2();
  return double(m.arena + m.hblkhd) / (1024.0 * 1024.0);
}

enum class Capture { None, DriverRing, Unbounded };

void BM_SaleLoopRss(benchmark::State& state, Capture capture) {
  const char* hoursEnv = std::getenv("SOAK_HOURS");
  const double hours = hoursEnv ? std::atof(hoursEnv) : 6.0;
  app::Options options;
  options.headless = true;
  options.driver = capture == Capture::DriverRing;
  options.saveDir = std::filesystem::temp_directory_path() / ("shopgame-soak-" + std::to_string(::getpid()));
  std::filesystem::remove_all(*options.saveDir);
  if (const char* save = std::getenv("SOAK_SAVE"); save && std::string(save) == "memory") options.saveDir.reset();
  eng::Log::SetConsoleEnabled(false);  // six hours of lines on the terminal would be the benchmark
  std::unique_ptr<eng::LogCapture> unbounded;
  if (capture == Capture::Unbounded) unbounded = std::make_unique<eng::LogCapture>(std::numeric_limits<std::size_t>::max());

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
    auto* ledger = engine.FindObjectOfType<game::GameManager>();
    if (!player || !ledger || stops.empty()) {
      state.SkipWithError("no shopkeeper, ledger or stops");
      break;
    }
    const int moneyBefore = ledger->collectedMoney;
    const long framesPerHalfHour = 30L * 60 * 60;
    const long halfHours = long(hours * 2 + 0.5);
    double afterFirstHour = 0, last = 0, peak = 0;
    std::size_t stop = 0;
    std::printf("\n  %-10s %9s %9s %9s %8s\n", "sim time", "RSS MiB", "heap MiB", "arena MiB", "objects");
    for (long h = 1; h <= halfHours; ++h) {
      for (long f = 0; f < framesPerHalfHour; ++f) {
        if (f % 30 == 0) {  // the shopkeeper hops to its next stop every half second
          const glm::vec3 p = stops[stop++ % stops.size()];
          player->transform().SetPosition({p.x + 1.2f, 0, p.z - 1.2f});
        }
        rt->Frame(app::GameRuntime::kFrameSeconds);
      }
      last = RssMiB();
      peak = std::max(peak, last);
      if (h == 2) afterFirstHour = last;
      std::printf("  %5.1f h    %9.2f %9.2f %9.2f %8zu\n", double(h) / 2, last, HeapMiB(), ArenaMiB(),
                  engine.Objects().size());
      std::fflush(stdout);
    }
    state.counters["rss_1h_MiB"] = afterFirstHour;
    state.counters["rss_end_MiB"] = last;
    state.counters["rss_peak_MiB"] = peak;
    if (halfHours > 2) state.counters["growth_MiB/h"] = (last - afterFirstHour) / (double(halfHours - 2) / 2);
    state.counters["coins"] = double(ledger->collectedMoney - moneyBefore);
    if (auto* log = rt->log()) {
      std::size_t dropped = 0;
      state.counters["log_kept"] = double(log->TakeLines(&dropped).size());
      state.counters["log_dropped"] = double(dropped);
    }
    if (unbounded) state.counters["log_kept"] = double(unbounded->TakeLines().size());
  }
  eng::Log::SetConsoleEnabled(true);
  if (options.saveDir) std::filesystem::remove_all(*options.saveDir);
}
BENCHMARK_CAPTURE(BM_SaleLoopRss, headless, Capture::None)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SaleLoopRss, driver, Capture::DriverRing)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SaleLoopRss, unbounded_capture, Capture::Unbounded)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
