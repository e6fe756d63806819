/*
 * Binds the shared food, spawner, shelf and customer-point templates to Section1 and adds
 * store-named methods. Each of those forwards its arguments unchanged to the inherited operation,
 * so behaviour is changed in the templates; the wrappers here only have to keep matching
 * signatures.
 */
#pragma once
// Store 1 ("Game"): production and shelves, with this store's operation names.
#include "production/FoodFamily.h"

namespace game {

class Food_Store1 : public FoodItemT<Section1> {
 public:
  void PlaceFood_Store1(eng::Transform& t) { PlaceFood(t); }
  void GotoCustomer_Store1(eng::Transform& t, Customer_Store1& c) { GotoCustomer(t, c); }
  void GotoBillingCounterBox_Store1(eng::Transform& t) { GotoBillingCounterBox(t); }
  void GotoTrashBin_Store1(eng::Transform& t) { GotoTrashBin(t); }
};

class FoodSpawner_Store1 : public FoodSpawnerT<Section1> {
 public:
  void SpawnFood_Store1() { SpawnFood(); }
};

class FoodPlaceManager_Store1 : public FoodPlaceManagerT<Section1> {
 public:
  void MoveShelfTopTransform_Store1() { MoveShelfTopTransform(); }
};

class CustomerPoints_Store1 : public CustomerPointsT<Section1> {};

}  // namespace game
