// The window's overlay on the shipped first store: the first session's guide marks the apple
// point on a fresh save and never a spot under the HUD, stays off once done, and the shelf
// label and the view follow the game's state.
#include <engine/engine.h>
#include <engine/prefs.h>
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "render/camera_math.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "window/scene_render.h"
#include "window/hud_rects.h"
#include "window/world_overlay.h"
#include "guide/FirstSessionGuide.h"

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

TEST_F(WorldOverlayTest, TheGuideMarksTheFirstStepClearOfTheHudAndStaysOffOnceDone) {
  WorldOverlay overlay;
  fe::RenderList list;
  Frame(overlay, list);
  Frame(overlay, list);
  const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(engine());
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->View().targetName, "AppleSpawner") << "empty shelf: go to its point";
  glm::vec3 target;
  ASSERT_EQ(Command(R"({"cmd":"state"})")["ads"]["showing"]["format"], "appOpen");
  EXPECT_FALSE(overlay.GuideMarker(&target)) << "the guide waits while a full-screen ad is up";
  ASSERT_TRUE(Command(R"({"cmd":"ads","action":"close"})")["ok"].get<bool>());
  Frame(overlay, list);
  ASSERT_TRUE(overlay.GuideMarker(&target)) << "a fresh save shows the guide";
  // The shipped HUD covers part of the production wall at this size: wherever the marker is,
  // it is on the way to the apples and under no HUD rectangle.
  const glm::vec3 apples = PositionOf(engine(), "AppleSpawner");
  const glm::vec3 me = PositionOf(engine(), "Player");
  const glm::vec2 way = glm::normalize(glm::vec2(apples.x - me.x, apples.z - me.z));
  const glm::vec2 off = glm::vec2(target.x - me.x, target.z - me.z);
  EXPECT_LT(std::abs(way.x * off.y - way.y * off.x), 0.1f) << "on the straight way there (nothing stands between)";
  glm::vec2 markerAt;
  ASSERT_TRUE(fe::WorldToScreen(fe::ViewProjection(list.camera, kScreen), glm::vec3(target.x, 0, target.z), kScreen,
                                &markerAt));
  for (const glm::vec4& r : HudCoverRects(engine()))
    EXPECT_FALSE(markerAt.x >= r.x && markerAt.x <= r.x + r.z && markerAt.y >= r.y && markerAt.y <= r.y + r.w)
        << "marker at " << markerAt.x << "," << markerAt.y << " under a HUD rectangle at " << r.x << "," << r.y;

  // The step's hint sits on a plate inside the screen and clear of the HUD, once the first touch
  // took the "drag to move" hint away.
  GuideOverlay drawn;
  drawn.Apply(engine(), list, kScreen, GameRuntime::kFrameSeconds);
  EXPECT_FALSE(drawn.HintRect(nullptr)) << "one hint at a time";
  Command(R"({"cmd":"pointer","action":"down","x":270,"y":600})");
  Frame(overlay, list);
  Command(R"({"cmd":"pointer","action":"up","x":270,"y":600})");
  Frame(overlay, list);
  drawn.Apply(engine(), list, kScreen, GameRuntime::kFrameSeconds);
  glm::vec4 plate;
  ASSERT_TRUE(drawn.HintRect(&plate));
  EXPECT_GE(plate.x, 0);
  EXPECT_GE(plate.y, 0);
  EXPECT_LE(plate.x + plate.z, kScreen.x);
  EXPECT_LE(plate.y + plate.w, kScreen.y);
  for (const glm::vec4& r : HudCoverRects(engine()))
    EXPECT_FALSE(plate.x < r.x + r.z && r.x < plate.x + plate.z && plate.y < r.y + r.w && r.y < plate.y + plate.w)
        << "the hint meets a HUD rectangle at " << r.x << "," << r.y;

  // A HUD rectangle over the target's spot: the marker moves back along the path to a spot in
  // clear view, off the rectangle and inside the screen.
  const glm::mat4 vp = fe::ViewProjection(list.camera, kScreen);
  glm::vec2 at;
  ASSERT_TRUE(fe::WorldToScreen(vp, apples, kScreen, &at));
  const std::vector<glm::vec3> path{me, apples};
  const std::vector<glm::vec4> cover{{at.x - 120, at.y - 120, 240, 400}};
  glm::vec3 spot;
  ASSERT_TRUE(ClearSpotAlongPath(path, vp, kScreen, cover, &spot));
  glm::vec2 spotAt;
  ASSERT_TRUE(fe::WorldToScreen(vp, glm::vec3(spot.x, 0, spot.z), kScreen, &spotAt));
  const glm::vec4 r = cover[0];
  EXPECT_FALSE(spotAt.x >= r.x && spotAt.x <= r.x + r.z && spotAt.y >= r.y && spotAt.y <= r.y + r.w)
      << spotAt.x << "," << spotAt.y;
  EXPECT_GT(glm::distance(spot, apples), 0.4f);
  // Nothing on the path in clear view: no marker at all.
  EXPECT_FALSE(ClearSpotAlongPath(path, vp, kScreen, {{0, 0, 540, 960}}, &spot));

  // A save whose guide is done never shows it again.
  engine().prefs().SetInt("GuideStep", 6);
  runtime_->Frame(GameRuntime::kFrameSeconds);
  Launch();
  WorldOverlay later;
  Frame(later, list);
  Frame(later, list);
  EXPECT_FALSE(later.GuideMarker(&target));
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

// The view's attention goes to a tile that has just appeared, within the framing's reach (the
// shopkeeper stays in view): the juicer's tile shows beside the carrot tile once that is bought.
TEST_F(WorldOverlayTest, ATileThatAppearsIsFramedRightAfterTheShopkeeperForAMoment) {
  WorldOverlay overlay;
  fe::RenderList list;
  Command(R"({"cmd":"load","scene":"Store_2"})");
  for (int i = 0; i < 3; ++i) Frame(overlay, list);
  ASSERT_EQ(engine().Find("BuyPoint_AppleAndCarrot"), nullptr) << "it waits for the carrot tile";
  Command(R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":500})");
  const glm::vec3 carrot = PositionOf(engine(), "BuyPoint_Carrot");
  Command(R"({"cmd":"teleport","x":)" + std::to_string(carrot.x) + R"(,"z":)" + std::to_string(carrot.z) + "}");
  for (int i = 0; i < 200 && engine().Find("BuyPoint_Carrot"); ++i) Frame(overlay, list);
  ASSERT_EQ(engine().Find("BuyPoint_Carrot"), nullptr) << "bought";
  Frame(overlay, list);
  ASSERT_NE(engine().Find("BuyPoint_AppleAndCarrot"), nullptr) << "shows once the carrot tile is bought";
  const glm::vec3 juicer = PositionOf(engine(), "BuyPoint_AppleAndCarrot");
  auto framed = [&] {
    for (const glm::vec3& p : overlay.FramedPoints())
      if (std::abs(p.x - juicer.x) < 0.01f && std::abs(p.z - juicer.z) < 0.01f) return true;
    return false;
  };
  ASSERT_GE(overlay.FramedPoints().size(), 2u);
  EXPECT_NEAR(overlay.FramedPoints()[1].x, juicer.x, 0.01f) << "right after the shopkeeper";
  EXPECT_NEAR(overlay.FramedPoints()[1].z, juicer.z, 0.01f);
  for (int i = 0; i < 3 * 60; ++i) Frame(overlay, list);
  EXPECT_FALSE(framed()) << "for a moment only";
}

}  // namespace
}  // namespace app
