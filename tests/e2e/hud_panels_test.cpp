// Every HUD panel, window and notice of every store, opened through the driver, with each of its
// buttons tapped: none may lie under another HUD element, on small, tall and old phones held upright
// or sideways.
#include "driver_process.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace e2e {
namespace {

using nlohmann::json;

struct Panel {
  const char* name;
  json open;  ///< the driver command that opens it
};

std::set<std::string> ActiveButtons(DriverProcess& game) {
  std::set<std::string> names;
  const json list = game.Send(R"({"cmd":"list"})");
  for (const auto& b : list["buttons"])
    if (b["active"] == true) names.insert(b["name"].get<std::string>());
  return names;
}

json Call(const char* type, const char* op) { return {{"cmd", "call"}, {"type", type}, {"op", op}}; }
json TapCmd(const char* object) { return {{"cmd", "tap"}, {"object", object}}; }

TEST(HudPanels, EveryButtonOfEveryOpenPanelTakesItsTapInEveryStoreAndOrientation) {
  const std::vector<Panel> panels = {
      {"settings window", TapCmd("SettingsButton")},
      {"stores menu", TapCmd("StoreButton")},
      {"upgrade menu", Call("NewUI_Manager", "btnOpenUpgradeMenuPanel")},
      {"daily spin", Call("NewUI_Manager", "btnOpenDailySpinScreenPanel")},
      {"customise", TapCmd("OpenCustomiseButton")},
      {"speed offer", Call("NewUI_Manager", "btnOpenPopUp_PlayerSpeedRV_Panel")},
      {"briefcase offer", Call("NewUI_Manager", "btnOpenPopUp_CashBriefcaseRV_Panel")},
      {"watch-ads notice", Call("NewUI_Manager", "OpenWatchAdsNotice")},
      {"no-ads notice", Call("NewUI_Manager", "OpenNoAdsNotice")},
      {"pause overlay", TapCmd("PauseButton")},
  };
  const json hiring = Call("HelperBuy_UpgradePoint", "OpenWindow");
  for (const char* size : {"540x960", "1170x2532", "2532x1170", "640x1136"}) {
    const std::string save = FreshDir();
    DriverProcess game(save, {"--size", size});
    game.Send(R"({"cmd":"step","seconds":9.1})");
    game.Send(R"({"cmd":"step","seconds":125})");  // the upgrade and spin buttons are out
    for (const char* scene : {"Game", "Store_2", "Store_3"}) {
      std::vector<Panel> here = panels;
      if (std::string(scene) == "Store_2") here.push_back({"hiring window", hiring});
      for (const Panel& panel : here) {
        SCOPED_TRACE(std::string(size) + " " + scene + " " + panel.name);
        auto reopen = [&] {
          if (game.Send(R"({"cmd":"state"})")["scene"] != scene) game.SendJson({{"cmd", "load"}, {"scene", scene}});
          game.Send(R"({"cmd":"frames","n":2})");
          const std::set<std::string> before = ActiveButtons(game);
          json opened = game.SendJson(panel.open);
          EXPECT_TRUE(opened["ok"]) << opened.dump();
          game.Send(R"({"cmd":"frames","n":2})");
          std::vector<std::string> added;
          for (const std::string& name : ActiveButtons(game))
            if (!before.count(name)) added.push_back(name);
          return added;
        };
        // Start from a closed HUD: a fresh load of the store.
        game.SendJson({{"cmd", "load"}, {"scene", scene}});
        const std::vector<std::string> buttons = reopen();
        EXPECT_FALSE(buttons.empty()) << "the panel shows buttons";
        bool first = true;
        for (const std::string& button : buttons) {
          if (!first) {
            game.SendJson({{"cmd", "load"}, {"scene", scene}});
            reopen();
          }
          first = false;
          json tap = game.SendJson({{"cmd", "tap"}, {"object", button}});
          const std::string error = tap.value("error", "");
          EXPECT_EQ(error.find("covered"), std::string::npos) << button << ": " << error;
          // A tap may start an ad or load a store; close what it opened before the next one.
          game.Send(R"({"cmd":"ads","action":"close"})");
          game.Send(R"({"cmd":"frames","n":2})");
        }
      }
    }
    game.Quit();
    std::filesystem::remove_all(save);
  }
}

}  // namespace
}  // namespace e2e
