// Frame loop cost over 1,000 objects with trivial components, and headless store frames.
#include <benchmark/benchmark.h>

#include <engine/engine.h>
#include <engine/navigation.h>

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
  app::Options options;
  options.headless = true;
  options.saveDir = std::filesystem::temp_directory_path() / "shopgame-bench-frame";
  std::string error;
  auto rt = app::GameRuntime::Create(options, &error);
  if (!rt) {
    state.SkipWithError(error.c_str());
    return;
  }
  rt->Advance(9.5);  // into the grocer
  for (auto _ : state) rt->Frame(app::GameRuntime::kFrameSeconds);
  state.SetLabel(rt->engine().ActiveSceneName());
}
BENCHMARK(BM_StoreFrameHeadless);

}  // namespace

namespace {

// Bakes the walkable surface of each store scene as it stands after loading.
void BM_StoreNavBake(benchmark::State& state, const char* scene) {
  app::Options options;
  options.headless = true;
  options.saveDir = std::filesystem::temp_directory_path() / "shopgame-bench-bake";
  std::string error;
  auto rt = app::GameRuntime::Create(options, &error);
  if (!rt) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::Engine& engine = rt->engine();
  engine.LoadScene(scene);
  rt->Frame(app::GameRuntime::kFrameSeconds);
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
