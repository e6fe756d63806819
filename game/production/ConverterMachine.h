#pragma once
// Converter machines: a machine eats goods stocked on its input shelf (or on each of its two input
// shelves) and makes a new good at one of its output production points. Whenever it is idle, every
// input shelf holds an item and an output point stands empty, it starts a cycle:
//   noticed  (frame t)   canEat cleared, the empty point remembered
//   Eat      (t + 2 s)   "Play" fired, the top item of each input shelf taken (gone a second later)
//   SpawnEgg (t + 3 s)   the output item made at the remembered point, canEat set again
// Output items carry notSpawnAuto, so an output point refills only through its machine.
//
// If an input shelf was emptied by someone else during the wait, the machine takes nothing (a
// two-input machine leaves its other shelf alone too), makes nothing and is idle again at once:
// an output is only ever made from eaten input.
//
// Written once over the input and output store sections and the number of inputs; the eight named
// machines are thin classes in Store_1/, Store_2/ and Store_3/.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

#include <string>
#include <vector>

#include "core/Sections.h"
#include "production/FoodFamily.h"

namespace eng {
class JsonSceneSource;
}

namespace game {

/// Seconds from noticing an empty output point to eating, and from eating to the new item.
inline constexpr double kMachineEatDelay = 2.0;
inline constexpr double kMachineSpawnDelay = 1.0;
/// An eaten item stays visible on its shelf this long before it is destroyed.
inline constexpr double kMachineEatenItemLinger = 1.0;

template <class In, class Out, int Inputs>
class ConverterMachineT : public eng::Component {
  static_assert(Inputs == 1 || Inputs == 2);

 public:
  using InSection = In;
  using OutSection = Out;
  using ShelfType = typename In::ShelfT;
  using InputFood = typename In::FoodT;
  using SpawnerType = typename Out::FoodSpawnerT;
  using OutputFood = typename Out::FoodT;
  static constexpr int kInputs = Inputs;

  bool canEat = true;                              ///< idle: may start a cycle
  eng::Ref<eng::Animator> anim;                    ///< "Play" fired on eating; may be empty
  eng::Ref<ShelfType> shelf;                       ///< the input shelf
  eng::Ref<ShelfType> shelf2;                      ///< the second input shelf (two-input machines only)
  std::vector<eng::Ref<SpawnerType>> foodSpawners; ///< output points, tried in this order
  eng::Ref<SpawnerType> currentFoodSpawner;        ///< the output point of the running cycle

  /// Takes one item off each input shelf and orders the output a second later (2 s into a cycle).
  void Eat();
  /// Makes the output item at the cycle's point and makes the machine idle (3 s into a cycle).
  void SpawnEgg();
  /// Puts each input shelf's top on the slot of its count.
  void MoveShelfTopTransform();

  /// Looks for work: idle, input on every shelf and an empty output point start a cycle.
  void Update() override;

  /// The input shelves in order (one or two; missing ones left out).
  std::vector<ShelfType*> InputShelves() const;
  /// Every input shelf is set and holds at least one item.
  bool HasInput() const;
  /// An output point with no item waiting: it never made one, or the last one was taken or destroyed.
  static bool IsEmpty(const SpawnerType& point) { return !point.foodObj; }
  /// The first empty output point in list order, or nullptr.
  SpawnerType* FirstEmptyOutput() const;

 private:
  void DestroyLater(InputFood& item);
};

/// Registers the eight machines with their scene fields and operations.
void RegisterMachines(eng::ComponentRegistry& registry);
/// Load check over a scene's machines: input shelves and output points set; no input shelf (or
/// anything under it) wears a customers' shelf tag, so shoppers, their spawners and helpers never
/// count, visit or take from it; every output point makes items marked notSpawnAuto.
bool CheckMachines(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

}  // namespace game

#include "production/Store_1/Machines_Store1.h"
#include "production/Store_2/Machines_Part2.h"
#include "production/Store_3/Machines_Part3.h"
