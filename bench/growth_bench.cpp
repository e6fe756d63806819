// Growing a shop: the frame cost of a store with every unlock point paid (its cashiers at their
// desks, four customers per open shelf), the cost of one spend tick (with its two saved keys), and
// the cost of an unlocked object joining the walkable surface.
#include <benchmark/benchmark.h>

#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/prefs.h>

#include <algorithm>
#include <filesystem>

#include "bench_game.h"
#include "core/GameManager.h"
#include "customers/CashierFamily.h"
#include "fixtures/Doors.h"
#include "customers/CustomerFamily.h"
#include "expansion/BuyPointFamily.h"
#include "movement/PlayerController.h"
#include "production/FoodFamily.h"
#include "runtime/game_runtime.h"
#include "staff/Farmer.h"
#include "staff/Helper.h"

namespace {

/// The game on a fresh save of its own (one folder per benchmark, so no two runs share a save).
std::unique_ptr<app::GameRuntime> Start(benchmark::State& state, const std::string& scene, const std::string& tag) {
  return bench::StartGame(state, scene, tag + "-");
}

/// Marks every unlock point of the running scene as paid and reloads it, so each opens through
/// its own creation step as it would for a player who bought them all.
template <class S>
void MarkPaid(eng::Engine& engine) {
  for (auto* point : engine.FindObjectsOfType<game::BuyPointT<S>>(true))
    engine.prefs().SetString(point->UnlockedKey(), "True");
}

/// Marks every hiring desk's helper as hired, so the reload brings each one back at its spawn point.
void HireEveryHelper(eng::Engine& engine) {
  for (auto* desk : engine.FindObjectsOfType<game::HelperSpawner>(true)) engine.prefs().SetString(desk->Key("Helper"), "");
}

template <class S>
void Crowd(eng::Engine& engine, std::vector<glm::vec3>& stops) {
  int shelves = 0;
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>()) {
    shelves += shelf->gameObject().tag == S::info.shelfTag;
    stops.push_back(shelf->transform().Position());
  }
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>()) stops.push_back(point->transform().Position());
  for (auto* desk : engine.FindObjectsOfType<game::BillingDeskT<S>>())
    if (auto* server = desk->cashierPos.get()) stops.push_back(server->transform().Position());
  const int missing = 4 * shelves - int(engine.FindObjectsOfType<game::CustomerT<S>>().size());
  auto spawners = engine.FindObjectsOfType<game::CustomerSpawnerT<S>>();
  for (int i = 0; i < missing && !spawners.empty(); ++i) spawners[std::size_t(i) % spawners.size()]->SpawnCustomer();
}

void BM_FullyUnlockedStore(benchmark::State& state, const char* scene) {
  auto rt = Start(state, scene, "full");
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  MarkPaid<game::Section1>(engine);
  MarkPaid<game::Section2A>(engine);
  MarkPaid<game::Section2B>(engine);
  MarkPaid<game::Section3>(engine);
  HireEveryHelper(engine);
  engine.LoadScene(scene);
  rt->Advance(4);
  std::vector<glm::vec3> stops;
  Crowd<game::Section1>(engine, stops);
  Crowd<game::Section2A>(engine, stops);
  Crowd<game::Section2B>(engine, stops);
  Crowd<game::Section3>(engine, stops);
  auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
  if (!player || stops.empty()) {
    state.SkipWithError("no shopkeeper or no stops");
    return;
  }
  rt->Advance(10);
  std::size_t frame = 0, stop = 0;
  for (auto _ : state) {
    if (frame++ % 30 == 0) {  // the scripted shopkeeper hops to its next stop every half second
      const glm::vec3 p = stops[stop++ % stops.size()];
      player->transform().SetPosition({p.x + 1.2f, 0, p.z - 1.2f});
    }
    rt->Frame(app::GameRuntime::kFrameSeconds);
  }
  int left = 0;
  left += int(engine.FindObjectsOfType<game::BuyPointT<game::Section1>>().size());
  left += int(engine.FindObjectsOfType<game::BuyPointT<game::Section2A>>().size());
  left += int(engine.FindObjectsOfType<game::BuyPointT<game::Section2B>>().size());
  left += int(engine.FindObjectsOfType<game::BuyPointT<game::Section3>>().size());
  state.counters["pointsLeft"] = left;
  state.counters["agents"] = double(engine.FindObjectsOfType<eng::NavMeshAgent>().size());
  // Every cashier unlock is paid: its cashier has walked to its desk before the frames are timed.
  int cashiers = 0, atDesk = 0;
  auto count = [&](const auto& found) {
    for (const auto* c : found) {
      ++cashiers;
      atDesk += c->AtDesk();
    }
  };
  count(engine.FindObjectsOfType<game::Cashier_Store1>());
  count(engine.FindObjectsOfType<game::Cashier>());
  count(engine.FindObjectsOfType<game::Cashier_Shopwick_Part2>());
  count(engine.FindObjectsOfType<game::Cashier_Shopwick_Part3>());
  state.counters["cashiers"] = cashiers;
  state.counters["cashiersAtDesk"] = atDesk;
  state.counters["helpers"] = double(engine.FindObjectsOfType<game::Helper>().size());
  state.counters["farmers"] = double(engine.FindObjectsOfType<game::Farmer>().size());
  state.counters["doors"] = double(engine.FindObjectsOfType<game::DoorSliding>().size() +
                                   engine.FindObjectsOfType<game::FridgeDoorAnimation>().size());
  state.counters["budget%"] = benchmark::Counter(1.0 / 6000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_FullyUnlockedStore, Game, "Game")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FullyUnlockedStore, Store_2, "Store_2")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FullyUnlockedStore, Store_3, "Store_3")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One spend tick: coin flight, sound, vibration, the remainder and the balance saved (SQLite save
// file, written at the end of the frame as the game does), both labels rewritten.
void BM_SpendTick(benchmark::State& state) {
  auto rt = Start(state, "Game", "tick");
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  rt->Advance(1);
  auto* point = engine.FindObjectOfType<game::BuyPoint_Store1>();
  auto* ledger = engine.FindObjectOfType<game::GameManager>();
  if (!point || !ledger) {
    state.SkipWithError("no unlock point or ledger");
    return;
  }
  point->purchaseAmount = 1'000'000'000;
  ledger->collectedMoney = 1'000'000'000;
  int ticks = 0;
  for (auto _ : state) {
    point->Spend_Store1();
    engine.prefs().EndFrame();  // the frame's commit of the two keys
    if (++ticks % 1000 == 0) {
      state.PauseTiming();
      rt->Frame(app::GameRuntime::kFrameSeconds);  // let the routines the flights started end
      state.ResumeTiming();
    }
  }
  state.SetLabel("Spend + commit of 2 keys");
}
BENCHMARK(BM_SpendTick)->Unit(benchmark::kMicrosecond);

// The largest object an unlock point opens in the store joins the walkable surface (its tiles
// re-baked), then leaves again untimed.
void BM_NavJoinLargestUnlock(benchmark::State& state, const char* scene) {
  auto rt = Start(state, scene, "nav");
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  auto* nav = eng::Navigation(engine);
  eng::GameObject* largest = nullptr;
  float area = 0;
  auto consider = [&](eng::GameObject* target) {
    if (!target) return;
    float a = 0;
    for (auto* o : target->GetComponentsInChildren<eng::NavObstacle>(true)) {
      const auto box = o->WorldBox();
      a += 4 * box.halfExtents.x * box.halfExtents.z;
    }
    if (a > area) area = a, largest = target;
  };
  for (auto* p : engine.FindObjectsOfType<game::BuyPointT<game::Section1>>()) consider(p->objectToUnlock.get());
  for (auto* p : engine.FindObjectsOfType<game::BuyPointT<game::Section2A>>()) consider(p->objectToUnlock.get());
  for (auto* p : engine.FindObjectsOfType<game::BuyPointT<game::Section2B>>()) consider(p->objectToUnlock.get());
  for (auto* p : engine.FindObjectsOfType<game::BuyPointT<game::Section3>>()) consider(p->objectToUnlock.get());
  if (!nav || !nav->World() || !largest) {
    state.SkipWithError("no surface or nothing to unlock");
    return;
  }
  for (auto _ : state) {
    largest->SetActive(true);
    nav->World()->Update(0);
    state.PauseTiming();
    largest->SetActive(false);
    nav->World()->Update(0);
    state.ResumeTiming();
  }
  state.counters["footprint_m2"] = area;
  state.SetLabel(std::string(scene) + " " + largest->name);
}
BENCHMARK_CAPTURE(BM_NavJoinLargestUnlock, Game, "Game")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavJoinLargestUnlock, Store_2, "Store_2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavJoinLargestUnlock, Store_3, "Store_3")->Unit(benchmark::kMillisecond);

}  // namespace
