// The upgrade menus: levels, prices and what each upgrade gives its store.
#include "upgrades/UpgradeMenus.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <string>

#include "ads/service/GAdManager.h"
#include "ads/panels/NewUI_Manager.h"
#include "ads/boosts/UISpeed.h"
#include "core/GameManager.h"
#include "movement/PlayerController.h"
#include "player/Shopkeeper.h"

namespace game {

// The type that is found tells the stores apart; store 2's shopkeeper is the class without a store
// suffix.
ShopkeeperBase* ShopkeeperOfStore(eng::Engine& engine, int store) {
  switch (store) {
    case 1: return engine.FindObjectOfType<Player_Store1>();
    case 2: return engine.FindObjectOfType<Player>();
    case 3: return engine.FindObjectOfType<Player_Store3>();
    default: return nullptr;
  }
}

// Stores are tried in rising order, so the lowest number wins if more than one shopkeeper is
// found.
int RunningStore(eng::Engine& engine) {
  for (int s = 1; s <= 3; ++s)
    if (ShopkeeperOfStore(engine, s)) return s;
  return 0;
}

namespace {
// Guards each rows[store - 1] lookup: store 0 would index before the array and store 4 past its
// end.
bool ValidStore(int store) { return store >= 1 && store <= 3; }
// A reference that resolves to no object is skipped, so a menu may leave panels unassigned.
void SetShown(eng::Ref<eng::GameObject>& o, bool on) {
  if (eng::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

// ---- counters and what the panel shows -----------------------------------------------------------

int UpgradeMenuBase::Level(int store) const {
  if (!ValidStore(store)) return 0;
  // A key never written reads as 0, which is a new player's level.
  return engine().prefs().GetInt(rule_.rows[store - 1].levelKey, 0);
}

int UpgradeMenuBase::PriceIndex(int store) const {
  if (!ValidStore(store)) return 0;
  return engine().prefs().GetInt(rule_.rows[store - 1].priceKey, 0);
}

// With three prices, index 2 gives the last one and index 3 gives -1.
int UpgradeMenuBase::NextPrice(int store) const {
  const int i = PriceIndex(store);
  return i >= 0 && i < int(MoneyList.size()) ? MoneyList[std::size_t(i)] : -1;
}

bool UpgradeMenuBase::Shown() const {
  if (rule_.ownStore == 0) return RunningStore(engine()) != 0;
  return ShopkeeperOfStore(engine(), rule_.ownStore) != nullptr;
}

// Leaves UpgradePanel alone, since OnEnable decides separately what happens to the object the menu
// sits on.
void UpgradeMenuBase::HideAll() {
  for (auto& o : UpgradeOption) SetShown(o, false);
  SetShown(All_Upg_Finish, false);
}

void UpgradeMenuBase::ShowOptions() {
  const MenuRow& row = rule_.rows[rule_.displayRow];
  eng::Prefs& prefs = engine().prefs();
  up_count = prefs.GetInt(row.levelKey, 0);
  Moneycnt = prefs.GetInt(row.priceKey, 0);
  if (LogsSteps()) eng::Log::Info("count" + std::to_string(up_count));
  // The label always shows what the next paid upgrade costs, whichever option is up.
  const bool pricesLeft = Moneycnt >= 0 && Moneycnt < int(MoneyList.size());
  if (pricesLeft)
    if (eng::Text* t = UP_Btn_text.get()) t->text = std::to_string(MoneyList[std::size_t(Moneycnt)]);
  if (up_count < 0) up_count = 0;  // a damaged level reads as a fresh one
  if (up_count == 0 || up_count == 1) {
    if (std::size_t(up_count) < UpgradeOption.size()) SetShown(UpgradeOption[std::size_t(up_count)], true);
    return;
  }
  if (!pricesLeft) {
    SetShown(All_Upg_Finish, true);
    if (UpgradeOption.size() > 2) SetShown(UpgradeOption[2], false);
    return;
  }
  // From level 2 on the priced option shows while prices are left, however high ad upgrades took
  // the level: a row left empty with prices still to pay would end the player's upgrades for good.
  if (up_count >= 2) {
    if (LogsSteps()) eng::Log::Info("upgrade");
    if (UpgradeOption.size() > 2) SetShown(UpgradeOption[2], true);
  }
}

void UpgradeMenuBase::OnEnable() {
  // A menu of a store that is not running shows nothing: the HUD carries every store's menus.
  if (!Shown()) {
    // OnEnable can run for a menu whose objects were left active, so they are switched off
    // explicitly. A menu sitting on UpgradePanel itself leaves that object on, because switching
    // it off would take the other blocks down too.
    HideAll();
    // Its own block of the panel leaves with it (a menu placed on its block's object).
    if (&gameObject() != UpgradePanel.get()) gameObject().SetActive(false);
    return;
  }
  ShowOptions();
}

// Caches the ledger; PaidUpgrade searches for it again if this reference is empty.
void UpgradeMenuBase::Start() { _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>()); }

void UpgradeMenuBase::OnDisable() {
  // Without this, the option of the old level would stay on beside the new one after an upgrade,
  // because ShowOptions does not clear options 0 and 1.
  for (auto& o : UpgradeOption) SetShown(o, false);
}

// ---- the three ways to upgrade -------------------------------------------------------------------

void UpgradeMenuBase::PaidUpgrade(int store) {
  if (!ValidStore(store) || !ShopkeeperOfStore(engine(), store)) return;  // that store is not running
  const MenuRow& row = rule_.rows[store - 1];
  eng::Prefs& prefs = engine().prefs();
  int level = prefs.GetInt(row.levelKey, 0);
  int index = prefs.GetInt(row.priceKey, 0);
  if (index < 0) index = 0;  // a damaged counter starts the list again rather than reading before it
  if (index >= int(MoneyList.size())) {
    SetShown(All_Upg_Finish, true);
  } else {
    const int price = MoneyList[std::size_t(index)];
    // Covers a tap that comes before Start has run, or a ledger that has gone since.
    GameManager* ledger = _GameManager ? _GameManager.get() : engine().FindObjectOfType<GameManager>();
    // Without a ledger the balance counts as 0, so any price above 0 is refused.
    const int balance = ledger ? ledger->collectedMoney : 0;
    // A balance equal to the price buys. Nothing is deducted here: the price travels through Give
    // to the shopkeeper.
    if (balance < price) {
      if (LogsSteps()) {
        eng::Log::Info("listDEsc" + std::to_string(index - 1));
        eng::Log::Info("Not money");
        eng::Log::Info("list" + std::to_string(index));
      }
      // Rows without fullForm refuse silently.
      if (row.fullForm)
        if (auto* hud = engine().FindObjectOfType<NewUI_Manager>()) hud->OpenWatchAdsNotice();
      return;  // nothing changes
    }
    level += 1;
    if (eng::Text* t = UP_Btn_text.get()) t->text = std::to_string(price);
    prefs.SetInt(row.levelKey, level);
    Give(store, price);
    SetShown(UpgradePanel, false);
  }
  index += 1;
  if (LogsSteps()) eng::Log::Info("list" + std::to_string(index));
  prefs.SetInt(row.priceKey, index);
  // The copies follow only when the upgraded store is the displayed one. With ownStore 0 the three
  // rows name the same keys, so an upgrade in any store counts.
  if (store - 1 == rule_.displayRow || rule_.ownStore == 0) {
    up_count = level;
    Moneycnt = index;
  }
}

void UpgradeMenuBase::AdButton(int store) {
  if (!ValidStore(store) || !ShopkeeperOfStore(engine(), store)) return;
  // Gives nothing yet; AdReward does that after the ad. With a first reward of 10, store 3 asks
  // for 12.
  WatchAdFor(engine(), rule_.firstReward + store - 1);
}

void UpgradeMenuBase::AdReward(int store) {
  if (!ValidStore(store) || !ShopkeeperOfStore(engine(), store)) return;
  const MenuRow& row = rule_.rows[store - 1];
  eng::Prefs& prefs = engine().prefs();
  // The price index stays put, so a free upgrade does not make the next paid one dearer: level 2
  // at index 1 becomes level 3, still at index 1.
  const int level = prefs.GetInt(row.levelKey, 0) + 1;
  prefs.SetInt(row.levelKey, level);
  if (store - 1 == rule_.displayRow || rule_.ownStore == 0) up_count = level;
  Give(store, 0);
  SetShown(UpgradePanel, false);
}

// Both callers have already found the shopkeeper; the check here keeps Give usable by itself.
void CapacityMenu::Give(int store, int price) {
  ShopkeeperBase* keeper = ShopkeeperOfStore(engine(), store);
  if (!keeper) return;
  keeper->PL_Upgrade_Effect();
  keeper->IncreasePlayerCapacity(price);
}

void SpeedMenu::Start() {
  // The override hides the base version, so the ledger is cached only through this call.
  UpgradeMenuBase::Start();
  eng::Prefs& prefs = engine().prefs();
  speed = prefs.GetFloat("speed", 0);
  for (int s = 1; s <= 3; ++s) SpeedCopy(s) = prefs.GetFloat(SpeedKeyOfStore(s), PlayerControllerBase::kDefaultSpeed);
}

void SpeedMenu::Give(int store, int price) {
  eng::Prefs& prefs = engine().prefs();
  // Read at the moment of the upgrade, with the walker's own default: a copy taken at start may
  // predate the walker's first run, and a first upgrade must give 19, not 2.
  float& copy = SpeedCopy(store);
  copy = prefs.GetFloat(SpeedKeyOfStore(store), PlayerControllerBase::kDefaultSpeed) + kStep;
  eng::Log::Info("speed" + std::to_string(int(speed)));
  // Stored even during a boost, so an upgrade gained meanwhile is kept. A second upgrade then
  // starts from the stored 19 and writes 21.
  prefs.SetFloat(SpeedKeyOfStore(store), copy);
  prefs.Save();
  // During a speed boost the walker keeps the boost's speed; the boost's end brings the saved one.
  const UISpeed* boost = engine().FindObjectOfType<UISpeed>();
  // A boost that belongs to another store does not hold back this store's walker.
  const bool boosted = boost && boost->isSpeed && boost->BoostedStore() == store;
  if (PlayerControllerBase* walker = ControllerOfStore(engine(), store); walker && !boosted) walker->speed = copy;
  // Runs whether or not the walker's speed was changed, because the price still has to reach the
  // shopkeeper.
  if (ShopkeeperBase* keeper = ShopkeeperOfStore(engine(), store)) {
    keeper->PL_Upgrade_Effect();
    keeper->IncreaseSpeedCapacity(price);
  }
}

// ---- registration --------------------------------------------------------------------------------

namespace {
// Registers what each menu shares and returns the builder, so callers can chain their own handlers
// onto it.
template <class T>
eng::TypeBuilder<T> RegisterMenu(eng::ComponentRegistry& r, const std::string& name) {
  auto b = r.Register<T>(name);
  // The strings are the names the registry knows these members by; renaming a C++ member must
  // leave them unchanged.
  b.Field("UP_Btn_text", &UpgradeMenuBase::UP_Btn_text)
      .Field("MoneyList", &UpgradeMenuBase::MoneyList)
      .Field("UpgradeOption", &UpgradeMenuBase::UpgradeOption)
      .Field("UpgradePanel", &UpgradeMenuBase::UpgradePanel)
      .Field("All_Upg_Finish", &UpgradeMenuBase::All_Upg_Finish)
      .Op("UP_Money_btn_Store1", &UpgradeMenuBase::UP_Money_btn_Store1)
      .Op("RewardAD_Up_store1", &UpgradeMenuBase::RewardAD_Up_store1)
      .Op("RewardAD_Up_store2", &UpgradeMenuBase::RewardAD_Up_store2)
      .Op("RewardAD_Up_store3", &UpgradeMenuBase::RewardAD_Up_store3);
  return b;
}
// Adds the capacity handlers, with the paid ones of stores 2 and 3 spelled with a capital S.
template <class T>
eng::TypeBuilder<T> RegisterCapacity(eng::ComponentRegistry& r, const std::string& name) {
  auto b = RegisterMenu<T>(r, name);
  b.Op("UP_Money_btn_Store2", &UpgradeMenuBase::UP_Money_btn_Store2)
      .Op("UP_Money_btn_Store3", &UpgradeMenuBase::UP_Money_btn_Store3)
      .Op("ShowAd_Capacity_store1", &CapacityMenu::ShowAd_Capacity_store1)
      .Op("ShowAd_Capacity_store2", &CapacityMenu::ShowAd_Capacity_store2)
      .Op("ShowAd_Capacity_store3", &CapacityMenu::ShowAd_Capacity_store3)
      .Op("PlayerCapacity", &CapacityMenu::PlayerCapacity);
  return b;
}
template <class T>
eng::TypeBuilder<T> RegisterSpeed(eng::ComponentRegistry& r, const std::string& name) {
  auto b = RegisterMenu<T>(r, name);
  // The speed menus spell the paid handlers of stores 2 and 3 in lower case.
  b.Op("UP_Money_btn_store2", &UpgradeMenuBase::UP_Money_btn_Store2)
      .Op("UP_Money_btn_store3", &UpgradeMenuBase::UP_Money_btn_Store3)
      .Op("WatchAD_Speed_store1", &SpeedMenu::WatchAD_Speed_store1)
      .Op("WatchAD_Speed_store2", &SpeedMenu::WatchAD_Speed_store2)
      .Op("WatchAD_Speed_store3", &SpeedMenu::WatchAD_Speed_store3);
  return b;
}
}  // namespace

// Each store's own class adds one more name for its ad reward; the two store-less copies have
// none.
void RegisterUpgradeMenus(eng::ComponentRegistry& r) {
  RegisterCapacity<Upgrade_Store1>(r, "Upgrade_Store1").Op("Capacity_store1", &Upgrade_Store1::Capacity_store1);
  RegisterCapacity<Upgrade_Store2>(r, "Upgrade_Store2").Op("Capacity_store2", &Upgrade_Store2::Capacity_store2);
  RegisterCapacity<Upgrade_Store3>(r, "Upgrade_Store3").Op("Capacity_store3", &Upgrade_Store3::Capacity_store3);
  RegisterCapacity<Upgrade_menu>(r, "Upgrade_menu");
  RegisterSpeed<Speed_Upgrade_Store11>(r, "Speed_Upgrade_Store11").Op("Speed_store1", &Speed_Upgrade_Store11::Speed_store1);
  RegisterSpeed<Speed_Upgrad_Store2>(r, "Speed_Upgrad_Store2").Op("Speed_store2", &Speed_Upgrad_Store2::Speed_store2);
  RegisterSpeed<Speed_Upgrad_Store3>(r, "Speed_Upgrad_Store3").Op("Speed_store3", &Speed_Upgrad_Store3::Speed_store3);
  RegisterSpeed<Speed_UpgradeShopwick>(r, "Speed_UpgradeShopwick");
}

}  // namespace game
