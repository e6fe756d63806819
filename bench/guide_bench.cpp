// What the first session's guide adds to a store frame: its look at the store and its path
// (steady, and planned again because the shopkeeper moved), and its first frame in a store,
// which bakes its own walking surface round the unlock tiles.
#include <benchmark/benchmark.h>

#include <engine/engine.h>

#include "bench_game.h"
#include "guide/FirstSessionGuide.h"
#include "movement/PlayerController.h"
#include "runtime/game_runtime.h"

namespace {

struct GuideBench {
  std::unique_ptr<app::GameRuntime> rt;
  game::FirstSessionGuide* guide = nullptr;
  eng::Transform* keeper = nullptr;
};

GuideBench Start(benchmark::State& state, const char* scene) {
  GuideBench b;
  b.rt = bench::StartGame(state, scene, "guide");
  if (!b.rt) return b;
  eng::Engine& engine = b.rt->engine();
  b.guide = game::FirstSessionGuide::Of(engine);
  auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
  if (!b.guide || !player || !b.guide->View().active) {
    state.SkipWithError("no guide showing in a fresh store");
    b.rt.reset();
    return b;
  }
  b.keeper = &player->transform();
  return b;
}

// arg 0: the shopkeeper stands still; arg 1: it moves a unit each frame, so the path is planned again.
void BM_GuideFrameStep(benchmark::State& state, const char* scene) {
  GuideBench b = Start(state, scene);
  if (!b.rt) return;
  eng::Engine& engine = b.rt->engine();
  const glm::vec3 home = b.keeper->Position();
  bool away = false;
  for (auto _ : state) {
    if (state.range(0) != 0) {
      away = !away;
      b.keeper->SetPosition(home + glm::vec3(away ? 1.0f : 0.0f, 0, 0));
    }
    b.guide->FrameStep(engine);
  }
  state.SetLabel(std::string(scene) + (state.range(0) ? ", path planned each frame" : ", steady"));
}
BENCHMARK_CAPTURE(BM_GuideFrameStep, Game, "Game")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GuideFrameStep, Store_3, "Store_3")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The guide's first frame in a store: its surface round the tiles is baked, then the path found.
void BM_GuideFirstFrame(benchmark::State& state, const char* scene) {
  GuideBench b = Start(state, scene);
  if (!b.rt) return;
  eng::Engine& engine = b.rt->engine();
  for (auto _ : state) {
    b.guide->AfterSceneLoad(engine);
    b.guide->FrameStep(engine);
  }
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_GuideFirstFrame, Game, "Game")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GuideFirstFrame, Store_2, "Store_2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GuideFirstFrame, Store_3, "Store_3")->Unit(benchmark::kMillisecond);

}  // namespace
