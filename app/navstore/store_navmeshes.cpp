// Writes each shipped scene's stored bake (`<scene>.nav`) so that loading the scene reads its
// walkable surface instead of baking it. Run it again whenever a scene's geometry changes (a
// stale store still works: its changed tiles are baked at load, with a log line saying so).
//
//   store_navmeshes [--data DIR] [--out DIR]   (defaults: the game's data folder, DIR/navmesh)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/scene_loader.h>

#include "guide/FirstSessionGuide.h"
#include "runtime/game_runtime.h"

int main(int argc, char** argv) {
  std::filesystem::path data = SHOPGAME_DATA_DIR, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--data") data = argv[i + 1];
    else if (flag == "--out") out = argv[i + 1];
    else {
      std::fprintf(stderr, "store_navmeshes: unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: store_navmeshes [--data DIR] [--out DIR]\n");
    return 2;
  }
  if (out.empty()) out = data / "navmesh";
  std::vector<std::string> scenes;
  std::string error;
  if (!eng::JsonSceneSource::ReadBuildList(data, scenes, &error)) {
    std::fprintf(stderr, "store_navmeshes: %s\n", error.c_str());
    return 1;
  }
  std::filesystem::create_directories(out);
  int written = 0;
  for (const std::string& scene : scenes) {
    app::Options options;
    options.headless = true;
    options.dataDir = data;
    options.saveDir = std::filesystem::temp_directory_path() / ("shopgame-navstore-" + std::to_string(::getpid()));
    std::filesystem::remove_all(*options.saveDir);
    auto rt = app::GameRuntime::Create(options, &error);
    if (!rt) {
      std::fprintf(stderr, "store_navmeshes: %s\n", error.c_str());
      return 1;
    }
    auto* nav = eng::Navigation(rt->engine());
    nav->storeDir.clear();  // a full bake, whatever is stored now
    nav->keepBakes = true;
    rt->engine().LoadScene(scene);
    rt->Frame(app::GameRuntime::kFrameSeconds);
    const std::vector<std::uint8_t>& bytes = nav->StoredBake();
    if (rt->engine().ActiveSceneName() != scene || bytes.empty()) continue;  // walks nowhere
    const std::filesystem::path file = out / (scene + ".nav");
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "store_navmeshes: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", file.string().c_str(), bytes.size());
    ++written;
    // The first session's guide walks a surface of its own round the unlock tiles.
    if (const auto* guide = game::FirstSessionGuide::Of(rt->engine()); guide && guide->Surface()) {
      const std::vector<std::uint8_t> own = guide->Surface()->StoredTiles();
      const std::filesystem::path guideFile = out / (scene + ".guide.nav");
      std::ofstream g(guideFile, std::ios::binary | std::ios::trunc);
      g.write(reinterpret_cast<const char*>(own.data()), static_cast<std::streamsize>(own.size()));
      if (!g) {
        std::fprintf(stderr, "store_navmeshes: cannot write %s\n", guideFile.string().c_str());
        return 1;
      }
      std::printf("%s: %zu bytes\n", guideFile.string().c_str(), own.size());
    }
    rt.reset();
    std::filesystem::remove_all(*options.saveDir);
  }
  return written > 0 ? 0 : 1;
}
