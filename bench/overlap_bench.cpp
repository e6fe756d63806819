// Cost of one overlap step for a busy shop: 1,000 colliders, mostly still scenery, 50 walkers,
// about 100 trigger volumes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/overlap.h"

namespace {

using eng::physics::OverlapEvent;
using eng::physics::OverlapShape;
using eng::physics::OverlapTracker;
using eng::physics::ShapeKind;

constexpr int kShapes = 1000;
constexpr int kWalkers = 50;
constexpr int kTriggers = 100;
constexpr float kStoreSize = 60.0f;  // m, square floor

struct Store {
  std::vector<OverlapShape> shapes;
  std::vector<float> angle;  // per walker, on its circle
  std::vector<glm::vec3> circleCenter;
};

// Walkers first, then trigger volumes, then scenery; `triggerBodies` walkers also carry a
// volume of their own (a held box with a pickup zone).
Store MakeStore(int triggerBodies) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Store store;
  std::uint64_t id = 1;
  for (int i = 0; i < kWalkers; ++i) {
    OverlapShape s;
    s.id = id++;
    s.kind = ShapeKind::Sphere;
    s.radius = 0.4f;
    s.hasBody = true;
    s.isTrigger = i < triggerBodies;
    store.circleCenter.push_back({unit(rng) * kStoreSize, 0.9f, unit(rng) * kStoreSize});
    store.angle.push_back(unit(rng) * 6.2831853f);
    s.center = store.circleCenter.back();
    store.shapes.push_back(s);
  }
  for (int i = 0; i < kShapes - kWalkers; ++i) {
    OverlapShape s;
    s.id = id++;
    s.kind = ShapeKind::Box;
    s.center = {unit(rng) * kStoreSize, 1.0f, unit(rng) * kStoreSize};
    if (i < kTriggers) {
      s.isTrigger = true;  // a shelf front or desk zone
      s.halfExtents = {1.0f, 1.0f, 1.0f};
    } else {
      s.halfExtents = {1.0f + unit(rng), 1.0f, 0.3f + unit(rng) * 0.3f};  // shelves, walls
      s.rotation = glm::angleAxis(unit(rng) < 0.8f ? 0.0f : unit(rng) * 3.14159f,
                                  glm::vec3(0.0f, 1.0f, 0.0f));
    }
    store.shapes.push_back(s);
  }
  return store;
}

void Walk(Store& store) {
  for (int i = 0; i < kWalkers; ++i) {
    store.angle[i] += 0.02f * 0.5f;  // 1.5 m/s on a 3 m circle, one fixed step
    store.shapes[i].center =
        store.circleCenter[i] + glm::vec3(std::cos(store.angle[i]), 0.0f, std::sin(store.angle[i])) * 3.0f;
  }
}

void RunSteps(benchmark::State& state, int triggerBodies, bool reorder) {
  Store store = MakeStore(triggerBodies);
  OverlapTracker tracker;
  std::vector<OverlapEvent> events;
  for (int i = 0; i < 10; ++i) {  // warm the buffers
    Walk(store);
    tracker.Step(store.shapes, events);
  }
  std::size_t eventCount = 0;
  std::vector<OverlapShape> turned(store.shapes.size());
  std::size_t shift = 0;
  for (auto _ : state) {
    Walk(store);
    if (reorder) {
      // A changed list (objects spawned or removed) defeats the reuse of last step's x order.
      shift = (shift + 1) % store.shapes.size();
      std::rotate_copy(store.shapes.begin(), store.shapes.begin() + static_cast<long>(shift),
                       store.shapes.end(), turned.begin());
    }
    tracker.Step(reorder ? turned : store.shapes, events);
    eventCount += events.size();
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["pairs"] = static_cast<double>(tracker.PairCount());
  state.counters["events/step"] =
      static_cast<double>(eventCount) / static_cast<double>(state.iterations());
}

// The usual step: same collider list as last step, walkers moving.
void BM_OverlapStep_Store(benchmark::State& state) { RunSteps(state, 0, false); }
BENCHMARK(BM_OverlapStep_Store)->Unit(benchmark::kMicrosecond);

// Five walkers carry volumes, so the still scenery joins the sweep.
void BM_OverlapStep_StoreWithTriggerBodies(benchmark::State& state) { RunSteps(state, 5, false); }
BENCHMARK(BM_OverlapStep_StoreWithTriggerBodies)->Unit(benchmark::kMicrosecond);

// The collider list changes every step: full sort each time.
void BM_OverlapStep_ListChangesEveryStep(benchmark::State& state) { RunSteps(state, 0, true); }
BENCHMARK(BM_OverlapStep_ListChangesEveryStep)->Unit(benchmark::kMicrosecond);

void BM_OverlapStep_ListChangesWithTriggerBodies(benchmark::State& state) {
  RunSteps(state, 5, true);
}
BENCHMARK(BM_OverlapStep_ListChangesWithTriggerBodies)->Unit(benchmark::kMicrosecond);

// One exact test of two turned boxes.
void BM_ShapesOverlap_TurnedBoxes(benchmark::State& state) {
  OverlapShape a;
  a.halfExtents = {1.0f, 0.5f, 0.7f};
  a.rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
  OverlapShape b = a;
  b.center = {1.4f, 0.3f, 0.9f};
  b.rotation = glm::angleAxis(1.9f, glm::normalize(glm::vec3(0.2f, 1.0f, 0.4f)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.center);
    benchmark::DoNotOptimize(eng::physics::ShapesOverlap(a, b));
  }
}
BENCHMARK(BM_ShapesOverlap_TurnedBoxes);

}  // namespace
