// The scene and template loader on arbitrary bytes. Each input is written both as a template
// (then instantiated) and as a scene (then loaded and run for one frame) beside the shipped
// data, so references to the real templates resolve. A bad file must end in the loader's error,
// never a crash.
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/scene_loader.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "register.h"
#include "runtime/game_runtime.h"

namespace fs = std::filesystem;

namespace {

struct World {
  fs::path data;
  std::unique_ptr<app::GameRuntime> runtime;
};

World& TheWorld() {
  static World world = [] {
    World w;
    w.data = fuzz::ScratchDir() / "data";
    fs::copy(SHOPGAME_DATA_DIR, w.data, fs::copy_options::recursive);
    app::Options options;
    options.headless = true;
    options.saveDir = fuzz::ScratchDir() / "save";
    options.dataDir = w.data;
    std::string error;
    w.runtime = app::GameRuntime::Create(options, &error);
    if (!w.runtime) {
      eng::Log::SetConsoleEnabled(true);
      eng::Log::Error("fuzz set-up: " + error);
      std::abort();
    }
    std::vector<std::string> scenes = w.runtime->engine().BuildList();
    scenes.push_back("Fuzz");
    w.runtime->engine().SetBuildList(scenes);
    return w;
  }();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  TheWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  eng::Engine& engine = w.runtime->engine();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(w.data / "templates" / "fuzz.json", bytes);
  fuzz::WriteFile(w.data / "scenes" / "Fuzz.json", bytes);
  // A new source each time: sources keep the templates they have read.
  auto source = std::make_unique<eng::JsonSceneSource>(w.data);
  game::AddSceneChecks(*source);
  engine.SetSceneSource(std::move(source));

  if (eng::GameObject* copy = engine.Instantiate("fuzz", glm::vec3(0), glm::quat(1, 0, 0, 0))) engine.Destroy(copy);
  std::string error;
  if (engine.LoadSceneImmediate("Fuzz", &error)) w.runtime->Frame(app::GameRuntime::kFrameSeconds);
  w.runtime->Frame(app::GameRuntime::kFrameSeconds);  // destroys what was marked
  return 0;
}
