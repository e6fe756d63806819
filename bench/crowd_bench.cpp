// Frame cost of a crowded store: every shelf and production point open, a set number of
// customers (4 to 1,000) spread over the store's spawners, and a scripted shopkeeper making the
// round production point -> shelf -> desk. Reports µs per frame and the coins collected per
// simulated minute (the proof that the crowd still flows and sells).
//
//   build/bench/crowd_bench --benchmark_filter='Crowd/Store_2/256/' --benchmark_repetitions=5
// With CROWD_BENCH_PHASES set, each run also prints how many customers are in which phase at
// its end (stranded, walking to a shelf, at a shelf, queued, served, leaving): a gridlock shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <engine/engine.h>
#include <engine/navigation.h>

#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "movement/PlayerController.h"
#include "production/FoodFamily.h"
#include "bench_game.h"
#include "runtime/game_runtime.h"

namespace {

template <class S>
void OpenSection(eng::Engine& engine) {
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) shelf->gameObject().SetActive(true);
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>(true)) {
    const bool wasActive = point->gameObject().ActiveInHierarchy();
    point->gameObject().SetActive(true);
    if (!wasActive) point->Spawn();
  }
}

template <class S>
int CountCustomers(eng::Engine& engine) {
  return int(engine.FindObjectsOfType<game::CustomerT<S>>().size());
}

int CountAll(eng::Engine& engine) {
  return CountCustomers<game::Section1>(engine) + CountCustomers<game::Section2A>(engine) +
         CountCustomers<game::Section2B>(engine) + CountCustomers<game::Section3>(engine);
}

/// One spawn call per active spawner of the section.
template <class S>
void Spawners(eng::Engine& engine, std::vector<std::function<void()>>& out) {
  for (auto* sp : engine.FindObjectsOfType<game::CustomerSpawnerT<S>>()) out.push_back([sp] { sp->SpawnCustomer(); });
}

template <class S>
void AddStops(eng::Engine& engine, std::vector<glm::vec3>& stops) {
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>()) stops.push_back(point->transform().Position());
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>()) stops.push_back(shelf->transform().Position());
  for (auto* desk : engine.FindObjectsOfType<game::BillingDeskT<S>>()) {
    stops.push_back(desk->transform().Position());
    if (auto* server = desk->cashierPos.get()) stops.push_back(server->transform().Position());
  }
}

template <class F>
void ForEachSection(F f) {
  f.template operator()<game::Section1>();
  f.template operator()<game::Section2A>();
  f.template operator()<game::Section2B>();
  f.template operator()<game::Section3>();
}

void BM_Crowd(benchmark::State& state, const char* scene) {
  const int wanted = int(state.range(0));
  auto rt = bench::StartGame(state, scene);
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  rt->Advance(4);  // the store's own customers arrive
  ForEachSection([&]<class S>() { OpenSection<S>(engine); });
  std::vector<std::function<void()>> spawn;
  std::vector<glm::vec3> stops;
  ForEachSection([&]<class S>() {
    Spawners<S>(engine, spawn);
    AddStops<S>(engine, stops);
  });
  auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
  if (!player || stops.empty() || spawn.empty()) {
    state.SkipWithError("no shopkeeper, no stops or no spawners");
    return;
  }
  // The store's own spawners add one customer per open shelf over the first seconds; the rest
  // come in batches so they do not all stand on one spot at once.
  std::size_t frame = 0, stop = 0;
  auto scripted = [&] {
    // The scripted shopkeeper hops to its next stop every half second (30 frames).
    if (frame++ % 30 == 0) {
      const glm::vec3 p = stops[stop++ % stops.size()];
      player->transform().SetPosition({p.x + 1.2f, 0, p.z - 1.2f});
    }
    rt->Frame(app::GameRuntime::kFrameSeconds);
  };
  std::size_t next = 0;
  for (int second = 0; second < 20; ++second) {
    const int missing = wanted - CountAll(engine);
    const int batch = std::min(missing, std::max(8, wanted / 10));
    for (int i = 0; i < batch; ++i) spawn[next++ % spawn.size()]();
    for (int f = 0; f < 60; ++f) scripted();
  }
  // The store's own shoppers may have pushed it over: the extra ones go (no replacement).
  for (int extra = CountAll(engine) - wanted; extra > 0;) {
    ForEachSection([&]<class S>() {
      for (auto* c : engine.FindObjectsOfType<game::CustomerT<S>>())
        if (extra > 0 && !c->gameObject().IsMarkedForDestroy()) {
          engine.Destroy(&c->gameObject());
          --extra;
        }
    });
    rt->Frame(app::GameRuntime::kFrameSeconds);
    break;
  }
  auto* ledger = engine.FindObjectOfType<game::GameManager>();
  const int moneyBefore = ledger ? ledger->collectedMoney : 0;
  const std::size_t startFrame = frame;
  for (auto _ : state) scripted();
  const double frames = double(frame - startFrame);
  state.counters["customers"] = double(CountAll(engine));
  state.counters["agents"] = double(engine.FindObjectsOfType<eng::NavMeshAgent>().size());
  if (ledger && frames > 0)
    state.counters["coins/min"] = double(ledger->collectedMoney - moneyBefore) / (frames / 3600.0);
  if (std::getenv("CROWD_BENCH_PHASES")) {
    std::map<std::string, int> phases;
    ForEachSection([&]<class S>() {
      for (auto* c : engine.FindObjectsOfType<game::CustomerT<S>>()) {
        std::string ph = c->Phase();
        if (c->Stranded()) ph = "stranded";
        else if (std::string(c->Phase()) == "shopping" && c->collectedFoods.empty() && !c->ReachedDestinationOrGaveUp()) ph = "walking-to-shelf";
        else if (std::string(c->Phase()) == "shopping") ph += c->ReachedDestinationOrGaveUp() ? "-arrived" : "-walking";
        else if (std::string(c->Phase()) == "leaving") ph += c->ReachedDestinationOrGaveUp() ? "-arrived" : "-walking";
        ++phases[ph];
      }
    });
    std::string line;
    for (auto& [k, v] : phases) line += k + "=" + std::to_string(v) + " ";
    std::fprintf(stderr, "%s %d: %s\n", scene, wanted, line.c_str());
  }
  state.SetLabel(scene);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {4, 16, 64, 256, 1000}) b->Arg(n);
  // 60 simulated seconds measured, after 20 s of arrivals.
  b->Iterations(3600)->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(BM_Crowd, Game, "Game")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Crowd, Store_2, "Store_2")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Crowd, Store_3, "Store_3")->Apply(Sizes);

}  // namespace
