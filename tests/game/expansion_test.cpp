// Unlock points, coin effects and the shopkeeper's touches and upgrades, in the real store scenes
// and in small scenes built here where a fault needs its own fixture.
#include <engine/audio.h>
#include <engine/effects.h>
#include <engine/hud.h>
#include <engine/navigation.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "core/Device.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "expansion/BuyPointFamily.h"
#include "expansion/MoneyAnimation.h"
#include "expansion/MoneyEffect.h"
#include "game_test_context.h"
#include "movement/PlayerController.h"
#include "player/Shopkeeper.h"
#include "production/FoodFamily.h"
#include "register.h"

namespace testing_game {
namespace {

using game::BuyPoint_Store1;

// ---- the shipped stores --------------------------------------------------------------------------

TEST(ShippedStores, UnlockPointsHaveUniqueSerialsAndPricesOfFiveRisingAlongEachPath) {
  std::vector<game::BuyPointEntry> points;
  std::string error;
  // Loading is asserted, not merely expected, because each check below reads the collected points
  // and would say nothing useful about an empty list.
  ASSERT_TRUE(game::CollectBuyPoints(app::DefaultDataDir(), {"Game", "Store_2", "Store_3"}, points, &error)) << error;
  EXPECT_TRUE(game::CheckSerialNumbersUnique(points, &error)) << error;
  std::map<std::string, std::vector<game::BuyPointEntry>> paths;  // one path per store section
  for (const auto& p : points) {
    // The sign needs its own check: 0 and -5 both leave no remainder when divided by 5, so the
    // next line alone would let them through.
    EXPECT_GT(p.price, 0) << p.path;
    EXPECT_EQ(p.price % 5, 0) << p.path;
    // The key joins scene and type, so two sections within one scene form separate paths and their
    // prices are not compared with each other.
    paths[p.scene + "/" + p.type].push_back(p);
  }
  ASSERT_EQ(paths.size(), 4u) << "store 1, both sections of store 2, store 3";
  for (auto& [name, path] : paths) {
    // Serial number gives the order along a path. Sorting by it first means the price comparison
    // does not depend on the order in which the points were collected.
    std::sort(path.begin(), path.end(), [](auto& a, auto& b) { return a.srNo < b.srNo; });
    // Starting at 1 compares each point with the one before it. The comparison is strict, so 100
    // followed by 100 fails, while a path with a single point passes without a comparison.
    for (std::size_t i = 1; i < path.size(); ++i) EXPECT_LT(path[i - 1].price, path[i].price) << path[i].path;
  }
  EXPECT_GE(paths["Game/BuyPoint_Store1"].front().price, 50);
  EXPECT_LE(paths["Game/BuyPoint_Store1"].front().price, 100);
}

// Serial 2 appears in Game and again in Store_3, with the unique 21 between them, so the clash has
// to be found across scenes and between entries that are not neighbours. The message starts with
// the later entry and ends with the earlier one that already held the number.
TEST(ShippedStores, ASerialNumberUsedInTwoStoresIsRefusedNamingBoth) {
  std::string error;
  EXPECT_FALSE(game::CheckSerialNumbersUnique(
      {{"Game", "/BuyPoint_Milk", 2, 250, "BuyPoint_Store1"},
       {"Store_3", "/BuyPoint_Wheat", 21, 150, "BuyPoint_Part3"},
       {"Store_3", "/BuyPoint_Old", 2, 90, "BuyPoint_Part3"}},
      &error));
  EXPECT_EQ(error, "Store_3.json: /BuyPoint_Old: srNo 2 is used by Game.json: /BuyPoint_Milk too");
}

// ---- the load-time check, on scenes built here ---------------------------------------------------

class PointCheckTest : public ::testing::Test {
 protected:
  PointCheckTest() { game::RegisterGameComponents(engine_.registry()); }
  // Objects are made detached and remembered in roots_, which is what Check hands over as the
  // scene. A test therefore controls exactly which objects the check is told about.
  eng::GameObject* Root(const std::string& name) {
    eng::GameObject* go = engine_.NewDetached(name);
    roots_.push_back(go);
    return go;
  }
  void Point(const std::string& name, int srNo, int price) {
    auto* p = Root(name)->AddComponent<BuyPoint_Store1>();
    p->srNo = srNo;
    p->purchaseAmount = price;
  }
  // Runs the load-time check directly on the collected roots, with no scene file involved.
  bool Check(std::string* error) { return game::CheckBuyPoints(engine_, roots_, error); }
  eng::Engine engine_;
  std::vector<eng::GameObject*> roots_;
};

// Each row changes one thing from the accepted first row, so a refusal can be put down to that one
// change. The point called Cheap stays at serial 1 and price 100 throughout, and Dear takes the
// values from the row.
TEST_F(PointCheckTest, PricesThatCouldNeverOpenDuplicateSerialsAndMissingPartnersAreRefusedByName) {
  struct Case {
    int secondSrNo, secondPrice;
    bool coins, spawner;
    const char* error;  // "" = accepted
  } cases[] = {
      {2, 150, true, true, ""},
      {2, 152, true, true, "/Dear/BuyPoint_Store1: price 152 is not a positive multiple of 5; the point could never open"},
      {2, 0, true, true, "/Dear/BuyPoint_Store1: price 0 is not a positive multiple of 5; the point could never open"},
      {2, -5, true, true, "/Dear/BuyPoint_Store1: price -5 is not a positive multiple of 5; the point could never open"},
      {1, 150, true, true, "/Dear/BuyPoint_Store1: srNo 1 is used by /Cheap/BuyPoint_Store1 too"},
      {2, 150, false, true, "the scene has unlock points but no MoneyAnimation for their coin flights"},
      {2, 150, true, false, "/Cheap/BuyPoint_Store1: the scene has no customer spawner of this point's section"},
  };
  for (const Case& c : cases) {
    // The engine is shared by all rows, so the list must be emptied here. Otherwise the points of
    // earlier rows, which reuse serial 1, would be reported as duplicates in later ones.
    roots_.clear();
    Point("Cheap", 1, 100);
    Point("Dear", c.secondSrNo, c.secondPrice);
    if (c.coins) Root("Coins")->AddComponent<game::MoneyAnimation>();
    if (c.spawner) Root("Door")->AddComponent<game::CustomerSpawner_Store1>();
    std::string error;
    // An empty expected text stands for acceptance, so the result must be true exactly when the
    // row has no message. The next line then also requires that an accepted scene leaves the error
    // string untouched.
    EXPECT_EQ(Check(&error), std::string(c.error).empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // A spawner of another section does not serve store 1's points.
  roots_.clear();
  Point("Cheap", 1, 100);
  Root("Coins")->AddComponent<game::MoneyAnimation>();
  // Same layout as the accepted case apart from the spawner's type. A check that looked for just
  // any customer spawner would pass this scene.
  Root("Door")->AddComponent<game::CustomerSpawner_Part3>();
  std::string error;
  EXPECT_FALSE(Check(&error));
}

TEST(PointCheckAtLoad, ASceneWithAPointButNoCoinFlightFailsToLoadNamingTheScene) {
  TempDir data;
  // The scene source is given a data folder with a scenes and a templates directory. The latter
  // stays empty, because this scene uses no templates.
  std::filesystem::create_directories(data.path() / "scenes");
  std::filesystem::create_directories(data.path() / "templates");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the engine reads the file. The JSON keys carry a _Store1 suffix that the C++ fields srNo and
  // purchaseAmount do not have.
  std::ofstream(data.path() / "scenes" / "Shop.json") << R"({"objects": [
    {"name": "Door", "components": [{"type": "CustomerSpawner_Store1"}]},
    {"name": "Tile", "tag": "BuyPoint", "components": [{"type": "BuyPoint_Store1", "srNo_Store1": 4, "purchaseAmount_Store1": 100}]}
  ]})";
  eng::Engine engine;
  game::RegisterGameComponents(engine.registry());
  auto source = std::make_unique<eng::JsonSceneSource>(data.path());
  // The checks must be added before the source is moved into the engine, since the local pointer
  // is null after the move.
  game::AddSceneChecks(*source);
  engine.SetSceneSource(std::move(source));
  engine.SetBuildList({"Shop"});
  std::string error;
  EXPECT_FALSE(engine.LoadSceneImmediate("Shop", &error));
  // The text is the one the direct check gives for missing coin flights, with the scene's file
  // name put in front by the load.
  EXPECT_EQ(error, "Shop.json: the scene has unlock points but no MoneyAnimation for their coin flights");
}

// ---- spending in the grocer ----------------------------------------------------------------------

class SpendTest : public GameTest {
 protected:
  void SetUp() override { LaunchIntoStore(); }
  // A point already marked for destruction counts as gone, even while its object can still be
  // found by name. Null therefore means bought or absent, which lets the tests use this as a loop
  // condition.
  BuyPoint_Store1* PointNamed(const std::string& name) {
    eng::GameObject* go = Object(name);
    return go && !go->IsMarkedForDestroy() ? go->GetComponent<BuyPoint_Store1>() : nullptr;
  }
  game::GameManager& Ledger() { return *Find<game::GameManager>(); }
  game::PlayerControllerBase& Keeper() { return *Find<game::PlayerControllerBase>(); }
  // Only x and z are taken from the argument; the height is set to 0. The tiny downward Move then
  // passes the new place through the character controller, which a bare change of the transform
  // would not do.
  void StandAt(glm::vec3 p) {
    Keeper().transform().SetPosition({p.x, 0, p.z});
    Keeper().controller->Move({0, -0.01f, 0});
  }
  void StepOff() { StandAt({-8, 0, -8}); }
  int Customers() { return int(engine().FindObjectsOfType<game::Customer_Store1>().size()); }
  // Counts plays since the history was last cleared, so a test that wants exact numbers has to
  // call ClearHistory first. The cast relies on the test engine running with the silent audio
  // backend.
  int Played(const std::string& clip) {
    auto& audio = static_cast<eng::SilentAudio&>(engine().audio());
    return int(std::count_if(audio.History().begin(), audio.History().end(), [&](auto& p) { return p.clip == clip; }));
  }
};

// Walks one purchase from first tick to opened shelf. Each tick moves 5 from the balance to the
// point, so 250 / 5 = 50 ticks, and the vibration, haptics and sound counts below must each be
// exactly 50.
TEST_F(SpendTest, APointPaidInFullOpensItsShelfPushesTheShopkeeperAndBringsOneCustomerAtOnce) {
  // Price 250, balance 1000: 50 ticks, 750 left.
  BuyPoint_Store1* point = PointNamed("BuyPoint_Milk");
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->purchaseAmount, 250);
  Ledger().collectedMoney = 1000;
  // A shelf shipped with its volume switched off must still get it on when bought live.
  eng::GameObject* shelf = Object("MilkShelf");
  shelf->GetComponent<eng::Collider>()->SetEnabled(false);
  // The position is copied now because the point is destroyed once it is paid off.
  const glm::vec3 at = point->transform().Position();
  // This counter is static and outlives single tests, so it is set to zero before counting, as are
  // the audio history and the haptics.
  game::Vibration::count = 0;
  static_cast<eng::SilentAudio&>(engine().audio()).ClearHistory();
  auto& haptics = *eng::HapticsOf(engine());
  haptics.Reset();
  StandAt(at);
  // The limit of 80 frames keeps a point that never opens from hanging the test; the assertions
  // after the loop then report it.
  for (int i = 0; i < 80 && PointNamed("BuyPoint_Milk"); ++i) {
    // Customer count and position are sampled before every frame, so that in the frame where the
    // point disappears they hold the state just before it opened.
    const int customers = Customers();
    const float x = Keeper().transform().Position().x;
    Frames(1);
    if (!PointNamed("BuyPoint_Milk")) {
      EXPECT_EQ(Customers(), customers + 1) << "one customer comes the frame the point opens";
      EXPECT_NEAR(Keeper().transform().Position().x, x + 2.5f, 0.01f);
    }
  }
  EXPECT_EQ(PointNamed("BuyPoint_Milk"), nullptr);
  EXPECT_EQ(Ledger().collectedMoney, 750);
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), 750);
  // The saved keys begin with the point's serial number, here 2. The default of -1 tells a stored
  // remainder of 0 from a key that was never written.
  EXPECT_EQ(prefs().GetInt("2PurchaseAmount", -1), 0);
  EXPECT_EQ(prefs().GetString("2Unlocked", ""), "True");
  EXPECT_TRUE(shelf->ActiveInHierarchy());
  EXPECT_TRUE(Object("MilkStation")->ActiveInHierarchy()) << "the shelf brings its production point";
  EXPECT_TRUE(shelf->GetComponent<eng::Collider>()->Enabled());
  EXPECT_EQ(game::Vibration::count, 50);
  EXPECT_EQ(haptics.Count(), 50);
  EXPECT_EQ(Played("BuyPoint"), 50);
  EXPECT_EQ(Played("Unlock"), 1);
  // The burst left the point before it went, and plays on.
  Frames(1);
  std::vector<eng::ParticleEffect*> loose;
  // An effect without a parent is one that has been detached from its point. Effects still
  // attached to other objects in the store are left out.
  for (auto* spray : engine().FindObjectsOfType<eng::ParticleEffect>())
    if (!spray->transform().Parent()) loose.push_back(spray);
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0]->PlayCount(), 1);
  EXPECT_TRUE(loose[0]->IsPlaying());
}

// A balance of 100 pays 20 ticks, taking the price from 250 to 150, and then the point goes on
// hold. The hold is cleared by leaving the tile, not by new money, which the test shows by adding
// 500 before the shopkeeper moves.
TEST_F(SpendTest, ABalanceThatRunsOutStallsThePointUntilTheShopkeeperStepsOffAndOn) {
  BuyPoint_Store1* point = PointNamed("BuyPoint_Milk");
  Ledger().collectedMoney = 100;
  StandAt(point->transform().Position());
  Simulate(1);
  EXPECT_EQ(point->purchaseAmount, 150) << "20 ticks";
  EXPECT_EQ(point->moneyAmountText->text, "150");
  ASSERT_TRUE(point->paidFill);
  // The fill's width is measured against its depth: (250 - 150) / 250 = 0.4.
  EXPECT_NEAR(point->paidFill->size.x, 0.4f * point->paidFill->size.z, 1e-4f) << "the tile shows 100 of 250 paid";
  EXPECT_EQ(prefs().GetInt("2PurchaseAmount", 0), 150);
  EXPECT_EQ(point->countAnimSpeed, game::kSlowTickSeconds) << "entered with more than 100 to pay";
  Ledger().AddMoney(500);
  Simulate(0.5);
  EXPECT_EQ(point->purchaseAmount, 150) << "money earned while standing there waits";
  EXPECT_TRUE(point->spendHeld);
  EXPECT_FALSE(point->Spending());
  StepOff();
  Simulate(0.2);
  EXPECT_FALSE(point->spendHeld);
  StandAt(point->transform().Position());
  Simulate(0.1);
  EXPECT_LT(point->purchaseAmount, 150) << "stepping on again resumes";
  // And a restart shows what was left.
  StepOff();
  Simulate(0.2);
  // The amount is read after stepping off, when payment has stopped, and copied because the
  // relaunch replaces the scene that owns the point.
  const int left = point->purchaseAmount;
  LaunchIntoStore();
  EXPECT_EQ(PointNamed("BuyPoint_Milk")->purchaseAmount, left);
}

// A tick needs some money but not a full 5. With 3 in hand, one tick leaves 3 - 5 = -2 and lowers
// the price from 100 to 95; the wait that follows shows that no further tick is paid from a
// negative balance.
TEST_F(SpendTest, TheLedgerHasNoFloorSoTheLastTickOfASmallBalanceGoesBelowZero) {
  BuyPoint_Store1* point = PointNamed("BuyPoint_Banana");
  Ledger().collectedMoney = 3;
  // Spending is started by a direct call, so the first tick is seen at once without walking the
  // shopkeeper onto the tile.
  point->StartSpend_Store1();
  EXPECT_EQ(Ledger().collectedMoney, -2);
  EXPECT_EQ(point->purchaseAmount, 95);
  Simulate(0.2);
  EXPECT_EQ(Ledger().collectedMoney, -2);
  EXPECT_EQ(point->countAnimSpeed, 0.001f) << "100 or less to pay keeps the quick wait";
}

class RestoreTest : public GameTest {};

// Every row writes the saved state of an earlier run, starts the store and looks at the banana
// point, whose serial is 1. Either the unlocked key or a remainder of 0 or less must open it.
TEST_F(RestoreTest, APointOpenedOrPaidOffInAnEarlierRunOpensItsObjectAtLoad) {
  struct Case {
    const char* setup;  // what the earlier run saved
    bool unlockedKey;
    int remainder;      // -1: none saved
    bool open;
    const char* label;  // shown when still shut
  } cases[] = {
      {"unlocked", true, 0, true, ""},
      {"paid, cut short before the unlocked key", false, 0, true, ""},
      {"overpaid, cut short", false, -5, true, ""},
      {"part paid", false, 40, false, "40"},
      {"a remainder off the steps of 5", false, 42, false, "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    // The first launch makes the preferences available so that they can be wiped and filled. The
    // second launch below is the one that reads them.
    Launch();
    prefs().DeleteAll();
    if (c.unlockedKey) prefs().SetString("1Unlocked", "True");
    // -1 means that no remainder is written, while -5 is a real saved value for an overpaid point,
    // so a plain test for negative numbers would not do.
    if (c.remainder >= -5 && c.remainder != -1) prefs().SetInt("1PurchaseAmount", c.remainder);
    LaunchIntoStore();
    eng::GameObject* point = Object("BuyPoint_Banana");
    EXPECT_EQ(Object("BananaShelf")->ActiveInHierarchy(), c.open);
    EXPECT_EQ(Object("BananaStation")->ActiveInHierarchy(), c.open);
    EXPECT_EQ(point == nullptr || point->IsMarkedForDestroy(), c.open);
    // In the two rows saved without this key, loading itself has to write it. The shut rows must
    // not gain it.
    EXPECT_EQ(prefs().HasKey("1Unlocked"), c.open) << "a paid-off point is marked, so it stays open";
    if (!c.open) {
      // Read only for shut points, because an opened one may already be gone. A remainder of 42 is
      // shown as 45, rounded up to the next step of 5, while 40 is already on a step and stays.
      EXPECT_EQ(point->GetComponent<BuyPoint_Store1>()->moneyAmountText->text, c.label);
    }
  }
}

// ---- coin effects --------------------------------------------------------------------------------

TEST_F(SpendTest, AFlightThrowsItsCoinsATenthApartAndAnEmptyPoolWarns) {
  eng::GameObject* go = engine().CreateObject("Flights");
  auto* coins = go->AddComponent<game::MoneyAnimation>();
  coins->Money_3D = {"coin"};
  coins->coinAmount = 3;
  // The component fills its pool once it has started, so a frame has to pass before the pool is
  // counted.
  Frames(1);
  ASSERT_EQ(coins->coinPool.size(), 3u);
  // Taking the lines empties the log, so the later count covers these two flights alone.
  log().TakeLines();
  coins->Animation();
  EXPECT_EQ(coins->coinPool.size(), 2u) << "the first coin goes at once";
  Simulate(0.05);
  coins->Animation();  // a second flight takes what is left
  Simulate(0.3);
  EXPECT_TRUE(coins->coinPool.empty());
  int warnings = 0;
  for (auto& line : log().TakeLines()) warnings += line.text == "Coin pool is empty!";
  EXPECT_EQ(warnings, 2) << "each flight met the empty pool once";
  Simulate(0.6);
  EXPECT_EQ(coins->coinPool.size(), 3u) << "landed coins go back to the pool";
  for (auto& c : coins->coinPool) EXPECT_FALSE(c->ActiveSelf());
}

TEST_F(SpendTest, PayingATileInFullNeverEmptiesTheScenesCoinPool) {
  const std::pair<const char*, const char*> tiles[] = {
      {"Game", "BuyPoint_Milk"}, {"Store_2", "BuyPoint_Milk"}, {"Store_3", "BuyPoint_Wheat"}};
  for (const auto& [scene, tile] : tiles) {
    SCOPED_TRACE(scene);
    engine().LoadScene(scene);
    Frames(2);
    // More than any of the three prices, so no payment stalls on the way and the coins keep flying
    // until the tile is paid off.
    Ledger().collectedMoney = 5000;
    eng::GameObject* point = Object(tile);
    ASSERT_NE(point, nullptr);
    log().TakeLines();
    StandAt(point->transform().Position());
    // The tile is looked up again on every pass, because the pointer fetched above may no longer
    // be valid once the object has been destroyed. The cap of 600 frames ends the loop if payment
    // never finishes.
    for (int i = 0; i < 600 && Object(tile) && !Object(tile)->IsMarkedForDestroy(); ++i) Frames(1);
    EXPECT_TRUE(!Object(tile) || Object(tile)->IsMarkedForDestroy()) << "paid off";
    int warnings = 0;
    for (auto& line : log().TakeLines()) warnings += line.text == "Coin pool is empty!";
    EXPECT_EQ(warnings, 0);
    StepOff();
    Frames(2);
  }
}

// Follows one burst through its stages: hidden, appearing one by one, all shown, landed, then
// hidden again with the coins back at their starting places. A second burst is cut off by
// switching its object off and must leave nothing behind for the third.
TEST_F(SpendTest, ACoinBurstShowsFliesAndResetsAndAnInterruptedOneStartsClean) {
  eng::Canvas* canvas = Find<eng::Canvas>();
  ASSERT_NE(canvas, nullptr);
  eng::GameObject* root = engine().CreateObject("Burst", &canvas->gameObject().transform());
  root->AddComponent<eng::RectTransform>();
  eng::GameObject* target = engine().CreateObject("Target", &canvas->gameObject().transform());
  target->AddComponent<eng::RectTransform>()->anchoredPosition = {300, 700};
  auto* effect = root->AddComponent<game::MoneyEffect>();
  for (int i = 0; i < 10; ++i) {
    eng::GameObject* img = engine().CreateObject("Coin" + std::to_string(i), &root->transform());
    // Each coin starts 10 further right than the last, so a reset can be told apart per coin:
    // index 3 has to return to x = 30.
    img->AddComponent<eng::RectTransform>()->anchoredPosition = {float(i) * 10, 0};
    img->AddComponent<eng::Image>();
    effect->All_coin_img.emplace_back(img);
  }
  effect->winMoveObj = eng::Ref<eng::GameObject>(target);
  // The coins are created active; the effect hides them when it starts, which this frame allows
  // for.
  Frames(1);
  // Counts the active coins afresh on every call, since the lambda reads the effect's list by
  // reference.
  auto shown = [&] {
    int n = 0;
    for (auto& img : effect->All_coin_img) n += img->ActiveSelf();
    return n;
  };
  EXPECT_EQ(shown(), 0);
  effect->CoinObjectOn();
  EXPECT_EQ(shown(), 1);
  Simulate(0.2);
  EXPECT_GT(shown(), 1);
  EXPECT_LT(shown(), 10) << "one by one";
  Simulate(0.6);
  EXPECT_EQ(shown(), 10);
  EXPECT_EQ(effect->cnt, 10);
  log().TakeLines();
  effect->CoinObjectOn();  // while flying: nothing
  EXPECT_FALSE(log().Contains("open"));
  // About 1.6 s after the start the first coin has reached the target but has not yet been reset,
  // so its landing place can still be read.
  Simulate(0.8);
  const glm::vec2 landed = effect->All_coin_img[0]->GetComponent<eng::RectTransform>()->Position();
  const glm::vec2 goal = target->GetComponent<eng::RectTransform>()->Position();
  EXPECT_NEAR(landed.x, goal.x, 0.5f);
  EXPECT_NEAR(landed.y, goal.y, 0.5f);
  Simulate(1.5);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(effect->cnt, 0);
  EXPECT_TRUE(log().Contains("s"));
  EXPECT_EQ(effect->All_coin_img[3]->GetComponent<eng::RectTransform>()->anchoredPosition, glm::vec2(30, 0));

  // Switched off mid-burst, then on again: ready, and the next burst plays to the end.
  effect->CoinObjectOn();
  Simulate(0.2);
  // Switching the object off in the middle must drop the running burst. If cnt or a visible coin
  // survived, the next call could be taken for one made during a flight and be ignored.
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(effect->cnt, 0);
  EXPECT_EQ(shown(), 0);
  effect->CoinObjectOn();
  // Longer than the 3.1 s after which the first burst was found finished, so this one has had time
  // to end as well.
  Simulate(3.5);
  EXPECT_EQ(effect->cnt, 0);
  EXPECT_EQ(shown(), 0);
}

// ---- touches and upgrades ------------------------------------------------------------------------

class TouchTest : public GameTest {};

// The operations are called by name with their price as the argument, and the same steps run
// against the shopkeeper type of each store. Each store saves its capacity under its own key, so a
// mixed-up key shows as a missing value.
TEST_F(TouchTest, UpgradeOperationsRaiseAndSaveTheCapacityAndChargeTheirPrice) {
  struct Case {
    const char* scene;
    const char* keeper;
    const char* key;
    int capacity;  // before, on a fresh save
    int price;
  } cases[] = {
      {"Game", "Player_Store1", "PlayerCapacity", 4, 100},
      {"Store_2", "Player", "PlayerCapacity2", 4, 200},
      {"Store_3", "Player_Store3", "PlayerCapacity1", 4, 0},  // an ad reward pays nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    LaunchIntoStore();
    // The save is wiped before the scene is loaded, so the new shopkeeper starts from the default
    // capacity of 4 and not from what the previous row saved.
    prefs().DeleteAll();
    engine().LoadScene(c.scene);
    Frames(2);
    ASSERT_EQ(engine().ActiveSceneName(), c.scene);
    eng::Component* keeper = nullptr;
    // The search goes through the common base class, and the type name then confirms that the
    // scene holds the shopkeeper expected for it.
    for (auto* k : engine().FindObjectsOfType<game::ShopkeeperBase>())
      if (k->TypeName() == c.keeper) keeper = k;
    ASSERT_NE(keeper, nullptr);
    auto* base = static_cast<game::ShopkeeperBase*>(keeper);
    // The capacity is reached through a pointer supplied by the shopkeeper, so this code need not
    // know which field each store's class keeps it in.
    ASSERT_EQ(*base->CapacityField(), c.capacity);
    auto& ledger = *Find<game::GameManager>();
    ledger.collectedMoney = 1000;
    log().TakeLines();
    std::string error;
    ASSERT_TRUE(eng::CallOperation(*keeper, "IncreasePlayerCapacity", c.price, &error)) << error;
    EXPECT_EQ(*base->CapacityField(), c.capacity + 1);
    EXPECT_EQ(prefs().GetInt(c.key, 0), c.capacity + 1);
    EXPECT_EQ(ledger.collectedMoney, 1000 - c.price);
    EXPECT_TRUE(log().Contains("increaseCAp"));
    ASSERT_TRUE(eng::CallOperation(*keeper, "IncreaseSpeedCapacity", 150, &error)) << error;
    // Both charges add up, and the ledger and the saved amount must agree. In the first row that
    // is 1000 - 100 - 150 = 750; in the third, where the capacity costs nothing, 850.
    EXPECT_EQ(ledger.collectedMoney, 1000 - c.price - 150);
    EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), 1000 - c.price - 150);

    // Shoes and the upgrade effect.
    eng::GameObject* left = engine().CreateObject("ShoeL");
    eng::GameObject* right = engine().CreateObject("ShoeR");
    left->SetActive(false);
    right->SetActive(false);
    base->ShoesL = eng::Ref<eng::GameObject>(left);
    base->ShoesR = eng::Ref<eng::GameObject>(right);
    // These operations take no argument, which is passed as an empty optional.
    ASSERT_TRUE(eng::CallOperation(*keeper, "EnableShoes", std::nullopt, &error));
    EXPECT_TRUE(left->ActiveSelf() && right->ActiveSelf());
    eng::GameObject* glow = engine().CreateObject("Glow");
    auto* spray = glow->AddComponent<eng::ParticleEffect>();
    base->Up_Player_Effect = eng::Ref<eng::GameObject>(glow);
    ASSERT_TRUE(eng::CallOperation(*keeper, "PL_Upgrade_Effect", std::nullopt, &error));
    EXPECT_EQ(spray->PlayCount(), 1);
  }
}

TEST_F(TouchTest, WalkingOntoTheOfferSpotsOpensTheirPanelsAndTheHiringSpotDoesNothingYet) {
  struct Case {
    const char* scene;
    bool logsBag;
  } cases[] = {{"Game", true}, {"Store_2", false}, {"Store_3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    LaunchIntoStore();
    engine().LoadScene(c.scene);
    Frames(2);
    auto* keeper = Find<game::ShopkeeperBase>();
    auto* mover = Find<game::PlayerControllerBase>()->controller.get();
    for (const char* tag : {"Bag", "Shoes", "HelperSpawner"}) {
      SCOPED_TRACE(tag);
      eng::GameObject* panel = engine().CreateObject(std::string(tag) + "Panel");
      panel->SetActive(false);
      // Only the bag and shoes panels are linked to the shopkeeper. The one made for HelperSpawner
      // is linked to nothing and is expected to stay shut.
      if (std::string(tag) == "Bag") keeper->CashBag = eng::Ref<eng::GameObject>(panel);
      if (std::string(tag) == "Shoes") keeper->RVShoesPanel = eng::Ref<eng::GameObject>(panel);
      eng::GameObject* spot = engine().CreateObject(std::string(tag) + "Spot");
      spot->tag = tag;
      spot->transform().SetPosition({0, 0, -14});
      auto* volume = spot->AddComponent<eng::Collider>();
      volume->isTrigger = true;
      volume->size = {2, 2, 2};
      // With a height of 2 and its centre at 1, the volume reaches from the floor up to 2, where
      // the shopkeeper standing at height 0 meets it.
      volume->center = {0, 1, 0};
      log().TakeLines();
      keeper->transform().SetPosition({0, 0, -14});
      mover->Move({0, -0.01f, 0});
      Simulate(0.1);
      EXPECT_EQ(panel->ActiveSelf(), std::string(tag) != "HelperSpawner");
      // Stepping on either offer spot logs the same word, so the shoes spot expects it too, but
      // only in the scenes marked logsBag.
      EXPECT_EQ(log().Contains("Bag"), c.logsBag && std::string(tag) != "HelperSpawner");
      // The shopkeeper leaves before the spot is destroyed: z = -6 is well outside the volume,
      // which spans -15 to -13. The next tag's spot is then entered afresh at the same place.
      keeper->transform().SetPosition({0, 0, -6});
      mover->Move({0, -0.01f, 0});
      Simulate(0.1);
      engine().Destroy(spot);
      Frames(1);
    }
  }
}

// ---- the navmesh ---------------------------------------------------------------------------------

TEST_F(SpendTest, ACustomerWalksAroundAShelfOpenedMomentsAgo) {
  // A walker heads straight through where the egg shelf stands: first while it is shut, then again
  // right after it was bought.
  auto crossings = [&] {
    eng::GameObject* walker = engine().CreateObject("Walker");
    walker->transform().SetPosition({0, 0, -5});
    auto* agent = walker->AddComponent<eng::NavMeshAgent>();
    agent->speed = 6;
    agent->radius = 0.4f;
    Frames(1);
    EXPECT_TRUE(agent->SetDestination({0, 0, 3.2f}));
    int inside = 0;
    // Arrival is not consulted in the first 11 passes, which gives the agent time to get under
    // way; after that it ends the loop early. 360 frames is the upper limit.
    for (int i = 0; i < 360 && !(i > 10 && agent->HasArrived()); ++i) {
      Frames(1);
      const glm::vec3 p = walker->transform().Position();
      // Adds 1 for each frame inside a rectangle 8 wide and 1.5 deep around the origin, where the
      // egg shelf stands.
      inside += std::abs(p.x) < 4.0f && std::abs(p.z) < 0.75f;
    }
    EXPECT_NEAR(walker->transform().Position().z, 3.2f, 0.5f) << "arrives";
    engine().Destroy(walker);
    Frames(1);
    return inside;
  };
  EXPECT_GT(crossings(), 0) << "the shut shelf's floor is open";
  Object("BuyPoint_Egg")->SetActive(true);  // it waits for the chicken station's corn
  BuyPoint_Store1* point = PointNamed("BuyPoint_Egg");
  Ledger().collectedMoney = 1000;
  // Spending starts by direct call, so the shopkeeper need not be on the tile and stays out of the
  // walker's story.
  point->StartSpend_Store1();
  Simulate(2.5);
  // Without an open shelf the last count would prove nothing about walking around it, so the test
  // stops here if the purchase did not go through.
  ASSERT_TRUE(Object("EggShelf")->ActiveInHierarchy());
  EXPECT_EQ(crossings(), 0) << "the opened shelf is walked around";
}

}  // namespace
}  // namespace testing_game
