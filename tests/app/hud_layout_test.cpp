// The shipped HUD laid out on four phones (small, tall portrait, tall landscape, old), in every
// store, from a fresh save and from one with everything bought: the HUD's buttons never overlap
// and stay on screen, and every panel's buttons (its close button among them) lie inside the
// screen and clear of the banner at the bottom, with the money still in sight.
#include <gtest/gtest.h>

#include <engine/ads.h>
#include <engine/hud.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "window/ad_overlay.h"
#include "window/hud_rects.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{540, 960}, {1170, 2532}, {2532, 1170}, {640, 1136}};

struct Panel {
  const char* name;
  const char* root;   ///< the panel's object
  const char* close;  ///< the button that closes it (none: the hiring window closes when you step off)
  json open;          ///< the driver command that opens it
};

json Call(const char* type, const char* op) { return {{"cmd", "call"}, {"type", type}, {"op", op}}; }
json TapCmd(const char* object) { return {{"cmd", "tap"}, {"object", object}}; }

const std::vector<Panel>& Panels() {
  // Built on the first call and then shared, so a caller that wants more panels has to add them to
  // its own copy.
  static const std::vector<Panel> panels = {
      {"settings window", "settingsPanel", "CloseSettings", TapCmd("SettingsButton")},
      {"stores menu", "storeMenu", "CloseStores", TapCmd("StoreButton")},
      {"upgrade menu", "UpgradeMenuPanel", "UpgradeMenuPanelClose", Call("NewUI_Manager", "btnOpenUpgradeMenuPanel")},
      {"daily spin", "DailySpinScreenPanel", "DailySpinScreenPanelClose", Call("NewUI_Manager", "btnOpenDailySpinScreenPanel")},
      {"customise", "CUSTOMIZE_CANVAS_Panel", "CUSTOMIZE_CANVAS_PanelClose", TapCmd("OpenCustomiseButton")},
      {"speed offer", "PopUp_PlayerSpeedRV_Panel", "PopUp_PlayerSpeedRV_PanelClose",
       Call("NewUI_Manager", "btnOpenPopUp_PlayerSpeedRV_Panel")},
      {"briefcase offer", "PopUp_CashBriefcaseRV_Panel", "BriefcaseClose",
       Call("NewUI_Manager", "btnOpenPopUp_CashBriefcaseRV_Panel")},
      {"watch-ads notice", "WatchAdsPanel", "WatchAdsClose", Call("NewUI_Manager", "OpenWatchAdsNotice")},
      {"no-ads notice", "NoAdsPanel", "NoAdsOk", Call("NewUI_Manager", "OpenNoAdsNotice")},
      {"pause overlay", "PausedPanel", "ResumeButton", TapCmd("PauseButton")},
  };
  return panels;
}

// The random number keeps the saves of test runs going on at the same time apart.
std::string FreshDir(const std::string& what) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("shopgame-layout-" + what + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir.string();
}

// Both rectangles are x, y, width, height. Each side may stick out by half a pixel to allow for
// rounding, so on a screen 540 wide a right edge at 540.5 still counts as inside.
bool Inside(const glm::vec4& r, const glm::vec4& area) {
  constexpr float e = 0.5f;
  return r.x >= area.x - e && r.y >= area.y - e && r.x + r.z <= area.x + area.z + e && r.y + r.w <= area.y + area.w + e;
}

std::string Show(const glm::vec4& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.z)) + " x " +
         std::to_string(int(r.w)) + ")";
}

// Runs the game headless at one screen size and steers it through the driver's JSON commands.
// Start must come first, then Load for each store; the rectangles are then read straight from the
// engine's objects. One bought save is shared by the suite, while the runtime, the driver and the
// working save belong to a single Start and end with TearDown.
class HudLayout : public ::testing::Test {
 protected:
  // One save with everything bought, played by the autopilot, for the whole suite.
  static void SetUpTestSuite() {
    bought_ = new std::string(FreshDir("bought"));
    // The fixed seed keeps the playthrough the same from run to run. The log goes into the save
    // folder itself, so it is copied along with the save.
    const std::string command = std::string(SHOPGAME_BINARY) + " --headless --autopilot --until all --seed 1 --save-dir " +
                                *bought_ + " > " + *bought_ + "/autopilot.log 2>&1";
    // A failed run is only noted here. Start reports it when a case first needs the bought save,
    // and its message names the log.
    boughtOk_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the suite.
    std::error_code ec;
    fs::remove_all(*bought_, ec);
    delete bought_;
  }

  // The assertions in here only leave this method, so the caller has to check HasFatalFailure
  // before it touches the runtime or the driver.
  void Start(Size size, bool everythingBought) {
    save_ = FreshDir("run");
    if (everythingBought) {
      ASSERT_TRUE(boughtOk_) << "the autopilot did not buy everything; see " << *bought_ << "/autopilot.log";
      // Each run plays on its own copy, so the shared save stays as the autopilot left it for the
      // next screen size.
      fs::copy(*bought_, save_, fs::copy_options::recursive);
      // A lock file copied along would belong to the autopilot's finished run and not to this one.
      // Removing it is no error when there is none.
      fs::remove(fs::path(save_) / "prefs.sqlite3.lock");
    }
    app::Options options;
    options.headless = true;
    options.saveDir = save_;
    options.seed = 1;
    options.width = size.w;
    options.height = size.h;
    std::string error;
    runtime_ = app::GameRuntime::Create(options, &error);
    ASSERT_TRUE(runtime_) << error;
    engine().screen().SetSize(size.w, size.h);
    app::AddAdOverlay(engine());
    driver_ = std::make_unique<app::Driver>(*runtime_);
    Send({{"cmd", "step"}, {"seconds", 9.2}});
    // The app-open ad over the first frames: its card on screen, clear of its close button.
    if (eng::GameObject* card = engine().Find("TestAdCard")) {
      const glm::vec4 box = RectOf(*card), close = RectOf(*engine().Find("TestAdClose"));
      EXPECT_TRUE(Inside(box, Screen())) << "the ad's card " << Show(box) << " is cut by the screen's edge";
      EXPECT_FALSE(app::RectsOverlap(box, close)) << "the ad's card " << Show(box) << " runs under its close button";
    } else {
      ADD_FAILURE() << "the app-open ad shows at the start";
    }
    // The opening ad has been measured by now and is closed before the long step.
    Send({{"cmd", "ads"}, {"action", "close"}});
    Send({{"cmd", "step"}, {"seconds", 125}});  // the upgrade and spin buttons are out
  }
  // The driver was built on the runtime, so it goes first. The test calls this after each size and
  // the framework calls it once more at the end; the second time the pointers are already empty
  // and the folder is gone, which does no harm.
  void TearDown() override {
    driver_.reset();
    runtime_.reset();
    std::error_code ec;
    if (!save_.empty()) fs::remove_all(save_, ec);
  }

  // Handle wants a quit flag, but no command sent here needs its answer, so it is dropped.
  json Send(const json& command) {
    bool quit = false;
    return driver_->Handle(command.dump(), quit);
  }
  eng::Engine& engine() { return runtime_->engine(); }

  // A store loaded afresh (no panel open), with no full-screen ad over it and the banner up.
  void Load(const std::string& scene) {
    Send({{"cmd", "load"}, {"scene", scene}});
    Send({{"cmd", "frames"}, {"n", 2}});
    // At most 40 tries of a quarter second, so ten seconds of game time. A full-screen ad can come
    // up during a step, so each try closes one before it steps on.
    for (int i = 0; i < 40 && !BannerShown(); ++i) {
      Send({{"cmd", "ads"}, {"action", "close"}});
      Send({{"cmd", "step"}, {"seconds", 0.25}});
    }
    ASSERT_TRUE(BannerShown()) << "the banner is on screen";
    Send({{"cmd", "frames"}, {"n", 2}});
  }
  // A banner under a full-screen ad does not count as shown, which is what keeps Load closing ads
  // until none is left.
  bool BannerShown() {
    eng::GameObject* banner = engine().Find("TestAdBanner");
    eng::GameObject* full = engine().Find("TestAdFullScreen");
    return banner && !full;
  }
  glm::vec4 Banner() { return RectOf(*engine().Find("TestAdBanner")); }
  glm::vec4 Screen() { return {0, 0, engine().screen().width, engine().screen().height}; }
  // The object must have a RectTransform, since the pointer is used unchecked.
  static glm::vec4 RectOf(eng::GameObject& go) { return go.GetComponent<eng::RectTransform>()->ScreenRect(); }

  // Active buttons of the game's HUD (not the ad overlay's) under `root`, or everywhere.
  std::map<std::string, glm::vec4> ActiveButtons(eng::GameObject* root = nullptr) {
    std::map<std::string, glm::vec4> out;
    for (eng::Button* button : engine().FindObjectsOfType<eng::Button>()) {
      eng::GameObject& go = button->gameObject();
      bool under = root == nullptr, overlay = false;
      // The walk starts at the button itself and goes up to the top of the tree, so a button that
      // is the root also counts as under it. Without a root, the flag is true from the start.
      for (eng::Transform* t = &go.transform(); t; t = t->Parent()) {
        under |= &t->gameObject() == root;
        overlay |= t->gameObject().name == "TestAdOverlay";
      }
      // The map is keyed by name, so buttons that share a name leave one entry, and its size
      // counts names.
      if (under && !overlay && go.ActiveInHierarchy() && go.GetComponent<eng::RectTransform>()) out[go.name] = RectOf(go);
    }
    return out;
  }

  // Static because the suite's set-up and tear-down are static; a new fixture object for another
  // test would see the same save.
  static inline std::string* bought_ = nullptr;
  static inline bool boughtOk_ = false;
  std::string save_;
  std::unique_ptr<app::GameRuntime> runtime_;
  std::unique_ptr<app::Driver> driver_;
};

// Four sizes, two saves and three stores make 24 rounds. Each round checks the bare HUD first and
// then every panel, loading the store again before each one.
TEST_F(HudLayout, HudButtonsNeitherOverlapNorLeaveTheScreenAndEveryPanelsButtonsClearTheBanner) {
  for (const Size size : kSizes) {
    for (const bool bought : {false, true}) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (bought ? " everything bought" : " fresh"));
      Start(size, bought);
      // A failed assertion inside a helper does not stop this test, so it has to be asked for
      // after each Start and Load.
      if (HasFatalFailure()) return;
      for (const char* scene : {"Game", "Store_2", "Store_3"}) {
        SCOPED_TRACE(scene);
        Load(scene);
        if (HasFatalFailure()) return;
        const glm::vec4 screen = Screen(), banner = Banner();
        ASSERT_TRUE(Inside(banner, screen));

        // The HUD with no panel open: its buttons, shown now or later (the features and offers
        // come on timers), and the money pill share no pixel.
        std::map<std::string, glm::vec4> hud;
        for (const char* name : {"SettingsButton", "PauseButton", "StoreButton", "OpenUpgradesButton", "OpenSpinButton",
                                 "OpenCustomiseButton", "DoubleMoneyButton", "SpeedBoostButton", "CashOfferButton",
                                 "SpeedOfferButton", "MoneyPanel"}) {
          // Buttons that are still hidden are found as well, because one that comes out later must
          // not land on another.
          eng::GameObject* go = engine().FindIncludingInactive(name);
          ASSERT_NE(go, nullptr) << name;
          hud[name] = RectOf(*go);
        }
        EXPECT_GE(ActiveButtons().size(), 7u) << "settings, pause, stores, upgrade, spin, style and a boost show";
        // The inner loop starts after the outer one, so each pair is compared once: 11 names give
        // 55 pairs.
        for (auto a = hud.begin(); a != hud.end(); ++a) {
          EXPECT_TRUE(Inside(a->second, screen)) << a->first << " " << Show(a->second);
          EXPECT_FALSE(app::RectsOverlap(a->second, banner)) << a->first << " lies under the banner";
          for (auto b = std::next(a); b != hud.end(); ++b)
            EXPECT_FALSE(app::RectsOverlap(a->second, b->second)) << a->first << " " << Show(a->second) << " overlaps "
                                                                  << b->first << " " << Show(b->second);
        }
        // What the HUD says it covers includes each of those on screen.
        const std::vector<glm::vec4> covers = app::HudCoverRects(engine());
        for (const auto& [name, rect] : ActiveButtons()) {
          bool listed = false;
          // Lying inside a larger covered rectangle is enough; the button needs no entry of its
          // own.
          for (const glm::vec4& c : covers) listed |= Inside(rect, c);
          EXPECT_TRUE(listed) << name << " is missing from the HUD's covered rects";
        }

        // A copy, because the hiring window added below belongs to Store_2 alone and would
        // otherwise stay in the shared list for the rounds that follow.
        std::vector<Panel> panels = Panels();
        if (std::string(scene) == "Store_2")
          panels.push_back({"hiring window", "HelperWindow", nullptr, Call("HelperBuy_UpgradePoint", "OpenWindow")});
        for (const Panel& panel : panels) {
          SCOPED_TRACE(panel.name);
          // Loading the store is what closes the panel before, so its close button is only looked
          // for and not pressed.
          Load(scene);
          if (HasFatalFailure()) return;
          const json opened = Send(panel.open);
          EXPECT_TRUE(opened["ok"]) << opened.dump();
          Send({{"cmd", "frames"}, {"n", 2}});
          eng::GameObject* root = engine().Find(panel.root);
          ASSERT_NE(root, nullptr) << panel.root << " is open";
          // The banner's rectangle was measured before the panels, so the checks below mean
          // something only while the banner is still up.
          ASSERT_TRUE(BannerShown()) << "the banner stays while the panel is open";
          const std::map<std::string, glm::vec4> buttons = ActiveButtons(root);
          // The hiring window has no close button to look for, but its other buttons are still
          // checked below.
          if (panel.close) {
            EXPECT_TRUE(buttons.count(panel.close)) << panel.close << " shows";
          }
          if (std::string(panel.root) != "PausedPanel") {  // the pause overlay dims the whole screen
            const glm::vec4 box = RectOf(*root);
            EXPECT_TRUE(Inside(box, screen)) << panel.root << " " << Show(box) << " is cut by the screen's edge";
            EXPECT_FALSE(app::RectsOverlap(box, banner)) << panel.root << " " << Show(box) << " lies under the banner";
            const glm::vec4 pill = RectOf(*engine().Find("MoneyPanel"));
            EXPECT_FALSE(app::RectsOverlap(box, pill)) << panel.root << " " << Show(box) << " hides the money " << Show(pill);
          }
          // Checked one by one besides the panel's box, since a child can reach past its parent.
          // This also covers the pause overlay's buttons, whose box was skipped above.
          for (const auto& [name, rect] : buttons) {
            EXPECT_TRUE(Inside(rect, screen)) << name << " " << Show(rect) << " is cut by the screen's edge";
            EXPECT_FALSE(app::RectsOverlap(rect, banner)) << name << " " << Show(rect) << " lies under the banner " << Show(banner);
          }
        }
      }
      // Called by hand so that this size's game ends and its save folder is deleted before the
      // next Start replaces both; otherwise the folder would be left behind.
      TearDown();
    }
  }
}

}  // namespace
