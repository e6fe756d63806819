// Upgrades, boosts, the daily spin and outfits played through the driver in every store: HUD taps,
// the development money key, restarts on the same save and the driver's clock.
#include <string>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

// Plays purchases, boosts, the spin and outfits as a player would, and checks each result in the
// driver's state answers. A test constructs a Session on a save folder, calls Open, then acts by
// tap, call or key and asks for State() again, since an answer already held does not change.
// Persistence is tested by quitting one Session and constructing a second on the same folder. Long
// waits are covered with Step and the clock command instead of real time.
class Session : public Shop {
 public:
  using Shop::Shop;
  /// Past the loading screen into `scene` (the grocer resumes first). The scene is entered a
  /// second time, so the HUD's feature buttons show from its start, and the app-open ad is closed.
  void Open(const std::string& scene) {
    Step(9.2);
    // Sent for "Game" as well, where Shop::Open would skip the load; the second entry depends on
    // it.
    Send({{"cmd", "load"}, {"scene", scene}});
    Step(0.5);
    // ASSERT_EQ returns from Open alone and needs it to be void; the calling test still runs on
    // after a failure here.
    ASSERT_EQ(State()["scene"], scene);
    if (!State()["ads"]["showing"].is_null()) Send({{"cmd", "ads"}, {"action", "close"}});
    Step(0.1);
  }
  // Opens the panel before every purchase, then hands back the answer to the button's own tap, so
  // the caller decides whether a refusal is expected.
  json Buy(const char* button) {
    EXPECT_EQ(Tap("OpenUpgradesButton")["ok"], true);
    return Tap(button);
  }
};

struct Store {
  const char* scene;
  // Counts from 0, while object names count from 1: index 1 goes with CapFinish_Store2. It also
  // picks the entry in menu and op below.
  int index;  // its entry in state.upgrades
};
const Store kStores[] = {{"Game", 0}, {"Store_2", 1}, {"Store_3", 2}};

TEST(Upgrades, InEachStoreCapacityAndSpeedAreBoughtAtTheirPricesKeptOverARestartAndEndAtTheFullMark) {
  for (const Store& store : kStores) {
    SCOPED_TRACE(store.scene);
    // A new folder per store, so each pass starts from 100 coins and the fixed sums below hold.
    const std::string save = FreshDir();
    {
      Session s(save);
      s.Open(store.scene);
      s.AddCoins(9);  // 100 + 4500
      json st = s.State();
      ASSERT_EQ(st["money"], 4600);
      // The starting capacity is read, not assumed; the checks compare against it.
      const int capacity = st["player"]["capacity"].get<int>();
      ASSERT_EQ(st["upgrades"][store.index]["capacity"]["nextPrice"], 130);

      ASSERT_EQ(s.Buy("CapacityBuy")["ok"], true);
      st = s.State();
      EXPECT_EQ(st["player"]["capacity"], capacity + 1);
      EXPECT_EQ(st["money"], 4470);
      EXPECT_EQ(st["upgrades"][store.index]["capacity"]["level"], 1);
      EXPECT_EQ(st["upgrades"][store.index]["capacity"]["nextPrice"], 140);

      ASSERT_EQ(s.Buy("SpeedBuy")["ok"], true);
      st = s.State();
      EXPECT_EQ(st["player"]["speed"], 19.0);
      // 4470 - 130: the first speed upgrade costs the same as the first capacity upgrade.
      EXPECT_EQ(st["money"], 4340);
      // Asked while the game still runs, so the purchases must be in the save before Quit gets a
      // chance to write anything.
      EXPECT_EQ(s.Send({{"cmd", "prefs"}})["committed"], true);
      EXPECT_EQ(s.game().Quit(), 0);
    }
    Session s(save);
    s.Open(store.scene);
    json st = s.State();
    EXPECT_EQ(st["money"], 4340);
    // Read after the restart, so it already includes the first upgrade; five more purchases end at
    // level 6.
    const int capacity = st["player"]["capacity"].get<int>();
    EXPECT_EQ(st["player"]["speed"], 19.0) << "the upgraded speed is the one loaded";
    EXPECT_EQ(st["upgrades"][store.index]["capacity"]["level"], 1);

    // The five other prices: 140 + 150 + 160 + 170 + 180 = 800.
    for (int price : {140, 150, 160, 170, 180}) {
      const int before = s.State()["money"].get<int>();
      ASSERT_EQ(s.Buy("CapacityBuy")["ok"], true) << price;
      // The balance is compared as well because an "ok" tap need not mean a sale, as the hat in
      // the Customise test shows.
      EXPECT_EQ(s.State()["money"], before - price);
    }
    st = s.State();
    EXPECT_EQ(st["player"]["capacity"], capacity + 5);
    EXPECT_EQ(st["upgrades"][store.index]["capacity"]["full"], true);
    EXPECT_EQ(st["money"], 3540);
    // At the full mark the panel shows its finish and there is nothing to buy.
    ASSERT_EQ(s.Tap("OpenUpgradesButton")["ok"], true);
    EXPECT_EQ(s.Send({{"cmd", "inspect"}, {"name", "CapFinish_Store" + std::to_string(store.index + 1)}})["active"], true);
    EXPECT_EQ(s.Tap("CapacityBuy")["ok"], false);
    const char* menu[] = {"Upgrade_Store1", "Upgrade_Store2", "Upgrade_Store3"};
    const char* op[] = {"UP_Money_btn_Store1", "UP_Money_btn_Store2", "UP_Money_btn_Store3"};
    // Calls the purchase handler directly, past the button that refused the tap. Its "ok" is true
    // although nothing is sold, so the money and capacity checks below carry the proof.
    EXPECT_EQ(s.Send({{"cmd", "call"}, {"type", menu[store.index]}, {"op", op[store.index]}})["ok"], true);
    st = s.State();
    EXPECT_EQ(st["money"], 3540) << "charged nothing";
    EXPECT_EQ(st["player"]["capacity"], capacity + 5);
  }
}

TEST(Boosts, DoubleMoneyAndTheSpeedBoostRunForTheirTimeWithTheirCountdowns) {
  Session s(FreshDir());
  s.Open("Store_3");
  ASSERT_EQ(s.Send({{"cmd", "call"}, {"type", "DoubleRVUI"}, {"op", "Min_5_DoubleMoney"}})["ok"], true);
  ASSERT_EQ(s.Send({{"cmd", "call"}, {"type", "UISpeed"}, {"op", "SpeedBoost_Store3"}})["ok"], true);
  // No step lies between the two calls and this state, so both countdowns still show their full
  // time.
  json st = s.State();
  EXPECT_EQ(st["boosts"]["doubleMoney"]["running"], true);
  // Double money runs 90 s, the speed boost five minutes.
  EXPECT_EQ(st["boosts"]["doubleMoney"]["countdown"], "01m:30s");
  EXPECT_EQ(st["boosts"]["speed"]["countdown"], "05m:00s");
  EXPECT_EQ(st["boosts"]["speed"]["store"], 3);
  EXPECT_EQ(st["player"]["speed"], 30.0);
  s.Step(89);
  st = s.State();
  EXPECT_EQ(st["boosts"]["doubleMoney"]["running"], true);
  EXPECT_EQ(st["boosts"]["doubleMoney"]["countdown"], "00m:01s");
  s.Step(1.1);
  st = s.State();
  EXPECT_EQ(st["boosts"]["doubleMoney"]["running"], false);
  EXPECT_EQ(st["boosts"]["speed"]["running"], true);
  // 89 + 1.1 + 208.9 = 299 s since the start, one second short of five minutes; the next 1.1 s
  // pass the end.
  s.Step(208.9);
  st = s.State();
  EXPECT_EQ(st["boosts"]["speed"]["countdown"], "00m:01s");
  s.Step(1.1);
  st = s.State();
  EXPECT_EQ(st["boosts"]["speed"]["running"], false);
  EXPECT_EQ(st["player"]["speed"], 17.0);
}

TEST(DailySpin, TheFreeSpinIsRefusedForTwelveHoursAfterItsClaimAndMovingTheClockFreesIt) {
  Session s(FreshDir());
  s.Open("Game");
  ASSERT_EQ(s.Tap("OpenSpinButton")["ok"], true);
  json st = s.State();
  EXPECT_EQ(st["spin"]["free"], true);
  EXPECT_EQ(st["spin"]["timerText"], "Free");
  const int money = st["money"].get<int>();
  ASSERT_EQ(s.Tap("FreeSpin")["ok"], true);
  s.Step(3.2);
  st = s.State();
  ASSERT_EQ(st["spin"]["claimable"], true) << "one sector always stops at the top";
  // The prize is an index into the table below, not an amount: 3 and 5 stand for different sectors
  // that both pay 200.
  const int prize = st["spin"]["prize"].get<int>();
  const int prizes[] = {100, 500, 50, 200, 300, 200};
  ASSERT_EQ(s.Tap("SpinClaimButton")["ok"], true);
  s.Step(1.6);
  st = s.State();
  EXPECT_EQ(st["money"], money + prizes[prize]);
  EXPECT_EQ(st["spin"]["free"], false);
  // Twelve hours are 43200 s; the tolerance of 5 covers the 1.6 s stepped since the claim.
  EXPECT_NEAR(st["spin"]["timeToFree"].get<double>(), 43200, 5);
  EXPECT_EQ(s.Tap("FreeSpin")["ok"], false) << "locked";

  // Leaves a little under a minute of the lock, so the spin must still be refused; the later 61 s
  // carry the clock past its end.
  EXPECT_EQ(s.Send({{"cmd", "clock"}, {"advance", 43200 - 60}})["ok"], true);
  s.Step(0.1);
  EXPECT_EQ(s.State()["spin"]["free"], false);
  EXPECT_EQ(s.Tap("FreeSpin")["ok"], false);
  s.Send({{"cmd", "clock"}, {"advance", 61}});
  s.Step(0.1);
  st = s.State();
  EXPECT_EQ(st["spin"]["free"], true);
  EXPECT_EQ(st["spin"]["timerText"], "Free");
  EXPECT_EQ(s.Tap("FreeSpin")["ok"], true);

  // The clock command checks its input.
  EXPECT_EQ(s.Send({{"cmd", "clock"}, {"advance", 1e12}})["ok"], false);
  EXPECT_EQ(s.Send({{"cmd", "clock"}, {"set", "tomorrow"}})["ok"], false);
}

TEST(Customise, AnOutfitBoughtWithANewPlayersCoinsIsWornAfterARestart) {
  const std::string save = FreshDir();
  {
    Session s(save);
    s.Open("Game");
    ASSERT_EQ(s.Tap("OpenCustomiseButton")["ok"], true);
    ASSERT_EQ(s.Tap("Outfit1Button")["ok"], true);
    json st = s.State();
    // The outfit takes all 100 coins of a fresh save, which sets up the hat's refusal below.
    EXPECT_EQ(st["money"], 0);
    EXPECT_EQ(st["outfit"]["worn"], 1);
    EXPECT_EQ(st["outfit"]["owned"], json::array({1}));
    ASSERT_EQ(s.Tap("HatsTab")["ok"], true);
    EXPECT_EQ(s.Tap("Hat1Button")["ok"], true);  // 100 with 0 left: refused
    EXPECT_EQ(s.State()["hat"]["owned"], json::array());
    s.game().Quit();
  }
  Session s(save);
  // A different store from the one where the outfit was bought, so this covers both the restart
  // and the change of scene.
  s.Open("Store_2");
  json st = s.State();
  EXPECT_EQ(st["outfit"]["worn"], 1) << "worn in every store";
  EXPECT_EQ(s.Send({{"cmd", "inspect"}, {"name", "Outfit1"}})["active"], true);
}

}  // namespace
}  // namespace e2e
