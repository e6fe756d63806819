// The carriers' side of an item's pickup: who takes it and onto which stack. Store 2's shopkeeper
// keeps one stack for both of its sections in its Player component; everyone else uses the
// section's carrier.
#include <engine/log.h>

#include "player/CarrierFamily.h"
#include "player/Shopkeeper.h"
#include "player/Store_2/Store2Stack.h"
#include "production/FoodFamily.h"

namespace game {

namespace {
template <class S>
Player* Store2Keeper(eng::GameObject& carrierObject) {
  if constexpr (kStore2Section<S>) return carrierObject.GetComponent<Player>();
  else return nullptr;
}
}  // namespace

template <class S>
bool CarrierTakes(const FoodItemT<S>& item, eng::GameObject& carrierObject) {
  // A "Player"-tagged object without this section's carrier (a cashier, a store-2 helper meeting a
  // second-section item) has no stack to join: the item stays where it is rather than flying to an
  // anchor of nobody's stack.
  auto* carrier = carrierObject.GetComponent<typename S::CarrierT>();
  if (!carrier) return false;
  if (carrierObject.GetComponent<TakesOnlyItsGood>() && item.foodName != carrier->currentFoodName)
    return false;
  const Player* keeper = Store2Keeper<S>(carrierObject);
  const int carried =
      keeper ? int(keeper->collectedFood.size()) : int(carrier->collectedFood.size());
  const int limit = keeper ? keeper->maxFoodPlayerCarry : carrier->maxFoodPlayerCarry;
  return carried < limit;
}

template <class S>
eng::GameObject* JoinCarryStack(FoodItemT<S>& item, eng::GameObject& carrierObject) {
  auto* carrier = carrierObject.GetComponent<typename S::CarrierT>();
  if (Player* keeper = Store2Keeper<S>(carrierObject))
    keeper->collectedFood.emplace_back(&item.gameObject());
  else if (carrier) carrier->collectedFood.emplace_back(static_cast<typename S::FoodT*>(&item));

  eng::Transform* anchor = carrierObject.transform().GetChild(1);
  if (!anchor && carrier && carrier->foodCollectPos) {
    eng::Log::Warning("Carrier '" + carrierObject.name +
                      "' has no child at index 1; using its foodCollectPos");
    anchor = &carrier->foodCollectPos->transform();
  }
  if (!anchor) {
    eng::Log::Error("Carrier '" + carrierObject.name +
                    "' has no carry anchor; the item stays where it is");
    return nullptr;
  }
  return &anchor->gameObject();
}

#define SHOP_CARRIER_PICKUP(S)                                          \
  template bool CarrierTakes<S>(const FoodItemT<S>&, eng::GameObject&); \
  template eng::GameObject* JoinCarryStack<S>(FoodItemT<S>&, eng::GameObject&);
SHOP_CARRIER_PICKUP(Section1)
SHOP_CARRIER_PICKUP(Section2A)
SHOP_CARRIER_PICKUP(Section2B)
SHOP_CARRIER_PICKUP(Section3)
#undef SHOP_CARRIER_PICKUP

}  // namespace game
