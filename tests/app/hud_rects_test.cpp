// The screen rectangles the shipped HUD says it covers: every visible control once, nothing off
// screen, and an open panel among them.
#include <gtest/gtest.h>

#include "game/game_test_context.h"
#include "window/hud_rects.h"

namespace testing_game {
namespace {

class HudRectsTest : public GameTest {
 protected:
  void SetUp() override {
    LaunchIntoStore();
    // The limits of 540.5 and 960.5 in the test below rest on this size, and the frame after it
    // runs with the size already set.
    engine().screen().SetSize(540, 960);
    Frames(1);
  }
  glm::vec4 RectOf(const std::string& name) {
    return Object(name)->GetComponent<eng::RectTransform>()->ScreenRect();
  }
  // All four numbers, x, y, width and height, must agree to within half a pixel, so a larger
  // rectangle that merely contains this one does not count.
  static bool Listed(const std::vector<glm::vec4>& rects, glm::vec4 r) {
    for (const glm::vec4& c : rects)
      if (glm::all(glm::lessThan(glm::abs(c - r), glm::vec4(0.5f)))) return true;
    return false;
  }
};

TEST_F(HudRectsTest, ListsEachVisibleControlOnceAndClipsToTheScreen) {
  const std::vector<glm::vec4> rects = app::HudCoverRects(engine());
  ASSERT_FALSE(rects.empty());
  for (const glm::vec4& r : rects) {
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.z, 540.5f);
    EXPECT_LE(r.y + r.w, 960.5f);
    // A control with nothing left on screen must be dropped and not listed with an empty
    // rectangle.
    EXPECT_GT(r.z * r.w, 0);
  }
  EXPECT_TRUE(Listed(rects, RectOf("MoneyPanel")));
  EXPECT_TRUE(Listed(rects, RectOf("SettingsButton")));
  EXPECT_FALSE(Listed(rects, RectOf("MoneyLabel"))) << "a label inside its pill adds nothing";
  EXPECT_FALSE(Listed(rects, RectOf("settingsPanel"))) << "a closed panel covers nothing";

  // The same rectangle was missing a moment ago, so it is opening the panel that adds it.
  Tap("SettingsButton");
  EXPECT_TRUE(Listed(app::HudCoverRects(engine()), RectOf("settingsPanel")));
}

TEST(RectsOverlap, SharedAreaOnlyNotTouchingEdges) {
  // The box ends at 10, so one that starts at x 10 or y 10 shares an edge but no area. The last
  // one ends at -1 and misses it altogether.
  const glm::vec4 a{0, 0, 10, 10};
  EXPECT_TRUE(app::RectsOverlap(a, {5, 5, 10, 10}));
  EXPECT_TRUE(app::RectsOverlap(a, {2, 2, 1, 1}));
  EXPECT_FALSE(app::RectsOverlap(a, {10, 0, 5, 5}));
  EXPECT_FALSE(app::RectsOverlap(a, {0, 10, 5, 5}));
  EXPECT_FALSE(app::RectsOverlap(a, {-6, -6, 5, 5}));
}

}  // namespace
}  // namespace testing_game
