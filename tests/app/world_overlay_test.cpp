// The window's overlay on the shipped first store: the first-time guide points at the apple
// point on a fresh save, turns off for good (its own saved key) once the first unlock is
// bought, and the shelf label and the view follow the game's state.
#include <engine/engine.h>
#include <engine/prefs.h>
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "render/camera_math.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "window/scene_render.h"
#include "window/world_overlay.h"

namespace app {
namespace {

class WorldOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { Launch(); }
  // Starts the game on the test's save (again, after the first time) and waits for the store.
  void Launch() {
    std::string error;
    ASSERT_TRUE(game_.Start(&error)) << error;
    runtime_ = &game_.runtime();
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) runtime_->Frame(GameRuntime::kFrameSeconds);
    ASSERT_EQ(engine().ActiveSceneName(), "Game");
  }
  eng::Engine& engine() { return runtime_->engine(); }
  nlohmann::json Command(const std::string& line) {
    Driver driver(*runtime_);
    bool quit = false;
    return driver.Handle(line, quit);
  }
  // One window frame: the game ticks, then the list is filled and the overlay added.
  void Frame(WorldOverlay& overlay, fe::RenderList& list) {
    runtime_->Frame(GameRuntime::kFrameSeconds);
    FillRenderList(engine(), list);
    overlay.Apply(engine(), list, kScreen, GameRuntime::kFrameSeconds);
  }
  static constexpr glm::ivec2 kScreen{540, 960};
  app_test::HeadlessGame game_{"overlay"};
  GameRuntime* runtime_ = nullptr;
};

glm::vec3 PositionOf(eng::Engine& engine, const char* name) {
  eng::GameObject* go = engine.FindIncludingInactive(name);
  EXPECT_NE(go, nullptr) << name;
  return go ? go->transform().Position() : glm::vec3(0.0f);
}

TEST_F(WorldOverlayTest, TheGuidePointsAtTheFirstStepAndStaysOffOnceTheFirstUnlockIsBought) {
  WorldOverlay overlay;
  fe::RenderList list;
  Frame(overlay, list);
  glm::vec3 target;
  ASSERT_TRUE(overlay.GuideTarget(&target)) << "a fresh save shows the guide";
  EXPECT_LT(glm::distance(target, PositionOf(engine(), "AppleSpawner")), 0.01f) << "empty shelf: go to its point";
  EXPECT_EQ(engine().prefs().GetInt(kGuideDoneKey, 0), 0);

  // Buy the cheapest unlock point by standing on it with enough money.
  nlohmann::json state = Command(R"({"cmd":"state"})");
  ASSERT_TRUE(state["ok"].get<bool>()) << state.dump();
  nlohmann::json cheapest;
  for (const auto& point : state["unlockPoints"])
    if (cheapest.is_null() || point["remaining"].get<int>() < cheapest["remaining"].get<int>()) cheapest = point;
  ASSERT_FALSE(cheapest.is_null());
  const size_t before = state["unlockPoints"].size();
  const float x = cheapest["position"][0].get<float>(), z = cheapest["position"][2].get<float>();
  Command(R"({"cmd":"teleport","x":)" + std::to_string(x) + R"(,"z":)" + std::to_string(z) + "}");
  for (int i = 0; i < 60 * 20 && Command(R"({"cmd":"state"})")["unlockPoints"].size() == before; ++i) Frame(overlay, list);
  ASSERT_LT(Command(R"({"cmd":"state"})")["unlockPoints"].size(), before) << "the unlock was not bought";
  Frame(overlay, list);
  Frame(overlay, list);
  EXPECT_FALSE(overlay.GuideTarget(&target));
  EXPECT_EQ(engine().prefs().GetInt(kGuideDoneKey, 0), 1);

  // A later session keeps it off.
  Launch();
  WorldOverlay later;
  Frame(later, list);
  EXPECT_FALSE(later.GuideTarget(&target));
}

TEST_F(WorldOverlayTest, ShelvesShowCountOverCapacityAndTheFirstViewHoldsTheLoop) {
  WorldOverlay overlay;
  fe::RenderList list;
  for (int i = 0; i < 3; ++i) Frame(overlay, list);
  int shelfLabels = 0;
  for (const fe::WorldText& label : list.worldTexts) shelfLabels += label.text == "0/8";
  EXPECT_EQ(shelfLabels, 1) << "one open shelf, empty, eight slots";

  // The close view holds the shopkeeper and where the guide sends it (the open point); the
  // rest of the loop comes into view as the shopkeeper walks.
  const glm::mat4 vp = fe::ViewProjection(list.camera, kScreen);
  for (const char* name : {"Player", "AppleSpawner"}) {
    glm::vec2 at;
    ASSERT_TRUE(fe::WorldToScreen(vp, PositionOf(engine(), name), kScreen, &at)) << name;
    EXPECT_TRUE(at.x >= 0 && at.x <= kScreen.x && at.y >= 0 && at.y <= kScreen.y) << name << " at " << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace app
