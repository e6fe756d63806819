#pragma once
// A store at full tilt for benchmarks: every shelf and production point open, four customers a
// shelf, and the stops a scripted shopkeeper makes on its round production point -> shelf -> desk.
#include <engine/engine.h>

#include <memory>
#include <string>
#include <vector>

#include "customers/CustomerFamily.h"
#include "production/FoodFamily.h"
#include "runtime/game_runtime.h"

namespace bench {

/// Opens every shelf and point of a section; then tops its customers up to four per shelf.
template <class S>
inline void OpenEverything(eng::Engine& engine) {
  int shelves = 0;
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) {
    shelf->gameObject().SetActive(true);
    if (shelf->gameObject().tag == S::info.shelfTag) ++shelves;  // customers' shelves, not machine inputs
  }
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>(true)) {
    const bool wasActive = point->gameObject().ActiveInHierarchy();
    point->gameObject().SetActive(true);
    if (!wasActive) point->Spawn();
  }
  // Normal is one customer per open shelf; a busy store has four times that.
  const int missing = 4 * shelves - int(engine.FindObjectsOfType<game::CustomerT<S>>().size());
  auto spawners = engine.FindObjectsOfType<game::CustomerSpawnerT<S>>();
  for (int i = 0; i < missing && !spawners.empty(); ++i) spawners[std::size_t(i) % spawners.size()]->SpawnCustomer();
}

template <class S>
inline void AddStops(eng::Engine& engine, std::vector<glm::vec3>& stops) {
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>()) stops.push_back(point->transform().Position());
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>()) stops.push_back(shelf->transform().Position());
  for (auto* desk : engine.FindObjectsOfType<game::BillingDeskT<S>>()) {
    stops.push_back(desk->transform().Position());
    if (auto* server = desk->cashierPos.get()) stops.push_back(server->transform().Position());
  }
}

/// Everything open in every section, and the round's stops.
inline std::vector<glm::vec3> OpenStore(eng::Engine& engine) {
  OpenEverything<game::Section1>(engine);
  OpenEverything<game::Section2A>(engine);
  OpenEverything<game::Section2B>(engine);
  OpenEverything<game::Section3>(engine);
  std::vector<glm::vec3> stops;
  AddStops<game::Section1>(engine, stops);
  AddStops<game::Section2A>(engine, stops);
  AddStops<game::Section2B>(engine, stops);
  AddStops<game::Section3>(engine, stops);
  return stops;
}

/// A headless game on `options` with the grocer loaded and running for 4 s, or none (and
/// `error` says why).
inline std::unique_ptr<app::GameRuntime> StartGrocer(const app::Options& options, std::string& error) {
  auto rt = app::GameRuntime::Create(options, &error);
  if (!rt) return rt;
  rt->engine().LoadScene("Game");
  rt->Frame(app::GameRuntime::kFrameSeconds);
  rt->Advance(4);
  return rt;
}

}  // namespace bench
