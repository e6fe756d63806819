#pragma once
// The upgrade menus of the HUD's upgrade panel: carry capacity (one more carried item per
// upgrade) and walking speed (+2 per upgrade). An upgrade is bought for money at the next entry
// of the menu's price list, or for nothing after a rewarded ad. Each menu keeps a level (every
// upgrade) and a price index (paid upgrades only) under its store's keys; the level picks which
// option panel shows, and a finish panel ends the list.
//
// One family, eight names: each class differs only in its rule (which store it belongs to, which
// keys each store's handlers use, whether a handler opens the watch-ads notice when money is
// short). Every class carries handlers for all three stores; a handler does nothing unless its
// store's shopkeeper is in the running scene, and it always reads and writes the counters of the
// keys it names, so one store's buttons never move another store's upgrades. Ad buttons always
// go through a rewarded ad with the store's reward number.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <vector>

#include "ads/service/RewardNumbers.h"
#include "movement/PlayerController.h"

namespace game {

class GameManager;
class ShopkeeperBase;
class PlayerControllerBase;

/// The store scenes' shopkeeper, by store number (1 "Game", 2 "Store_2", 3 "Store_3");
/// none when that store is not running.
ShopkeeperBase* ShopkeeperOfStore(eng::Engine& engine, int store);
/// The store whose shopkeeper is in the running scene, or 0.
int RunningStore(eng::Engine& engine);

/// One store served by a menu: the keys its handlers count in and how short money is told.
struct MenuRow {
  const char* levelKey;
  const char* priceKey;
  bool fullForm;  ///< short of money opens the watch-ads notice (else only nothing happens)
};

struct UpgradeMenuRule {
  int ownStore;       ///< the store this menu is shown in; 0 = any store that is running
  int displayRow;     ///< the row (store - 1) whose counters the panel shows
  MenuRow rows[3];    ///< per store served, 1 to 3
  int firstReward;    ///< reward number of store 1's ad upgrade (store s: firstReward + s - 1)
};

class UpgradeMenuBase : public eng::Component {
 public:
  eng::Ref<eng::Text> UP_Btn_text;                   ///< the price label
  std::vector<int> MoneyList;                        ///< prices in coins, one per paid level
  int up_count = 0;                                  ///< level of the shown row
  int Moneycnt = 0;                                  ///< price index of the shown row
  std::vector<eng::Ref<eng::GameObject>> UpgradeOption;  ///< level 0, level 1, levels 2 to 7
  eng::Ref<eng::GameObject> UpgradePanel;            ///< closed after every upgrade
  eng::Ref<eng::GameObject> All_Upg_Finish;          ///< shown once the price list is used up
  eng::Ref<GameManager> _GameManager;

  const UpgradeMenuRule& Rule() const { return rule_; }
  /// The next price of a store's row, or -1 when its list is used up.
  int NextPrice(int store) const;
  /// Level and price index saved for a store's row.
  int Level(int store) const;
  int PriceIndex(int store) const;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  /// Paid upgrade for a store: refused (watch-ads notice) when the balance is below the price.
  void PaidUpgrade(int store);
  /// Ad button for a store: a rewarded ad for the store's reward number, or the no-ads notice.
  void AdButton(int store);
  /// One free upgrade for a store, after its rewarded ad.
  void AdReward(int store);

  // The handler names the buttons and the reward dispatch use.
  void UP_Money_btn_Store1() { PaidUpgrade(1); }
  void UP_Money_btn_Store2() { PaidUpgrade(2); }
  void UP_Money_btn_Store3() { PaidUpgrade(3); }
  void RewardAD_Up_store1() { AdReward(1); }
  void RewardAD_Up_store2() { AdReward(2); }
  void RewardAD_Up_store3() { AdReward(3); }

 protected:
  explicit UpgradeMenuBase(const UpgradeMenuRule& rule) : rule_(rule) {}
  /// What one upgrade gives the store's player; `price` is taken from the ledger (0 for an ad).
  virtual void Give(int store, int price) = 0;
  virtual bool LogsSteps() const { return false; }
  bool Shown() const;  ///< the menu's store is running, so its options may show

 private:
  void ShowOptions();
  void HideAll();
  const UpgradeMenuRule& rule_;
};

// ---- carry capacity -------------------------------------------------------------------------------

class CapacityMenu : public UpgradeMenuBase {
 public:
  void ShowAd_Capacity_store1() { AdButton(1); }
  void ShowAd_Capacity_store2() { AdButton(2); }
  void ShowAd_Capacity_store3() { AdButton(3); }
  void PlayerCapacity() {}

 protected:
  using UpgradeMenuBase::UpgradeMenuBase;
  void Give(int store, int price) override;
};

inline constexpr UpgradeMenuRule kCapacityStore1{
    1, 0, {{"Upgrade", "MoneyListcnt", true}, {"Upgrade2", "MoneyListcnt2", false}, {"Upgrade3", "MoneyListcnt3", false}}, reward::kCapacityUpgradeStore1};
inline constexpr UpgradeMenuRule kCapacityStore2{
    2, 1, {{"Upgrade", "MoneyListcnt", false}, {"Upgrade2", "MoneyListcnt2", true}, {"Upgrade3", "MoneyListcnt3", false}}, reward::kCapacityUpgradeStore1};
inline constexpr UpgradeMenuRule kCapacityStore3{
    3, 2, {{"Upgrade", "MoneyListcnt", false}, {"Upgrade2", "MoneyListcnt2", false}, {"Upgrade3", "MoneyListcnt3", true}}, reward::kCapacityUpgradeStore1};
/// The store-less copy: its store-1 handlers keep a level of their own.
inline constexpr UpgradeMenuRule kCapacityStoreless{
    1, 0, {{"Upgrade1", "MoneyListcnt1", true}, {"Upgrade2", "MoneyListcnt2", true}, {"Upgrade3", "MoneyListcnt3", true}}, reward::kCapacityUpgradeStore1};

class Upgrade_Store1 : public CapacityMenu {
 public:
  Upgrade_Store1() : CapacityMenu(kCapacityStore1) {}
  void Capacity_store1() { RewardAD_Up_store1(); }
};
class Upgrade_Store2 : public CapacityMenu {
 public:
  Upgrade_Store2() : CapacityMenu(kCapacityStore2) {}
  void Capacity_store2() { RewardAD_Up_store2(); }
};
class Upgrade_Store3 : public CapacityMenu {
 public:
  Upgrade_Store3() : CapacityMenu(kCapacityStore3) {}
  void Capacity_store3() { RewardAD_Up_store3(); }
};
class Upgrade_menu : public CapacityMenu {
 public:
  Upgrade_menu() : CapacityMenu(kCapacityStoreless) {}
};

// ---- walking speed --------------------------------------------------------------------------------

class SpeedMenu : public UpgradeMenuBase {
 public:
  static constexpr float kStep = 2;
  float speed = 0;   ///< the store-less walker's saved speed, for the log only
  float speed1 = 0;  ///< the walking speeds of stores 1 to 3 as last read or written here
  float speed2 = 0;
  float speed3 = 0;

  void Start() override;
  void WatchAD_Speed_store1() { AdButton(1); }
  void WatchAD_Speed_store2() { AdButton(2); }
  void WatchAD_Speed_store3() { AdButton(3); }

 protected:
  using UpgradeMenuBase::UpgradeMenuBase;
  void Give(int store, int price) override;
  bool LogsSteps() const override { return true; }
  float& SpeedCopy(int store) { return store == 1 ? speed1 : store == 2 ? speed2 : speed3; }
};

inline constexpr UpgradeMenuRule kSpeedMenuStore1{1,
                                              0,
                                              {{"Upgrade_speed1", "MoneyListcnt_speed1", true},
                                               {"Upgrade_speed2", "MoneyListcnt_speed2", false},
                                               {"Upgrade_speed3", "MoneyListcnt_speed3", false}},
                                              reward::kSpeedUpgradeStore1};
inline constexpr UpgradeMenuRule kSpeedMenuStore2{2,
                                              1,
                                              {{"Upgrade_speed1", "MoneyListcnt_speed1", false},
                                               {"Upgrade_speed2", "MoneyListcnt_speed2", true},
                                               {"Upgrade_speed3", "MoneyListcnt_speed3", false}},
                                              reward::kSpeedUpgradeStore1};
inline constexpr UpgradeMenuRule kSpeedMenuStore3{3,
                                              2,
                                              {{"Upgrade_speed1", "MoneyListcnt_speed1", false},
                                               {"Upgrade_speed2", "MoneyListcnt_speed2", false},
                                               {"Upgrade_speed3", "MoneyListcnt_speed3", true}},
                                              reward::kSpeedUpgradeStore1};
/// The store-less copy: one level and price index shared by every store.
inline constexpr UpgradeMenuRule kSpeedMenuShared{0,
                                              0,
                                              {{"Upgrade_speed", "MoneyListcnt_speed", false},
                                               {"Upgrade_speed", "MoneyListcnt_speed", false},
                                               {"Upgrade_speed", "MoneyListcnt_speed", false}},
                                              reward::kSpeedUpgradeStore1};

class Speed_Upgrade_Store11 : public SpeedMenu {
 public:
  Speed_Upgrade_Store11() : SpeedMenu(kSpeedMenuStore1) {}
  void Speed_store1() { RewardAD_Up_store1(); }
};
class Speed_Upgrad_Store2 : public SpeedMenu {
 public:
  Speed_Upgrad_Store2() : SpeedMenu(kSpeedMenuStore2) {}
  void Speed_store2() { RewardAD_Up_store2(); }
};
class Speed_Upgrad_Store3 : public SpeedMenu {
 public:
  Speed_Upgrad_Store3() : SpeedMenu(kSpeedMenuStore3) {}
  void Speed_store3() { RewardAD_Up_store3(); }
};
class Speed_UpgradeShopwick : public SpeedMenu {
 public:
  Speed_UpgradeShopwick() : SpeedMenu(kSpeedMenuShared) {}
};

void RegisterUpgradeMenus(eng::ComponentRegistry& registry);

}  // namespace game
