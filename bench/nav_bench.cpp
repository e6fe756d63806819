// Navigation costs in a busy 30x40 store: the crowd's frame, the bake, a later obstacle's
// re-bake and the shopkeeper's collide-and-slide.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/nav/nav_world.h"

namespace {

using eng::nav::AgentId;
using eng::nav::NavBox;
using eng::nav::NavWorld;

constexpr float kFrame = 1.0f / 60.0f;

// Floor, four walls and twelve shelves in three aisles of four.
struct StoreLayout {
  std::vector<NavBox> floors{{{0, -0.25f, 0}, {15, 0.25f, 20}}};
  std::vector<NavBox> obstacles;
  StoreLayout() {
    obstacles = {{{14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},
                 {{-14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},
                 {{0, 1.5f, 19.8f}, {15, 1.5f, 0.2f}},
                 {{0, 1.5f, -19.8f}, {15, 1.5f, 0.2f}}};
    for (float x : {-8.0f, 0.0f, 8.0f})
      for (float z : {-12.0f, -4.0f, 4.0f, 12.0f}) obstacles.push_back({{x, 1, z}, {1.5f, 1, 2.5f}});
  }
  std::unique_ptr<NavWorld> Build() const { return NavWorld::Build(floors, obstacles, {}, nullptr); }
};

// A walkable point on the south (side < 0) or north end of the store.
glm::vec3 RandomSpot(const NavWorld& world, std::mt19937& rng, float side) {
  std::uniform_real_distribution<float> x(-13, 13), z(15, 18);
  for (;;) {
    const glm::vec3 p{x(rng), 0, z(rng) * side};
    if (auto q = world.NearestPoint(p, {0.3f, 2, 0.3f})) return *q;
  }
}

struct Crowd {
  std::unique_ptr<NavWorld> world = StoreLayout().Build();
  std::mt19937 rng{7};
  std::vector<AgentId> agents;
  std::vector<float> side;

  explicit Crowd(int count) {
    for (int i = 0; i < count; ++i) {
      const float s = (i % 2 == 0) ? -1.0f : 1.0f;
      agents.push_back(world->AddAgent(RandomSpot(*world, rng, s), {}));
      side.push_back(-s);
      world->SetDestination(agents.back(), RandomSpot(*world, rng, -s));
    }
    for (int i = 0; i < 60; ++i) world->Update(kFrame);  // everyone under way
  }
  // Whoever has crossed heads back to the other end; returns how many did.
  int Retarget() {
    int n = 0;
    for (size_t i = 0; i < agents.size(); ++i) {
      if (!world->GetAgent(agents[i]).HasArrived()) continue;
      side[i] = -side[i];
      world->SetDestination(agents[i], RandomSpot(*world, rng, side[i]));
      ++n;
    }
    return n;
  }
};

// (a) One crowd update at 60 fps with 100 agents crossing the store between the shelves.
void BM_CrowdUpdate100(benchmark::State& state) {
  Crowd crowd(100);
  int frame = 0;
  for (auto _ : state) {
    crowd.world->Update(kFrame);
    if (++frame % 60 == 0) {
      state.PauseTiming();
      crowd.Retarget();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CrowdUpdate100)->Unit(benchmark::kMicrosecond);

// As the game's frame sees it (argument: crowd size): update, read every agent, retarget arrivals.
void BM_CrowdFrame(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  long arrivals = 0;
  for (auto _ : state) {
    crowd.world->Update(kFrame);
    float sum = 0;
    for (AgentId id : crowd.agents) sum += crowd.world->GetAgent(id).position.x;
    benchmark::DoNotOptimize(sum);
    arrivals += crowd.Retarget();
  }
  state.counters["arrivals/frame"] = benchmark::Counter(static_cast<double>(arrivals) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CrowdFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// (b) Baking the store: floor, walls and twelve shelves.
void BM_BakeStore(benchmark::State& state) {
  const StoreLayout layout;
  for (auto _ : state) {
    auto world = layout.Build();
    benchmark::DoNotOptimize(world.get());
  }
}
BENCHMARK(BM_BakeStore)->Unit(benchmark::kMillisecond);

// An unlocked shelf: add it, let the next update re-bake its tiles, remove it again.
void BM_AddObstacleRebake(benchmark::State& state) {
  auto world = StoreLayout().Build();
  auto revisions = [&] {
    std::vector<std::uint64_t> r;
    for (const auto& t : world->DebugTiles()) r.push_back(t.revision);
    return r;
  };
  const auto before = revisions();
  world->RemoveObstacle(world->AddObstacle({{-4, 1, 8}, {1, 1, 2}}));
  world->Update(0);
  const auto after = revisions();
  int rebuilt = 0;
  for (size_t i = 0; i < before.size(); ++i) rebuilt += before[i] != after[i] ? 1 : 0;
  for (auto _ : state) {
    const auto id = world->AddObstacle({{-4, 1, 8}, {1, 1, 2}});
    world->Update(0);
    world->RemoveObstacle(id);
    world->Update(0);
  }
  state.SetLabel(std::to_string(rebuilt) + " of " + std::to_string(before.size()) +
                 " tiles re-baked on each add and each remove");
}
BENCHMARK(BM_AddObstacleRebake)->Unit(benchmark::kMicrosecond);

// The shopkeeper's per-frame move, sliding along a shelf.
void BM_MoveAlongSurface(benchmark::State& state) {
  auto world = StoreLayout().Build();
  glm::vec3 p{-4, 0, -14};
  float dir = 1;
  for (auto _ : state) {
    p = world->MoveAlongSurface(p, glm::vec3(0.02f, 0, 0.06f) * dir);
    if (p.z > 14 || p.z < -14) dir = -dir;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_MoveAlongSurface);

}  // namespace
