// The unlock point family and its scene checks.
#include "expansion/BuyPointFamily.h"

#include <engine/effects.h>
#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/physics.h>
#include <engine/prefs.h>
#include <engine/random.h>
#include <engine/tween.h>
#include <engine/visual.h>

#include <map>

#include "core/AudioManager.h"
#include "core/Device.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "expansion/MoneyAnimation.h"
#include "production/FoodFamily.h"

namespace game {

// ---- creation ------------------------------------------------------------------------------------

template <class S>
void BuyPointT<S>::Awake() {
  // The scene's price is kept before the saved remainder replaces purchaseAmount below;
  // ShowPurchaseAmount() divides by it to size the paid strip.
  fullPrice_ = purchaseAmount;
  eng::Prefs& prefs = engine().prefs();
  // A remainder saved at 0 or below without the unlocked key is a save cut short between the last
  // tick and the unlock: the price was paid, so the point opens rather than stalling for good.
  const bool paidOff = prefs.HasKey(PurchaseKey()) && prefs.GetInt(PurchaseKey(), 1) <= 0;
  // Either sign of a finished purchase opens the object again on load. Awake() then runs on to its
  // end, since the point itself goes only at the end of the frame.
  if (prefs.HasKey(UnlockedKey()) || paidOff) {
    if (paidOff && !prefs.HasKey(UnlockedKey())) {
      eng::Log::Warning("Unlock point " + std::to_string(srNo) + " was paid but not marked unlocked; opening it");
      prefs.SetString(UnlockedKey(), "True");
    }
    SwitchOnShelfVolume();
    UnlockObject();
  }
  FindPartners();
  // With no saved remainder the scene's own price stays in place as the default.
  purchaseAmount = prefs.GetInt(PurchaseKey(), purchaseAmount);
  if (purchaseAmount > 0 && purchaseAmount % kSpendStep != 0) {
    // Ticks of 5 would step over 0 and the point could never open: round up to the next tick.
    const int mended = (purchaseAmount / kSpendStep + 1) * kSpendStep;
    eng::Log::Warning("Unlock point " + std::to_string(srNo) + ": saved remainder " + std::to_string(purchaseAmount) +
                      " is not a multiple of 5; using " + std::to_string(mended));
    purchaseAmount = mended;
  }
  if (!moneyAmountText) moneyAmountText = eng::Ref<eng::Text>(gameObject().template GetComponentInChildren<eng::Text>(true));
  ShowPurchaseAmount();
}

template <class S>
void BuyPointT<S>::Start() {
  // Partners in roots that joined the scene after this point are found now.
  FindPartners();
}

template <class S>
void BuyPointT<S>::FindPartners() {
  // References already set are kept, so the second call from Start() only fills the gaps left by
  // Awake().
  if (!_PlayerController) _PlayerController = eng::Ref<ControllerType>(engine().template FindObjectOfType<ControllerType>());
  if (!_GameManager) _GameManager = eng::Ref<GameManager>(engine().template FindObjectOfType<GameManager>());
}

template <class S>
void BuyPointT<S>::SwitchOnShelfVolume() {
  eng::GameObject* target = objectToUnlock.get();
  // Machines and areas have no shelf component of this section and are left as they are.
  if (!target || !target->template GetComponent<ShelfType>()) return;
  // Only box colliders are switched on; a collider of another shape on the shelf keeps its state.
  for (auto& c : target->Components())
    if (auto* volume = dynamic_cast<eng::Collider*>(c.get()); volume && volume->shape == eng::Collider::Shape::Box)
      volume->SetEnabled(true);
}

template <class S>
void BuyPointT<S>::ShowPurchaseAmount() {
  if (eng::Text* label = moneyAmountText.get()) label->text = std::to_string(purchaseAmount);
  // The strip is optional, and a full price of 0 is skipped because it is the divisor.
  if (eng::Visual* fill = paidFill.get(); fill && fullPrice_ > 0) {
    // The strip grows from the tile's left edge as the price is paid.
    const float full = fill->size.z;  // a square tile: its depth is the full width
    // The clamp matters when the saved remainder exceeds the scene's price, which would give a
    // negative share. Example: price 200 with 150 left gives 0.25, so a tile 2 wide gets a strip
    // 0.5 wide at offset -0.75, its left edge still at -1.
    const float paid = std::clamp(1.0f - float(purchaseAmount) / float(fullPrice_), 0.0f, 1.0f);
    fill->size.x = full * paid;
    fill->offset.x = -full * 0.5f + fill->size.x * 0.5f;
  }
}

template <class S>
void BuyPointT<S>::UnlockObject() {
  if (eng::GameObject* target = objectToUnlock.get()) target->SetActive(true);
  // Tweens on the point's own transform end here, before the object they move is destroyed.
  eng::tween::Kill(transform());
  engine().Destroy(&gameObject());
}

// ---- spending ------------------------------------------------------------------------------------

template <class S>
void BuyPointT<S>::StartSpend() {
  // Tested only when spending starts, and the slower wait is not put back later: a point entered
  // at 105 keeps 0.008 s down to 0, while one entered at 100 uses the scene's value.
  if (purchaseAmount > 100) countAnimSpeed = kSlowTickSeconds;
  // A routine that ended because the coins ran out still counts as held, so another call does
  // nothing until StopSpend() has released it.
  if (spendHeld) return;
  // Raised before the routine exists, so whatever the routine does to the flag is not overwritten
  // here.
  spendHeld = true;
  spendCoroutine = StartCoroutine(SpendRoutine());
}

template <class S>
void BuyPointT<S>::StopSpend() {
  if (!spendHeld) return;
  // A routine that has already ended needs no stopping; only its flag and handle are left to
  // reset.
  if (running_) StopCoroutine(spendCoroutine);
  // A stopped routine never reaches its own last lines, so the running flag has to be cleared
  // here.
  running_ = false;
  spendHeld = false;
  spendCoroutine = {};
}

template <class S>
eng::Routine BuyPointT<S>::SpendRoutine() {
  running_ = true;
  for (;;) {
    GameManager* ledger = _GameManager.get();
    // Price and purse are looked at again before each tick, since both change between ticks.
    if (purchaseAmount <= 0 || !ledger || ledger->collectedMoney <= 0) break;
    Spend();
    // Leaves at once after the tick that unlocked the point, instead of waiting on an object about
    // to go.
    if (stopFromInside_ || gameObject().IsMarkedForDestroy()) break;
    // A section with a fixed wait, such as Section2A with 0.008 s, ignores countAnimSpeed.
    co_await eng::Wait(Rule().fixedWait > 0 ? Rule().fixedWait : countAnimSpeed);
  }
  // Ended: the handle stays held until the shopkeeper steps off (unless Spend released it).
  stopFromInside_ = false;
  running_ = false;
}

template <class S>
void BuyPointT<S>::Spend() {
  GameManager* ledger = _GameManager.get();
  if (!ledger) {
    eng::Log::Error("Unlock point " + std::to_string(srNo) + " has no GameManager; nothing is spent");
    return;
  }
  if (ledger->collectedMoney <= 0) {
    // Spend() may be running inside the routine, which must not stop itself halfway through; it
    // raises a flag that SpendRoutine() reads right after the call. Called from elsewhere, it can
    // use StopSpend().
    if (running_) stopFromInside_ = true;  // the routine ends itself after this tick
    else StopSpend();
    spendHeld = false;
    return;
  }
  // Either way SpawnCoins() is started on the MoneyAnimation and not on this point, which may be
  // destroyed by the end of this very tick.
  if (auto* coins = engine().template FindObjectOfType<MoneyAnimation>()) {
    if (Rule().coinsDirect) coins->StartCoroutine(coins->SpawnCoins());
    else coins->Animation();
  }
  PlaySound(Rule().tickSound);
  Vibrate(engine());
  eng::Prefs& prefs = engine().prefs();
  purchaseAmount -= kSpendStep;
  // Saved on every tick, so a purchase broken off at 35 left goes on from 35 at the next load.
  prefs.SetInt(PurchaseKey(), purchaseAmount);
  if (Rule().lessMoney) {
    ledger->LessMoney();
  } else {
    ledger->collectedMoney -= kSpendStep;
    ledger->ShowAndSave();
  }
  ShowPurchaseAmount();
  // The test is for exactly 0, which works because the remainder is a multiple of 5: from 10 the
  // second tick opens the object.
  if (purchaseAmount != 0) return;

  // Written after the remainder of 0; Awake() covers a save that holds the one without the other.
  prefs.SetString(UnlockedKey(), "True");
  if (ControllerType* controller = _PlayerController.get()) controller->SidePos();
  if (eng::GameObject* target = objectToUnlock.get()) {
    // The callback holds a reference and tests it, because UnlockObject() below normally removes
    // the point long before the punch has finished.
    eng::Ref<eng::GameObject> self(&gameObject());
    eng::tween::PunchScale(target->transform(), {0.1f, 1, 0.1f}, animDuration, 7, 1).OnComplete([self] {
      if (eng::GameObject* point = self.get()) point->engine().Destroy(point);
    });
  }
  SwitchOnShelfVolume();
  UnlockObject();
  // Only spawners of this point's own section are drawn from, so the extra customer shops in the
  // part that has just grown.
  std::vector<SpawnerType*> spawners = engine().template FindObjectsOfType<SpawnerType>();
  if (!spawners.empty()) spawners[std::size_t(eng::Random::Range(0, int(spawners.size())))]->SpawnCustomer();
  else eng::Log::Warning("Unlock point " + std::to_string(srNo) + ": no customer spawner in the scene");
  PlaySound("Unlock");
  if (auto* burst = gameObject().template GetComponentInChildren<eng::ParticleEffect>()) {
    // Off the point, so the burst outlives it; it goes once it has played out.
    burst->transform().SetParent(nullptr, true);
    burst->Play();
    eng::GameObject* spray = &burst->gameObject();
    // The timer sits on the burst, since the point is gone by then: a burst of 1.5 s is removed
    // after 1.6 s.
    burst->Invoke("Done", burst->duration + 0.1, [spray] { spray->engine().Destroy(spray); });
  }
}

// The template bodies live in this file, so each section needs its instantiation here or its class
// will not link.
template class BuyPointT<Section1>;
template class BuyPointT<Section2A>;
template class BuyPointT<Section2B>;
template class BuyPointT<Section3>;

// ---- scene checks --------------------------------------------------------------------------------

namespace {

// Checks the points of one section and stops at the first one found wanting. The caller passes the
// same map for all four sections, so a number used in two sections of one scene is caught as well.
template <class S>
bool CheckSection(const eng::SceneTree& scene, std::map<int, const eng::Component*>& seen, bool& any,
                  std::string* error) {
  const bool haveSpawner = scene.Any<CustomerSpawnerT<S>>();
  // Paths are spelt out only for the message of a point found wanting.
  const auto pathOf = [&](const eng::Component& c) { return scene.PathOf(c.gameObject()) + "/" + c.TypeName(); };
  for (BuyPointT<S>* point : scene.All<BuyPointT<S>>()) {
    any = true;
    // Spend() opens a point only at exactly 0; a price of 12 would run 7, 2, -3 and pass it by.
    // Each failure fills the message and returns false in one expression, so error must not be
    // null.
    if (point->purchaseAmount <= 0 || point->purchaseAmount % kSpendStep != 0)
      return *error = pathOf(*point) + ": price " + std::to_string(point->purchaseAmount) +
                      " is not a positive multiple of 5; the point could never open", false;
    // emplace() leaves the first owner of a number in the map, which lets the message name both
    // points.
    auto [it, fresh] = seen.emplace(point->srNo, point);
    if (!fresh)
      return *error = pathOf(*point) + ": srNo " + std::to_string(point->srNo) + " is used by " + pathOf(*it->second) +
                      " too", false;
    if (!haveSpawner)
      return *error = pathOf(*point) + ": the scene has no customer spawner of this point's section", false;
  }
  return true;
}

}  // namespace

bool CheckBuyPoints(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  std::map<int, const eng::Component*> seen;
  bool any = false;
  if (!CheckSection<Section1>(scene, seen, any, error) || !CheckSection<Section2A>(scene, seen, any, error) ||
      !CheckSection<Section2B>(scene, seen, any, error) || !CheckSection<Section3>(scene, seen, any, error))
    return false;
  // A scene without unlock points needs no coin flight.
  if (!any || scene.Any<MoneyAnimation>()) return true;
  return *error = "the scene has unlock points but no MoneyAnimation for their coin flights", false;
}

namespace {

// These must match the names given in RegisterBuyPoints(); a component of another type is passed
// over.
const char* kPointTypes[] = {"BuyPoint", "BuyPoint_Store1", "BuyPoint_Part2", "BuyPoint_Part3"};

// Walks an object and its children depth first, building paths such as "/Shop/Shelf"; an object
// without a name shows as "?".
void CollectFrom(const nlohmann::json& obj, const std::string& scene, const std::string& parent,
                 std::vector<BuyPointEntry>& out) {
  if (!obj.is_object()) return;
  const std::string path = parent + "/" + obj.value("name", std::string("?"));
  if (auto comps = obj.find("components"); comps != obj.end() && comps->is_array()) {
    for (const auto& c : *comps) {
      const std::string type = c.value("type", std::string());
      for (const char* t : kPointTypes) {
        if (type != t) continue;
        // Only the store 1 class has suffixed field names, so its number is read from
        // "srNo_Store1".
        const std::string suffix = type == "BuyPoint_Store1" ? "_Store1" : "";
        // A number or price that is absent or not an integer stays 0, so two points without a
        // serial number clash in CheckSerialNumbersUnique().
        BuyPointEntry e{scene, path, 0, 0, type};
        if (auto s = c.find("srNo" + suffix); s != c.end() && s->is_number_integer()) e.srNo = s->get<int>();
        if (auto p = c.find("purchaseAmount" + suffix); p != c.end() && p->is_number_integer()) e.price = p->get<int>();
        out.push_back(e);
      }
    }
  }
  if (auto kids = obj.find("children"); kids != obj.end() && kids->is_array())
    for (const auto& child : *kids) CollectFrom(child, scene, path, out);
}

}  // namespace

bool CollectBuyPoints(const std::filesystem::path& dataDir, const std::vector<std::string>& scenes,
                      std::vector<BuyPointEntry>& out, std::string* error) {
  // Entries are appended to out, and those of earlier scenes stay there when a later file fails.
  for (const std::string& scene : scenes) {
    nlohmann::json j;
    std::string why;
    if (!eng::ReadJsonFile(dataDir / "scenes" / (scene + ".json"), j, &why)) return *error = why, false;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
      return *error = scene + ".json: not a scene file", false;
    for (const auto& obj : j["objects"]) CollectFrom(obj, scene, "", out);
  }
  return true;
}

// Saved keys carry only the serial number, not the scene: two points numbered 7 in different
// stores would share "7PurchaseAmount" and open together. The map points into the given list,
// which stays unchanged meanwhile.
bool CheckSerialNumbersUnique(const std::vector<BuyPointEntry>& points, std::string* error) {
  std::map<int, const BuyPointEntry*> seen;
  for (const BuyPointEntry& p : points) {
    auto [it, fresh] = seen.emplace(p.srNo, &p);
    if (!fresh)
      return *error = p.scene + ".json: " + p.path + ": srNo " + std::to_string(p.srNo) + " is used by " +
                      it->second->scene + ".json: " + it->second->path + " too", false;
  }
  return true;
}

// ---- registration --------------------------------------------------------------------------------

namespace {

// Binds the shared base members under the names one class uses in scene files. paidFill and
// ShowPurchaseAmount take no suffix in any class.
template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterPoint(eng::ComponentRegistry& r, const std::string& name, const std::string& suffix,
                                  const std::string& opSuffix) {
  using Base = BuyPointT<S>;
  auto b = r.Register<T>(name);
  b.Field("srNo" + suffix, &Base::srNo)
      .Field("purchaseAmount" + suffix, &Base::purchaseAmount)
      .Field("countAnimSpeed" + suffix, &Base::countAnimSpeed)
      .Field("animDuration" + suffix, &Base::animDuration)
      .Field("moneyAmountText" + suffix, &Base::moneyAmountText)
      .Field("objectToUnlock" + suffix, &Base::objectToUnlock)
      .Field("paidFill", &Base::paidFill)
      .Op("StartSpend" + opSuffix, &Base::StartSpend)
      .Op("StopSpend" + opSuffix, &Base::StopSpend)
      .Op("Spend" + opSuffix, &Base::Spend)
      .Op("UnlockObject" + opSuffix, &Base::UnlockObject)
      .Op("ShowPurchaseAmount", &Base::ShowPurchaseAmount);
  return b;
}

}  // namespace

void RegisterBuyPoints(eng::ComponentRegistry& r) {
  RegisterPoint<BuyPoint>(r, "BuyPoint", "", "");
  // The suffix here and the one CollectFrom() adds must stay the same, or the check over the scene
  // files reads zeros.
  RegisterPoint<BuyPoint_Store1>(r, "BuyPoint_Store1", "_Store1", "_Store1");
  RegisterPoint<BuyPoint_Part2>(r, "BuyPoint_Part2", "", "");
  RegisterPoint<BuyPoint_Part3>(r, "BuyPoint_Part3", "", "");
}

}  // namespace game
