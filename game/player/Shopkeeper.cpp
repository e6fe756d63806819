// The three shopkeepers: capacity at start, shelf stocking and desk money collection.
#include "player/Shopkeeper.h"

#include <engine/effects.h>
#include <engine/log.h>
#include <engine/prefs.h>
#include <engine/tween.h>

#include "ads/service/AdsTiming.h"
#include "ads/panels/NewUI_Manager.h"
#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "expansion/BuyPointFamily.h"
#include "player/CarrierFamily.h"
#include "player/Store_2/Store2Stack.h"
#include "production/FoodFamily.h"
#include "core/Tags.h"

namespace game {

namespace {

// Turns the shopkeeper's physics contacts into shop actions. Enter and exit contacts go through
// ShopkeeperBase, which offers the volume to the store's TouchBuyPoint first and looks at the
// hiring and offer tags after that. Stay contacts go to each store's own class, which moves stock
// to a shelf or empties a desk's pile. What differs between the stores comes from rule_ and from
// the virtual CapacityField, FindDesks and TouchBuyPoint. Start has to run before money is
// handled, because it fills _GameManager, which both the note payouts and the upgrade charges use.
constexpr float kMoneyPileBaseHeight = 2;

/// The shopkeepers' stocking step: any item of the shelf's good, even one still flying up.
constexpr StockStep kShopkeeperStock{.sound = "FoodPlace"};

/// Every note on the desk's pile flies to the shopkeeper and adds 5 when it lands; the pile starts
/// again at its bottom layer at once.
template <class Desk>
void CollectDeskMoney(ShopkeeperBase& keeper, Desk& desk, const char* sound, bool logEachNote) {
  // Stay contacts keep coming while the shopkeeper stands at the desk, so most calls can find
  // nothing to collect and must leave the pile's base alone.
  if (desk.money.empty()) return;
  // The target is read once: the notes fly to where the shopkeeper stood at collection and do not
  // follow a later move.
  const glm::vec3 to = keeper.transform().Position();
  const eng::Ref<GameManager> ledger = keeper._GameManager;
  for (const eng::Ref<eng::GameObject>& entry : desk.money) {
    eng::GameObject* note = entry.get();
    if (!note) continue;
    // The callback runs after this function has returned, so it captures by value. `sound` is only
    // a pointer and its text has to outlive the flight.
    eng::tween::Jump(note->transform(), to, 4, 1, 0.4f).OnComplete([flying = entry, ledger, sound, logEachNote] {
      if (logEachNote) eng::Log::Info("CollectMoney++++++++++++++++++++++++++");
      // Money is credited per landing, not per collection: a pile of three notes gives three
      // separate additions of 5, 15 in the end. Entries whose object is already gone were skipped
      // above and pay nothing.
      if (GameManager* gm = ledger.get()) gm->AddMoney(kNoteValue);
      else eng::Log::Warning("A money note landed but the store has no GameManager");
      PlaySound(sound);
      if (eng::GameObject* n = flying.get()) n->engine().Destroy(n);
    });
  }
  // Emptied while the notes are still in the air, so the next stay contact cannot launch and pay
  // the same notes again. From here on the callbacks hold their own references to them.
  desk.money.clear();
  desk.moneyPosCount = 0;
  if (eng::GameObject* base = desk.moneyPosParent.get()) {
    glm::vec3 p = base->transform().Position();
    // Only the height is put back; x and z keep the place the base has in the scene.
    p.y = kMoneyPileBaseHeight;
    base->transform().SetPosition(p);
  }
}

/// The carrier on the shopkeeper: the editor-set one, else the one on its own object.
template <class Carrier>
Carrier* CarrierOf(eng::Ref<Carrier>& field, eng::GameObject& self) {
  // The carrier found is written back into the field, so the lookup and its warning happen once.
  // When the object has no such carrier either, the field stays empty and the result is nullptr,
  // which callers have to check.
  if (!field) {
    if (auto* own = self.GetComponent<Carrier>()) {
      eng::Log::Warning("Shopkeeper '" + self.name + "' has no _PlayerManager set; using its own carrier");
      field = eng::Ref<Carrier>(own);
    }
  }
  return field.get();
}

}  // namespace

// ---- shared start-up -----------------------------------------------------------------------------

void ShopkeeperBase::Start() {
  eng::Prefs& prefs = engine().prefs();
  // The value saved under the store's key wins. Without one, stores 1 and 2 keep the number set in
  // the editor, while store 3 starts at 4 whatever the editor says.
  if (int* capacity = CapacityField())
    *capacity = prefs.GetInt(rule_.capacityKey, rule_.fixedDefault ? rule_.defaultCapacity : *capacity);
  else
    eng::Log::Error("Shopkeeper '" + gameObject().name + "' has no carrier to load its capacity into");
  // Unlike the capacity key, this key is the same for all three shopkeepers.
  playerCapacityBuyAmount = prefs.GetInt("PlayerCapacityBuyAmount", playerCapacityBuyAmount);
  if (eng::Text* label = playerCapaciyTest.get()) label->text = std::to_string(playerCapacityBuyAmount);
  _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
  // Store 3 does not override this hook, so nothing happens there; it looks its desk up at each
  // money contact instead.
  FindDesks();
}

// ---- shop-floor touches and upgrades ------------------------------------------------------------

void ShopkeeperBase::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  // An unlock point that takes the touch ends the handling here, so the tags below are not looked
  // at for it.
  if (TouchBuyPoint(o, true)) return;
  if (o.tag == tags::kHelperSpawner) {
    if (auto* desk = o.GetComponent<ShopkeeperDesk>()) desk->OpenWindow();
    return;
  }
  auto openPanel = [&](const char* tag, eng::Ref<eng::GameObject>& panel) {
    if (o.tag != tag) return;
    if (rule_.logsBag) eng::Log::Info("Bag");
    // The offer panel is the HUD's pop-up unless the scene names another; opened through the HUD,
    // it holds the interstitial schedule until it closes.
    NewUI_Manager* hud = engine().FindObjectOfType<NewUI_Manager>();
    eng::GameObject* p = panel.get();
    // The panel set in the scene comes first and the HUD's own is the fallback. Wrapping the tag
    // in a string_view compares the text; two plain character pointers would compare addresses.
    if (!p && hud) p = (std::string_view(tag) == tags::kCashBag ? hud->PopUp_CashBriefcaseRV_Panel : hud->PopUp_PlayerSpeedRV_Panel).get();
    if (hud) {
      hud->OpenOfferPanel(p);
    } else {
      // Without a HUD there is no fallback panel and no OpenOfferPanel, so a panel set in the
      // scene is switched on directly and the ad timing is held from here.
      if (p) p->SetActive(true);
      if (auto* timing = engine().FindObjectOfType<AdsTiming>()) timing->Hold(p);
    }
  };
  if (rule_.shoesBeforeBag) {
    openPanel(tags::kSpeedShoes, RVShoesPanel);
    openPanel(tags::kCashBag, CashBag);
  } else {
    openPanel(tags::kCashBag, CashBag);
    openPanel(tags::kSpeedShoes, RVShoesPanel);
  }
}

// Keeps the order of OnTriggerEnter, unlock points before the hiring spot. The offer panels have
// no counterpart here: walking off their spots does not close them.
void ShopkeeperBase::OnTriggerExit(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (TouchBuyPoint(o, false)) return;
  if (o.tag == tags::kHelperSpawner)
    if (auto* desk = o.GetComponent<ShopkeeperDesk>()) desk->CloseWindow();
}

namespace {
/// Unlock points of class P on the volume's object, when it carries P's tag.
template <class P>
bool TouchPoint(eng::GameObject& volume, bool enter) {
  // Both the tag and the component must fit. A false lets the caller go on to the next point class
  // or to the other tags.
  if (volume.tag != P::Rule().tag) return false;
  auto* point = volume.GetComponent<P>();
  if (!point) return false;
  if (enter) point->StartSpend();
  else point->StopSpend();
  return true;
}

// Runs after the upgrade has been applied, so without a GameManager the upgrade stands and only
// the charge is dropped.
void Charge(ShopkeeperBase& keeper, int price, bool bulk) {
  GameManager* ledger = keeper._GameManager.get();
  if (!ledger) {
    eng::Log::Warning("Shopkeeper '" + keeper.gameObject().name + "' has no GameManager; the upgrade is not charged");
    return;
  }
  if (bulk) {
    ledger->LessMoneyinBulk(price);
  } else {
    // This is a plain field write, so ShowAndSave has to follow for the new balance to be shown
    // and stored.
    ledger->collectedMoney -= price;
    ledger->ShowAndSave();
  }
}
}  // namespace

bool Player::TouchBuyPoint(eng::GameObject& volume, bool enter) {
  // The second section is tried only when the first did not take the volume, so one contact starts
  // or stops at most one point.
  return TouchPoint<BuyPoint>(volume, enter) || TouchPoint<BuyPoint_Part2>(volume, enter);
}
bool Player_Store1::TouchBuyPoint(eng::GameObject& volume, bool enter) {
  return TouchPoint<BuyPoint_Store1>(volume, enter);  // its _Store1 operations are the same steps
}
bool Player_Store3::TouchBuyPoint(eng::GameObject& volume, bool enter) {
  return TouchPoint<BuyPoint_Part3>(volume, enter);
}

void ShopkeeperBase::IncreasePlayerCapacity(int price) {
  eng::Log::Info("increaseCAp");
  PlaySound("Upgrade");
  if (int* capacity = CapacityField()) {
    *capacity += 1;
    // Saved at once because Start reads this key back: a store 3 shopkeeper with nothing saved
    // goes from 4 to 5 here and starts with 5 the next time.
    engine().prefs().SetInt(rule_.capacityKey, *capacity);
  }
  Charge(*this, price, rule_.bulkCharge);
}

void ShopkeeperBase::IncreaseSpeedCapacity(int price) {
  PlaySound("Upgrade");
  Charge(*this, price, rule_.bulkCharge);
}

void ShopkeeperBase::PL_Upgrade_Effect() {
  eng::GameObject* holder = Up_Player_Effect.get();
  auto* effect = holder ? holder->GetComponentInChildren<eng::ParticleEffect>(true) : nullptr;
  if (effect) effect->Play();
}

void ShopkeeperBase::EnableShoes() {
  if (eng::GameObject* l = ShoesL.get()) l->SetActive(true);
  if (eng::GameObject* r = ShoesR.get()) r->SetActive(true);
}

// ---- store 2 -------------------------------------------------------------------------------------

void Player::Start() {
  // The slot is filled before the shared start-up, so code reached from there already finds this
  // shopkeeper. A Player that starts later takes the slot over.
  ins(engine()) = eng::Ref<Player>(this);
  ShopkeeperBase::Start();
}

void Player::OnDestroy() {
  // Clears the slot only while it still points here; otherwise the destruction of an older Player
  // would wipe out the one that started after it.
  if (ins(engine()).get() == this) ins(engine()).Reset();
}

// These references are not what OnTriggerStay collects from: it takes the desk from the volume
// that was touched.
void Player::FindDesks() {
  _BillingDesk = eng::Ref<BillingDesk>(engine().FindObjectOfType<BillingDesk>());
  _BillingDesk2 = eng::Ref<BillingDesk_Part2>(engine().FindObjectOfType<BillingDesk_Part2>());
}

namespace {
/// Store 2's shopkeeper at a shelf of either section: one step, then its own restack.
template <class Shelf>
void StockStore2Shelf(Player& keeper, Shelf* shelf, const char* missingShelfLog, const char* stepLog) {
  if (!shelf) {
    eng::Log::Error(missingShelfLog);
    return;
  }
  // A local copy, since the log text differs per section while the rest of the step stays shared.
  StockStep step = kShopkeeperStock;
  step.stepLog = stepLog;
  // The stack is laid out again only when an item left it; a step that moves nothing leaves the
  // anchor and the items as they are.
  if (shelf->TakeOneFrom(keeper.collectedFood, step)) keeper.ResetFoodCollectPos();
}
}  // namespace

void Player::HandleFoodPlacement(FoodPlaceManager* placeManager) {
  StockStore2Shelf(*this, placeManager, "placeManager or placeManager.collectedFoods is null", "HandleFoodPlacement+++++++++++");
}

void Player::HandleFoodPlacement2(FoodPlaceManager_Part2* placeManager) {
  StockStore2Shelf(*this, placeManager, "placeManager is null or placeManager.collectedFoods is null",
                   "HandleFoodPlacement2+++++++++++++++++++++");
}

void Player::ResetFoodCollectPos() {
  // Both carriers share the shopkeeper's anchor (its child at index 1); the first one restacks.
  PlayerManager* first = CarrierOf(_PlayerManager, gameObject());
  // Has to come before the loop, which dereferences each entry without a check.
  std::erase_if(collectedFood, [](const eng::Ref<eng::GameObject>& e) { return !e; });
  std::vector<eng::GameObject*> objects;
  for (auto& e : collectedFood) {
    bool flying = false;  // a pickup still in the air lands above the others
    // An object that holds neither kind of item leaves `flying` false and is stacked like a landed
    // one. With three entries of which the top one is in the air, Restack gets the lower two.
    WithStore2Item(*e, [&](auto& item) { flying = item.PickupInFlight(); });
    if (!flying) objects.push_back(e.get());
  }
  // One restack is enough as the anchor is shared. The second carrier steps in only when there is
  // no first, and with neither the items stay where they are.
  if (first) first->Restack(objects);
  else if (PlayerManager_Part2* second = CarrierOf(_PlayerManager2, gameObject())) second->Restack(objects);
}

void Player::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (auto* shelf = o.GetComponent<FoodPlaceManager>()) HandleFoodPlacement(shelf);
  if (auto* shelf = o.GetComponent<FoodPlaceManager_Part2>()) HandleFoodPlacement2(shelf);
  // The tag only says that this is a money volume. Which desk is emptied depends on the component,
  // and the first section's desk is preferred.
  if (o.tag == Section2A::info.moneyTag || o.tag == Section2B::info.moneyTag) {
    // The desk on the touched volume's own object; its section picks the sound.
    if (auto* desk = o.GetComponent<BillingDesk>()) CollectDeskMoney(*this, *desk, Section2A::info.moneySound, false);
    else if (auto* desk2 = o.GetComponent<BillingDesk_Part2>())
      CollectDeskMoney(*this, *desk2, Section2B::info.moneySound, false);
    else eng::Log::Error("Collider is neither BillingDesk nor BillingDesk_Part2.");
  }
}

// ---- store 1 -------------------------------------------------------------------------------------

int* Player_Store1::CapacityField() {
  // Stores 1 and 3 keep the capacity in the carrier, so loading and upgrading write straight into
  // the carrier's field. A null result means there is no carrier, and both users check for it.
  PlayerManager_Store1* carrier = CarrierOf(_PlayerManager, gameObject());
  return carrier ? &carrier->maxFoodPlayerCarry : nullptr;
}

void Player_Store1::FindDesks() {
  _BillingDesk = eng::Ref<BillingDesk_Store1>(engine().FindObjectOfType<BillingDesk_Store1>());
}

void Player_Store1::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (auto* shelf = o.GetComponent<FoodPlaceManager_Store1>())
    if (PlayerManager_Store1* carrier = CarrierOf(_PlayerManager, gameObject())) carrier->StockShelf(*shelf, kShopkeeperStock);
  if (o.tag == Section1::info.moneyTag) {
    // Uses the desk found at start, so the tagged volume need not be on the desk's own object. It
    // also means that store 1 collects from one desk only.
    if (BillingDesk_Store1* desk = _BillingDesk.get()) CollectDeskMoney(*this, *desk, Section1::info.moneySound, true);
  }
}

// ---- store 3 -------------------------------------------------------------------------------------

int* Player_Store3::CapacityField() {
  PlayerManager_Store3* carrier = CarrierOf(_PlayerManager, gameObject());
  return carrier ? &carrier->maxFoodPlayerCarry : nullptr;
}

void Player_Store3::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (auto* shelf = o.GetComponent<FoodPlaceManager_Part3>())
    if (PlayerManager_Store3* carrier = CarrierOf(_PlayerManager, gameObject())) carrier->StockShelf(*shelf, kShopkeeperStock);
  if (o.tag == Section3::info.moneyTag) {
    // Asked for at each contact, so a desk that registers after this shopkeeper's Start is still
    // found.
    if (BillingDesk_Part3* desk = BillingDesk_Part3::ins(engine()).get())
      CollectDeskMoney(*this, *desk, Section3::info.moneySound, true);
  }
}

// ---- registration --------------------------------------------------------------------------------

namespace {

// Each shopkeeper class must have a member called _PlayerManager, whatever its carrier type. The
// builder is returned so that a class can add fields of its own.
template <class T>
eng::TypeBuilder<T> RegisterShopkeeper(eng::ComponentRegistry& r, const std::string& name) {
  auto b = r.Register<T>(name);
  b.Field("playerCapacityBuyAmount", &ShopkeeperBase::playerCapacityBuyAmount)
      .Field("playerCapaciyTest", &ShopkeeperBase::playerCapaciyTest)
      .Field("Up_Player_Effect", &ShopkeeperBase::Up_Player_Effect)
      .Field("CashBag", &ShopkeeperBase::CashBag)
      .Field("RVShoesPanel", &ShopkeeperBase::RVShoesPanel)
      .Field("ShoesL", &ShopkeeperBase::ShoesL)
      .Field("ShoesR", &ShopkeeperBase::ShoesR)
      .Field("_PlayerManager", &T::_PlayerManager)
      .Op("IncreasePlayerCapacity", &ShopkeeperBase::IncreasePlayerCapacity)
      .Op("IncreaseSpeedCapacity", &ShopkeeperBase::IncreaseSpeedCapacity)
      .Op("PL_Upgrade_Effect", &ShopkeeperBase::PL_Upgrade_Effect)
      .Op("EnableShoes", &ShopkeeperBase::EnableShoes);
  return b;
}

}  // namespace

void RegisterShopkeepers(eng::ComponentRegistry& r) {
  RegisterShopkeeper<Player>(r, "Player")
      .Field("_PlayerManager2", &Player::_PlayerManager2)
      .Field("maxFoodPlayerCarry", &Player::maxFoodPlayerCarry)
      .Op("ResetFoodCollectPos", &Player::ResetFoodCollectPos);
  RegisterShopkeeper<Player_Store1>(r, "Player_Store1");
  RegisterShopkeeper<Player_Store3>(r, "Player_Store3");
}

}  // namespace game
