// Frame cost of a busy store: every shelf and production point open, four times the store's
// normal customers, and a scripted shopkeeper that keeps making the round production point ->
// shelf -> desk, so items fly, customers shop, queue and pay, and the pile is collected.
#include <benchmark/benchmark.h>

#include <engine/engine.h>

#include <chrono>

#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "movement/PlayerController.h"
#include "production/FoodFamily.h"
#include "bench_game.h"
#include "sale_round.h"
#include "runtime/game_runtime.h"

namespace {

void BM_BusyStore(benchmark::State& state, const char* scene) {
  auto rt = bench::StartGame(state, scene);
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  rt->Advance(4);  // the store's own customers arrive
  const std::vector<glm::vec3> stops = bench::OpenStore(engine);
  auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
  if (!player || stops.empty()) {
    state.SkipWithError("no shopkeeper or no stops");
    return;
  }
  rt->Advance(10);  // warm up: customers walking and shopping
  auto* ledger = engine.FindObjectOfType<game::GameManager>();
  const int moneyBefore = ledger ? ledger->collectedMoney : 0;
  std::size_t frame = 0, stop = 0;
  for (auto _ : state) {
    // The scripted shopkeeper hops to its next stop every half second (30 frames).
    if (frame++ % 30 == 0) {
      const glm::vec3 p = stops[stop++ % stops.size()];
      player->transform().SetPosition({p.x + 1.2f, 0, p.z - 1.2f});
    }
    rt->Frame(app::GameRuntime::kFrameSeconds);
  }
  state.counters["customers"] = double(engine.FindObjectsOfType<eng::NavMeshAgent>().size());
  state.counters["objects"] = double(engine.Objects().size());
  // Coins collected per simulated minute: proof that the round really sells.
  if (ledger && frame > 0)
    state.counters["coins/min"] = double(ledger->collectedMoney - moneyBefore) / (double(frame) / 3600.0);
  // Share of the 16.7 ms frame budget: 100 x (seconds per frame) / (1/60 s).
  state.counters["budget%"] = benchmark::Counter(1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_BusyStore, Game, "Game")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BusyStore, Store_2, "Store_2")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_BusyStore, Store_3, "Store_3")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
