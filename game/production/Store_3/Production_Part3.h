#pragma once
// Store 3 ("Store_3"): production and shelves.
#include "production/FoodFamily.h"

namespace game {

class Food_Part3 : public FoodItemT<Section3> {};
class FoodSpawner_Part3 : public FoodSpawnerT<Section3> {};
class FoodPlaceManager_Part3 : public FoodPlaceManagerT<Section3> {};
class CustomerPoints_Part3 : public CustomerPointsT<Section3> {};

}  // namespace game
