// The first session's guide reads its saved step once the first store runs: a fresh save starts
// at the first step and saves it, a saved step resumes, a value out of range starts again (with
// a warning), and a save from before the guide whose player already bought a tile skips it.
#include <engine/engine.h>
#include <engine/prefs.h>
#include <gtest/gtest.h>

#include <functional>

#include "app_test_support.h"
#include "guide/FirstSessionGuide.h"
#include "runtime/game_runtime.h"

namespace app {
namespace {

struct SavedCase {
  const char* what;
  std::function<void(eng::Prefs&)> save;
  int step;     // the step the guide is on in the store
  bool active;
};

TEST(GuideSave, TheSavedStepDecidesWhereTheGuideStarts) {
  const SavedCase cases[] = {
      {"fresh save", [](eng::Prefs&) {}, 1, true},
      {"saved on the serve step", [](eng::Prefs& p) { p.SetInt("GuideStep", 3); }, 3, true},
      {"saved as done", [](eng::Prefs& p) { p.SetInt("GuideStep", 6); }, 6, false},
      {"out of range above", [](eng::Prefs& p) { p.SetInt("GuideStep", 99); }, 1, true},
      {"out of range below", [](eng::Prefs& p) { p.SetInt("GuideStep", -2); }, 1, true},
      {"the old arrow was done", [](eng::Prefs& p) { p.SetInt("GuideArrowDone", 1); }, 6, false},
      {"a tile bought before the guide", [](eng::Prefs& p) { p.SetString("1Unlocked", "True"); }, 6, false},
      {"the step wins over the old mark",
       [](eng::Prefs& p) {
         p.SetInt("GuideArrowDone", 1);
         p.SetInt("GuideStep", 4);
       },
       4, true},
  };
  for (const SavedCase& c : cases) {
    SCOPED_TRACE(c.what);
    app_test::HeadlessGame game("guide-save");
    std::string error;
    ASSERT_TRUE(game.Start(&error)) << error;
    GameRuntime& rt = game.runtime();
    c.save(rt.engine().prefs());  // still on the loading screen: the guide has read nothing yet
    for (int i = 0; i < 700 && rt.engine().ActiveSceneName() == "Loading"; ++i) rt.Frame(GameRuntime::kFrameSeconds);
    ASSERT_EQ(rt.engine().ActiveSceneName(), "Game");
    rt.Frame(GameRuntime::kFrameSeconds);
    const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(rt.engine());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(int(guide->View().step), c.step);
    EXPECT_EQ(guide->View().active, c.active);
    EXPECT_EQ(rt.engine().prefs().GetInt("GuideStep", 0), c.step) << "the step it is on is saved";
  }
}

}  // namespace
}  // namespace app
