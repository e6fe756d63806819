// Frame loop cost over 1,000 objects with trivial components, and headless store frames.
#include <benchmark/benchmark.h>

#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/scene_loader.h>

#include "bench_game.h"
#include "register.h"
#include "runtime/game_runtime.h"

namespace {

class Spinner : public eng::Component {
 public:
  void Update() override { transform().localPosition.x += engine().time().deltaTime; }
};

void BM_FrameLoop1000Objects(benchmark::State& state) {
  eng::Engine engine;
  for (int i = 0; i < 1000; ++i) engine.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
  engine.Tick(1.0f / 60);
  for (auto _ : state) engine.Tick(1.0f / 60);
  state.SetLabel("per frame, 1,000 objects");
}
BENCHMARK(BM_FrameLoop1000Objects);

void BM_StoreFrameHeadless(benchmark::State& state) {
  auto rt = bench::StartGame(state, "Game");
  if (!rt) return;
  rt->Advance(5);  // its first customers arrive
  for (auto _ : state) rt->Frame(app::GameRuntime::kFrameSeconds);
  state.SetLabel(rt->engine().ActiveSceneName());
}
BENCHMARK(BM_StoreFrameHeadless);

// A fixed number of the same frames, for instruction counts: under callgrind collect only
// RunFrames (--toggle-collect='*RunFrames*') and divide by the frame count.
[[gnu::noinline]] void RunFrames(app::GameRuntime& rt, int frames) {
  for (int i = 0; i < frames; ++i) rt.Frame(app::GameRuntime::kFrameSeconds);
}

void BM_StoreFramesFixed(benchmark::State& state) {
  auto rt = bench::StartGame(state, "Game");
  if (!rt) return;
  rt->Advance(5);
  for (auto _ : state) RunFrames(*rt, int(state.range(0)));
  state.SetLabel("frames per iteration: " + std::to_string(state.range(0)));
}
BENCHMARK(BM_StoreFramesFixed)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Bakes the walkable surface of each store scene as it stands after loading.
void BM_StoreNavBake(benchmark::State& state, const char* scene) {
  auto rt = bench::StartGame(state, scene);
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  auto* nav = eng::Navigation(engine);
  if (!nav || !nav->World()) {
    state.SkipWithError("no walkable surface");
    return;
  }
  for (auto _ : state) nav->AfterSceneLoad(engine);
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_StoreNavBake, Game, "Game")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreNavBake, Store_2, "Store_2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreNavBake, Store_3, "Store_3")->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Loading a store scene as a player does (the scene read, built and woken, its walkable surface
// loaded from the stored bake, and its first frame); `bake` bakes the surface instead.
void BM_SceneLoad(benchmark::State& state, const char* scene, bool bake) {
  auto rt = bench::StartGame(state, scene, bake ? "bake-" : "");
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  auto* nav = eng::Navigation(engine);
  if (bake) nav->storeDir.clear();
  for (auto _ : state) {
    engine.LoadScene(scene);
    rt->Frame(app::GameRuntime::kFrameSeconds);
  }
  state.counters["bakedTiles"] = nav->LastBakedTiles();
  state.counters["loadedTiles"] = nav->LastLoadedTiles();
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_SceneLoad, Game, "Game", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, Store_2, "Store_2", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, Store_3, "Store_3", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, Store_2_baked, "Store_2", true)->Unit(benchmark::kMillisecond);

// The same load the first time a store is visited in a run: its templates not yet read.
void BM_SceneLoadFirstVisit(benchmark::State& state, const char* scene) {
  auto rt = bench::StartGame(state, scene);
  if (!rt) return;
  eng::Engine& engine = rt->engine();
  for (auto _ : state) {
    auto source = std::make_unique<eng::JsonSceneSource>(app::DefaultDataDir());
    game::AddSceneChecks(*source);
    engine.SetSceneSource(std::move(source));
    engine.LoadScene(scene);
    rt->Frame(app::GameRuntime::kFrameSeconds);
  }
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_SceneLoadFirstVisit, Game, "Game")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoadFirstVisit, Store_2, "Store_2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoadFirstVisit, Store_3, "Store_3")->Unit(benchmark::kMillisecond);

}  // namespace
