// The shipped scenes' stored walkable surfaces (data/navmesh): each loads whole, it is the mesh a
// fresh bake of the scene gives, and a store made for other geometry is baked over. The same for
// the first-session guide's own surface round the unlock tiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <engine/engine.h>
#include <engine/navigation.h>

#include "app_test_support.h"
#include "guide/FirstSessionGuide.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StoredNavmesh, EachShippedSceneLoadsItsStoredSurfaceWhichIsTheFreshBake) {
  app_test::HeadlessGame game("stored-navmesh");
  std::string error;
  ASSERT_TRUE(game.Start(&error)) << error;
  eng::Engine& engine = game.runtime().engine();
  eng::NavigationSystem* nav = eng::Navigation(engine);
  ASSERT_NE(nav, nullptr);
  const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(engine);
  ASSERT_NE(guide, nullptr);
  const std::filesystem::path shipped = nav->storeDir;
  EXPECT_EQ(shipped.filename(), "navmesh");
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    nav->storeDir = shipped;
    nav->keepBakes = false;
    engine.LoadScene(scene);
    game.runtime().Frame(app::GameRuntime::kFrameSeconds);
    ASSERT_EQ(engine.ActiveSceneName(), scene);
    EXPECT_GT(nav->LastLoadedTiles(), 0) << scene;
    EXPECT_EQ(nav->LastBakedTiles(), 0) << scene << ": stale, run scripts/store-navmeshes.sh";
    const int tiles = nav->LastLoadedTiles();
    ASSERT_NE(guide->Surface(), nullptr) << scene << ": a fresh save shows the guide";
    EXPECT_EQ(guide->SurfaceTilesBaked(), 0) << scene << ": the guide's store is stale";

    nav->storeDir.clear();
    nav->keepBakes = true;
    engine.LoadScene(scene);
    game.runtime().Frame(app::GameRuntime::kFrameSeconds);
    EXPECT_EQ(nav->LastBakedTiles(), tiles) << scene;
    EXPECT_TRUE(nav->StoredBake() == ReadFile(shipped / (std::string(scene) + ".nav")))
        << scene << ": the stored surface differs from a fresh bake";
    ASSERT_NE(guide->Surface(), nullptr);
    EXPECT_EQ(guide->SurfaceTilesBaked(), tiles);
    EXPECT_TRUE(guide->Surface()->StoredTiles() == ReadFile(shipped / (std::string(scene) + ".guide.nav")))
        << scene << ": the guide's stored surface differs from a fresh bake";
  }

  // Another scene's store under this scene's name: nothing fits, and the scene bakes.
  const std::filesystem::path wrong = std::filesystem::temp_directory_path() / "shopgame-wrong-navmesh";
  std::filesystem::create_directories(wrong);
  std::filesystem::copy_file(shipped / "Store_2.nav", wrong / "Game.nav", std::filesystem::copy_options::overwrite_existing);
  nav->storeDir = wrong;
  nav->keepBakes = false;
  engine.LoadScene("Game");
  game.runtime().Frame(app::GameRuntime::kFrameSeconds);
  EXPECT_EQ(nav->LastLoadedTiles(), 0);
  EXPECT_GT(nav->LastBakedTiles(), 0);
  ASSERT_NE(nav->World(), nullptr);
  std::filesystem::remove_all(wrong);
}

}  // namespace
