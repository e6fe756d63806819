#pragma once
// The carrier component: what everyone who carries goods holds (the shopkeeper, helpers, the
// farmer). It keeps the carry stack (bottom first), its capacity, the carry anchor (the carrier's
// child at index 1) with its resting position, and the one good a worker accepts. Items append
// themselves on pickup and move the anchor as they land and leave; the restack rule lays a stack
// out again after an item left its middle. Stepping into the trash bin throws the stack away.
// One template over a store section; the four named carriers are thin.
#include <engine/engine.h>
#include <engine/physics.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

#include <string>
#include <vector>

#include "core/Sections.h"

namespace game {

class Player;
struct StockStep;
template <class S>
class FoodPlaceManagerT;

/// A worker that takes only the one good it was sent for (its carrier's currentFoodName): the
/// hired helpers derive from it. The shopkeeper and the farmer take anything.
class TakesOnlyItsGood : public eng::Component {};

template <class S>
class PlayerManagerT : public eng::Component {
 public:
  using SectionType = S;
  using FoodType = typename S::FoodT;

  std::vector<eng::Ref<FoodType>> collectedFood;  ///< the carry stack, bottom first
  int maxFoodPlayerCarry = 0;                     ///< capacity of that stack
  int minimumFoodPlayerCarry = 0;                 ///< items a worker gathers before it walks to its shelf
  glm::vec3 initialFoodCollectPos{0.0f};          ///< the anchor's local position at start
  eng::Ref<eng::GameObject> foodCollectPos;       ///< the carry anchor (child index 1)
  std::string currentFoodName;                    ///< the only good a worker accepts
  eng::TemplateRef MoneyPrefab;                   ///< money flight effect (store 2 carriers only)
  eng::Ref<eng::GameObject> moneyPosition;
  eng::Ref<eng::GameObject> MovePosition;

  /// Money flight effect: a note from moneyPosition jumps to MovePosition and goes away.
  /// Does nothing on the store 1 and store 3 carriers.
  void AnimateMoney();
  /// Anchor back to rest, then each item of this carrier's own stack one step above the last.
  /// Items whose pickup jump is still in the air are left out: they land on the anchor after.
  void ResetFoodCollectPos();
  /// The restack rule over any list of stacked objects (the store-2 shopkeeper's list too).
  void Restack(const std::vector<eng::GameObject*>& stackBottomFirst);
  /// Anchor back to its resting local position.
  void ResetAnchor();
  /// One stocking step at a shelf of this section; the stack is laid out again when an item left.
  void StockShelf(FoodPlaceManagerT<S>& shelf, const StockStep& step);

  void Start() override;
  /// Tells the object's animator whether anything is held, for the carrying pose.
  void LateUpdate() override;
  /// Trash bin: the stack, top down, jumps into the bin; the anchor goes back to rest.
  void OnTriggerEnter(eng::Collider& other) override;
};

/// Store 2, first section; also every hired helper's carrier.
class PlayerManager : public PlayerManagerT<Section2A> {};

/// Store 2, second section: its stack stays empty, the shopkeeper's lives in Player.
class PlayerManager_Part2 : public PlayerManagerT<Section2B> {
 public:
  std::vector<eng::Ref<Food_Part2>>& collectedFood_Part2 = collectedFood;
};

/// Store 1 ("Game"): the shopkeeper and the farmer.
class PlayerManager_Store1 : public PlayerManagerT<Section1> {};

/// Store 3 ("Store_3"): the shopkeeper.
class PlayerManager_Store3 : public PlayerManagerT<Section3> {};

/// Registers the four carriers.
void RegisterCarriers(eng::ComponentRegistry& registry);

/// Scene check: every carrier's foodCollectPos is set and is its object's child at index 1, where
/// items look for the anchor when they are picked up.
bool CheckCarryAnchors(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

}  // namespace game
