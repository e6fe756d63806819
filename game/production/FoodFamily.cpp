// The production families for the four store sections, and their registration with the names the
// scene files use.
#include "production/FoodFamily_impl.h"

namespace game {

// Each family template is instantiated once per store section, so other source files can link
// against these classes. A further section would need a line in each of the three groups.
template class FoodItemT<Section1>;
template class FoodItemT<Section2A>;
template class FoodItemT<Section2B>;
template class FoodItemT<Section3>;
template class FoodSpawnerT<Section1>;
template class FoodSpawnerT<Section2A>;
template class FoodSpawnerT<Section2B>;
template class FoodSpawnerT<Section3>;
template class FoodPlaceManagerT<Section1>;
template class FoodPlaceManagerT<Section2A>;
template class FoodPlaceManagerT<Section2B>;
template class FoodPlaceManagerT<Section3>;

namespace {

// S defaults to the section the class names itself, so callers pass only T. The member pointers
// come from the shared base, which gives all four item classes the same field names.
template <class T, class S = typename T::SectionType>
void RegisterFood(eng::ComponentRegistry& r, const std::string& name) {
  using Base = FoodItemT<S>;
  // The strings are the names scene files use, so a member can be renamed in C++ as long as its
  // string stays unchanged.
  r.Register<T>(name)
      .Field("foodCollectPos", &Base::foodCollectPos)
      .Field("foodCollectPlayerYVal", &Base::foodCollectPlayerYVal)
      .Field("goToPlayer", &Base::goToPlayer)
      .Field("goToCustomer", &Base::goToCustomer)
      .Field("notSpawnAuto", &Base::notSpawnAuto)
      .Field("speed", &Base::speed)
      .Field("jumpPower", &Base::jumpPower)
      .Field("targetPose", &Base::targetPose)
      .Field("foodName", &Base::foodName);
}

// The operation name is a parameter because store 1 uses a different one for the same SpawnFood
// method. "Spawn" is spelled alike in every store and stays fixed here.
template <class T, class S = typename T::SectionType>
void RegisterSpawner(eng::ComponentRegistry& r, const std::string& name, const std::string& spawnFoodOp) {
  using Base = FoodSpawnerT<S>;
  r.Register<T>(name)
      .Field("food", &Base::food)
      .Field("anim", &Base::anim)
      .Field("foodObj", &Base::foodObj)
      .Field("spawnAtStart", &Base::spawnAtStart)
      .Op(spawnFoodOp, &Base::SpawnFood)
      .Op("Spawn", &Base::Spawn);
}

// As with the spawners, only the name of the operation that moves the shelf top varies; it runs
// the same base method for every section.
template <class T, class S = typename T::SectionType>
void RegisterShelf(eng::ComponentRegistry& r, const std::string& name, const std::string& moveTopOp) {
  using Base = FoodPlaceManagerT<S>;
  r.Register<T>(name)
      .Field("HelperPos", &Base::HelperPos)
      .Field("collectFoodCapacity", &Base::collectFoodCapacity)
      .Field("shelfFoodName", &Base::shelfFoodName)
      .Field("shelfTopTransform", &Base::shelfTopTransform)
      .Field("customerPoints", &Base::customerPoints)
      .Field("collectedFoods", &Base::collectedFoods)
      .Field("shelfPos", &Base::shelfPos)
      .Field("availableFoodSpawners", &Base::availableFoodSpawners)
      .Op(moveTopOp, &Base::MoveShelfTopTransform);
}

// Only fill is exposed. Naming the member also instantiates CustomerPointsT for the section, which
// is why that template isn't in the explicit list above.
template <class T, class S = typename T::SectionType>
void RegisterPoint(eng::ComponentRegistry& r, const std::string& name) {
  r.Register<T>(name).Field("fill", &CustomerPointsT<S>::fill);
}

}  // namespace

// Each string repeats its class name, and scene files depend on that exact spelling. All four
// sections are registered, whichever store is being played.
void RegisterProduction(eng::ComponentRegistry& r) {
  RegisterFood<Food_Store1>(r, "Food_Store1");
  RegisterFood<Food>(r, "Food");
  RegisterFood<Food_Part2>(r, "Food_Part2");
  RegisterFood<Food_Part3>(r, "Food_Part3");
  // Store 1 alone has the suffix in its operation name; the other three spawners register plain
  // "SpawnFood". Using the plain name here would break scene data that calls the suffixed one.
  RegisterSpawner<FoodSpawner_Store1>(r, "FoodSpawner_Store1", "SpawnFood_Store1");
  RegisterSpawner<FoodSpawner>(r, "FoodSpawner", "SpawnFood");
  RegisterSpawner<FoodSpawner_Part2>(r, "FoodSpawner_Part2", "SpawnFood");
  RegisterSpawner<FoodSpawner_Part3>(r, "FoodSpawner_Part3", "SpawnFood");
  // The same suffix rule applies to the shelf operation: suffixed for store 1, plain for the other
  // three.
  RegisterShelf<FoodPlaceManager_Store1>(r, "FoodPlaceManager_Store1", "MoveShelfTopTransform_Store1");
  RegisterShelf<FoodPlaceManager>(r, "FoodPlaceManager", "MoveShelfTopTransform");
  RegisterShelf<FoodPlaceManager_Part2>(r, "FoodPlaceManager_Part2", "MoveShelfTopTransform");
  RegisterShelf<FoodPlaceManager_Part3>(r, "FoodPlaceManager_Part3", "MoveShelfTopTransform");
  RegisterPoint<CustomerPoints_Store1>(r, "CustomerPoints_Store1");
  RegisterPoint<CustomerPoints>(r, "CustomerPoints");
  RegisterPoint<CustomerPoints_Part2>(r, "CustomerPoints_Part2");
  RegisterPoint<CustomerPoints_Part3>(r, "CustomerPoints_Part3");
}

}  // namespace game
