// Upgrade menus, timed boosts, offer timers, the daily wheel and the shopkeeper's looks, played
// in the shipped store scenes (their HUD, panels and boost strip) with a save in a temporary folder.
#include <engine/clock.h>
#include <engine/effects.h>
#include <engine/hud.h>
#include <engine/prefs.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>
#include <engine/visual.h>

#include <chrono>
#include <fstream>

#include "ads/service/AdsTiming.h"
#include "ads/spin/DailySpeen.h"
#include "ads/boosts/DoubleRVUI.h"
#include "ads/boosts/GameTimer.h"
#include "ads/panels/NewUI_Manager.h"
#include "ads/service/RewardDispatch.h"
#include "ads/boosts/UISpeed.h"
#include "core/GameManager.h"
#include "custom/Customise.h"
#include "customers/CustomerFamily.h"
#include "expansion/MoneyEffect.h"
#include "game_test_context.h"
#include "movement/PlayerController.h"
#include "player/Shopkeeper.h"
#include "register.h"
#include "hud/HudLink.h"
#include "upgrades/UpgradeMenus.h"

namespace testing_game {
namespace {

using eng::GameObject;

// One row for each store, so that a test can run the same steps in all three. The level counts
// upgrades from money and ads alike, while the price index moves only when coins are paid, which
// is why they have separate keys.
struct StoreCase {
  const char* scene;
  int store;
  const char* levelKey, *priceKey, *speedLevelKey, *speedKey;
  int capacityReward, speedReward, boostReward;
};
// Keys and reward numbers as the saved-progress contract and the reward table fix them.
const StoreCase kStores[] = {
    {"Game", 1, "Upgrade", "MoneyListcnt", "Upgrade_speed1", "speed1", 10, 4, 7},
    {"Store_2", 2, "Upgrade2", "MoneyListcnt2", "Upgrade_speed2", "speed2", 11, 5, 8},
    {"Store_3", 3, "Upgrade3", "MoneyListcnt3", "Upgrade_speed3", "speed3", 12, 6, 9},
};

class UpgradesTest : public GameTest {
 protected:
  // No ad id document, so no ad is ever ready: the ad buttons open the no-ads notice and the
  // ad-paid paths are driven through the reward dispatch itself.
  UpgradesTest() { adsUrl_ = "file:///nonexistent/ad_ids.json"; }
  // Starts the game afresh, moves to the wanted store and refreshes hud_ and the two notices,
  // which point into the scene just loaded. A failed ASSERT in here leaves only this helper and
  // not the test that called it. The save survives the restart, so a second Enter also serves as a
  // check that progress was kept.
  void Enter(const std::string& scene) {
    LaunchIntoStore();
    if (engine().ActiveSceneName() != scene) {
      engine().LoadScene(scene);
      // Two frames let the scene change happen and the new objects start.
      Frames(2);
    }
    ASSERT_EQ(engine().ActiveSceneName(), scene);
    // The two notices the HUD's panel controller opens, so a test can see them.
    hud_ = Find<game::NewUI_Manager>();
    ASSERT_NE(hud_, nullptr);
    watchAds_ = Notice("TestWatchAds", hud_->WatchAdsPanel);
    noAds_ = Notice("TestNoAds", hud_->NoAdsPanel);
  }
  // Puts a hidden object of the test's own in the panel slot, so that finding it active can only
  // mean the controller opened that notice. The slot is taken by reference because it is a field
  // of the HUD.
  GameObject* Notice(const char* name, eng::Ref<GameObject>& slot) {
    GameObject* go = engine().CreateObject(name);
    go->SetActive(false);
    slot = eng::Ref<GameObject>(go);
    return go;
  }
  // Writes the balance directly, past any earning rule, and then has it shown and saved so that
  // the text, the save and the ledger agree.
  void SetMoney(int coins) {
    auto* ledger = Find<game::GameManager>();
    ledger->collectedMoney = coins;
    ledger->ShowAndSave();
  }
  int Money() { return Find<game::GameManager>()->collectedMoney; }
  // Gives -1 when the store has no shopkeeper or no capacity field, a value no comparison in these
  // tests expects, so a missing object fails the check instead of crashing.
  int Capacity(int store) {
    game::ShopkeeperBase* keeper = game::ShopkeeperOfStore(engine(), store);
    return keeper && keeper->CapacityField() ? *keeper->CapacityField() : -1;
  }
  /// How often the effect on the running store's shopkeeper has played.
  int UpgradeSparkles() {
    // Reads the play count and not a playing state, because a short effect could be over by the
    // time the test looks. A missing effect gives -1, which cannot pass for one play.
    eng::Transform* effect = Object("Player")->transform().Find("UpgradeEffect");
    auto* spray = effect ? effect->gameObject().GetComponent<eng::ParticleEffect>() : nullptr;
    return spray ? spray->PlayCount() : -1;
  }
  float Walking(int store) { return game::ControllerOfStore(engine(), store)->speed; }
  // The extra frame lets a menu that opens for the first time start before its texts and buttons
  // are read.
  void OpenUpgrades() {
    hud_->btnOpenUpgradeMenuPanel();
    Frames(1);
  }
  // Relies on Find passing over inactive objects, so hidden and missing both read as false. Where
  // a test needs the hidden object itself, it uses Object() or a pointer kept from before.
  bool Shown(const std::string& name) {
    GameObject* go = engine().Find(name);
    return go != nullptr;
  }

  // Valid for the current scene only. Enter sets all three again; a test that loads a scene by
  // itself must look the HUD up anew.
  game::NewUI_Manager* hud_ = nullptr;
  GameObject* watchAds_ = nullptr;
  GameObject* noAds_ = nullptr;
};

// ---- capacity and speed menus -----------------------------------------------------------------------

TEST_F(UpgradesTest, EachStoreSellsCapacityAtItsListedPricesInItsOwnKeysAndRefusesShortMoney) {
  // The stores run in order on one save, so what an earlier store bought is still there when the
  // next one is checked.
  for (const StoreCase& c : kStores) {
    SCOPED_TRACE(c.scene);
    Enter(c.scene);
    const int capacity = Capacity(c.store);
    SetMoney(130);  // exactly the first price of the shipped list
    OpenUpgrades();
    ASSERT_TRUE(Shown("CapacityBuy"));
    EXPECT_EQ(TextOf(std::string("CapPrice_Store") + std::to_string(c.store)), "130");
    Tap("CapacityBuy");
    EXPECT_EQ(Capacity(c.store), capacity + 1);
    EXPECT_EQ(UpgradeSparkles(), 1) << "the shopkeeper's upgrade effect plays";
    EXPECT_EQ(Money(), 0);
    EXPECT_EQ(prefs().GetInt(c.levelKey), 1);
    EXPECT_EQ(prefs().GetInt(c.priceKey), 1);
    EXPECT_FALSE(Object("UpgradeMenuPanel")->ActiveSelf()) << "closed after the upgrade";
    // The other stores' counters are left alone.
    for (const StoreCase& other : kStores) {
      if (other.store != c.store) {
        // Stores already visited keep their level of 1, and those still to come read 0. An upgrade
        // written to the wrong store's key would break one of the two.
        EXPECT_EQ(prefs().GetInt(other.levelKey), other.store < c.store ? 1 : 0) << other.levelKey;
      }
    }

    // 139 for a price of 140: the watch-ads notice, nothing else.
    SetMoney(139);
    OpenUpgrades();
    EXPECT_EQ(TextOf(std::string("CapPrice_Store") + std::to_string(c.store)), "140");
    Tap("CapacityBuy");
    EXPECT_TRUE(watchAds_->ActiveSelf());
    EXPECT_EQ(Money(), 139);
    EXPECT_EQ(Capacity(c.store), capacity + 1);
    EXPECT_EQ(prefs().GetInt(c.priceKey), 1);
    EXPECT_TRUE(Object("UpgradeMenuPanel")->ActiveSelf());

    // The capacity is kept across a restart.
    Enter(c.scene);
    // Enter restarts the game, so this value comes from the save and not from memory.
    EXPECT_EQ(Capacity(c.store), capacity + 1);
  }
}

// Six paid prices put the index at the end of the list, and the finish panel replaces the buy
// button. The handler is then called directly, since a hidden button cannot be tapped, to show
// that it checks the end of the list itself.
TEST_F(UpgradesTest, AtTheFullMarkTheFinishPanelShowsAndNothingIsCharged) {
  Enter("Game");
  prefs().SetInt("Upgrade", 6);
  prefs().SetInt("MoneyListcnt", 6);  // all six prices paid
  SetMoney(5000);
  const int capacity = Capacity(1);
  OpenUpgrades();
  EXPECT_TRUE(Shown("CapFinish_Store1"));
  EXPECT_FALSE(Shown("CapacityBuy"));
  Find<game::Upgrade_Store1>()->UP_Money_btn_Store1();  // a stray press
  EXPECT_EQ(Money(), 5000);
  EXPECT_EQ(Capacity(1), capacity);
  EXPECT_EQ(prefs().GetInt("Upgrade"), 6);
}

// The price index decides first: at 6 the finish panel shows whatever the level, as in the row
// with level 3. Otherwise the level picks the option, and values outside the range go to the
// nearest end, so 40 shows the last option and -3 the first.
TEST_F(UpgradesTest, TheLevelPicksTheOptionShownWhenTheMenuOpens) {
  struct Row {
    int level, index;
    const char* shown;  // nullptr: nothing
  };
  const Row rows[] = {{0, 0, "CapOption0_Store1"}, {1, 1, "CapOption1_Store1"}, {5, 2, "CapOption2_Store1"},
                      {3, 6, "CapFinish_Store1"},  {8, 3, "CapOption2_Store1"}, {40, 5, "CapOption2_Store1"},
                      {-3, 0, "CapOption0_Store1"}};
  Enter("Game");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    // Both keys are written while the menu is closed, because the choice is made when it opens.
    prefs().SetInt("Upgrade", r.level);
    prefs().SetInt("MoneyListcnt", r.index);
    // Hidden by hand before each row, so that a finish panel seen afterwards comes from this
    // opening and not from the row before.
    if (GameObject* finish = Object("CapFinish_Store1")) finish->SetActive(false);
    OpenUpgrades();
    for (const char* name : {"CapOption0_Store1", "CapOption1_Store1", "CapOption2_Store1", "CapFinish_Store1"})
      EXPECT_EQ(Shown(name), r.shown && std::string(name) == r.shown) << name;
    // Closed again so that the next row gets a real opening.
    hud_->btnCloseUpgradeMenuPanel();
  }
}

TEST_F(UpgradesTest, AfterManyAdUpgradesBothRowsStillOfferTheNextPriceUntilTheListIsDone) {
  Enter("Game");
  // Eight ad upgrades for each row bring the levels to 8, beyond the six prices, while both price
  // indices stay at 0. A menu that judged the end of the list by the level would stop selling
  // here; the text of 130 shows that it does not.
  for (int i = 0; i < 8; ++i) {
    game::DispatchReward(engine(), 10);
    game::DispatchReward(engine(), 4);
  }
  SetMoney(100000);
  OpenUpgrades();
  EXPECT_EQ(TextOf("CapPrice_Store1"), "130");
  for (int paid = 0; paid < 6; ++paid) {
    SCOPED_TRACE(paid);
    OpenUpgrades();
    ASSERT_TRUE(Shown("CapacityBuy"));
    ASSERT_TRUE(Shown("SpeedBuy"));
    Tap("CapacityBuy");
    // A purchase closes the menu, so it has to be opened again before the speed button can be
    // tapped.
    OpenUpgrades();
    Tap("SpeedBuy");
  }
  // Six prices have now been paid in each row, and this opening finds both indices at the end.
  OpenUpgrades();
  EXPECT_TRUE(Shown("CapFinish_Store1")) << "the price list is done: the full state, not an empty row";
  EXPECT_TRUE(Shown("SpeedFinish_Store1"));
  EXPECT_FALSE(Shown("CapacityBuy"));
}

TEST_F(UpgradesTest, AdUpgradesComeOnlyThroughTheRewardAndKeepThePriceIndex) {
  for (const StoreCase& c : kStores) {
    SCOPED_TRACE(c.scene);
    Enter(c.scene);
    SetMoney(0);
    const int capacity = Capacity(c.store);
    OpenUpgrades();
    Tap("CapacityAd");  // no ad is ready
    EXPECT_TRUE(noAds_->ActiveSelf());
    EXPECT_EQ(Capacity(c.store), capacity);
    // Asking for an ad that is not there must not even create the level key.
    EXPECT_FALSE(prefs().HasKey(c.levelKey));

    // The reward is sent as the ad service would send it after a watched ad: the level rises by
    // one, no coins are taken and the price index stays.
    game::DispatchReward(engine(), c.capacityReward);
    EXPECT_EQ(Capacity(c.store), capacity + 1);
    EXPECT_EQ(prefs().GetInt(c.levelKey), 1);
    EXPECT_EQ(prefs().GetInt(c.priceKey), 0) << "the next paid upgrade still costs the first price";
    EXPECT_EQ(Money(), 0);

    game::DispatchReward(engine(), c.speedReward);
    // The starting speed of 17 plus one step of 2.
    EXPECT_FLOAT_EQ(Walking(c.store), 19);
    EXPECT_FLOAT_EQ(prefs().GetFloat(c.speedKey), 19);
    EXPECT_EQ(prefs().GetInt(c.speedLevelKey), 1);
  }
}

// The scene holds menu objects for more than one store, and their handlers carry store numbers of
// their own. What counts is the store named by the handler together with the store being played,
// not the menu the handler sits in.
TEST_F(UpgradesTest, HandlersOfAnotherStoreDoNothingAndGrantNothingWithoutAnAd) {
  Enter("Game");
  SetMoney(5000);
  const int capacity = Capacity(1);
  // The argument true includes inactive objects; the menus are closed at this point.
  auto* menu2 = engine().FindObjectOfType<game::Upgrade_Store2>(true);
  auto* menu1 = engine().FindObjectOfType<game::Upgrade_Store1>(true);
  ASSERT_NE(menu2, nullptr);
  ASSERT_NE(menu1, nullptr);
  // Store 2's own menu and store 1's menu's store-2 handlers, in store 1.
  menu2->UP_Money_btn_Store2();
  menu2->ShowAd_Capacity_store2();
  menu2->RewardAD_Up_store2();
  menu1->UP_Money_btn_Store2();
  menu1->ShowAd_Capacity_store3();
  // Reward 11 is store 2's capacity, so in store 1 it has a row in the table but nobody to pay.
  game::DispatchReward(engine(), 11);
  EXPECT_EQ(Money(), 5000);
  EXPECT_EQ(Capacity(1), capacity);
  for (const char* key : {"Upgrade", "MoneyListcnt", "Upgrade2", "MoneyListcnt2", "Upgrade3"}) EXPECT_FALSE(prefs().HasKey(key)) << key;
  EXPECT_FALSE(noAds_->ActiveSelf()) << "no ad was asked for";

  // Store 2's menu's store-1 handler counts in store 1's keys, not its own.
  menu2->UP_Money_btn_Store1();
  EXPECT_EQ(prefs().GetInt("Upgrade"), 1);
  EXPECT_EQ(prefs().GetInt("MoneyListcnt"), 1);
  EXPECT_FALSE(prefs().HasKey("Upgrade2"));
  EXPECT_EQ(Capacity(1), capacity + 1);
  // Its store-1 ad button asks for store 1's ad instead of granting at once.
  menu2->ShowAd_Capacity_store1();
  EXPECT_TRUE(noAds_->ActiveSelf());
  EXPECT_EQ(Capacity(1), capacity + 1);
}

TEST_F(UpgradesTest, SpeedUpgradesAddTwoToTheSavedSpeedEvenWhenTheMenuStartedBeforeTheKeyExisted) {
  Enter("Game");
  OpenUpgrades();  // the menu starts and reads the speed keys
  hud_->btnCloseUpgradeMenuPanel();
  // The menu has already read its values, so the purchase must cope with a key that has gone
  // since. Counting from a missing key as 0 would give a speed of 2; the right result is 17 + 2 =
  // 19.
  prefs().DeleteKey("speed1");  // as on a first run where the menu started first
  SetMoney(130);
  OpenUpgrades();
  Tap("SpeedBuy");
  EXPECT_FLOAT_EQ(prefs().GetFloat("speed1"), 19);
  EXPECT_FLOAT_EQ(Walking(1), 19);
  EXPECT_EQ(UpgradeSparkles(), 1);
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(prefs().GetInt("Upgrade_speed1"), 1);
  EXPECT_EQ(prefs().GetInt("MoneyListcnt_speed1"), 1);
  game::DispatchReward(engine(), 4);
  EXPECT_FLOAT_EQ(Walking(1), 21);
  // The ad reward raises the level from 1 to 2 and leaves the price index at 1, so the next paid
  // step costs the second price.
  EXPECT_EQ(prefs().GetInt("Upgrade_speed1"), 2);
  EXPECT_EQ(prefs().GetInt("MoneyListcnt_speed1"), 1);

  // Short of money: the log tells the index below and the index kept.
  log().TakeLines();
  SetMoney(10);
  OpenUpgrades();
  Tap("SpeedBuy");
  EXPECT_TRUE(watchAds_->ActiveSelf());
  // The index stands at 1 after one paid upgrade, so the index below it is 0 and the one kept is
  // 1.
  EXPECT_TRUE(log().Contains("listDEsc0"));
  EXPECT_TRUE(log().Contains("Not money"));
  EXPECT_TRUE(log().Contains("list1"));
  EXPECT_FLOAT_EQ(Walking(1), 21);
}

// ---- timed boosts ---------------------------------------------------------------------------------

TEST_F(UpgradesTest, DoubleMoneyRunsItsLengthWithItsCountdownAndASecondBoostIsNotCutShort) {
  Enter("Game");
  auto* boost = Find<game::DoubleRVUI>();
  ASSERT_NE(boost, nullptr);
  EXPECT_FALSE(Shown("DoubleMoneyButton"));
  // Stops just short of the 60 s at which the offer appears; the next 0.6 s steps over it.
  Simulate(59.5);
  EXPECT_FALSE(Shown("DoubleMoneyButton"));
  Simulate(0.6);  // 60 s since the store started
  EXPECT_TRUE(Shown("DoubleMoneyButton"));
  Tap("DoubleMoneyButton");  // no ad ready
  EXPECT_TRUE(noAds_->ActiveSelf());
  EXPECT_FALSE(boost->IsDoubleMoney);
  // Closed by hand so that the notice does not stay open through the rest of the test.
  noAds_->SetActive(false);

  game::DispatchReward(engine(), 2);
  EXPECT_TRUE(boost->IsDoubleMoney);
  EXPECT_FALSE(Shown("DoubleMoneyButton"));
  EXPECT_EQ(TextOf("DoubleMoneyTimerText"), "01m:30s");  // the shipped boost runs 90 s
  // Slightly more than a second, so that the one-second countdown has surely fired once and
  // rounding of the frame time does not matter.
  Simulate(1.01);
  EXPECT_EQ(TextOf("DoubleMoneyTimerText"), "01m:29s");

  // A customer pays two notes per item while it runs.
  auto* customer = engine().FindObjectOfType<game::Customer_Store1>();
  ASSERT_NE(customer, nullptr);
  customer->buyFoodCapacity = 3;
  customer->PayMoney();
  // Three items at two notes each.
  EXPECT_EQ(customer->paynum, 6);

  // From the first start, the second boost begins at about 40 s and must end at 130 s. The checks
  // fall at 110 s, when the first boost's end at 90 s has passed, and at 131 s, just after the
  // true end.
  Simulate(39);
  game::DispatchReward(engine(), 2);  // a second boost at 40 s: the first end must not cut it
  Simulate(70);
  EXPECT_TRUE(boost->IsDoubleMoney) << "110 s after the first start, 70 s into the second";
  Simulate(21);
  EXPECT_FALSE(boost->IsDoubleMoney);
  EXPECT_EQ(TextOf("DoubleMoneyTimerText"), "00m:00s");
  // Looked up again because the customer found earlier may have left the store during the two
  // minutes.
  customer = engine().FindObjectOfType<game::Customer_Store1>();
  customer->buyFoodCapacity = 3;
  customer->PayMoney();
  EXPECT_EQ(customer->paynum, 3);
  // The boost ended about one second before the last check, so 58 s more is still short of the 60
  // s pause and another 3 s is past it.
  Simulate(58);
  EXPECT_FALSE(Shown("DoubleMoneyButton"));
  Simulate(3);
  EXPECT_TRUE(Shown("DoubleMoneyButton")) << "offered again 60 s after the end";
}

TEST_F(UpgradesTest, TheBoostStripHidesWhileAHudPanelIsOpenWhicheverHudIsInChargeAndWhenItCame) {
  Enter("Game");
  // The pointer is kept because a lookup by name would no longer find the strip once it is hidden.
  GameObject* strip = engine().Find("BoostStrip");
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->ActiveSelf());
  OpenUpgrades();
  EXPECT_FALSE(strip->ActiveSelf()) << "the upgrade menu is open";
  // Switched off directly and not through the controller's close button: the strip must follow the
  // panel's state and not a message about it.
  hud_->UpgradeMenuPanel->SetActive(false);
  Frames(1);
  EXPECT_TRUE(strip->ActiveSelf());

  // The store's HUD switched off and another made later with a panel open: the later one rules.
  hud_->gameObject().SetActive(false);
  Frames(1);
  EXPECT_TRUE(strip->ActiveSelf()) << "no HUD is active";
  GameObject* later = engine().CreateObject("LaterHud");
  GameObject* panel = engine().CreateObject("LaterPanel");
  auto* laterHud = later->AddComponent<game::NewUI_Manager>();
  // Only this one slot is filled. The strip has to cope with a HUD whose other panels are not set.
  laterHud->NoAdsPanel = eng::Ref<GameObject>(panel);
  Frames(1);
  EXPECT_FALSE(strip->ActiveSelf()) << "a HUD made after the scene loaded is found";
  panel->SetActive(false);
  Frames(1);
  EXPECT_TRUE(strip->ActiveSelf());

  // The first HUD switched back on with its menu open: the first active one in the scene rules.
  engine().Destroy(later);
  hud_->UpgradeMenuPanel->SetActive(true);
  hud_->gameObject().SetActive(true);
  Frames(1);
  EXPECT_FALSE(strip->ActiveSelf()) << "a kept HUD that comes back on is seen at once";
}

TEST_F(UpgradesTest, AStandAloneTimerCountsDownOnceASecondAndStopsAtZero) {
  Enter("Game");
  GameObject* go = engine().CreateObject("TestTimer");
  auto* text = go->AddComponent<eng::Text>();
  auto* timer = go->AddComponent<game::GameTimer>();
  timer->timer.timerText = eng::Ref<eng::Text>(text);
  timer->StartTimer(3);
  EXPECT_EQ(text->text, "00m:03s");
  Simulate(1.01);
  EXPECT_EQ(text->text, "00m:02s");
  // If the old count went on beside the new one, the text would lose two seconds here and read
  // 01m:03s.
  timer->StartTimer(65);  // a restart replaces the running count
  Simulate(1.01);
  EXPECT_EQ(text->text, "01m:04s");
  // Longer than the 64 s left, so the count has time to run past zero if it did not stop. The
  // repeating call must be gone too, not just the text standing still.
  Simulate(70);
  EXPECT_EQ(text->text, "00m:00s");
  EXPECT_FALSE(timer->timer.isGameActive);
  EXPECT_FALSE(timer->IsInvoking("UpdateTimer"));
}

// Fractions are dropped, so 65.5 reads as 65 seconds. Negative time shows as zero, and minutes are
// not cut to two digits: 6000 s gives 100.
TEST(CountdownText, MinutesAndSecondsInTwoDigitsEach) {
  const std::pair<float, const char*> cases[] = {{300, "05m:00s"}, {299, "04m:59s"}, {65.5f, "01m:05s"},
                                                 {0, "00m:00s"},   {-4, "00m:00s"},  {6000, "100m:00s"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(game::CountdownText(seconds), text) << seconds;
}

TEST_F(UpgradesTest, SpeedBoostWalksFastKeepsAnUpgradeBoughtMeanwhileAndRestoresTheSavedSpeed) {
  for (const StoreCase& c : kStores) {
    SCOPED_TRACE(c.scene);
    Enter(c.scene);
    // The default of -1 tells a key that was not written from one that holds the starting speed.
    EXPECT_FLOAT_EQ(prefs().GetFloat(c.speedKey, -1), 17) << "written when the HUD starts";
    auto* boost = Find<game::UISpeed>();
    hud_->btnOpenPopUp_PlayerSpeedRV_Panel();  // the offer the ad was watched from
    game::DispatchReward(engine(), c.boostReward);
    Frames(1);
    EXPECT_FALSE(Object("PopUp_PlayerSpeedRV_Panel")->ActiveSelf()) << "the offer closes with its reward";
    EXPECT_TRUE(Find<game::AdsTiming>()->isTime) << "and no longer holds the schedule";
    EXPECT_TRUE(boost->isSpeed);
    EXPECT_FLOAT_EQ(Walking(c.store), 30);
    EXPECT_FALSE(Shown("SpeedBoostButton"));
    Simulate(100);
    // During the boost an upgrade goes to the saved speed only, 17 to 19, and the walking speed
    // stays at 30. The end of the boost must then restore the 19 from the save and not the 17 from
    // its start.
    game::DispatchReward(engine(), c.speedReward);  // an upgrade during the boost
    EXPECT_FLOAT_EQ(Walking(c.store), 30) << "the boost's speed stays until it ends";
    EXPECT_FLOAT_EQ(prefs().GetFloat(c.speedKey), 19);
    game::DispatchReward(engine(), c.boostReward);  // a second boost at 100 s
    // The second boost is 250 s old here and still running; after another 51 s it is 301 s old and
    // over.
    Simulate(250);
    EXPECT_TRUE(boost->isSpeed) << "not cut short by the first boost's end";
    EXPECT_FLOAT_EQ(Walking(c.store), 30);
    // The log is emptied so that the reset line checked below belongs to this store and this
    // boost.
    log().TakeLines();
    Simulate(51);
    EXPECT_FALSE(boost->isSpeed);
    EXPECT_FLOAT_EQ(Walking(c.store), 19);
    EXPECT_TRUE(log().Contains("Speed reset to normal and saved: 19"));
  }
}

TEST_F(UpgradesTest, TheSpeedOfferComesBackOnItsTimerAndWaitsLongerWhileABoostRuns) {
  Enter("Game");
  // A cycle is 15 s hidden and 10 s shown, so the showings begin at 15, 40 and 65 s. The checks
  // stand half a second off each change to be clear of frame rounding.
  auto shown = [&] { return Shown("SpeedOfferButton"); };
  // From the store's start: hidden 15 s, shown 10 s, every 25 s; the cash offer from 60 s to 65 s.
  Simulate(14.5);
  EXPECT_FALSE(shown());
  Simulate(1);
  EXPECT_TRUE(shown());
  Simulate(9);
  EXPECT_TRUE(shown());
  Simulate(1);
  EXPECT_FALSE(shown());
  Simulate(15);  // 40.5 s: the second showing
  EXPECT_TRUE(shown());
  Simulate(20);  // 60.5 s
  EXPECT_TRUE(Shown("CashOfferButton"));
  Simulate(5);
  EXPECT_FALSE(Shown("CashOfferButton"));
  // 65.5 s: shown since 65. A boost running when the next cycle starts (75 s) holds it 165 s.
  game::DispatchReward(engine(), 7);
  // At 75.5 s the showing that began at 65 s is over and a new cycle has started under the boost.
  // Its wait of 165 s from 75 s ends at 240 s, which the last two checks bracket at 235.5 and
  // 240.5.
  Simulate(10);
  EXPECT_FALSE(shown());
  Simulate(160);  // 235.5 s
  EXPECT_FALSE(shown());
  Simulate(5);  // 240.5 s
  EXPECT_TRUE(shown());
}

TEST_F(UpgradesTest, WithoutTheSpeedBoostTheSpeedOfferKeepsItsRhythm) {
  Enter("Game");
  // The offer's timer asks whether a boost is running, so it must also manage when there is none
  // to ask. The checks at 15.5 and 40.5 s fall in the first two showings.
  engine().Destroy(Find<game::UISpeed>());
  Simulate(15.5);
  EXPECT_TRUE(Shown("SpeedOfferButton"));
  Simulate(25);
  EXPECT_TRUE(Shown("SpeedOfferButton"));
}

// ---- daily wheel ----------------------------------------------------------------------------------

class SpinTest : public UpgradesTest {
 protected:
  // The engine owns the clock; clock_ only looks at it, and the pointer is good until Open is
  // called again. This clock moves by Advance alone, so the frames simulated for spins and claims
  // take nothing off the cooldown.
  void Open() {
    Enter("Game");
    auto clock = std::make_unique<eng::FakeLocalClock>(Start());
    clock_ = clock.get();
    engine().SetClock(std::move(clock));
  }
  static eng::LocalClock::TimePoint Start() { return *game::ParseUtcTime("2026-03-01T10:00:00Z"); }
  void OpenPanel() {
    hud_->btnOpenDailySpinScreenPanel();
    Frames(1);
    // The wheel sits on the panel, so it is looked up after the panel has opened.
    wheel_ = Find<game::DailySpeen>();
    ASSERT_NE(wheel_, nullptr);
  }
  eng::Button* Button(const char* name) { return Object(name)->GetComponent<eng::Button>(); }
  /// Puts the wheel so that spinner `k` stops on top after a spin of `frames` frames.
  void Aim(int k) {
    // The angle a whole spin adds, 181 frames at 60 a second. Taking it off beforehand leaves
    // spinner i at 60 * (i - k) + 5 degrees when the wheel stops: k stands 5 degrees from the top,
    // its neighbours at 65 and -55, so the winner is never a close call.
    const float turn = game::DailySpeen::kTurnRate * (181.0f / 60.0f);
    for (std::size_t i = 0; i < wheel_->spinners.size(); ++i)
      wheel_->spinners[i]->transform().localRotation = eng::QuatFromEuler({0, 0, float(60 * (int(i) - k)) - turn + 5});
  }
  void SpinAndWait() {
    // That is 186 frames, a little more than the 181 a spin takes.
    Simulate(3.1);
  }
  eng::FakeLocalClock* clock_ = nullptr;
  game::DailySpeen* wheel_ = nullptr;
};

TEST_F(SpinTest, AFreeSpinPaysItsPrizeOnceAndLocksTheFreeSpinForTwelveHours) {
  Open();
  OpenPanel();
  EXPECT_EQ(TextOf("SpinTimer"), "Free");
  EXPECT_TRUE(Button("FreeSpin")->interactable);
  SetMoney(0);
  Aim(1);  // the 500 sector
  Tap("FreeSpin");
  SpinAndWait();
  ASSERT_TRUE(Shown("RewardScreen"));
  EXPECT_EQ(wheel_->winno, 1);
  EXPECT_TRUE(Shown("Reward1"));
  // No new spin may start while a prize waits to be claimed.
  EXPECT_FALSE(Button("AdSpin")->interactable);
  Tap("SpinClaimButton");
  EXPECT_TRUE(Object("SpinCoin0")->ActiveSelf()) << "the coin burst starts at the press";
  // Called directly, as a second press would. The balance stays at 0 until the wait is over and
  // then rises by 500, not 1000.
  Find<game::DailySpeen>()->SpinWinClaim();  // pressed again during the wait
  EXPECT_EQ(Money(), 0);
  Simulate(1.6);
  EXPECT_EQ(Money(), 500) << "paid once";
  EXPECT_FALSE(Shown("RewardScreen"));
  EXPECT_EQ(prefs().GetString("LastFreeSpinTime"), "2026-03-01T10:00:00Z");
  EXPECT_TRUE(Button("AdSpin")->interactable);

  clock_->Advance(1);
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "11:59:59");
  EXPECT_FALSE(Button("FreeSpin")->interactable);
  // The handler must check the cooldown itself and not count on the button being disabled.
  wheel_->StartSpinners();  // called past the locked button
  EXPECT_FALSE(wheel_->isSpinning);

  // Closed and reopened, and after a restart, the cooldown still runs from the saved time.
  hud_->btnCloseDailySpinScreenPanel();
  clock_->Advance(6 * 3600);
  OpenPanel();
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "05:59:59");
  // One second, six hours and this together make exactly twelve hours since the claim, so the spin
  // is free at the limit itself and not one second later.
  clock_->Advance(6 * 3600 - 1);
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "Free");
  EXPECT_TRUE(Button("FreeSpin")->interactable);
}

TEST_F(SpinTest, AClockPutBackNeitherFreesTheSpinNorLocksItForLongerThanOneCooldown) {
  Open();
  OpenPanel();
  Aim(0);
  Tap("FreeSpin");
  SpinAndWait();
  Tap("SpinClaimButton");
  Simulate(1.6);
  // The saved claim now lies two minutes ahead. Plain subtraction would show 12:02:00; the wait is
  // held to one full cooldown instead.
  clock_->Advance(-120);  // two minutes back, panel open
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "12:00:00");
  EXPECT_FALSE(Button("FreeSpin")->interactable);
  wheel_->StartSpinners();
  EXPECT_FALSE(wheel_->isSpinning);
  hud_->btnCloseDailySpinScreenPanel();
  OpenPanel();
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "12:00:00") << "reopened, the claim two minutes ahead counts as made now";
  EXPECT_FALSE(Button("FreeSpin")->interactable);

  // A claim a year ahead locks the spin for one cooldown from now, then frees it.
  hud_->btnCloseDailySpinScreenPanel();
  prefs().SetString("LastFreeSpinTime", "2027-03-01T10:00:00Z");
  OpenPanel();
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "12:00:00");
  // The saved year-ahead time is still in the future here, yet one cooldown after the panel first
  // saw it the spin is free. Reopening must not start another wait from it.
  clock_->Advance(12 * 3600);
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "Free");
  hud_->btnCloseDailySpinScreenPanel();
  OpenPanel();
  EXPECT_EQ(TextOf("SpinTimer"), "Free") << "and stays free when the panel opens again";
}

TEST_F(SpinTest, AnUnreadableOrOldStyleClaimTimeLeavesTheSpinFree) {
  // The second text lacks the closing Z and the third puts the day first. Both name a moment one
  // hour before the test's clock, so accepting either would lock the spin for another eleven
  // hours.
  for (const char* saved : {"garbage", "2026-03-01T09:00:00", "01/03/2026 09:00:00"}) {
    SCOPED_TRACE(saved);
    Open();
    prefs().SetString("LastFreeSpinTime", saved);
    OpenPanel();
    EXPECT_EQ(TextOf("SpinTimer"), "Free");
    EXPECT_TRUE(Button("FreeSpin")->interactable);
  }
}

TEST_F(SpinTest, TheAdSpinWorksDuringTheCooldownAndIsOfferedAgainAfterANoPrizeSpinOrAClosedPanel) {
  Open();
  prefs().SetString("LastFreeSpinTime", "2026-03-01T09:00:00Z");  // an hour ago
  OpenPanel();
  EXPECT_FALSE(Button("FreeSpin")->interactable);
  Tap("AdSpin");  // no ad ready
  EXPECT_TRUE(noAds_->ActiveSelf());
  EXPECT_FALSE(wheel_->isSpinning);

  Aim(3);
  game::DispatchReward(engine(), 1);
  EXPECT_TRUE(wheel_->isSpinning);
  EXPECT_EQ(prefs().GetInt("FreeSpin"), 1);
  // Closing the panel must end the spin, or the wheel would reopen still marked as spinning with
  // its ad button locked.
  hud_->btnCloseDailySpinScreenPanel();  // closed mid-spin
  OpenPanel();
  EXPECT_FALSE(wheel_->isSpinning);
  EXPECT_TRUE(Button("AdSpin")->interactable);

  // A wheel with no sector near the top pays nothing and offers the ad spin again.
  for (auto& s : wheel_->spinners) s->transform().localRotation = eng::QuatFromEuler({0, 0, 180});
  // With one sector left, starting at 180 degrees less the spin's angle, it stops at 180, opposite
  // the top, and no sector is near enough to win.
  wheel_->spinners.resize(1);
  wheel_->spinners[0]->transform().localRotation =
      eng::QuatFromEuler({0, 0, 180 - game::DailySpeen::kTurnRate * (181.0f / 60.0f)});
  game::DispatchReward(engine(), 1);
  SpinAndWait();
  EXPECT_FALSE(Shown("RewardScreen"));
  EXPECT_TRUE(Button("AdSpin")->interactable);
}

TEST_F(SpinTest, AnAdSpinPaidWhileThePanelIsClosedOpensItAndTurns) {
  Open();
  ASSERT_FALSE(Object("DailySpinScreenPanel")->ActiveSelf());
  // No panel was opened, so wheel_ is not set and the component is reached through the panel
  // object. The reward has to open the panel first and then start the wheel on it.
  game::DispatchReward(engine(), 1);
  EXPECT_TRUE(Object("DailySpinScreenPanel")->ActiveSelf());
  EXPECT_TRUE(Object("DailySpinScreenPanel")->GetComponent<game::DailySpeen>()->isSpinning);
  Simulate(3.1);
  EXPECT_TRUE(Shown("RewardScreen"));
}

TEST_F(SpinTest, AClaimAfterAnAdSpinRestartsTheCooldownFromTheClaim) {
  Open();
  prefs().SetString("LastFreeSpinTime", "2026-03-01T04:00:00Z");  // six hours ago
  OpenPanel();
  Aim(2);
  game::DispatchReward(engine(), 1);
  SpinAndWait();
  Tap("SpinClaimButton");
  Simulate(1.6);
  // Seven hours after the claim leaves five. Counted from the earlier spin it would be thirteen
  // hours, and the text would read Free.
  clock_->Advance(7 * 3600);
  Frames(1);
  EXPECT_EQ(TextOf("SpinTimer"), "05:00:00") << "twelve hours from the claim, not from the earlier free spin";
}

TEST(SpinTimes, UtcTextRoundTripsAndTheCooldownShowsHoursBeyondWholeDays) {
  const auto t = *game::ParseUtcTime("2024-02-29T23:59:59Z");
  EXPECT_EQ(game::FormatUtcTime(t), "2024-02-29T23:59:59Z");
  // In order: a leap day in a common year, a month 13, a space in place of the T, an empty text
  // and a missing Z. Reading must refuse these instead of rolling over to a nearby date.
  for (const char* bad : {"2023-02-29T10:00:00Z", "2024-13-01T00:00:00Z", "2024-01-01 00:00:00Z", "", "2024-01-01T00:00:00"})
    EXPECT_FALSE(game::ParseUtcTime(bad)) << bad;
  // One second less than twelve hours. The next line, a day and 01:01:01, shows that whole days
  // are dropped, and negative time gives zero.
  EXPECT_EQ(game::SpinCooldownText(43199), "11:59:59");
  EXPECT_EQ(game::SpinCooldownText(25 * 3600 + 61), "01:01:01");
  EXPECT_EQ(game::SpinCooldownText(-5), "00:00:00");
}

// ---- outfits and hats -----------------------------------------------------------------------------

class CustomiseTest : public UpgradesTest {
 protected:
  void OpenPanel() {
    hud_->btnOpenCUSTOMIZE_CANVAS_Panel();
    Frames(1);
  }
  // The buttons are reached through their object names, so an index without a button in the panel
  // must not be asked for.
  game::UIButtonHandler* Outfit(int i) {
    return Object("Outfit" + std::to_string(i) + "Button")->GetComponent<game::UIButtonHandler>();
  }
  game::UI_Hats_BtnHandler* Hat(int i) {
    return Object("Hat" + std::to_string(i) + "Button")->GetComponent<game::UI_Hats_BtnHandler>();
  }
  // Reads the colour the body is drawn with, which is how a worn outfit shows in the store itself
  // and not just in the panel.
  glm::vec4 BodyColor() {
    return Object("Player")->transform().Find("Body")->gameObject().GetComponent<eng::Visual>()->color;
  }
};

TEST_F(CustomiseTest, ANewPlayersHundredCoinsBuyTheFirstOutfitWhichIsWornAfterARestart) {
  Enter("Game");
  ASSERT_FALSE(prefs().HasKey("MoneyAmount")) << "a new player: the balance key is not written yet";
  OpenPanel();
  // Spending the exact balance must work although the balance has never been saved, so the check
  // has to use the ledger's value and not the missing key.
  Tap("Outfit1Button");  // price 100, exactly the balance
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(prefs().GetInt("Clothing1"), 1);
  EXPECT_EQ(prefs().GetInt("SelectCloth"), 1);
  EXPECT_TRUE(Object("Outfit1")->ActiveSelf());
  EXPECT_FALSE(Shown("Outfit1Lock"));
  Tap("Outfit2Button");  // 250 with 0 coins
  EXPECT_TRUE(watchAds_->ActiveSelf());
  EXPECT_EQ(prefs().GetInt("Clothing2"), 0);

  // A restart from the save. The outfit has to be put on by the store's start, since this part
  // opens no panel.
  LaunchIntoStore();
  Frames(2);
  EXPECT_TRUE(Object("Outfit1")->ActiveSelf()) << "worn at the start, the panel never opened";
  EXPECT_FALSE(Object("Outfit0")->ActiveSelf());
  EXPECT_EQ(BodyColor(), glm::vec4(0x1e / 255.0f, 0x84 / 255.0f, 0x49 / 255.0f, 1));
}

TEST_F(CustomiseTest, TheWornItemsRowSaysWornAndTheHatsOnBadgeLiesClearOfItsButton) {
  Enter("Game");
  OpenPanel();
  auto labels = [&](const char* kind) {
    std::string all;
    // Joins the five labels into one text, so a single comparison also catches a second row that
    // says WORN.
    for (int i = 0; i < 5; ++i) all += TextOf(std::string(kind) + std::to_string(i) + "ButtonLabel") + " ";
    return all;
  };
  EXPECT_EQ(labels("Outfit"), "WORN WEAR WEAR WEAR WEAR ");
  SetMoney(100);
  Tap("Outfit1Button");
  Frames(1);
  EXPECT_EQ(labels("Outfit"), "WEAR WORN WEAR WEAR WEAR ");
  Tap("HatsTab");
  Frames(1);
  EXPECT_EQ(labels("Hat"), "WORN WEAR WEAR WEAR WEAR ");
  auto rect = [&](const std::string& name) { return Object(name)->GetComponent<eng::RectTransform>()->ScreenRect(); };
  // The rectangles hold x, y, width and height. Two are apart when one ends at or before the
  // other's start on either axis, so touching edges are allowed.
  auto apart = [](glm::vec4 a, glm::vec4 b) { return a.x + a.z <= b.x || b.x + b.z <= a.x || a.y + a.w <= b.y || b.y + b.w <= a.y; };
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(apart(rect("HatCheck" + n), rect("Hat" + n + "Button"))) << "hat " << i;
    EXPECT_TRUE(apart(rect("HatCheck" + n), rect("Hat" + n + "Name"))) << "hat " << i;
  }
}

TEST_F(CustomiseTest, BadSavedIndicesFallBackToTheFirstItemAndAreNotSaved) {
  LaunchIntoStore();
  prefs().SetInt("SelectCloth", 99);
  // Item 99 is even marked as owned, so it is the range of the index that must rule it out and not
  // the missing purchase.
  prefs().SetInt("Clothing99", 1);
  prefs().SetInt("HatsIndex", -3);
  prefs().SetInt("SelectHats", 42);
  prefs().SetInt("Hats1", 1);
  engine().LoadScene("Game");
  Frames(2);
  // The scene was loaded here without Enter, which would have restarted the game, so the HUD
  // pointer has to be renewed by hand.
  hud_ = Find<game::NewUI_Manager>();
  OpenPanel();
  EXPECT_EQ(Find<game::Hats_Manager>()->SelectHatsIndex, 0);
  EXPECT_TRUE(Object("HatCheck0")->ActiveSelf());
  EXPECT_EQ(Find<game::ClothingManager>()->selectedClothingIndex, 0);
  EXPECT_EQ(prefs().GetInt("HatsIndex"), -3) << "not overwritten with a guess";
  EXPECT_EQ(prefs().GetInt("SelectCloth"), 99);
  // A button bound to an item the managers do not have sells nothing.
  SetMoney(1000);
  // The panel has five hats, numbered 0 to 4, so 9 names none of them, and neither coins nor a key
  // may change.
  Hat(2)->HatsIndex = 9;
  Hat(2)->OnHatsButtonClick();
  EXPECT_EQ(Money(), 1000);
  EXPECT_FALSE(prefs().HasKey("Hats9"));
}

TEST_F(CustomiseTest, AdGrantsUnlockTheRequestingButtonsOwnItem) {
  Enter("Game");
  OpenPanel();
  SetMoney(0);
  Tap("HatsTab");
  Tap("Hat2Ad");  // no ad ready
  EXPECT_TRUE(noAds_->ActiveSelf());
  EXPECT_TRUE(log().Contains("Reward ad is not loaded. Possibly no internet connection."));
  // The buttons that asked (as the ad service would have them stored), with other numbers bound.
  game::UI_Hats_BtnHandler::HatscurrentRewardButton(engine()) = eng::Ref<game::UI_Hats_BtnHandler>(Hat(2));
  // For hats the button's own index decides: hat 2 is unlocked although the number bound to it is
  // 4.
  Hat(2)->rewardno = 4;
  game::DispatchReward(engine(), 13);
  EXPECT_EQ(prefs().GetInt("Hats2"), 1);
  EXPECT_FALSE(prefs().HasKey("Hats4"));
  EXPECT_EQ(Find<game::Hats_Manager>()->SelectHatsIndex, 2);
  EXPECT_EQ(prefs().GetInt("HatsIndex"), 2);
  EXPECT_TRUE(Object("Hat")->ActiveSelf());
  EXPECT_EQ(Object("Hat")->GetComponent<eng::Visual>()->shape, eng::Visual::Shape::Cylinder);
  EXPECT_EQ(Object("Hat")->GetComponent<eng::Visual>()->model, "models/hat_tophat.glb") << "the cylinder is its fallback";

  // An outfit control bound to another outfit's number grants nothing; bound to its own, it does.
  game::UIButtonHandler::currentRewardButton(engine()) = eng::Ref<game::UIButtonHandler>(Outfit(3));
  // Outfits follow a stricter rule than hats: the bound number must equal the button's own outfit,
  // or the reward pays nothing, neither for outfit 3 nor for outfit 1.
  Outfit(3)->rewardno = 1;
  game::DispatchReward(engine(), 14);
  EXPECT_EQ(prefs().GetInt("Clothing3"), 0);
  EXPECT_FALSE(Object("Outfit3")->ActiveSelf());
  Outfit(3)->rewardno = 3;
  game::DispatchReward(engine(), 14);
  EXPECT_EQ(prefs().GetInt("Clothing3"), 1);
  EXPECT_EQ(prefs().GetInt("Clothing1"), 0);
  EXPECT_TRUE(Object("Outfit3")->ActiveSelf());
  EXPECT_EQ(Money(), 0);

  // After the store scene goes, the stored buttons are gone and the rows do nothing.
  engine().LoadScene("Game");
  Frames(2);
  // The slots still hold references to buttons of the scene that has gone. There is nothing to
  // compare afterwards; the two calls just have to come back without touching them.
  game::DispatchReward(engine(), 13);
  game::DispatchReward(engine(), 14);
}

TEST(HatModelsAtLoad, AHatModelOutsideTheDataFolderFailsTheSceneWithItsField) {
  struct Case {
    const char* models;
    bool loads;
  };
  // An empty entry stands for a hat without a model and is accepted. Refused are a path that
  // climbs out of the folder, an absolute path, a file with another ending and a plain text where
  // a list is expected.
  for (const Case& c : {Case{R"(["", "models/hat_cap.glb"])", true}, Case{R"(["", "../../secret.glb"])", false},
                        Case{R"(["", "/models/hat_cap.glb"])", false}, Case{R"(["models/hat_cap.png"])", false},
                        Case{R"("models/hat_cap.glb")", false}}) {
    SCOPED_TRACE(c.models);
    // Declared before the engine, so the folder is removed only after the engine that reads from
    // it is gone.
    TempDir data;
    std::filesystem::create_directories(data.path() / "scenes");
    std::filesystem::create_directories(data.path() / "templates");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the scene is loaded.
    std::ofstream(data.path() / "scenes" / "Shop.json")
        << R"({"objects": [{"name": "Keeper", "components": [{"type": "Hats_Manager", "Pl_Hats": ["none", "box"], "Pl_HatModels": )"
        << c.models << "}]}]}";
    eng::Engine engine;
    game::RegisterGameComponents(engine.registry());
    engine.SetSceneSource(std::make_unique<eng::JsonSceneSource>(data.path()));
    engine.SetBuildList({"Shop"});
    std::string error;
    EXPECT_EQ(engine.LoadSceneImmediate("Shop", &error), c.loads) << error;
    if (!c.loads) {
      // The message must name the field, so that whoever edits the scene can find the bad entry.
      EXPECT_NE(error.find("Pl_HatModels"), std::string::npos) << error;
    }
  }
}

TEST_F(CustomiseTest, TheOpenTabIsRememberedAndItsListShows) {
  Enter("Game");
  // The saved number 1 means the hats tab and 0 the outfits tab. It is set before the panel opens,
  // because that is when it decides which list shows.
  prefs().SetInt("ButtonImageSelection", 1);
  OpenPanel();
  EXPECT_TRUE(Shown("HatList"));
  EXPECT_FALSE(Shown("OutfitList"));
  Tap("OutfitsTab");
  EXPECT_TRUE(Shown("OutfitList"));
  EXPECT_FALSE(Shown("HatList"));
  EXPECT_EQ(prefs().GetInt("ButtonImageSelection"), 0);
  // The chosen tab carries the highlight colour and the other the muted one, so both are checked
  // to catch two tabs lit at once.
  EXPECT_EQ(Object("OutfitsTab")->GetComponent<eng::Image>()->color, glm::vec4(0xf3 / 255.0f, 0x9c / 255.0f, 0x12 / 255.0f, 1));
  EXPECT_EQ(Object("HatsTab")->GetComponent<eng::Image>()->color, glm::vec4(0x56 / 255.0f, 0x65 / 255.0f, 0x73 / 255.0f, 1));
}

}  // namespace
}  // namespace testing_game
