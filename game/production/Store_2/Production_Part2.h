/*
 * Binds the shared production templates to Section2B. The classes add no state, and the one extra
 * method passes its arguments straight to the inherited operation.
 */
#pragma once
// Store 2, second section: production and shelves.
#include "production/FoodFamily.h"

namespace game {

class Food_Part2 : public FoodItemT<Section2B> {
 public:
  void GotoCustomer_2(eng::Transform& t, Customer_Part2& c) { GotoCustomer(t, c); }
};
class FoodSpawner_Part2 : public FoodSpawnerT<Section2B> {};
class FoodPlaceManager_Part2 : public FoodPlaceManagerT<Section2B> {};
class CustomerPoints_Part2 : public CustomerPointsT<Section2B> {};

}  // namespace game
