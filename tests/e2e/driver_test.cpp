// The program end to end through its driver protocol: loading, money keys, buying a store and
// resuming it in a new run.
#include "driver_process.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace e2e {
namespace {

using nlohmann::json;


// Two processes share one save folder, one after the other. The first must have quit before the
// second starts, so what the second shows can come only from disk.
TEST(Driver, LoadsTheGrocerKeysMoneyBuysStoreThreeAndResumesThere) {
  const std::string save = FreshDir();
  {
    DriverProcess game(save);
    json s = game.Send(R"({"cmd":"state"})");
    ASSERT_TRUE(s["ok"]);
    EXPECT_EQ(s["scene"], "Loading");
    // The loading scene has no balance yet, so the driver answers null rather than 0.
    EXPECT_TRUE(s["money"].is_null());

    // Long enough to get past the loading scene into the store.
    game.Send(R"({"cmd":"step","seconds":9.1})");
    s = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(s["scene"], "Game");
    EXPECT_EQ(s["money"], 100);
    EXPECT_EQ(s["moneyText"], "$100");

    game.Send(R"({"cmd":"key","key":"M"})");
    // A key press is handled in the next frame, so one frame must run before the state shows 100 +
    // 500 = 600.
    game.Send(R"({"cmd":"frames","n":1})");
    s = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(s["money"], 600);
    json prefs = game.Send(R"({"cmd":"prefs"})");
    // Compares the whole entry, so a balance stored under another type would fail too.
    EXPECT_EQ(prefs["prefs"]["MoneyAmount"], (json{{"type", "int"}, {"value", 600}}));

    game.Send(R"({"cmd":"key","key":"P"})");
    game.Send(R"({"cmd":"frames","n":1})");
    // P empties the stored keys while the running game keeps its 600. The keys checked after the
    // purchase must therefore have been written again.
    EXPECT_TRUE(game.Send(R"({"cmd":"prefs"})")["prefs"].empty());
    EXPECT_EQ(game.Send(R"({"cmd":"state"})")["money"], 600) << "the wipe leaves the balance";

    // 600 + 1900 = 2500, then buy store 3 through the menu.
    EXPECT_TRUE(game.Send(R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":1900})")["ok"]);
    // Opens the store menu. Pizza_Store is inactive until then and a tap on it would be refused.
    EXPECT_TRUE(game.Send(R"({"cmd":"tap","object":"StoreButton"})")["ok"]);
    json tap = game.Send(R"({"cmd":"tap","object":"Pizza_Store"})");
    ASSERT_TRUE(tap["ok"]) << tap.dump();
    game.Send(R"({"cmd":"frames","n":2})");
    s = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(s["scene"], "Store_3");
    // 2500 less the store's price of 2000.
    EXPECT_EQ(s["money"], 500);
    prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
    EXPECT_EQ(prefs["HasVisitedStore_3"]["value"], 1);
    EXPECT_EQ(prefs["LastScene"], (json{{"type", "string"}, {"value", "Store_3"}}));
    EXPECT_EQ(game.Quit(), 0);
  }
  {
    DriverProcess game(save);
    game.Send(R"({"cmd":"step","seconds":9.1})");
    json s = game.Send(R"({"cmd":"state"})");
    // The new process goes through loading and lands in the store named by LastScene, not in the
    // first one.
    EXPECT_EQ(s["scene"], "Store_3");
    EXPECT_EQ(s["money"], 500);
    game.Quit();
  }
  std::filesystem::remove_all(save);
}

// The bad lines are sent before any step, while the loading scene is running. That is why
// AddMoney, valid in the store, is answered with "no GameManager" here.
TEST(Driver, BadCommandsGetErrorAnswersAndTheGameCarriesOn) {
  const std::string save = FreshDir();
  DriverProcess game(save);
  // (command line, error fragment)
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "not a JSON object"},
      {"[1,2]", "expected {\"cmd\""},
      {R"({"cmd":"fly"})", "unknown command"},
      {R"({"cmd":"step"})", "seconds"},
      {R"({"cmd":"step","seconds":-1})", "seconds"},
      {R"({"cmd":"frames","n":1.5})", "whole"},
      {R"({"cmd":"key","key":"F12"})", "unknown key"},
      {R"({"cmd":"pointer","action":"wave","x":1,"y":2})", "down, move or up"},
      {R"({"cmd":"tap","object":"Nope"})", "no object"},
      {R"({"cmd":"tap","object":"Progress_text"})", "not a HUD button"},
      {R"({"cmd":"call","type":"Nope","op":"X"})", "unknown component type"},
      {R"({"cmd":"call","type":"GameManager","op":"AddMoney"})", "no GameManager"},
      {R"({"cmd":"load","scene":"../../etc"})", "no scene"},
      {R"({"cmd":"inspect","name":"Nope"})", "no object"},
  };
  for (auto& [line, fragment] : cases) {
    json answer = game.Send(std::string(line));
    // A dead child gives null and an unparsable answer gives a discarded value; neither is an
    // object, so both stop the test here.
    ASSERT_TRUE(answer.is_object()) << line;
    EXPECT_EQ(answer["ok"], false) << line;
    EXPECT_NE(answer.value("error", "").find(fragment), std::string::npos) << line << " -> " << answer.dump();
  }
  // The same process must still reach the store after all the refused lines.
  json s = game.Send(R"({"cmd":"step","seconds":9.1})");
  EXPECT_TRUE(s["ok"]);
  // A locked store's button cannot be tapped; an inactive panel's button neither.
  EXPECT_NE(game.Send(R"({"cmd":"tap","object":"Pizza_Store"})")["error"].get<std::string>().find("inactive"), std::string::npos);
  // With the menu open the button is active, so the reason for refusal changes from inactive to
  // not interactable: the balance of 100 does not unlock it.
  game.Send(R"({"cmd":"tap","object":"StoreButton"})");
  EXPECT_NE(game.Send(R"({"cmd":"tap","object":"Pizza_Store"})")["error"].get<std::string>().find("not interactable"),
            std::string::npos);
  json log = game.Send(R"({"cmd":"log"})");
  EXPECT_TRUE(log["ok"]);
  json inspect = game.Send(R"({"cmd":"inspect","name":"MoneyLabel"})");
  // The balance is still the starting one, so no refused command changed it.
  EXPECT_EQ(inspect["text"], "$100");
  EXPECT_EQ(inspect["layer"], 5);
  EXPECT_EQ(game.Quit(), 0);
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(Driver, AJoystickWalkMovesSeventeenUnitsASecondAndWallsStopIt) {
  const std::string save = FreshDir();
  DriverProcess game(save);
  game.Send(R"({"cmd":"step","seconds":9.2})");
  nlohmann::json s = game.Send(R"({"cmd":"state"})");
  // A copy, because s is overwritten by the next answer.
  const auto start = s["player"]["position"];
  // Pulls the stick along x alone, so z must stay put and the player must face 90 degrees.
  s = game.Send(R"({"cmd":"walk","dx":100,"dy":0,"seconds":1})");
  ASSERT_TRUE(s["ok"]) << s.dump();
  EXPECT_NEAR(s["player"]["position"][0].get<double>() - start[0].get<double>(), 17, 0.5);
  EXPECT_NEAR(s["player"]["position"][2].get<double>(), start[2].get<double>(), 1e-3);
  EXPECT_NEAR(s["player"]["facing"].get<double>(), 90, 0.01);
  EXPECT_TRUE(s["player"]["grounded"]);
  // Two free seconds would cover about 34 units, so a final x below 15 means the wall held.
  s = game.Send(R"({"cmd":"walk","dx":100,"dy":0,"seconds":2})");
  EXPECT_LT(s["player"]["position"][0].get<double>(), 15) << "the east wall stops it";
  s = game.Send(R"({"cmd":"teleport","x":-5,"z":-5})");
  EXPECT_NEAR(s["player"]["position"][0].get<double>(), -5, 1e-3);
  // A target outside the store is refused with an error answer rather than clamped to the nearest
  // spot.
  EXPECT_FALSE(game.Send(R"({"cmd":"teleport","x":500,"z":0})")["ok"]);
  game.Send(R"({"cmd":"load","scene":"Store_2"})");
  // Read straight after the load with no step in between, so entering Store_2 itself must have
  // stored the speed.
  auto prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
  EXPECT_EQ(prefs["speed2"], (nlohmann::json{{"type", "float"}, {"value", 17.0}}));
  game.Quit();
  std::filesystem::remove_all(save);
}

// "list" names what a script can tap and call: the HUD buttons with their state and clicks, and the
// operations of the component types in the running scene; what it lists is what tap and call take.
TEST(Driver, ListAnswersTheButtonsAndOperationsOfTheRunningScene) {
  const std::string save = FreshDir();
  DriverProcess game(save);
  nlohmann::json l = game.Send(R"({"cmd":"list"})");
  ASSERT_TRUE(l["ok"]) << l.dump();
  EXPECT_EQ(l["scene"], "Loading");
  EXPECT_TRUE(l["buttons"].empty()) << "the loading scene has no HUD buttons";
  EXPECT_FALSE(l["operations"].contains("GameManager")) << "only the running scene's types";

  game.Send(R"({"cmd":"step","seconds":9.1})");
  l = game.Send(R"({"cmd":"list"})");
  EXPECT_EQ(l["scene"], "Game");
  // Captures l by reference, so after a new list command it searches the new answer. A missing
  // button gives null, which the checks below tell apart from an inactive one.
  auto button = [&](const std::string& name) {
    for (const auto& b : l["buttons"])
      if (b["name"] == name) return b;
    return nlohmann::json();
  };
  // The whole object is compared, so a missing, extra or changed field fails, including the
  // operation the click calls.
  EXPECT_EQ(button("SettingsButton"),
            (nlohmann::json{{"name", "SettingsButton"}, {"active", true}, {"interactable", true},
                            {"onClick", {{{"type", "CanvasUiManager"}, {"op", "OpenSettingsWindow"}}}}}));
  EXPECT_EQ(button("MusicButton")["active"], false) << "inside the closed settings window";
  EXPECT_EQ(button("Cafe_Store")["interactable"], false) << "3000 not reached with 100";
  for (const char* name : {"StoreButton", "SoundButton", "ReloadButton", "Grocer_Store", "Pizza_Store"})
    EXPECT_FALSE(button(name).is_null()) << name;

  // Refers into l, so it may be used only until l is assigned again below.
  const auto& ops = l["operations"];
  ASSERT_TRUE(ops.contains("GameManager")) << ops.dump();
  // Searches the list so the order of operations does not matter. The true means that the
  // operation takes an argument.
  EXPECT_NE(std::find(ops["GameManager"].begin(), ops["GameManager"].end(),
                      nlohmann::json{{"op", "AddMoney"}, {"arg", true}}),
            ops["GameManager"].end())
      << ops["GameManager"].dump();
  EXPECT_TRUE(ops.contains("Joystick"));
  // Every listed button can be tapped once it is active, and a listed operation can be called.
  EXPECT_TRUE(game.Send(R"({"cmd":"tap","object":"SettingsButton"})")["ok"]);
  // The earlier answer is a snapshot from before the tap, so a new one is needed to see the
  // settings window's buttons become active.
  l = game.Send(R"({"cmd":"list"})");
  EXPECT_EQ(button("MusicButton")["active"], true);
  EXPECT_TRUE(game.Send(R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":5})")["ok"]);
  // Waits for the process to end, so the folder is no longer in use when it is removed.
  game.Quit();
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace e2e
