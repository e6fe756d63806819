// Tiles that show in order: a fresh store shows its first one or two tiles, buying one shows what
// waited for it (with a pop and the view's attention), a restart shows the same tiles, a save with
// progress on a later tile keeps it, and a scene whose order is broken fails to load by name.
#include <engine/registry.h>
#include <engine/scene_loader.h>
#include <engine/tween.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "expansion/RevealAfter.h"
#include "game_test_context.h"
#include "movement/PlayerController.h"
#include "register.h"

namespace testing_game {
namespace {

using Names = std::set<std::string>;

class RevealTest : public GameTest {
 protected:
  /// The tiles a player sees: unlock points and hiring desks on the floor now.
  Names Showing() {
    Names out;
    for (const eng::GameObject* go : engine().Objects())
      if (!go->transform().Parent() && go->ActiveInHierarchy() && !go->IsMarkedForDestroy() &&
          (go->name.starts_with("BuyPoint_") || go->name == "HelperDesk"))
        out.insert(go->name);
    return out;
  }
  void Open(const std::string& scene) {
    std::string error;
    ASSERT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    Frames(2);
  }
  /// Stands on the tile with coins enough until it is paid.
  void Buy(const std::string& name) {
    eng::GameObject* tile = engine().Find(name);
    ASSERT_NE(tile, nullptr) << name << " does not show";
    Find<game::GameManager>()->collectedMoney = 5000;
    auto& keeper = *Find<game::PlayerControllerBase>();
    const glm::vec3 at = tile->transform().Position();
    keeper.transform().SetPosition({at.x, 0, at.z});
    keeper.controller->Move({0, -0.01f, 0});
    for (int i = 0; i < 400 && engine().Find(name); ++i) Frames(1);
    ASSERT_EQ(engine().Find(name), nullptr) << name << " still there";
    keeper.transform().SetPosition({at.x + 3, 0, at.z - 3.5f});  // off the floor it opened
    Frames(2);
  }
};

TEST_F(RevealTest, AFreshStoreShowsItsFirstTilesBuyingShowsTheNextWithAPopAndARestartShowsTheSame) {
  struct Case {
    const char* scene;
    Names first;
    std::vector<const char*> buy;
    Names then;
    const char* popped;  // one of `then` that appeared with the last purchase
  } cases[] = {
      {"Game", {"BuyPoint_Banana", "BuyPoint_Milk"}, {"BuyPoint_Banana", "BuyPoint_Milk", "BuyPoint_Corn"},
       {"BuyPoint_Chicken", "BuyPoint_Egg"}, "BuyPoint_Egg"},
      {"Store_2", {"BuyPoint_Milk", "BuyPoint_Carrot"}, {"BuyPoint_Milk"}, {"BuyPoint_Carrot", "BuyPoint_Corn"},
       "BuyPoint_Corn"},
      {"Store_3", {"BuyPoint_Wheat", "BuyPoint_Tomato"}, {"BuyPoint_Wheat"}, {"BuyPoint_Tomato", "BuyPoint_Orange"},
       "BuyPoint_Orange"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    LaunchIntoStore();
    prefs().DeleteAll();  // a fresh save for each store
    Open(c.scene);
    EXPECT_EQ(Showing(), c.first);
    for (const char* tile : c.buy) Buy(tile);
    EXPECT_EQ(Showing(), c.then);
    eng::GameObject* popped = engine().Find(c.popped);
    ASSERT_NE(popped, nullptr);
    EXPECT_GT(eng::tween::CountOn(popped->transform()), 0) << "it appears with a pop";
    game::TileAttention seen;
    ASSERT_TRUE(game::RecentlyRevealed(engine(), &seen));
    EXPECT_TRUE(c.then.count(seen.name)) << seen.name << ": the view turns to what appeared";
    Simulate(game::TileAttention::kSeconds + 0.5);
    EXPECT_FALSE(game::RecentlyRevealed(engine(), nullptr)) << "for a moment only";

    engine().prefs().Save();
    LaunchIntoStore();
    Open(c.scene);
    EXPECT_EQ(Showing(), c.then) << "after a restart";
  }
}

// A save from before a tile waited for anything keeps what its player had: a part-paid tile, a
// bought one and a hired helper's desk show whatever they wait for.
TEST_F(RevealTest, ATileWithProgressOfItsOwnShowsWhateverItWaitsFor) {
  struct Case {
    const char* scene;
    const char* key;
    const char* shows;   // the tile that shows, or "" when it is bought and gone
    const char* opened;  // what must be open
  } cases[] = {
      {"Game", "6PurchaseAmount", "BuyPoint_Farmer", ""},
      {"Game", "7Unlocked", "", "CashierSpot"},
      {"Store_2", "31Helper", "HelperDesk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    LaunchIntoStore();
    prefs().DeleteAll();
    if (std::string(c.key).ends_with("PurchaseAmount")) prefs().SetInt(c.key, 400);
    else prefs().SetString(c.key, "True");
    Open(c.scene);
    const Names showing = Showing();
    if (*c.shows) {
      EXPECT_TRUE(showing.count(c.shows));
    }
    if (*c.opened) {
      EXPECT_TRUE(Object(c.opened)->ActiveInHierarchy());
    }
    EXPECT_TRUE(showing.count(std::string(c.scene) == "Game" ? "BuyPoint_Banana" : "BuyPoint_Milk")) << "the first tiles too";
  }
}

// ---- the load-time check, on small scene files -----------------------------------------------------

class RevealCheckAtLoad : public ::testing::Test {
 protected:
  /// Loads a scene of two unlock tiles A and B, a plain object Shelf, a switched-off object Off and
  /// the given rules; the load error, or "" when it loads.
  RevealCheckAtLoad() { game::RegisterGameComponents(engine_.registry()); }
  std::string Load(const std::string& rules) {
    std::filesystem::create_directories(data_.path() / "scenes");
    std::filesystem::create_directories(data_.path() / "templates");
    std::ofstream(data_.path() / "scenes" / "Shop.json") << R"({"objects": [
      {"name": "Door", "components": [{"type": "CustomerSpawner_Store1"}]},
      {"name": "Coins", "components": [{"type": "MoneyAnimation"}]},
      {"name": "A", "tag": "BuyPoint", "components": [{"type": "BuyPoint_Store1", "srNo_Store1": 91, "purchaseAmount_Store1": 100}]},
      {"name": "B", "tag": "BuyPoint", "components": [{"type": "BuyPoint_Store1", "srNo_Store1": 92, "purchaseAmount_Store1": 200}]},
      {"name": "Shelf"},
      {"name": "Off", "active": false},
      {"name": "Rules", "components": [)" + rules + R"(]}
    ]})";
    auto source = std::make_unique<eng::JsonSceneSource>(data_.path());
    game::AddSceneChecks(*source);
    engine_.SetSceneSource(std::move(source));
    engine_.SetBuildList({"Shop"});
    std::string error;
    engine_.LoadSceneImmediate("Shop", &error);
    return error;
  }
  TempDir data_;
  eng::Engine engine_;
};

TEST_F(RevealCheckAtLoad, AGoodOrderLoadsWithTheWaitingTileHidden) {
  ASSERT_EQ(Load(R"({"type": "RevealAfter", "tile": "#B", "after": ["#A"]})"), "");
  EXPECT_TRUE(engine_.FindIncludingInactive("A")->ActiveInHierarchy());
  EXPECT_FALSE(engine_.FindIncludingInactive("B")->ActiveInHierarchy());
}

TEST_F(RevealCheckAtLoad, BadNamesLoopsAndSwitchedOffTilesAreRefusedByName) {
  struct Case {
    const char* rules;
    const char* error;
  } cases[] = {
      {R"({"type": "RevealAfter", "tile": "#B", "after": ["#Nope"]})", "Shop.json: /Rules/RevealAfter.after: no object at '#Nope'"},
      {R"({"type": "RevealAfter", "tile": "#B", "after": ["#Shelf"]})",
       "Shop.json: /Rules/RevealAfter (B).after[0]: Shelf is not an unlock tile"},
      {R"({"type": "RevealAfter", "tile": "#B", "after": ["#B"]})",
       "Shop.json: /Rules/RevealAfter (B).after[0]: the tile waits for itself"},
      {R"({"type": "RevealAfter", "tile": "#A", "after": ["#B"]}, {"type": "RevealAfter", "tile": "#B", "after": ["#A"]})",
       "Shop.json: /A: never shows from a fresh save: it waits for B, which comes after it"},
      {R"({"type": "RevealAfter", "tile": "#B", "after": ["#A"]}, {"type": "RevealAfter", "tile": "#B", "after": []})",
       "Shop.json: /Rules/RevealAfter (B): the tile already has a rule"},
      {R"({"type": "RevealAfter", "tile": "#Off", "after": ["#A"]})",
       "Shop.json: /Rules/RevealAfter (Off): the tile is switched off in the scene file; the rule decides when it shows"},
      {R"({"type": "RevealAfter", "after": ["#A"]})", "Shop.json: /Rules/RevealAfter.tile: names no object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    const std::string error = Load(c.rules);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace testing_game
