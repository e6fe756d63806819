// The autopilot's choices on small hand-made worlds: which goal wins, and what it aims at.
#include <gtest/gtest.h>

#include "autopilot/policy.h"

namespace app::autopilot {
namespace {

/// A grocer with one apple shelf, its production point, a desk and two unlock points, 0 coins.
World Grocer() {
  World w;
  w.scene = "Game";
  w.time = 100;
  w.player = {0, 0, 0};
  w.capacity = 4;
  // Banana is short by 8 and Apple by 6, so an empty stack should fetch Banana, and a stack
  // holding both goods should go to the Banana shelf first.
  w.shelves = {{"AppleShelf", "Apple", 2, 8, {0, 0.6f, 6}, {-5, 0, 6}}, {"BananaShelf", "Banana", 0, 8, {0, 0.6f, 12}, {-5, 0, 12}}};
  w.spawners = {{"AppleSpawner", "Apple", {-11, 1, 3}, true}, {"BananaSpawner", "Banana", {-11, 1, 7}, true}};
  w.desks = {{"BillingDesk", 0, 0, false, false, {8.5f, 0, -12}}};
  // Corn has the higher price (400) but only 120 left to pay, while Milk still needs its full 250.
  // Ordering by price and ordering by remainder therefore pick different tiles, which the unlock
  // case relies on.
  w.points = {{"BuyPoint_Milk", "MilkShelf", 2, 250, 250, {6.5f, 0, 18}},
              {"BuyPoint_Corn", "CornStation", 3, 400, 120, {-9, 0, 15}}};
  w.trashBins = {{-13.5f, 0.7f, 18.5f}};
  // The dearer store comes first in the menu. A balance of 2500 would buy Store_3 but not Store_2,
  // so a case can tell menu order from price order.
  w.stores = {{"Store_2", "Cafe_Store", 3000, false}, {"Store_3", "Pizza_Store", 2000, false}};
  return w;
}

TEST(AutopilotPolicy, TheFirstGoalThatProposesWins) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; whatever a
    // case needs has to be set on the World it is given.
    void (*change)(World&);
    const char* goal;
    const char* detail;  // what it aims at (prefix)
  };
  // The balances sit close to what the tiles need. 260 covers either tile (250 or 120), and Corn's
  // 120 is chosen even with a customer being served; 115 is 5 short of the smaller one, so no walk
  // starts. Likewise 3000 exactly buys Store_2 and 2999 does not.
  const Case cases[] = {
      {"an empty stack fetches the good the shelves lack most", [](World&) {}, "gather", "BananaSpawner"},
      {"a full stack goes to the emptiest shelf that takes it",
       [](World& w) { w.carry = {"Apple", "Apple", "Banana", "Banana"}; }, "stock", "BananaShelf"},
      {"a customer at the counter is served first",
       [](World& w) { w.carry = {"Apple", "Apple", "Apple", "Apple"}, w.desks[0].serving = true; }, "serve", "BillingDesk"},
      {"a cashier serves a staffed desk", [](World& w) { w.desks[0].serving = w.desks[0].staffed = true; }, "gather", ""},
      {"a big pile is worth a trip", [](World& w) { w.desks[0].pile = 8; }, "collect", "BillingDesk"},
      {"a small pile that pays for the next point too", [](World& w) { w.money = 100, w.desks[0].pile = 4; }, "collect", ""},
      {"the cheapest remainder is paid first, not the lowest price",
       [](World& w) { w.money = 260, w.desks[0].serving = true; }, "unlock", "BuyPoint_Corn"},
      {"no point is walked to before the balance pays it all", [](World& w) { w.money = 115; }, "gather", ""},
      {"a helper is hired once affordable",
       [](World& w) {
         w.money = 100;
         // The hire costs exactly the 100 coins held, so this also covers the case where price and
         // balance are equal.
         w.hiring = {{"HelperDesk", 31, {-23, 0, -15.5f}, false, false, false, false, 100, 500, 500, false, false, false}};
         // Without tiles, no unlock competes with the hire for the coins.
         w.points.clear();
       },
       "hire", "HelperDesk"},
      {"and tapped for at its open window",
       [](World& w) {
         w.money = 100;
         // Differs from the row above in two flags, which describe the window already standing
         // open with the hire on offer.
         w.hiring = {{"HelperDesk", 31, {-23, 0, -15.5f}, false, true, false, false, 100, 500, 500, true, false, false}};
         w.points.clear();
       },
       "hire", "HelperDesk"},
      {"a store done with the next one affordable opens the store menu",
       [](World& w) { w.points.clear(), w.money = 3000; }, "store", "Store_2"},
      {"a store done without the money for the next sells on", [](World& w) { w.points.clear(), w.money = 2999; }, "gather", ""},
      {"the next store is bought in menu order even when a later one is cheaper",
       [](World& w) { w.points.clear(), w.money = 2500; }, "gather", ""},
      {"a menu left open is closed", [](World& w) { w.menuOpen = true; }, "menu", "close"},
      {"a full stack that fits nowhere, held long enough, goes in the bin",
       [](World& w) { w.carry = {"Milk", "Milk", "Milk", "Milk"}; }, "trash", "TrashBin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = Grocer();
    c.change(w);
    // Fresh for each case, because Decide keeps its clocks in here and a carried-over one would
    // let an earlier case influence this one.
    Memory m;
    Decide(w, m);  // the stuck clock starts at the first look
    // Seven seconds is longer than the wait before a stuck stack may be binned, which the next
    // test places between 5.9 and 6.1 seconds. The other cases must still give their goal at this
    // second look.
    w.time += 7;
    const Plan p = Decide(w, m);
    EXPECT_EQ(p.goal, c.goal);
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test; any other outcome is npos and fails.
    EXPECT_EQ(p.detail.rfind(c.detail, 0), 0u) << p.detail;
  }
}

TEST(AutopilotPolicy, AStackThatFitsNowhereWaitsBeforeTheBinAndTheStoreMenuIsTappedThrough) {
  World w = Grocer();
  w.carry = {"Milk", "Milk", "Milk", "Milk"};
  Memory m;
  EXPECT_NE(Decide(w, m).goal, "trash") << "not at once: shelves empty as customers buy";
  // Together with the 0.2 below this brackets the limit: 5.9 seconds after the first look the
  // stack is still held, at 6.1 it goes in the bin. Both steps need the same Memory, since the
  // wait is counted from the first Decide.
  w.time += 5.9;
  EXPECT_NE(Decide(w, m).goal, "trash");
  w.time += 0.2;
  EXPECT_EQ(Decide(w, m).goal, "trash");

  World done = Grocer();
  done.points.clear();
  done.money = 3000;
  done.hiddenTiles = 1;  // the frame a tile is bought, before the one it shows appears
  Memory memory;
  EXPECT_FALSE(StoreDone(done)) << "a tile still hidden is work left";
  EXPECT_NE(Decide(done, memory).goal, "store");
  // With no tile left or hidden, the store counts as finished, and the 3000 coins exactly meet the
  // price of Store_2, the first in the menu.
  done.hiddenTiles = 0;
  Plan p = Decide(done, memory);
  EXPECT_EQ(p.tap, "StoreButton");
  // The world is changed by hand to what the tap would have brought about; Decide only returns a
  // plan and the test plays the game's part between calls.
  done.menuOpen = true;
  p = Decide(done, memory);
  EXPECT_EQ(p.goal, "store") << "the open menu is the way to the next store, not closed";
  EXPECT_EQ(p.tap, "Cafe_Store");
  done.stores[0].bought = true;
  // An empty purse shows that the trip costs nothing. Nothing here has marked Store_2 as done in
  // the memory, so it still counts as a store with work left.
  done.money = 0;
  p = Decide(done, memory);
  EXPECT_EQ(p.tap, "Cafe_Store") << "a bought store with work left is travelled to for free";
}

TEST(AutopilotPolicy, AQueueWithoutASaleForTwoMinutesRestartsTheStoreFromTheSettings) {
  World w = Grocer();
  w.desks[0].queue = 3;
  Memory m;
  // The first look at the queue starts the clock, at time 100; without this call the 119 seconds
  // below would not be counted.
  Decide(w, m);
  w.time += 119;
  EXPECT_NE(Decide(w, m).goal, "restart");
  // Changed before the next Decide, so that the look at time 221 sees a new balance. By then 121
  // seconds have gone by since the first look, and only the movement of money keeps the restart
  // away.
  w.money = 5;  // a note collected meanwhile: the checkout moves
  w.time += 2;
  EXPECT_NE(Decide(w, m).goal, "restart");
  // Now 121 seconds after the balance last changed, with the queue still standing, so the two
  // minutes are really over.
  w.time += 121;
  Plan p = Decide(w, m);
  EXPECT_EQ(p.goal, "restart");
  EXPECT_EQ(p.tap, "SettingsButton");
  w.settingsOpen = true;
  EXPECT_EQ(Decide(w, m).tap, "ReloadButton");
  // The world is the same as in the line above, yet the answer differs: planning the reload tap
  // already resets the clock in the memory. An extra Decide between these checks would break the
  // sequence.
  EXPECT_EQ(Decide(w, m).tap, "CloseSettings") << "once restarted, the clock starts again";
}

/// The grocer with its upgrade menu and feature buttons showing, the lines not yet bought.
World WithFeatures() {
  World w = Grocer();
  // Level, price of the next step, and whether the line is at its end. A finished line is written
  // {6, -1, true} in the cases below.
  w.capacityUp = {2, 400, false};
  w.speedUp = {0, 150, false};
  w.visibleButtons = {"OpenUpgradesButton", "OpenSpinButton", "OpenCustomiseButton"};
  return w;
}

TEST(AutopilotPolicy, FullScreenAdsUpgradesAdsAndTheSpinEachTakeTheirTurn) {
  struct Case {
    const char* name;
    void (*change)(World&);
    const char* goal;
    const char* tap;  // "" for a plan that taps nothing
    bool closeAd;
  };
  // An upgrade is weighed against the tiles. A step of 150 with 300 left on both tiles is exactly
  // half and is bought; a step of 200 with 250 and 390 left is more than half of either, so the
  // coins are kept although they would pay for it.
  const Case cases[] = {
      {"an interstitial is closed after a second", [](World& w) { w.ad = AdShowing{"interstitial", 1.2, false}; }, "ad", "", true},
      {"the app-open ad too", [](World& w) { w.ad = AdShowing{"appOpen", 1.0, false}; }, "ad", "", true},
      {"not in its first second", [](World& w) { w.ad = AdShowing{"interstitial", 0.5, false}; }, "ad", "", false},
      {"a rewarded ad is watched until it has paid",
       [](World& w) { w.ad = AdShowing{"rewarded", 4.9, false}, w.desks[0].serving = true; }, "ad", "", false},
      {"then closed", [](World& w) { w.ad = AdShowing{"rewarded", 5.0, true}; }, "ad", "", true},
      {"an affordable upgrade opens the menu", [](World& w) { w.money = 150, w.points[0].remaining = w.points[1].remaining = 300; }, "upgrade",
       "OpenUpgradesButton", false},
      {"one that costs more than half the next point waits for the point",
       [](World& w) { w.money = 200, w.points[1].remaining = 390, w.capacityUp = {2, 200, false}, w.speedUp = {6, -1, true}; }, "gather", "", false},
      {"capacity is tapped first in the open menu",
       [](World& w) {
         // 400 coins would pay for either line, capacity at 400 or speed at 150, so the expected
         // tap shows that capacity goes first and not the cheaper step.
         w.money = 400, w.points.clear(), w.panels = {"UpgradeMenuPanel"};
         w.visibleButtons.insert(w.visibleButtons.end(), {"CapacityBuy", "CapacityAd", "SpeedBuy", "SpeedAd"});
       },
       "upgrade", "CapacityBuy", false},
      {"without the money, an upgrade is free for a rewarded ad",
       [](World& w) {
         // The balance stays at 0, so CapacityBuy is on screen but cannot be paid, and the ready
         // ad is the only way to the step.
         w.rewardedReady = true, w.panels = {"UpgradeMenuPanel"};
         w.visibleButtons.insert(w.visibleButtons.end(), {"CapacityBuy", "CapacityAd", "SpeedBuy", "SpeedAd"});
       },
       "upgrade", "CapacityAd", false},
      {"six levels (paid or by ad) end a line",
       [](World& w) {
         // The end flags are left false on purpose: level 6 alone has to stop further steps, even
         // with an ad ready to pay for them.
         w.rewardedReady = true, w.capacityUp = {6, 700, false}, w.speedUp = {6, 1000, false};
         // Takes the spin and outfit buttons off the screen; the next case shows that with the
         // spin button visible a ready ad would be spent there.
         w.visibleButtons = {"OpenUpgradesButton"};
       },
       "gather", "", false},
      {"an ad spin comes after the ad offers", [](World& w) { w.rewardedReady = true, w.capacityUp = w.speedUp = {6, -1, true}; },
       "spin", "OpenSpinButton", false},
      {"the free spin is taken when its cooldown is over", [](World& w) { w.spinFree = true; }, "spin", "OpenSpinButton", false},
      {"the wheel turning keeps the panel open",
       [](World& w) { w.spinning = true, w.panels = {"DailySpinScreenPanel"}, w.desks[0].serving = true; }, "spin", "", false},
      {"the prize is claimed",
       [](World& w) {
         w.spinClaimable = true, w.panels = {"DailySpinScreenPanel"};
         w.visibleButtons.push_back("SpinClaimButton");
       },
       "spin", "SpinClaimButton", false},
      {"an offer popped up over the upgrade menu is closed first",
       [](World& w) {
         // The coins would buy capacity, as in the earlier menu case, but the offer's panel lies
         // on top and has to go before the menu can be used.
         w.money = 400, w.points.clear(), w.panels = {"UpgradeMenuPanel", "PopUp_CashBriefcaseRV_Panel"};
         // The watch button is visible but no rewarded ad is ready, so the offer is closed and not
         // taken. The close button is expected as a tap without being listed here.
         w.visibleButtons.insert(w.visibleButtons.end(), {"CapacityBuy", "BriefcaseWatchAd"});
       },
       "panel", "BriefcaseClose", false},
      {"a panel nobody wants open is closed before a walk",
       [](World& w) { w.panels = {"DailySpinScreenPanel"}; }, "panel", "DailySpinScreenPanelClose", false},
      {"a floor offer is walked to when the network has fill",
       [](World& w) { w.rewardedReady = true, w.capacityUp = w.speedUp = {6, -1, true}, w.offers = {{-6, 0.5f, -14}}; },
       "ad", "", false},
      {"and its watch button tapped once its panel opens",
       [](World& w) {
         // Both upgrade lines are finished so that the ad is not spent on a step first; the same
         // setup serves the other offer cases.
         w.rewardedReady = true, w.capacityUp = w.speedUp = {6, -1, true}, w.panels = {"PopUp_CashBriefcaseRV_Panel"};
         w.visibleButtons.push_back("BriefcaseWatchAd");
       },
       "ad", "BriefcaseWatchAd", false},
      {"no fill: the offer is left alone",
       [](World& w) { w.capacityUp = w.speedUp = {6, -1, true}, w.offers = {{-6, 0.5f, -14}}; }, "gather", "", false},
      {"outfits wait until everything else is bought (the other stores' work first)",
       [](World& w) {
         w.money = 5000, w.points.clear(), w.capacityUp = w.speedUp = {6, -1, true};
         // Owning the stores is not enough for outfits: the fresh Memory lists none as done, so
         // travelling on to finish them comes before the 100-coin outfit.
         for (StoreEntry& s : w.stores) s.bought = true;
         w.cosmetics = {{"Outfit1Button", false, 100}};
       },
       "store", "StoreButton", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = WithFeatures();
    c.change(w);
    Memory m;
    // One look is enough here, unlike in the first table: how long an ad has been up is part of
    // the World, so no clock has to build up in the Memory.
    const Plan p = Decide(w, m);
    EXPECT_EQ(p.goal, c.goal) << p.detail;
    EXPECT_EQ(p.tap, c.tap) << p.detail;
    EXPECT_EQ(p.closeAd, c.closeAd);
  }
}

TEST(AutopilotPolicy, RewardedAdsAreSpacedAndLooksAreBoughtCheapestFirstOnceAllElseIsDone) {
  World w = WithFeatures();
  w.rewardedReady = true;
  w.panels = {"UpgradeMenuPanel"};
  w.visibleButtons.insert(w.visibleButtons.end(), {"CapacityAd", "SpeedAd"});
  Memory m;
  // Planning this tap is what counts as using an ad, so the spacing runs from time 100. It is
  // refused at 160 and allowed again at 191, which puts the gap between 60 and 91 seconds.
  EXPECT_EQ(Decide(w, m).tap, "CapacityAd");
  w.time += 60;
  EXPECT_NE(Decide(w, m).tap, "CapacityAd") << "a player does not sit through ad after ad";
  w.time += 31;
  EXPECT_EQ(Decide(w, m).tap, "CapacityAd");

  // Every store bought and finished, the helpers' upgrades too: the money goes on looks.
  World done = Grocer();
  done.points.clear();
  done.money = 300;
  for (StoreEntry& s : done.stores) s.bought = true;
  done.cosmetics = {{"Hat1Button", true, 100}, {"Outfit2Button", false, 250}};
  done.visibleButtons = {"OpenCustomiseButton"};
  Memory memory;
  // The starting store and both bought ones must be named, otherwise the plan would be to travel
  // to an unfinished store instead of buying looks.
  memory.doneStores = {"Game", "Store_2", "Store_3"};
  Plan p = Decide(done, memory);
  EXPECT_EQ(p.goal, "outfit");
  EXPECT_EQ(p.tap, "OpenCustomiseButton");
  done.panels = {"CUSTOMIZE_CANVAS_Panel"};
  // Hat1Button is missing because the outfits tab is the one showing. The 300 coins would also pay
  // for Outfit2Button at 250, but the hat at 100 comes first, so the tab is changed.
  done.visibleButtons = {"Outfit1Button", "Outfit2Button", "HatsTab", "OutfitsTab"};
  EXPECT_EQ(Decide(done, memory).tap, "HatsTab") << "the cheapest is a hat, on the other tab";
  done.visibleButtons.push_back("Hat1Button");
  EXPECT_EQ(Decide(done, memory).tap, "Hat1Button");
  // One coin short of the hat, the cheapest look.
  done.money = 99;
  EXPECT_EQ(Decide(done, memory).tap, "CUSTOMIZE_CANVAS_PanelClose") << "not affordable: the panel is closed";
}

TEST(AutopilotPolicy, WithoutRewardedAdsNoAdButtonIsTappedNoOfferWalkedToAndOnlyTheFreeSpinTaken) {
  // Each world has a rewarded ad ready and a choice that pays with one.
  struct Case {
    const char* name;
    void (*change)(World&);
    const char* adTap;  // what the bot taps when it watches ads ("" for a walk to an offer)
  };
  const Case cases[] = {
      {"an upgrade for an ad", [](World& w) {
         w.panels = {"UpgradeMenuPanel"};
         w.visibleButtons.insert(w.visibleButtons.end(), {"CapacityBuy", "CapacityAd", "SpeedBuy", "SpeedAd"});
       }, "CapacityAd"},
      {"the briefcase's watch button", [](World& w) {
         w.capacityUp = w.speedUp = {6, -1, true}, w.panels = {"PopUp_CashBriefcaseRV_Panel"};
         w.visibleButtons.push_back("BriefcaseWatchAd");
       }, "BriefcaseWatchAd"},
      {"the speed shoes' offers", [](World& w) {
         w.capacityUp = w.speedUp = {6, -1, true}, w.panels = {"PopUp_PlayerSpeedRV_Panel"};
         // Two ad buttons stand in the same panel; the one for speed is expected first, and the
         // refusal check further down covers both.
         w.visibleButtons.insert(w.visibleButtons.end(), {"SpeedOfferAd", "DoubleOfferAd"});
       }, "SpeedOfferAd"},
      {"double money", [](World& w) {
         w.capacityUp = w.speedUp = {6, -1, true}, w.doubleMoneyOffered = true;
         w.visibleButtons.push_back("DoubleMoneyButton");
       }, "DoubleMoneyButton"},
      {"a spin for an ad", [](World& w) {
         w.capacityUp = w.speedUp = {6, -1, true}, w.panels = {"DailySpinScreenPanel"};
         w.visibleButtons.push_back("AdSpin");
       }, "AdSpin"},
      {"a floor offer", [](World& w) { w.capacityUp = w.speedUp = {6, -1, true}, w.offers = {{-6, 0.5f, -14}}; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = WithFeatures();
    w.rewardedReady = true;
    c.change(w);
    // The two runs need separate memories: an ad planned in the first would start the spacing, and
    // the second would then refuse ads for that reason and prove nothing about the setting.
    Memory watches;
    // The control run: it shows that this world does lead to an ad, so that the refusal below can
    // only come from noRewardedAds.
    const Plan withAds = Decide(w, watches);
    EXPECT_EQ(withAds.tap, c.adTap) << withAds.goal << " " << withAds.detail;
    if (!*c.adTap) {
      EXPECT_EQ(withAds.goal, "ad");
    }

    Memory noAds;
    noAds.noRewardedAds = true;
    const Plan p = Decide(w, noAds);
    // Goes through the ad buttons of the whole table, not just this case's own, so swapping one ad
    // for another is caught as well.
    for (const char* button : {"CapacityAd", "SpeedAd", "BriefcaseWatchAd", "SpeedOfferAd", "DoubleOfferAd", "DoubleMoneyButton", "AdSpin"})
      EXPECT_NE(p.tap, button) << p.goal << " " << p.detail;
    // Needed for the floor offer, where the plan is a walk and there is no button name to compare.
    EXPECT_NE(p.goal, "ad") << p.detail;
    EXPECT_TRUE(noAds.lastAd.empty()) << "no ad asked for";
  }

  // The free spin is still taken and a full-screen ad on screen is still closed.
  Memory noAds;
  noAds.noRewardedAds = true;
  World free = WithFeatures();
  free.spinFree = true;
  EXPECT_EQ(Decide(free, noAds).tap, "OpenSpinButton");
  World shown = WithFeatures();
  // Already up for 1.2 seconds, past the first second in which an interstitial is left alone.
  shown.ad = AdShowing{"interstitial", 1.2, false};
  EXPECT_TRUE(Decide(shown, noAds).closeAd);
}

/// Every point paid and the shopkeeper's upgrades to the end.
void Finished(World& w) { w.points.clear(), w.capacityUp = w.speedUp = {6, -1, true}; }

TEST(AutopilotPolicy, TheCheapestPurchaseIsWhatTheGoalsWouldBuyWithCoinsNext) {
  struct Case {
    const char* name;
    void (*change)(World&, Memory&);
    // Empty when there is nothing left to buy in this store. The balance is 0 throughout the
    // table, so the result is a price to save towards and not something affordable now.
    std::optional<int> cheapest;
  };
  const Case cases[] = {
      {"a tile counts by its remainder", [](World&, Memory&) {}, 120},
      {"a hire and an upgrade step count too", [](World& w, Memory&) {
         // Both this step at 90 and the hire at 60 undercut the tile's 120, so the smallest price
         // across the different kinds must win.
         w.capacityUp = {2, 90, false};
         w.hiring = {{"HelperDesk", 31, {}, false, false, false, false, 60, 500, 500, false, false, false}};
       }, 60},
      {"a hired helper and a full line do not", [](World& w, Memory&) {
         // Would win at 90 if it were counted; level 6 rules it out, and being hired rules out the
         // helper's 60, which leaves the tile at 120.
         w.capacityUp = {6, 90, false};
         w.hiring = {{"HelperDesk", 31, {}, true, false, false, false, 60, 500, 500, false, false, false}};
       }, 120},
      {"the next store in menu order once the store is finished", [](World& w, Memory&) { Finished(w); }, 3000},
      {"not while an upgrade is left", [](World& w, Memory&) { w.points.clear(), w.capacityUp = {6, -1, true}, w.speedUp = {5, 700, false}; }, 700},
      {"the helpers' upgrades once every store is done", [](World& w, Memory& m) {
         Finished(w);
         for (StoreEntry& s : w.stores) s.bought = true;
         m.doneStores = {"Game", "Store_2", "Store_3"};
         // The 60 is the hire already paid, and the true flag before the prices closes the line
         // that costs 500, so 800 is the remaining step.
         w.hiring = {{"HelperDesk", 31, {}, true, false, false, true, 60, 800, 500, false, false, false}};
         // Cheaper than the helper's 800 but still passed over: looks are considered only after
         // the helpers' upgrades, whatever they cost.
         w.cosmetics = {{"Hat1Button", true, 100}};
       }, 800},
      {"then the looks", [](World& w, Memory& m) {
         Finished(w);
         for (StoreEntry& s : w.stores) s.bought = true;
         m.doneStores = {"Game", "Store_2", "Store_3"};
         w.cosmetics = {{"Hat1Button", true, 100}, {"Outfit2Button", false, 250}};
       }, 100},
      {"nothing left here: a bought store still to finish elsewhere", [](World& w, Memory& m) {
         Finished(w);
         for (StoreEntry& s : w.stores) s.bought = true;
         // The same hat gives 100 in the case above. Here Store_2 and Store_3 are bought but not
         // done, so it is held back and no price is returned.
         m.doneStores = {"Game"};
         w.cosmetics = {{"Hat1Button", true, 100}};
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = WithFeatures();
    Memory m;
    c.change(w, m);
    EXPECT_EQ(CheapestPurchase(w, m), c.cheapest);
  }
}

}  // namespace
}  // namespace app::autopilot
