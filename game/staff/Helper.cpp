// Hired helpers: the shelf search, the carrying round, the hiring desk and its upgrades.
#include "staff/Helper.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <map>

#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "core/OlderAds.h"
#include "production/FoodFamily.h"
#include "core/AnimParams.h"
#include "core/Tags.h"

namespace game {

namespace {
// Shared by the Invoke and CancelInvoke calls in ScheduleSearch, which must name the same call for
// a new search to replace the old one.
constexpr const char* kShelfSearchCall = "FindShelf";  // the delayed shelf search
}  // namespace

// ---- Helper --------------------------------------------------------------------------------------

int Helper::Capacity() const {
  const PlayerManager* carrier = _PlayerManager.get();
  return carrier ? carrier->maxFoodPlayerCarry : 0;
}

float Helper::Speed() const {
  const eng::NavMeshAgent* a = agent.get();
  return a ? a->speed : 0.0f;
}

int Helper::Carried() const {
  const PlayerManager* carrier = _PlayerManager.get();
  return carrier ? int(carrier->collectedFood.size()) : 0;
}

// The stack size that ends the wait at a production point. A minimum of 5 with a capacity of 3
// gives 3; a minimum of 0 is lifted to 1, so an empty stack never counts as loaded.
int Helper::LoadTarget() const {
  const PlayerManager* carrier = _PlayerManager.get();
  if (!carrier) return 0;
  // A minimum above the capacity can never be met: items stop joining at the capacity.
  return std::max(1, std::min(carrier->minimumFoodPlayerCarry, carrier->maxFoodPlayerCarry));
}

// Derived from the two flags that drive Update, with no state of its own. Both flags are false
// while a delayed search is pending, which reads as searching.
const char* Helper::Phase() const {
  if (canCheck) return "fetching";
  if (checkReachedShelf) return "delivering";
  return "searching";
}

// Saves the new total and not the step, so Start can restore it without knowing how many upgrades
// were bought.
void Helper::IncreaseCapacity(int increaseVal) {
  PlayerManager* carrier = _PlayerManager.get();
  if (!carrier) return;
  carrier->maxFoodPlayerCarry += increaseVal;
  engine().prefs().SetInt(kCapacityKey, carrier->maxFoodPlayerCarry);
}

void Helper::IncreaseSpeed(int increaseVal) {
  eng::NavMeshAgent* a = agent.get();
  if (!a) return;
  a->speed += float(increaseVal);
  // The agent takes up a changed speed through ApplyParams, so the call follows the write here and
  // in Start.
  a->ApplyParams();
  engine().prefs().SetFloat(kSpeedKey, a->speed);
}

void Helper::Start() {
  if (eng::GameObject* bin = engine().FindWithTag(tags::kTrashBin)) trashBin = eng::Ref<eng::GameObject>(bin);
  else eng::Log::Warning("Helper '" + gameObject().name + "' found no \"TrashBin\"; leftovers stay on its stack");
  if (!_PlayerManager) _PlayerManager = eng::Ref<PlayerManager>(gameObject().GetComponent<PlayerManager>());
  if (!agent) agent = eng::Ref<eng::NavMeshAgent>(gameObject().GetComponent<eng::NavMeshAgent>());
  eng::Prefs& prefs = engine().prefs();
  if (PlayerManager* carrier = _PlayerManager.get()) {
    // A saved capacity replaces the one from the template; a negative one becomes 0. The
    // template's value is the default when nothing is saved.
    carrier->maxFoodPlayerCarry = std::max(0, prefs.GetInt(kCapacityKey, carrier->maxFoodPlayerCarry));
    if (!foodCollectPos) foodCollectPos = carrier->foodCollectPos;
  } else {
    eng::Log::Error("Helper '" + gameObject().name + "' has no PlayerManager; it cannot carry");
  }
  if (eng::NavMeshAgent* a = agent.get()) {
    const float saved = prefs.GetFloat(kSpeedKey, a->speed);
    // A saved speed of zero or below is ignored, since the helper would then never move.
    a->speed = saved > 0 ? saved : a->speed;
    a->updateRotation = true;
    a->ApplyParams();
  } else {
    eng::Log::Error("Helper '" + gameObject().name + "' has no NavMeshAgent; it cannot walk");
  }
  if (eng::GameObject* anchor = foodCollectPos.get()) initialFoodCollectPos = anchor->transform().localPosition;
  // Opens Update, which returns early until the references and saved values above are in place.
  started_ = true;
  FindShelf();
}

// Replaces the pending search, so the delay counts from the latest request: asking for 0.5 s while
// 2 s is waiting leaves only the 0.5 s one.
void Helper::ScheduleSearch(double delay) {
  CancelInvoke(kShelfSearchCall);  // one search pending at most
  Invoke(kShelfSearchCall, delay, [this] { FindShelf(); });
}

// Looks for the first active shelf below half that also has a production point able to refill it.
// Both flags are cleared first, which keeps Update from acting on the previous trip if nothing is
// found.
void Helper::FindShelf() {
  canCheck = false;
  checkReachedShelf = false;
  shelfs.clear();
  PlayerManager* carrier = _PlayerManager.get();
  for (eng::GameObject* go : engine().FindGameObjectsWithTag(Section2A::info.shelfTag)) {
    if (!go->ActiveInHierarchy()) continue;
    shelfs.emplace_back(go);
    auto* shelf = go->GetComponent<FoodPlaceManager>();
    // Integer division again: a capacity of 7 gives 3, so the shelf qualifies with up to 2 items.
    if (!shelf || shelf->Count() >= shelf->collectFoodCapacity / 2) continue;
    // Set before a production point is known. If none fits, the next shelf below half overwrites
    // it; after a fruitless search it stays unused, because Update reads it only when canCheck is
    // set.
    targetShelfPos = shelf->HelperPos;
    // A point is usable only if it is active and its item both goes to the player and carries the
    // shelf's food name. A shelf with no such point is passed over, so it cannot block the shelves
    // after it.
    for (const auto& ref : shelf->availableFoodSpawners) {
      FoodSpawner* point = ref.get();
      if (!point || !point->gameObject().ActiveInHierarchy() || !point->foodObj) continue;
      auto* item = point->foodObj->GetComponent<Food>();
      if (!item || !item->goToPlayer || item->foodName != shelf->shelfFoodName) continue;
      // Tells the carrier which food this round is for before the helper sets off.
      if (carrier) carrier->currentFoodName = shelf->shelfFoodName;
      Goto(point->transform().Position());
      return;
    }
  }
  ScheduleSearch(2.0);
}

// Starts a fetching trip: marks it as such and restarts the idle wait from the present stack size.
// A caller that is delivering must clear canCheck afterwards.
void Helper::Goto(glm::vec3 position) {
  if (eng::NavMeshAgent* a = agent.get()) a->SetDestination(position);
  canCheck = true;
  idleTimer_ = 0;
  lastCarried_ = Carried();
}

// A path still being computed does not count as arrival, because the remaining distance means
// nothing until then. Within stopping distance the helper must also have no path or stand still.
// Without an agent this is true, so the round goes on by its timers alone.
bool Helper::ReachedDestinationOrGaveUp() const {
  const eng::NavMeshAgent* a = agent.get();
  if (!a) return true;
  return !a->PathPending() && a->WithinStoppingDistance() &&
         (!a->HasPath() || a->Velocity() == glm::vec3(0.0f));
}

// Runs the round in two stages, both acting only on arrival. Fetching (canCheck) ends when the
// load target is met, or when the wait runs out; delivering (checkReachedShelf) ends when the
// stack is empty.
void Helper::Update() {
  if (!started_) return;
  eng::NavMeshAgent* a = agent.get();
  const bool arrived = ReachedDestinationOrGaveUp();
  if (arrived && canCheck) {
    const int carried = Carried();
    // Compares for any change, so each item that joins starts the idle wait afresh; it runs out
    // only after maxIdleWait seconds with a steady stack.
    if (carried != lastCarried_) {
      lastCarried_ = carried;
      idleTimer_ = 0;
    } else {
      idleTimer_ += engine().time().deltaTime;
    }
    const bool loaded = carried >= LoadTarget();
    const bool gaveUp = idleTimer_ >= maxIdleWait;
    // With a target of 3, a helper holding 3 leaves at once and one holding 1 leaves when the wait
    // runs out. One holding nothing then goes to the branch below and searches for other work.
    if (loaded || (gaveUp && carried > 0)) {
      if (eng::GameObject* pos = targetShelfPos.get()) Goto(pos->transform().Position());
      checkReachedShelf = true;
      // Must follow Goto, which has just set it. Were it left true, the helper would be treated as
      // fetching at the shelf and would not reach the delivering branch.
      canCheck = false;
    } else if (gaveUp) {
      canCheck = false;
      FindShelf();
    }
  } else if (arrived && checkReachedShelf) {
    if (Carried() > 0) {
      if (eng::GameObject* bin = trashBin.get()) {
        // checkReachedShelf stays set on the way to the bin, so arriving there comes back to this
        // branch; once the bin has emptied the stack, the next search is scheduled.
        if (a) a->SetDestination(bin->transform().Position());
      } else {
        // With no bin to go to, the round ends here and the next one begins with the leftovers
        // still carried.
        checkReachedShelf = false;
        ScheduleSearch(0.5);
      }
    } else {
      checkReachedShelf = false;
      ScheduleSearch(0.5);
    }
  }
  if (eng::Animator* an = anim.get()) an->SetBool(anim_params::Run, a && !a->WithinStoppingDistance());
}

// Does not look at the trip's target or stage: the helper offers its stack to each shelf with this
// section's tag that it overlaps, including those it merely walks past.
void Helper::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (o.tag != Section2A::info.shelfTag) return;
  if (auto* shelf = o.GetComponent<FoodPlaceManager>()) StockAt(*shelf);
}

void Helper::StockAt(FoodPlaceManager& shelf) {
  // A helper lays down only what has landed on its stack, and passes a shelf without a top by.
  if (PlayerManager* carrier = _PlayerManager.get())
    carrier->StockShelf(shelf, {.sound = "PlaceFood", .skipPickupInFlight = true, .warnWithoutTop = false});
}

// ---- HelperSpawner -------------------------------------------------------------------------------

bool HelperSpawner::Hired() const { return engine().prefs().HasKey(Key("Helper")); }
// Only the presence of the key matters here and in Hired and SpeedFull; the stored text is not
// read. Writing any value sets the state, and only deleting the key clears it.
bool HelperSpawner::CapacityFull() const { return engine().prefs().HasKey(Key("CapacityFull")); }
bool HelperSpawner::SpeedFull() const { return engine().prefs().HasKey(Key("SpeedFull")); }

// Gives -1 without a ledger, which is below any positive price. The affordability tests then fail
// by themselves, and the purchase code does not get as far as using the missing ledger.
int HelperSpawner::Balance() const {
  const GameManager* ledger = _GameManager.get();
  return ledger ? ledger->collectedMoney : -1;
}

void HelperSpawner::FindLedger() {
  _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
}

// Used both for a new hire and to bring back a saved one. The reference is set only once a Helper
// component is found, so a failed attempt leaves the desk free to try again.
void HelperSpawner::SpawnHelper() {
  if (helper) return;  // one helper per desk
  if (!helperPrefab) {
    eng::Log::Error("Hiring desk " + std::to_string(srNo) + " has no helperPrefab");
    return;
  }
  glm::vec3 pos{0.0f};
  // glm takes w first, so this is the identity rotation, used when the desk has no spawn point.
  glm::quat rot{1, 0, 0, 0};
  if (eng::GameObject* spawn = helperSpawnPoint.get()) {
    pos = spawn->transform().Position();
    rot = spawn->transform().Rotation();
  }
  eng::GameObject* made = engine().Instantiate(helperPrefab.name, pos, rot);
  Helper* h = made ? made->GetComponent<Helper>() : nullptr;
  if (!h) {
    eng::Log::Error("Hiring desk " + std::to_string(srNo) + ": template '" + helperPrefab.name + "' made no Helper");
    return;
  }
  helper = eng::Ref<Helper>(h);
}

// Runs whenever the window is activated. The order matters: the balance needs the ledger, and the
// button test needs the prices that UpdateBuyAmountsText loads.
void HelperSpawner::OnEnable() {
  FindLedger();
  UpdateBuyAmountsText();
  CheckButtonsActive();
}

void HelperSpawner::Update() {
  // The balance moves while the window is open (sales, the money pile): judge the buttons again.
  if (Balance() != seenBalance_) CheckButtonsActive();
}

// Reloads both upgrade prices from the preferences and overwrites the fields, so a changed price
// must be saved before this is called or it is lost. Before the first purchase each price is
// moneyIncreaseVal.
void HelperSpawner::UpdateBuyAmountsText() {
  eng::Prefs& prefs = engine().prefs();
  if (CapacityFull()) {
    if (eng::GameObject* t = capacityFullText.get()) t->SetActive(true);
    if (eng::Button* b = helperCapacityBtn.get()) b->interactable = false;
  }
  if (SpeedFull()) {
    if (eng::GameObject* t = speedFullText.get()) t->SetActive(true);
    if (eng::Button* b = helperSpeedBtn.get()) b->interactable = false;
  }
  // The hire price is not saved, because a desk hires only once and the price never rises.
  helperBuyValue = moneyIncreaseVal;
  if (eng::Text* t = helperBuyValText.get()) t->text = std::to_string(helperBuyValue);
  capacityBuyVal = prefs.GetInt(Key("CapacityBuyVal"), moneyIncreaseVal);
  if (eng::Text* t = capacityBuyValText.get()) t->text = std::to_string(capacityBuyVal);
  speedBuyValue = prefs.GetInt(Key("SpeedBuyVal"), moneyIncreaseVal);
  if (eng::Text* t = speedBuyValText.get()) t->text = std::to_string(speedBuyValue);
}

namespace {
// Switches the button's parent, so whatever shares the row goes with it; a button without a parent
// is switched by itself.
void ShowRow(eng::Button* button, bool show) {
  if (!button) return;
  eng::Transform* row = button->transform().Parent();
  (row ? row->gameObject() : button->gameObject()).SetActive(show);
}
}  // namespace

// Shows either the hire row or the two upgrade rows, then decides which buttons can be pressed. A
// balance equal to the price is enough.
void HelperSpawner::CheckButtonsActive() {
  const int balance = Balance();
  // Remembers the balance this verdict was based on, so Update runs the method again only after
  // the balance has changed.
  seenBalance_ = balance;
  const bool hired = Hired();
  if (hired) {
    ShowRow(helperBuybtn.get(), false);
    ShowRow(helperCapacityBtn.get(), true);
    ShowRow(helperSpeedBtn.get(), true);
  } else {
    ShowRow(helperBuybtn.get(), true);
    if (eng::Button* b = helperBuybtn.get()) b->interactable = balance >= helperBuyValue;
    ShowRow(helperCapacityBtn.get(), false);
    ShowRow(helperSpeedBtn.get(), false);
  }
  // The full test is repeated here because this line overwrites the disabled state set by
  // UpdateBuyAmountsText; without it a rich player could press the button of a finished upgrade.
  if (eng::Button* b = helperCapacityBtn.get()) b->interactable = hired && balance >= capacityBuyVal && !CapacityFull();
  if (eng::Button* b = helperSpeedBtn.get()) b->interactable = hired && balance >= speedBuyValue && !SpeedFull();
}

// Shows the label and saves the state but leaves the button alone; BuyUpgrade updates that through
// CheckButtonsActive before it returns.
void HelperSpawner::MarkCapacityFull() {
  if (eng::GameObject* t = capacityFullText.get()) t->SetActive(true);
  engine().prefs().SetString(Key("CapacityFull"), "True");
}

void HelperSpawner::MarkSpeedFull() {
  if (eng::GameObject* t = speedFullText.get()) t->SetActive(true);
  engine().prefs().SetString(Key("SpeedFull"), "True");
}

void HelperSpawner::RequestInterstitial() {
  // The older ad component shows one only if it holds one; a scene without it skips the request.
  if (OlderAdRequests* ads = OlderAds(engine())) ads->ShowInterstitialAd();
}

// Refuses a second hire and a hire the balance does not cover, redrawing the buttons so that they
// match the refusal.
void HelperSpawner::BuyHelper() {
  // Judged again here: the button may have been drawn usable before the balance dropped.
  if (!_GameManager) FindLedger();
  helperBuyValue = moneyIncreaseVal;
  if (Hired() || Balance() < helperBuyValue) {
    eng::Log::Warning("Hiring desk " + std::to_string(srNo) + ": hire refused");
    CheckButtonsActive();
    return;
  }
  RequestInterstitial();
  PlaySound("Upgrade");
  // The balance test above has already ruled out a missing ledger, since Balance would have been
  // -1 and moneyIncreaseVal is positive in a scene that passed its check.
  _GameManager->LessMoneyinBulk(helperBuyValue);
  SpawnHelper();
  // From here on Hired is true, so this has to come before CheckButtonsActive, which then swaps
  // the hire row for the upgrade rows. It also makes the desk bring the helper back at the next
  // start.
  engine().prefs().SetString(Key("Helper"), "");
  UpdateBuyAmountsText();
  CheckButtonsActive();
}

// Describes one kind of upgrade by pointers to the desk's members and small functions on the
// helper, so BuyUpgrade holds the buying steps once for both kinds.
struct HelperSpawner::UpgradeLine {
  const char* name;  ///< in the refusal warning
  int HelperSpawner::*price;
  const char* priceKey;  ///< the saved price, after the desk's number
  bool (HelperSpawner::*full)() const;
  void (HelperSpawner::*markFull)();
  bool (*atMark)(const Helper&);
  void (*raise)(HelperSpawner&, Helper&);
  bool lastBuyAtMark;  ///< the purchase made at the mark still goes through, as the last one
};

// Refreshes the price, tests the conditions, takes the money, saves the next price, raises the
// helper and redraws the window. A refusal charges nothing and only redraws the buttons.
void HelperSpawner::BuyUpgrade(const UpgradeLine& line) {
  if (!_GameManager) FindLedger();
  UpdateBuyAmountsText();
  Helper* h = helper.get();
  // A reference into the desk, bound after the refresh above, so the price tested is the saved one
  // and the increase below reaches the field itself.
  int& price = this->*line.price;
  // A helper already at the mark (a save from before the mark was kept) is full without a
  // purchase; the capacity line instead lets the purchase made at the mark go through.
  if (!line.lastBuyAtMark && h && !(this->*line.full)() && line.atMark(*h)) (this->*line.markFull)();
  // The helper is tested for null here, so the code after this block may use it freely. Balance is
  // compared with the price of this step, before the increase.
  if (!Hired() || !h || (this->*line.full)() || Balance() < price) {
    eng::Log::Warning("Hiring desk " + std::to_string(srNo) + ": " + line.name + " purchase refused");
    CheckButtonsActive();
    return;
  }
  RequestInterstitial();
  PlaySound("Upgrade");
  // Pays the old price; only then does the price go up by moneyIncreaseVal. With a value of 100
  // the purchases cost 100, 200, 300 and so on.
  _GameManager->LessMoneyinBulk(price);
  price += moneyIncreaseVal;
  // Saved before UpdateBuyAmountsText runs below, which would otherwise load the old price back
  // over the new one.
  engine().prefs().SetInt(Key(line.priceKey), price);
  // Capacity: the purchase made at the full mark is the last one and still adds its amount
  // (12 -> 14). At or past the mark rather than exactly on it, so a capacity that steps over 12
  // still ends. Speed: full once the raise reaches the mark.
  if (line.lastBuyAtMark && line.atMark(*h)) (this->*line.markFull)();
  line.raise(*this, *h);
  // Tested after the raise for the speed line: with a mark of 8 and a step of 2, the purchase that
  // takes the helper from 6 to 8 also closes the upgrade.
  if (!line.lastBuyAtMark && line.atMark(*h)) (this->*line.markFull)();
  UpdateBuyAmountsText();
  CheckButtonsActive();
  if (eng::ParticleEffect* p = h->upgradeParticle.get()) p->Play();
}

// The mark is tested against the helper's real capacity, not a count of purchases, so a restored
// capacity is judged the same way.
void HelperSpawner::BuyCapacity() {
  BuyUpgrade({"capacity", &HelperSpawner::capacityBuyVal, "CapacityBuyVal", &HelperSpawner::CapacityFull,
              &HelperSpawner::MarkCapacityFull, [](const Helper& h) { return h.Capacity() >= kCapacityFullMark; },
              [](HelperSpawner& desk, Helper& h) {
                // Logs the price of the next purchase, as BuyUpgrade has already increased the
                // field when it calls this.
                eng::Log::Info("capacity" + std::to_string(desk.capacityBuyVal));
                eng::Log::Info("no" + std::to_string(desk.srNo));
                h.IncreaseCapacity(desk.increaseCapacityVal);
              },
              true});
}

// Passes false for lastBuyAtMark, so a helper already at the mark is closed off without being
// charged, and the raise that reaches the mark is the last.
void HelperSpawner::BuySpeed() {
  BuyUpgrade({"speed", &HelperSpawner::speedBuyValue, "SpeedBuyVal", &HelperSpawner::SpeedFull,
              &HelperSpawner::MarkSpeedFull, [](const Helper& h) { return h.Speed() >= kSpeedFullMark; },
              [](HelperSpawner& desk, Helper& h) { h.IncreaseSpeed(desk.increaseSpeedVal); }, false});
}

// ---- HelperBuy_UpgradePoint ----------------------------------------------------------------------

HelperSpawner* HelperBuy_UpgradePoint::Spawner() const {
  // Looks only on the window object itself, not its children. The scene check uses it too, so what
  // passes there is what Start will find.
  eng::GameObject* w = window.get();
  return w ? w->GetComponent<HelperSpawner>() : nullptr;
}

// Does the window's setup from the desk, so prices and a saved hire do not wait for the window to
// be opened. Only the hire is in the preferences, not the helper object, so it is created again
// here.
void HelperBuy_UpgradePoint::Start() {
  SignIn(*this);
  HelperSpawner* spawner = Spawner();
  if (!spawner) {
    eng::Log::Error("Hiring desk '" + gameObject().name + "' has no window with a HelperSpawner");
    return;
  }
  spawner->UpdateBuyAmountsText();  // prices known before the window first opens
  if (spawner->Hired()) spawner->SpawnHelper();
}

// Activating the window triggers HelperSpawner::OnEnable, which refreshes the prices and buttons,
// so nothing more is needed here.
void HelperBuy_UpgradePoint::OpenWindow() {
  if (eng::GameObject* w = window.get()) w->SetActive(true);
}

void HelperBuy_UpgradePoint::CloseWindow() {
  if (eng::GameObject* w = window.get()) w->SetActive(false);
}

// ---- registration and scene check ----------------------------------------------------------------

void RegisterHelpers(eng::ComponentRegistry& r) {
  // Only setup values are listed. The flags and timers of the round are left out because FindShelf
  // and Goto set them as the helper works.
  r.Register<Helper>("Helper")
      .Field("foodCollectPos", &Helper::foodCollectPos)
      .Field("anim", &Helper::anim)
      .Field("agent", &Helper::agent)
      .Field("upgradeParticle", &Helper::upgradeParticle)
      .Field("_PlayerManager", &Helper::_PlayerManager)
      .Field("maxIdleWait", &Helper::maxIdleWait);
  // srNo has to come from the scene because the desk's saved keys are built from it; changing it
  // in a scene cuts the desk off from its earlier purchases.
  r.Register<HelperSpawner>("HelperSpawner")
      .Field("helperCapacityBtn", &HelperSpawner::helperCapacityBtn)
      .Field("helperBuybtn", &HelperSpawner::helperBuybtn)
      .Field("helperSpeedBtn", &HelperSpawner::helperSpeedBtn)
      .Field("capacityBuyValText", &HelperSpawner::capacityBuyValText)
      .Field("speedBuyValText", &HelperSpawner::speedBuyValText)
      .Field("helperBuyValText", &HelperSpawner::helperBuyValText)
      .Field("moneyIncreaseVal", &HelperSpawner::moneyIncreaseVal)
      .Field("increaseCapacityVal", &HelperSpawner::increaseCapacityVal)
      .Field("increaseSpeedVal", &HelperSpawner::increaseSpeedVal)
      .Field("capacityFullText", &HelperSpawner::capacityFullText)
      .Field("speedFullText", &HelperSpawner::speedFullText)
      .Field("helperPrefab", &HelperSpawner::helperPrefab)
      .Field("helperSpawnPoint", &HelperSpawner::helperSpawnPoint)
      .Field("srNo", &HelperSpawner::srNo)
      .Op("BuyHelper", &HelperSpawner::BuyHelper)
      .Op("BuyCapacity", &HelperSpawner::BuyCapacity)
      .Op("BuySpeed", &HelperSpawner::BuySpeed);
  r.Register<HelperBuy_UpgradePoint>("HelperBuy_UpgradePoint")
      .Field("window", &HelperBuy_UpgradePoint::window)
      .Op("OpenWindow", &HelperBuy_UpgradePoint::OpenWindow)
      .Op("CloseWindow", &HelperBuy_UpgradePoint::CloseWindow);
}

// Stops at the first faulty desk, storing the message and then returning false through the comma
// expression.
bool CheckHiringDesks(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  std::map<int, std::string> seen;
  for (auto* point : scene.All<HelperBuy_UpgradePoint>()) {
    const std::string name = point->gameObject().name;
    HelperSpawner* s = point->Spawner();
    if (!s) return *error = "hiring desk '" + name + "' has no window with a HelperSpawner", false;
    if (!s->helperBuybtn || !s->helperCapacityBtn || !s->helperSpeedBtn)
      return *error = "hiring desk '" + name + "' lacks one of its three buttons", false;
    if (!s->helperPrefab || !s->helperSpawnPoint)
      return *error = "hiring desk '" + name + "' has no helperPrefab or helperSpawnPoint", false;
    // A price step of zero or less would make hiring free and let a missing ledger's balance of -1
    // pass the price test.
    if (s->moneyIncreaseVal <= 0) return *error = "hiring desk '" + name + "' has no positive moneyIncreaseVal", false;
    // emplace keeps the first entry for a number and returns it, so the message can name both
    // desks. Two desks with one number would share their saved hire, prices and full marks.
    auto [it, fresh] = seen.emplace(s->srNo, name);
    if (!fresh)
      return *error = "hiring desks '" + it->second + "' and '" + name + "' share srNo " + std::to_string(s->srNo),
             false;
  }
  return true;
}

}  // namespace game
