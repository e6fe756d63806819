// A crowd that really walks: a large bench store (30 shelves with customer points on both
// sides, six desks with a queue line each, one door) where every customer shops at a shelf,
// queues at a desk and leaves by the door, then comes back in as the next customer. Dwells are
// short, so most of the crowd is walking in every frame; the share walking is reported.
//
// Two runs on the same baked surface, in the same process, with the same agents, the same
// starting spots, the same errands and the same steering flags:
//   BM_WalkingCrowd/N/1   the game's navigation (engine objects, NavMeshAgent, read back each frame)
//   BM_BareDetourCrowd/N/1  Detour's crowd alone, driven and read back directly
// and the same two with about 64 customers per store, N/64 stores side by side (SameDensity).
// At the end the growth exponent (least-squares slope of log time over log N, 16 to 1,000)
// and the cost ratio game / bare per size are printed.
//
//   build/bench/walking_crowd_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <engine/engine.h>
#include <engine/navigation.h>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 300;   // 5 s: everyone under way before timing
constexpr int kTimedFrames = 600;  // 10 simulated seconds per measurement
constexpr float kWalkingSpeed = 0.1f;  // m/s; slower than this counts as standing
constexpr float kShelfDwell = 0.8f;    // s at the shelf, taking items
constexpr float kQueueDwell = 1.0f;    // s at the desk, paying

// The customers' agent tuning, as their templates set it.
constexpr float kRadius = 0.4f;
constexpr float kHeight = 2.0f;
constexpr float kSpeed = 5.5f;
constexpr float kAcceleration = 24.0f;
constexpr float kStopping = 0.3f;

struct Box {
  glm::vec3 center, half;
};

// 48 x 72 m: a wall round it, a door gap in the south wall, shelves in six columns of five,
// desks along the south end. Stores side by side stand kStoreSpacing apart along x.
constexpr float kStoreSpacing = 50.0f;
struct BenchStore {
  Box floor{{0, -0.25f, 0}, {24, 0.25f, 36}};
  std::vector<Box> obstacles;
  std::vector<glm::vec3> shelfPoints, queueSpots, doorSpots;

  explicit BenchStore(int index = 0) {
    obstacles.push_back({{0, 1.5f, 35.8f}, {24, 1.5f, 0.2f}});
    obstacles.push_back({{23.8f, 1.5f, 0}, {0.2f, 1.5f, 36}});
    obstacles.push_back({{-23.8f, 1.5f, 0}, {0.2f, 1.5f, 36}});
    obstacles.push_back({{-13.5f, 1.5f, -35.8f}, {10.5f, 1.5f, 0.2f}});  // door from x -3 to 3
    obstacles.push_back({{13.5f, 1.5f, -35.8f}, {10.5f, 1.5f, 0.2f}});
    for (int col = 0; col < 6; ++col) {
      for (int row = 0; row < 5; ++row) {
        const glm::vec3 c{-17.5f + 7.0f * float(col), 1.0f, -6.0f + 9.0f * float(row)};
        obstacles.push_back({c, {0.6f, 1.0f, 2.5f}});
        for (float side : {-1.0f, 1.0f})
          for (float dz : {-1.6f, 0.0f, 1.6f}) shelfPoints.push_back({c.x + side * 1.5f, 0, c.z + dz});
      }
    }
    for (int d = 0; d < 6; ++d) {
      const float x = -20.0f + 8.0f * float(d);
      obstacles.push_back({{x, 0.6f, -20.0f}, {1.2f, 0.6f, 0.6f}});
      for (int q = 0; q < 4; ++q) queueSpots.push_back({x, 0, -18.0f + 1.3f * float(q)});
    }
    for (float x : {-2.0f, 0.0f, 2.0f}) doorSpots.push_back({x, 0, -33.0f});
    const glm::vec3 shift{kStoreSpacing * float(index), 0, 0};
    floor.center += shift;
    for (Box& b : obstacles) b.center += shift;
    for (auto* points : {&shelfPoints, &queueSpots, &doorSpots})
      for (glm::vec3& p : *points) p += shift;
  }
};
std::vector<BenchStore> Stores(int count) {
  std::vector<BenchStore> stores;
  for (int i = 0; i < count; ++i) stores.emplace_back(i);
  return stores;
}

// One customer's errands: a shelf point, a queue spot, the door, and round again. Each customer
// draws from its own generator, so the game run and the bare run give it the same errands.
struct Errand {
  enum Leg { ToShelf, AtShelf, ToQueue, AtQueue, ToDoor } leg = ToShelf;
  std::mt19937 rng;
  glm::vec3 target{0.0f};
  float wait = 0.0f;

  explicit Errand(unsigned seed) : rng(seed) {}

  glm::vec3 Pick(const std::vector<glm::vec3>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  }
  // Advances the errand; returns true when the customer has a new target to walk to.
  bool Next(const BenchStore& store, bool arrived, float dt) {
    switch (leg) {
      case ToShelf:
        if (!arrived) return false;
        leg = AtShelf, wait = kShelfDwell;
        return false;
      case AtShelf:
        if ((wait -= dt) > 0) return false;
        leg = ToQueue, target = Pick(store.queueSpots);
        return true;
      case ToQueue:
        if (!arrived) return false;
        leg = AtQueue, wait = kQueueDwell;
        return false;
      case AtQueue:
        if ((wait -= dt) > 0) return false;
        leg = ToDoor, target = Pick(store.doorSpots);
        return true;
      case ToDoor:
        if (!arrived) return false;
        leg = ToShelf, target = Pick(store.shelfPoints);  // the next customer comes in
        return true;
    }
    return false;
  }
};

// Where customer i starts: spread over the south end of its store (store i % stores), inside
// the door. Customer i shops in its own store only.
std::vector<glm::vec3> StartSpots(int count, int stores) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(-20, 20), z(-33, -24);
  std::vector<glm::vec3> spots;
  for (int i = 0; i < count; ++i)
    spots.push_back({x(rng) + kStoreSpacing * float(i % stores), 0, z(rng)});
  return spots;
}

// The bench store baked by the game's navigation, with its customers as engine objects.
struct GameCrowd {
  std::vector<BenchStore> stores;
  eng::Engine engine;
  eng::NavigationSystem* nav = nullptr;
  std::vector<eng::NavMeshAgent*> agents;
  std::vector<Errand> errands;

  GameCrowd(int count, int storeCount) : stores(Stores(storeCount)) {
    auto system = std::make_shared<eng::NavigationSystem>();
    nav = system.get();
    engine.AddSystem(system);
    for (const BenchStore& store : stores) {
      auto* floor = engine.CreateObject("Floor");
      floor->transform().localPosition = store.floor.center;
      floor->AddComponent<eng::NavSurface>()->size = store.floor.half * 2.0f;
      for (std::size_t i = 0; i < store.obstacles.size(); ++i) {
        auto* o = engine.CreateObject("Obstacle" + std::to_string(i));
        o->transform().localPosition = store.obstacles[i].center;
        o->AddComponent<eng::NavObstacle>()->size = store.obstacles[i].half * 2.0f;
      }
    }
    nav->AfterSceneLoad(engine);
    const auto spots = StartSpots(count, storeCount);
    for (int i = 0; i < count; ++i) {
      auto* go = engine.CreateObject("Customer" + std::to_string(i));
      go->transform().localPosition = spots[std::size_t(i)];
      auto* a = go->AddComponent<eng::NavMeshAgent>();
      a->radius = kRadius, a->height = kHeight, a->speed = kSpeed;
      a->acceleration = kAcceleration, a->stoppingDistance = kStopping, a->angularSpeed = 540;
      a->ApplyParams();
      errands.emplace_back(unsigned(i) + 1);
      errands.back().target = errands.back().Pick(Home(i).shelfPoints);
      a->SetDestination(errands.back().target);
      agents.push_back(a);
    }
  }
  const BenchStore& Home(std::size_t customer) const { return stores[customer % stores.size()]; }
  const BenchStore& Home(int customer) const { return Home(std::size_t(customer)); }
  bool Ready() const { return nav && nav->World() && int(agents.size()) == nav->World()->AgentCount(); }
  // One frame: errands, then the engine's frame (the crowd's update and the read-back).
  int Frame() {
    int walking = 0;
    for (std::size_t i = 0; i < agents.size(); ++i) {
      eng::NavMeshAgent& a = *agents[i];
      const glm::vec3 v = a.Velocity();
      walking += v.x * v.x + v.z * v.z > kWalkingSpeed * kWalkingSpeed;
      if (errands[i].Next(Home(i), a.HasArrived(), kFrame)) a.SetDestination(errands[i].target);
    }
    engine.Tick(kFrame);
    return walking;
  }
};

// The same agents on the same mesh in Detour's own crowd: the game's steering flags and
// avoidance settings, arrival within the stopping distance.
struct BareCrowd {
  GameCrowd baked;  // only its surface is used
  dtCrowd* crowd = dtAllocCrowd();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  std::vector<Errand> errands;
  int count;

  BareCrowd(int n, int storeCount) : baked(0, storeCount), count(n) {
    const dtNavMesh* mesh = baked.nav->World()->DetourMesh();
    crowd->init(n, 0.5f, const_cast<dtNavMesh*>(mesh));
    query->init(mesh, 2048);
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    avoid.horizTime = 1.0f;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    dtCrowdAgentParams p{};
    p.radius = kRadius;
    p.height = kHeight;
    p.maxAcceleration = kAcceleration;
    p.maxSpeed = kSpeed;
    p.collisionQueryRange = kRadius * 6.0f;
    p.pathOptimizationRange = kRadius * 30.0f;
    p.separationWeight = 1.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const auto spots = StartSpots(n, storeCount);
    for (int i = 0; i < n; ++i) {
      const glm::vec3 at = baked.nav->World()->NearestPoint(spots[std::size_t(i)]).value_or(spots[std::size_t(i)]);
      crowd->addAgent(&at.x, &p);
      errands.emplace_back(unsigned(i) + 1);
      errands.back().target = errands.back().Pick(baked.Home(i).shelfPoints);
      Request(i);
    }
  }
  ~BareCrowd() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
  }
  BareCrowd(const BareCrowd&) = delete;
  BareCrowd& operator=(const BareCrowd&) = delete;

  void Request(int i) {
    const float ext[3] = {2, 4, 2};
    float nearest[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(&errands[std::size_t(i)].target.x, ext, crowd->getFilter(0), &ref, nearest);
    if (ref) crowd->requestMoveTarget(i, ref, nearest);
  }
  int Frame() {
    int walking = 0;
    for (int i = 0; i < count; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      walking += ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2] > kWalkingSpeed * kWalkingSpeed;
      const float dx = ag->npos[0] - errands[std::size_t(i)].target.x;
      const float dz = ag->npos[2] - errands[std::size_t(i)].target.z;
      const bool arrived = std::sqrt(dx * dx + dz * dz) <= kStopping + 0.05f;
      if (errands[std::size_t(i)].Next(baked.Home(i), arrived, kFrame)) Request(i);
    }
    crowd->update(kFrame, nullptr);
    float sum = 0;  // read back as the game does: every agent's position
    for (int i = 0; i < count; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      sum += ag->npos[0];
      neighbours += ag->nneis;
      full += ag->nneis == DT_CROWDAGENT_MAX_NEIGHBOURS;
    }
    benchmark::DoNotOptimize(sum);
    return walking;
  }
  // How dense the crowd is, summed over frames: neighbours seen, agents with a full list.
  long neighbours = 0, full = 0;
};

template <class Crowd>
void Run(benchmark::State& state, Crowd& crowd) {
  const int n = int(state.range(0));
  for (int f = 0; f < kWarmFrames; ++f) crowd.Frame();
  if constexpr (requires { crowd.neighbours; }) crowd.neighbours = crowd.full = 0;
  double share = 0, least = 1;
  long frames = 0;
  for (auto _ : state) {
    const double s = double(crowd.Frame()) / double(n);
    share += s, least = std::min(least, s);
    ++frames;
  }
  state.counters["walking%"] = 100.0 * share / double(frames);
  state.counters["leastWalking%"] = 100.0 * least;
}

void BM_WalkingCrowd(benchmark::State& state) {
  GameCrowd crowd(int(state.range(0)), int(state.range(1)));
  if (!crowd.Ready()) {
    state.SkipWithError("the bench store did not bake or not every customer got a place");
    return;
  }
  Run(state, crowd);
  state.counters["agents"] = crowd.nav->World()->AgentCount();
}

void BM_BareDetourCrowd(benchmark::State& state) {
  BareCrowd crowd(int(state.range(0)), int(state.range(1)));
  if (!crowd.baked.nav->World() || crowd.crowd->getAgentCount() < crowd.count) {
    state.SkipWithError("the bench store did not bake");
    return;
  }
  Run(state, crowd);
  // The density the crowd meets: Detour keeps at most 6 neighbours per agent, and the costly
  // parts of a step (neighbour search, avoidance) grow with it up to there.
  const double seen = double(state.iterations()) * double(crowd.count);
  state.counters["neighbours"] = double(crowd.neighbours) / seen;
  state.counters["full%"] = 100.0 * double(crowd.full) / seen;
}

// Customers and stores: every size in the one store, so the crowd gets denser as it grows.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {16, 64, 256, 1000}) b->Args({n, 1});
  b->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);  // one iteration is one frame
}
BENCHMARK(BM_WalkingCrowd)->Apply(Sizes);
BENCHMARK(BM_BareDetourCrowd)->Apply(Sizes);

// The same growth at one density: about 64 customers in each store, stores side by side on one
// surface. Set against the series above, it tells the cost of more walkers from the cost of
// walkers meeting more neighbours.
void SameDensity(benchmark::internal::Benchmark* b) {
  for (int n : {64, 256, 1000}) b->Args({n, (n + 32) / 64});
  b->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);
}
void BM_WalkingCrowdSameDensity(benchmark::State& state) { BM_WalkingCrowd(state); }
void BM_BareDetourCrowdSameDensity(benchmark::State& state) { BM_BareDetourCrowd(state); }
BENCHMARK(BM_WalkingCrowdSameDensity)->Apply(SameDensity);
BENCHMARK(BM_BareDetourCrowdSameDensity)->Apply(SameDensity);

// Collects the time per frame (medians when repeated) and prints the growth and the ratio.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = r.run_name.function_name;
      const int n = std::stoi(r.run_name.args);
      auto& slot = times_[name][n];
      if (median || slot.count == 0) slot = {r.GetAdjustedRealTime(), median ? 1 : slot.count + 1};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, bySize] : times_) {
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (const auto& [n, t] : bySize) {
        const double x = std::log(double(n)), y = std::log(t.us);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
      }
      const double k = double(bySize.size());
      if (k >= 2)
        std::printf("%s: growth exponent %.2f over %zu sizes\n", name.c_str(),
                    (k * sxy - sx * sy) / (k * sxx - sx * sx), bySize.size());
    }
    for (const char* series : {"", "SameDensity"}) {
      const auto game = times_.find(std::string("BM_WalkingCrowd") + series);
      const auto bare = times_.find(std::string("BM_BareDetourCrowd") + series);
      if (game == times_.end() || bare == times_.end()) continue;
      for (const auto& [n, t] : game->second)
        if (const auto b = bare->second.find(n); b != bare->second.end())
          std::printf("%5d agents%s: game %8.1f us/frame, bare %8.1f us/frame, game/bare %.2f\n", n,
                      *series ? " (same density)" : "", t.us, b->second.us, t.us / b->second.us);
    }
  }

 private:
  struct Time {
    double us = 0;
    int count = 0;
  };
  std::map<std::string, std::map<int, Time>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
