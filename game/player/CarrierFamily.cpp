// The carrier component for the four store sections, and its registration.
#include "player/CarrierFamily.h"

#include <engine/log.h>
#include <engine/tween.h>

#include "core/AnimParams.h"
#include "core/AudioManager.h"
#include "player/Shopkeeper.h"
#include "player/Store_2/Store2Stack.h"
#include "production/FoodFamily.h"
#include "core/Tags.h"

namespace game {

// Keeps the pile of goods a carrier holds, built on a movable anchor that marks where the next
// item goes. Start remembers the anchor's resting place, Restack raises it one unit per item, and
// emptying the pile puts it back. Items leave through StockShelf, which closes the gap, or through
// a trash bin trigger, which drops the lot. The same code serves four sections, with compile-time
// branches for store 2, and the end of the file checks the anchors in a scene and registers the
// carriers.
template <class S>
void PlayerManagerT<S>::Start() {
  // An unset anchor falls back to the second child, the same one CheckCarryAnchors demands.
  // Without either, Start leaves the resting place unrecorded.
  if (!foodCollectPos) {
    if (eng::Transform* child = transform().GetChild(1)) {
      eng::Log::Warning("Carrier '" + gameObject().name + "' has no foodCollectPos; using its child at index 1");
      foodCollectPos = eng::Ref<eng::GameObject>(&child->gameObject());
    } else {
      eng::Log::Error("Carrier '" + gameObject().name + "' has no carry anchor");
      return;
    }
  }
  // Stored in local space, so it stays right while the carrier walks and turns.
  initialFoodCollectPos = foodCollectPos->transform().localPosition;
}

namespace {

// Whether any stack on the object holds an item: the store 2 shopkeeper keeps one stack of its
// own beside its two carriers'.
bool HoldsAnything(const eng::GameObject& go) {
  if (const auto* p = go.GetComponent<Player>(); p && !p->collectedFood.empty()) return true;
  if (const auto* c = go.GetComponent<PlayerManager>(); c && !c->collectedFood.empty()) return true;
  if (const auto* c = go.GetComponent<PlayerManager_Part2>(); c && !c->collectedFood.empty()) return true;
  if (const auto* c = go.GetComponent<PlayerManager_Store1>(); c && !c->collectedFood.empty()) return true;
  if (const auto* c = go.GetComponent<PlayerManager_Store3>(); c && !c->collectedFood.empty()) return true;
  return false;
}

}  // namespace

template <class S>
void PlayerManagerT<S>::LateUpdate() {
  eng::GameObject& go = gameObject();
  // The whole object is asked, not just this carrier's list. Two carriers on one object therefore
  // set the same value instead of an empty one switching off the pose for a full one.
  if (auto* anim = go.GetComponent<eng::Animator>()) anim->SetBool(anim_params::Carry, HoldsAnything(go));
}

template <class S>
void PlayerManagerT<S>::ResetAnchor() {
  if (eng::GameObject* anchor = foodCollectPos.get()) anchor->transform().localPosition = initialFoodCollectPos;
}

// Starts from the resting place and leaves the anchor one step above the last item. With a resting
// height of 1.5 and an unscaled carrier, three items sit at 1.5, 2.5 and 3.5 and the anchor ends
// at 4.5. Null entries take no slot.
template <class S>
void PlayerManagerT<S>::Restack(const std::vector<eng::GameObject*>& stackBottomFirst) {
  ResetAnchor();
  eng::GameObject* anchor = foodCollectPos.get();
  if (!anchor) return;
  for (eng::GameObject* item : stackBottomFirst) {
    if (!item) continue;
    item->transform().SetPosition(anchor->transform().Position());
    anchor->transform().localPosition.y += 1;
  }
}

template <class S>
void PlayerManagerT<S>::ResetFoodCollectPos() {
  std::vector<eng::GameObject*> objects;
  // Gone items must be dropped first, because the loop below dereferences each entry.
  std::erase_if(collectedFood, [](const eng::Ref<FoodType>& item) { return !item; });
  for (auto& item : collectedFood)
    if (!item->PickupInFlight()) objects.push_back(&item->gameObject());  // it lands above the rest
  Restack(objects);
}

// The shelf decides whether an item fits and reports back; the pile is rebuilt only after one was
// taken, which lowers the anchor by that slot.
template <class S>
void PlayerManagerT<S>::StockShelf(FoodPlaceManagerT<S>& shelf, const StockStep& step) {
  if (shelf.TakeOneFrom(collectedFood, step)) ResetFoodCollectPos();
}

template <class S>
void PlayerManagerT<S>::OnTriggerEnter(eng::Collider& other) {
  if (other.gameObject().tag != tags::kTrashBin) return;
  eng::Transform& bin = other.gameObject().transform();
  Player* keeper = nullptr;
  // In the store 2 sections an object with a Player has that component's list emptied instead of
  // this carrier's. If a second carrier on the object gets the same trigger, it finds the list
  // already empty.
  if constexpr (kStore2Section<S>) keeper = gameObject().template GetComponent<Player>();
  if (keeper) {
    auto& stack = keeper->collectedFood;
    while (!stack.empty()) {
      if (eng::GameObject* object = stack.back().get())
        WithStore2Item(*object, [&](auto& item) {
          PlaySound("FoodPlace");
          item.GotoTrashBin(bin);
        });
      // Popped whether or not the object still exists, so the loop ends even with dead references
      // in the list.
      stack.pop_back();
    }
  } else {
    while (!collectedFood.empty()) {
      if (FoodType* item = collectedFood.back().get()) {
        PlaySound("FoodPlace");
        item->GotoTrashBin(bin);
      }
      collectedFood.pop_back();
    }
  }
  // The emptied pile leaves the anchor high up, so it is lowered for the next pickup to start at
  // the bottom.
  ResetAnchor();
}

// Does something only in the store 2 sections; elsewhere the body compiles to nothing, though the
// operation is registered for every carrier.
template <class S>
void PlayerManagerT<S>::AnimateMoney() {
  if constexpr (kStore2Section<S>) {
    if (!MoneyPrefab || !moneyPosition || !MovePosition) {
      eng::Log::Warning("Carrier '" + gameObject().name + "': money effect needs MoneyPrefab, moneyPosition and MovePosition");
      return;
    }
    eng::GameObject* note =
        engine().Instantiate(MoneyPrefab.name, moneyPosition->transform().Position(), glm::quat(1, 0, 0, 0));
    if (!note) return;
    // The note may be destroyed before the jump ends, for example with its scene. The callback
    // holds a reference that then reads null, where a raw pointer would dangle.
    eng::Ref<eng::GameObject> flying(note);
    eng::tween::Jump(note->transform(), MovePosition->transform().Position(), 4, 1, 0.4f).OnComplete([flying] {
      if (eng::GameObject* n = flying.get()) n->engine().Destroy(n);
    });
  }
}

// The member bodies live in this source file, so other files can link only against the sections
// instantiated here. A new section needs a line here and an entry in both HoldsAnything and
// CarrierAnchor.
template class PlayerManagerT<Section1>;
template class PlayerManagerT<Section2A>;
template class PlayerManagerT<Section2B>;
template class PlayerManagerT<Section3>;

namespace {

// The section is taken from the carrier type itself, so the fields bind to the right base. The
// list's name is a parameter because PlayerManager_Part2 publishes it under its own name.
template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterCarrier(eng::ComponentRegistry& r, const std::string& name, const std::string& listName) {
  using Base = PlayerManagerT<S>;
  auto b = r.Register<T>(name);
  b.Field(listName, &Base::collectedFood)
      .Field("maxFoodPlayerCarry", &Base::maxFoodPlayerCarry)
      .Field("minimumFoodPlayerCarry", &Base::minimumFoodPlayerCarry)
      .Field("initialFoodCollectPos", &Base::initialFoodCollectPos)
      .Field("foodCollectPos", &Base::foodCollectPos)
      .Field("currentFoodName", &Base::currentFoodName)
      .Op("AnimateMoney", &Base::AnimateMoney);
  if constexpr (kStore2Section<S>)
    b.Field("MoneyPrefab", &Base::MoneyPrefab)
        .Field("moneyPosition", &Base::moneyPosition)
        .Field("MovePosition", &Base::MovePosition);
  return b;
}

}  // namespace

namespace {

/// The anchor of a carrier of any section, or nullptr for other components.
bool CarrierAnchor(const eng::Component& c, const eng::GameObject*& anchor) {
  // Returns whether the cast succeeded, not whether an anchor is set: a carrier with an empty
  // anchor gives true and null, so the scene check can report it. The chain below stops at the
  // first match, which keeps the anchor found.
  auto check = [&](const auto* carrier) {
    if (!carrier) return false;
    anchor = carrier->foodCollectPos.get();
    return true;
  };
  return check(dynamic_cast<const PlayerManagerT<Section1>*>(&c)) || check(dynamic_cast<const PlayerManagerT<Section2A>*>(&c)) ||
         check(dynamic_cast<const PlayerManagerT<Section2B>*>(&c)) || check(dynamic_cast<const PlayerManagerT<Section3>*>(&c));
}

}  // namespace

// Stops at the first bad carrier and writes its path to error, which must not be null. A scene
// without carriers passes. It is stricter than Start: an unset anchor fails here even when the
// second child exists.
bool CheckCarryAnchors(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  const auto isCarrier = [](const eng::Component& c) {
    const eng::GameObject* anchor = nullptr;
    return CarrierAnchor(c, anchor);
  };
  for (const eng::Component* c : scene.Where(isCarrier)) {
    const eng::GameObject* anchor = nullptr;
    CarrierAnchor(*c, anchor);
    const eng::GameObject& go = c->gameObject();
    const eng::Transform* second = go.transform().GetChild(1);
    // Compares identity, not names or positions, so an anchor elsewhere in the hierarchy fails, as
    // does an object with fewer than two children.
    if (!anchor || !second || &second->gameObject() != anchor) {
      *error = scene.PathOf(go) + ": " + (c->TypeName().empty() ? std::string("carrier") : c->TypeName()) +
               ".foodCollectPos must be the object's child at index 1 (the carry anchor items fly to)";
      return false;
    }
  }
  return true;
}

void RegisterCarriers(eng::ComponentRegistry& r) {
  RegisterCarrier<PlayerManager_Store1>(r, "PlayerManager_Store1", "collectedFood");
  RegisterCarrier<PlayerManager>(r, "PlayerManager", "collectedFood");
  RegisterCarrier<PlayerManager_Part2>(r, "PlayerManager_Part2", "collectedFood_Part2");
  RegisterCarrier<PlayerManager_Store3>(r, "PlayerManager_Store3", "collectedFood");
}

}  // namespace game
