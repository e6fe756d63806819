#pragma once
// Bodies of the production family templates. Included only by FoodFamily.cpp, which instantiates
// them for the four store sections.
//
// Every move of an item is one jump tween. A new move first stops the one still running, so a
// pickup jump that has not landed yet cannot snap the item back onto the carrier (and lift the
// anchor) after the item was sent on to a shelf or into the bin.
//
// A pickup lands on the anchor as it stands when the jump ends. A restack while the jump is in
// the air therefore lays out only the items already resting (the carriers skip items whose
// PickupInFlight is set): the anchor then marks the slot above them, where the flying item lands.
// Laying the flying item out too would put the anchor one slot above it, and the landing would
// leave a gap below it.
#include <engine/log.h>
#include <engine/scene_source.h>
#include <engine/tween.h>

#include <engine/prefs.h>

#include <algorithm>

#include "core/AudioManager.h"
#include "core/SavedKeys.h"
#include "core/Device.h"
#include "production/FoodFamily.h"
#include "core/AnimParams.h"
#include "core/Tags.h"

namespace game {

namespace detail {
/// The object's names from its root down, joined with "/".
inline std::string ObjectPath(const eng::GameObject& go) {
  std::string path = go.name;
  for (const eng::Transform* t = go.transform().Parent(); t; t = t->Parent()) path = t->gameObject().name + "/" + path;
  return path;
}
/// What a saved stock value may be: a damaged save reads as nothing kept, never as more than fits.
inline int SavedStock(const eng::Prefs& prefs, const std::string& key, int most) {
  return std::clamp(prefs.GetInt(key, 0), 0, std::max(most, 0));
}
inline constexpr float kMoveJumpPower = 4.0f;  // shelf, trolley, box and bin jumps
inline constexpr float kMoveJumpTime = 0.4f;
}  // namespace detail

// ---- FoodItemT -----------------------------------------------------------------------------------

template <class S>
void FoodItemT<S>::Start() {
  _BillingDesk = FindSectionDesk<S>(engine());
  if constexpr (S::info.foodStartLog != nullptr) eng::Log::Info(S::info.foodStartLog);
}

template <class S>
void FoodItemT<S>::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject& carrierObject = other.gameObject();
  if (carrierObject.tag != tags::kPlayer || !goToPlayer) return;
  if (!CarrierTakes(*this, carrierObject)) return;

  if (auto* point = gameObject().template GetComponentInParent<typename S::FoodSpawnerT>()) {
    if (notSpawnAuto) point->foodObj.Reset();
    else point->SpawnFood();
  }
  Vibrate(engine(), 30);
  if (carrierObject.layer == layers::kShopkeeper) PlaySound("FoodCollect");
  transform().SetParent(&carrierObject.transform(), true);
  if (eng::GameObject* anchor = JoinCarryStack(*this, carrierObject)) {
    foodCollectPos = eng::Ref<eng::GameObject>(anchor);
    targetPose = foodCollectPos;
    JumpToAnchor();
  }
  goToPlayer = false;
}

template <class S>
void FoodItemT<S>::JumpToAnchor() {
  eng::Transform* parent = transform().Parent();
  const glm::vec3 anchorWorld = foodCollectPos->transform().Position();
  const glm::vec3 endLocal = parent ? parent->InverseTransformPoint(anchorWorld) : anchorWorld;
  eng::tween::Kill(transform());
  pickupInFlight_ = true;
  eng::Ref<FoodItemT> self(this);
  eng::tween::LocalJump(transform(), endLocal, jumpPower, 1, speed).OnComplete([self] {
    FoodItemT* item = self.get();
    if (!item) return;
    item->pickupInFlight_ = false;
    eng::GameObject* anchorObject = item->foodCollectPos.get();
    if (!anchorObject) return;
    // Re-read the anchor: items landing one after another stack up.
    eng::Transform& t = item->transform();
    const glm::vec3 anchorNow = anchorObject->transform().Position();
    t.localPosition = t.Parent() ? t.Parent()->InverseTransformPoint(anchorNow) : anchorNow;
    t.localRotation = glm::quat(1, 0, 0, 0);
    anchorObject->transform().SetPosition(anchorNow + glm::vec3(0, item->foodCollectPlayerYVal, 0));
  });
}

template <class S>
void FoodItemT<S>::PlaceFood(eng::Transform& targetPos) {
  if (transform().Parent()) transform().SetParent(nullptr, true);
  targetPose = eng::Ref<eng::GameObject>(&targetPos.gameObject());
  eng::tween::Kill(transform());
  pickupInFlight_ = false;
  eng::tween::Jump(transform(), targetPos.Position(), detail::kMoveJumpPower, 1, detail::kMoveJumpTime);
  if (eng::GameObject* anchor = foodCollectPos.get())
    anchor->transform().SetPosition(anchor->transform().Position() - glm::vec3(0, foodCollectPlayerYVal, 0));
}

template <class S>
void FoodItemT<S>::GotoCustomer(eng::Transform& target, CustomerType& customer) {
  goToPlayer = false;
  eng::Ref<FoodItemT> self(this);
  eng::Ref<eng::GameObject> slot(&target.gameObject());
  eng::Ref<CustomerType> buyer = RefToCustomer<S>(customer);
  eng::tween::Kill(transform());
  pickupInFlight_ = false;
  eng::tween::Jump(transform(), target.Position(), detail::kMoveJumpPower, 1, detail::kMoveJumpTime)
      .OnComplete([self, slot, buyer] {
        FoodItemT* item = self.get();
        if (!item) return;
        item->goToCustomer = false;
        if (eng::GameObject* s = slot.get()) {
          item->transform().SetParent(&s->transform(), true);
          item->transform().SetPosition(s->transform().Position());
        }
        CustomerReceivedItem<S>(buyer);
      });
}

template <class S>
void FoodItemT<S>::GotoBillingCounterBox(eng::Transform& target) {
  eng::Ref<FoodItemT> self(this);
  eng::tween::Kill(transform());
  pickupInFlight_ = false;
  eng::tween::Jump(transform(), target.Position(), detail::kMoveJumpPower, 1, detail::kMoveJumpTime)
      .OnComplete([self] {
        FoodItemT* item = self.get();
        if (!item) return;
        // The desk found at start, whoever sent the item.
        DeskReceivedItem<S>(item->_BillingDesk);
        item->engine().Destroy(&item->gameObject());
      });
}

template <class S>
void FoodItemT<S>::GotoTrashBin(eng::Transform& target) {
  eng::Ref<FoodItemT> self(this);
  eng::tween::Kill(transform());
  pickupInFlight_ = false;
  eng::tween::Jump(transform(), target.Position(), detail::kMoveJumpPower, 1, detail::kMoveJumpTime)
      .OnComplete([self] {
        if (FoodItemT* item = self.get()) item->engine().Destroy(&item->gameObject());
      });
}

// ---- FoodSpawnerT --------------------------------------------------------------------------------

template <class S>
void FoodSpawnerT<S>::Awake() {
  if constexpr (S::info.foodSpawnerCreateLog != nullptr) eng::Log::Info(S::info.foodSpawnerCreateLog);
  if (spawnAtStart) SpawnFood();
}

template <class S>
void FoodSpawnerT<S>::Start() {
  if (!KeepsStock()) return;
  stockKey_ = keys::Stock(engine().ActiveSceneName(), detail::ObjectPath(gameObject()));
  savedWaiting_ = detail::SavedStock(engine().prefs(), stockKey_, 1);
  if (savedWaiting_ == 1 && !foodObj) Spawn();
}

template <class S>
void FoodSpawnerT<S>::LateUpdate() {
  if (stockKey_.empty()) return;
  const int waiting = foodObj ? 1 : 0;
  if (waiting == savedWaiting_) return;
  savedWaiting_ = waiting;
  engine().prefs().SetInt(stockKey_, waiting);
}

template <class S>
void FoodSpawnerT<S>::SpawnFood() {
  Invoke("Spawn", 1.0, [this] { Spawn(); });
}

template <class S>
void FoodSpawnerT<S>::Spawn() {
  if (eng::Animator* a = anim.get()) a->SetTrigger(anim_params::Play);
  if (!food) {
    eng::Log::Error("FoodSpawner '" + gameObject().name + "' has no food template");
    return;
  }
  eng::GameObject* made = engine().Instantiate(food.name, transform().Position(), transform().Rotation());
  if (!made) return;  // Instantiate wrote why
  foodObj = eng::Ref<eng::GameObject>(made);
  if (auto* item = made->GetComponent<FoodType>()) {
    // A copy of the template already carries the template's name; remember it for FoodName.
    nameTemplate_ = food.name;
    nameCache_ = item->foodName;
  } else {
    eng::Log::Error("Template '" + food.name + "' made by '" + gameObject().name + "' holds no item of this store");
  }
  made->transform().SetParent(&transform(), true);
}

template <class S>
std::string FoodSpawnerT<S>::FoodName() const {
  if (!food) return {};
  if (nameTemplate_ != food.name) {
    // Nothing made yet: read the name off an inactive copy that is thrown away at once.
    std::string error;
    eng::GameObject* probe = engine().sceneSource().BuildTemplate(food.name, engine(), &error);
    if (!probe) {
      eng::Log::Error("FoodSpawner '" + gameObject().name + "': " + error);
      return {};
    }
    probe->SetActive(false);
    engine().Join(probe);
    auto* item = probe->GetComponent<FoodType>();
    nameTemplate_ = food.name;
    nameCache_ = item ? item->foodName : std::string();
    engine().Destroy(probe);
  }
  return nameCache_;
}

// ---- FoodPlaceManagerT ---------------------------------------------------------------------------

template <class S>
void FoodPlaceManagerT<S>::Start() {
  if (S::info.shelfSetsFrameRate) engine().time().targetFrameRate = 60;
  stockKey_ = keys::Stock(engine().ActiveSceneName(), detail::ObjectPath(gameObject()));
  RestoreStock();
  savedCount_ = Count();
}

template <class S>
void FoodPlaceManagerT<S>::LateUpdate() {
  if (stockKey_.empty() || Count() == savedCount_) return;
  savedCount_ = Count();
  engine().prefs().SetInt(stockKey_, savedCount_);
}

template <class S>
void FoodPlaceManagerT<S>::RestoreStock() {
  const int slots = std::min(collectFoodCapacity, int(shelfPos.size()));
  const int target = detail::SavedStock(engine().prefs(), stockKey_, slots);
  if (target <= Count()) return;
  // The good's template is the one a production point of this section makes (a machine's output
  // tray for a machine's good).
  const SpawnerType* maker = nullptr;
  for (const SpawnerType* point : engine().template FindObjectsOfType<SpawnerType>(true))
    if (point->food && point->FoodName() == shelfFoodName) {
      maker = point;
      break;
    }
  if (!maker) {
    eng::Log::Warning("Shelf '" + gameObject().name + "': no production point makes " + shelfFoodName +
                      "; its kept stock is dropped");
    return;
  }
  while (Count() < target) {
    eng::GameObject* slot = shelfPos[std::size_t(Count())].get();
    if (!slot) break;
    eng::GameObject* made = engine().Instantiate(maker->food.name, slot->transform().Position(), slot->transform().Rotation());
    FoodType* item = made ? made->GetComponent<FoodType>() : nullptr;
    if (!item) {
      if (made) engine().Destroy(made);
      break;
    }
    item->goToPlayer = false;
    item->goToCustomer = true;
    item->targetPose = eng::Ref<eng::GameObject>(slot);
    made->transform().SetParent(&transform(), true);
    collectedFoods.emplace_back(item);
  }
  MoveShelfTopTransform();
}

template <class S>
void FoodPlaceManagerT<S>::MoveShelfTopTransform() {
  const int n = Count();
  if (n >= collectFoodCapacity) return;
  eng::GameObject* top = shelfTopTransform.get();
  eng::GameObject* slot = n < int(shelfPos.size()) ? shelfPos[std::size_t(n)].get() : nullptr;
  if (!top || !slot) {
    eng::Log::Warning("Shelf '" + gameObject().name + "' has no shelf top or no slot " + std::to_string(n));
    return;
  }
  top->transform().SetPosition(slot->transform().Position());
}

template <class S>
template <class Entry, class ItemOf>
bool FoodPlaceManagerT<S>::TakeOne(std::vector<Entry>& stack, const StockStep& step, ItemOf itemOf) {
  if (IsFull() || stack.empty()) return false;
  if (step.stepLog) eng::Log::Info(step.stepLog);
  eng::GameObject* top = shelfTopTransform.get();
  if (!top) {
    if (step.warnWithoutTop)
      eng::Log::Warning("Shelf '" + gameObject().name + "' has no shelfTopTransform; nothing is placed");
    return false;
  }
  for (std::size_t i = stack.size(); i-- > 0;) {
    FoodType* item = itemOf(stack[i]);
    if (!item || item->foodName != shelfFoodName) continue;
    if (step.skipPickupInFlight && item->PickupInFlight()) continue;
    item->PlaceFood(top->transform());
    PlaySound(step.sound);
    collectedFoods.emplace_back(item);
    item->transform().SetParent(&transform(), true);
    MoveShelfTopTransform();
    item->goToCustomer = true;
    stack.erase(stack.begin() + std::ptrdiff_t(i));
    return true;
  }
  return false;
}

template <class S>
bool FoodPlaceManagerT<S>::TakeOneFrom(std::vector<eng::Ref<FoodType>>& stack, const StockStep& step) {
  return TakeOne(stack, step, [](const eng::Ref<FoodType>& entry) { return entry.get(); });
}

template <class S>
bool FoodPlaceManagerT<S>::TakeOneFrom(std::vector<eng::Ref<eng::GameObject>>& stack, const StockStep& step) {
  // Another section's item in the same stack is not this shelf's to take.
  return TakeOne(stack, step, [](const eng::Ref<eng::GameObject>& entry) {
    return entry ? entry->GetComponent<FoodType>() : nullptr;
  });
}

}  // namespace game
