// The test ad network as the window shows it: the banner strip at the bottom edge, the full-screen
// ads with their close button over the game, the rewarded ad's countdown and early close. Each
// picture is drawn off screen and saved (to $SHOPGAME_AD_SHOTS when set, to look at).
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app_test_support.h"
#include "ads/service/AdsTiming.h"
#include "ads/service/GAdManager.h"
#include "ads/panels/NewUI_Manager.h"
#include "core/GameManager.h"
#include "game/game_test_context.h"
#include "render/window.h"
#include "window/ad_overlay.h"
#include "window/scene_render.h"

namespace testing_game {
namespace {

class AdOverlayTest : public GameTest {
 protected:
  void SetUp() override {
    std::string error;
    window_ = app_test::OpenOffscreenWindow("ad overlay test", 540, 960, &error);
    if (!window_) GTEST_SKIP() << error;
    LaunchIntoStore();
    app::AddAdOverlay(engine());
    Frames(2);
  }
  eng::TestAdNetwork& net() { return *engine().GetSystem<eng::TestAdNetwork>(); }
  /// Draws the frame, saves it as `name`.png and returns the colour at HUD pixel `at` (origin
  /// bottom-left, as the HUD counts).
  glm::ivec3 Shot(const std::string& name, glm::ivec2 at) {
    fe::RenderList list;
    app::FillRenderList(engine(), list);
    window_->Draw(list);
    const char* dir = std::getenv("SHOPGAME_AD_SHOTS");
    const std::string path = (dir ? std::string(dir) + "/" : ::testing::TempDir()) + name + ".png";
    EXPECT_TRUE(window_->SaveScreenshot(path)) << path;
    window_->Present();
    int w = 0, h = 0, comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 3);
    if (!px) return glm::ivec3(-1);
    const int i = 3 * ((h - 1 - at.y) * w + at.x);
    glm::ivec3 c(px[i], px[i + 1], px[i + 2]);
    stbi_image_free(px);
    return c;
  }
  /// The pixel centre of a HUD object, checking that a touch there reaches it first.
  glm::ivec2 CentreOf(const std::string& name) {
    eng::GameObject* go = engine().Find(name);
    EXPECT_NE(go, nullptr) << name << " is not shown";
    if (!go) return {0, 0};
    const glm::vec4 r = go->GetComponent<eng::RectTransform>()->ScreenRect();
    const glm::vec2 c(r.x + r.z / 2, r.y + r.w / 2);
    auto hits = eng::HudHitTest(engine(), c);
    EXPECT_FALSE(hits.empty());
    if (!hits.empty()) {
      EXPECT_EQ(hits.front().object->GetComponentInParent<eng::Button>(), go->GetComponent<eng::Button>()) << name;
    }
    return glm::ivec2(c);
  }
  std::unique_ptr<fe::Window> window_;
};

TEST_F(AdOverlayTest, EachFormatIsDrawnAndClosedFromTheScreen) {
  // The app-open ad shown at load covers the game, with its close button on top.
  ASSERT_TRUE(net().Showing());
  ASSERT_EQ(net().Showing()->format, eng::AdFormat::AppOpen);
  const glm::ivec2 close = CentreOf("TestAdClose");
  const glm::ivec3 red = Shot("ad_app_open", close + glm::ivec2(-38, 0));  // beside its "X"
  EXPECT_GT(red.r, 180);
  EXPECT_LT(red.g, 120);
  Tap("TestAdClose");
  EXPECT_FALSE(net().Showing());

  // The banner strip along the bottom edge, 320x50 pixels.
  Frames(2);
  eng::GameObject* banner = engine().Find("TestAdBanner");
  ASSERT_NE(banner, nullptr);
  const glm::vec4 b = banner->GetComponent<eng::RectTransform>()->ScreenRect();
  EXPECT_NEAR(b.z, 320, 1);
  EXPECT_NEAR(b.w, 50, 1);
  EXPECT_NEAR(b.y, 0, 1) << "at the bottom edge";
  EXPECT_NEAR(b.x + b.z / 2, 270, 1) << "centred";
  const glm::ivec3 strip = Shot("ad_banner", {int(b.x + 200), int(b.y + b.w - 4)});
  EXPECT_GT(strip.r + strip.g + strip.b, 3 * 200);

  // The interstitial, and its close.
  game::GAdManager::inst(engine())->ShowInterstitialAd();
  Frames(2);
  EXPECT_FALSE(engine().Find("TestAdBanner")) << "under a full-screen ad";
  Shot("ad_interstitial", CentreOf("TestAdClose"));
  Tap("TestAdClose");
  EXPECT_FALSE(net().Showing());

  // The rewarded ad counts down; closing it early pays nothing.
  auto* ledger = Find<game::GameManager>();
  const int before = ledger->collectedMoney;
  Find<game::NewUI_Manager>()->WatchAdsGetReward();
  Frames(60);
  EXPECT_EQ(TextOf("TestAdCountdown"), "Reward in 4 s");
  EXPECT_EQ(TextOf("TestAdCloseLabel"), "Skip");
  Shot("ad_rewarded_countdown", CentreOf("TestAdClose"));
  Tap("TestAdClose");
  Frames(30);
  EXPECT_EQ(ledger->collectedMoney, before);

  // Watched to the end it says so, and its close pays.
  Frames(30);
  Find<game::NewUI_Manager>()->WatchAdsGetReward();
  Frames(5 * 60 + 5);
  EXPECT_EQ(TextOf("TestAdCloseLabel"), "Close");
  Shot("ad_rewarded_earned", CentreOf("TestAdClose"));
  Tap("TestAdClose");
  Frames(2);
  EXPECT_EQ(ledger->collectedMoney, before + 100);
}

TEST_F(AdOverlayTest, TheFullScreenAdsCloseButtonLiesClearOfEveryHudButtonAndTheAppOpenCardFitsAFirstStart) {
  ASSERT_TRUE(net().Showing());
  EXPECT_EQ(TextOf("TestAdTitle").find("Welcome back"), std::string::npos) << "this is the very first start";
  const glm::vec4 close = engine().Find("TestAdClose")->GetComponent<eng::RectTransform>()->ScreenRect();
  // The HUD's own buttons, shown now or later (the feature and offer buttons come on timers);
  // the buttons inside panels are left out: no full-screen ad shows while a panel is open.
  const std::set<std::string> panels = {"settingsPanel", "storeMenu", "UpgradeMenuPanel", "DailySpinScreenPanel",
                                        "CUSTOMIZE_CANVAS_Panel", "PopUp_PlayerSpeedRV_Panel",
                                        "PopUp_CashBriefcaseRV_Panel", "WatchAdsPanel", "NoAdsPanel", "PausedPanel",
                                        "TestAdOverlay"};
  int checked = 0;
  for (eng::Button* button : engine().FindObjectsOfType<eng::Button>(true)) {
    bool inPanel = false;
    for (eng::Transform* t = &button->transform(); t && !inPanel; t = t->Parent())
      inPanel = panels.count(t->gameObject().name) > 0;
    auto* rect = button->gameObject().GetComponent<eng::RectTransform>();
    if (inPanel || !rect) continue;
    const glm::vec4 r = rect->ScreenRect();
    const bool overlaps = r.x < close.x + close.z && close.x < r.x + r.z && r.y < close.y + close.w && close.y < r.y + r.w;
    EXPECT_FALSE(overlaps) << button->gameObject().name << " lies under the ad's close button";
    ++checked;
  }
  EXPECT_GE(checked, 8) << "settings, stores, upgrade, spin, style, pause, the boosts and offers";
}

TEST_F(AdOverlayTest, TheNoAdsNoticeComesOverTheOfferThatAskedAndTheCountdownShowsOverTheGame) {
  Tap("TestAdClose");  // the app-open ad
  game::GAdManager::inst(engine())->rewardedAd.reset();
  Find<game::NewUI_Manager>()->btnOpenPopUp_CashBriefcaseRV_Panel();
  Frames(2);
  Shot("hud_briefcase_offer", CentreOf("BriefcaseWatchAd"));
  Tap("BriefcaseWatchAd");
  EXPECT_TRUE(Object("NoAdsPanel")->ActiveSelf());
  Shot("hud_no_ads", CentreOf("NoAdsOk"));
  Tap("NoAdsOk");
  EXPECT_FALSE(Object("NoAdsPanel")->ActiveSelf());
  Tap("BriefcaseClose");
  EXPECT_FALSE(Object("PopUp_CashBriefcaseRV_Panel")->ActiveSelf());

  auto* timing = Find<game::AdsTiming>();
  timing->adTimer = 0.01f;
  Frames(70);
  EXPECT_EQ(TextOf("AdTimeText"), "4");
  EXPECT_TRUE(Object("AdMessageText")->ActiveInHierarchy());
  Shot("hud_countdown", {270, 480});
}

}  // namespace
}  // namespace testing_game
