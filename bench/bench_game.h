#pragma once
// Starts the real game headless on a fresh save for a benchmark, in the given scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "runtime/game_runtime.h"

namespace bench {

/// The game running `scene` (after one frame), or nullptr with the benchmark marked as skipped.
/// `tag` tells apart the saves of several benchmarks of one program.
inline std::unique_ptr<app::GameRuntime> StartGame(benchmark::State& state, const std::string& scene,
                                                   const std::string& tag = "") {
  app::Options options;
  options.headless = true;
  // One folder per process: benchmarks running side by side must not wipe each other's save.
  options.saveDir = std::filesystem::temp_directory_path() /
                    ("shopgame-bench-" + tag + scene + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(*options.saveDir);
  std::string error;
  auto rt = app::GameRuntime::Create(options, &error);
  if (!rt) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  rt->engine().LoadScene(scene);
  rt->Frame(app::GameRuntime::kFrameSeconds);
  return rt;
}

}  // namespace bench
