// The phone's notch from the page: insets become the HUD's safe area, and the store's safe panel
// follows a safe area that changes while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_test_support.h"
#include "core/ScreenAdapters.h"
#include "web/safe_insets.h"

namespace {

using app::SafeAreaFromInsets;
using app::SafeInsets;

TEST(SafeInsets, CutFromTheirEdgesWithTheOriginBottomLeft) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    glm::ivec2 size;
    SafeInsets insets;
    // Holds x, y, width and height, with y counted up from the bottom edge: in the notch case the
    // third inset, 102, becomes y, and 2532 - 141 - 102 = 2289 is left as the height.
    glm::vec4 expected;
  };
  // In the too-large case the insets 1500 and 500 add up to the whole height of 2000. The expected
  // area keeps half of it, with both insets halved in proportion, to 750 and 250.
  const Case cases[] = {
      {"none", {1170, 2532}, {}, {0, 0, 1170, 2532}},
      // 390x844 at x3 with a 47 px notch and a 34 px home bar (CSS pixels)
      {"notch and home bar", {1170, 2532}, {141, 0, 102, 0}, {0, 102, 1170, 2289}},
      {"landscape sides", {2532, 1170}, {0, 141, 63, 141}, {141, 63, 2250, 1107}},
      {"negative and NaN count as none", {1170, 2532}, {-5, nan, std::numeric_limits<float>::infinity(), -1}, {0, 0, 1170, 2532}},
      {"too large keeps half", {1000, 2000}, {1500, 0, 500, 0}, {0, 250, 1000, 1000}},
      {"empty screen", {0, 0}, {10, 10, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec4 got = SafeAreaFromInsets(c.size, c.insets);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 0.5f) << i;
  }
}

TEST(SafeInsets, TheStoresSafePanelFollowsANotchThatAppearsWhileItRuns) {
  app_test::HeadlessGame game("safe-insets");
  std::string error;
  ASSERT_TRUE(game.Start(&error)) << error;
  app::GameRuntime& rt = game.runtime();
  // The cap of 700 frames keeps a load that never finishes from hanging the test; the scene check
  // after the loop then reports it.
  for (int i = 0; i < 700 && rt.engine().ActiveSceneName() == "Loading"; ++i) rt.Frame(app::GameRuntime::kFrameSeconds);
  ASSERT_EQ(rt.engine().ActiveSceneName(), "Game");
  auto* safe = rt.engine().FindObjectOfType<game::SafeArea>();
  ASSERT_TRUE(safe && safe->panel.get());
  eng::Screen& screen = rt.engine().screen();
  const float h = float(screen.height);
  // Insets given as shares of the height make the expected anchors independent of the screen size:
  // 1 - 0.05 = 0.95 at the top, 0.04 at the bottom.
  screen.safeArea = SafeAreaFromInsets({screen.width, screen.height}, {h * 0.05f, 0, h * 0.04f, 0});
  rt.Frame(app::GameRuntime::kFrameSeconds);
  EXPECT_NEAR(safe->panel->anchorMax.y, 0.95f, 2e-3f);
  EXPECT_NEAR(safe->panel->anchorMin.y, 0.04f, 2e-3f);
  EXPECT_NEAR(safe->panel->anchorMax.x, 1.0f, 1e-6f);
}

}  // namespace
