#pragma once
// Production and shelves, written once per behaviour over a store section (core/Sections.h):
//   FoodItemT        one unit of a good; every move is a jump tween (pickup, shelf, trolley, box, bin)
//   FoodSpawnerT     a production point holding at most one fresh item; refills 1 s after a pickup
//   FoodPlaceManagerT a shelf: item list used as a stack, slot positions and the shelf top marker
//   CustomerPointsT  one customer's standing spot in front of a shelf
// The named classes of each store are thin (Store_1/, Store_2/, Store_3/ and the base classes at
// the end of this file for store 2's first section).
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/physics.h>
#include <engine/registry.h>

#include <string>
#include <vector>

#include "core/Sections.h"

namespace game {

template <class S>
class FoodItemT;

// The carriers' side of a pickup, provided by the carrier folder (player/CarrierPickup.cpp, for the
// four sections), so that items never include the carriers that take them:
/// Whether the "Player"-tagged object takes `item` now: it has this section's carrier, it accepts
/// the good, and its stack has room.
template <class S>
bool CarrierTakes(const FoodItemT<S>& item, eng::GameObject& carrierObject);
/// Puts `item` on the top of the object's carry stack; answers the carry anchor it flies to, or
/// none (logged).
template <class S>
eng::GameObject* JoinCarryStack(FoodItemT<S>& item, eng::GameObject& carrierObject);

// The checkout's side of an item's last trips, provided by the customers' folder
// (customers/ItemHandover.cpp, for the four sections), so that items never include the customers
// and desks they go to:
/// The section's billing desk in the running scene, or none.
template <class S>
eng::Ref<typename S::DeskT> FindSectionDesk(eng::Engine& engine);
/// A safe reference to the customer an item flies to.
template <class S>
eng::Ref<typename S::CustomerT> RefToCustomer(typename S::CustomerT& customer);
/// The item landed in the customer's trolley: the customer, if still there, counts it.
template <class S>
void CustomerReceivedItem(const eng::Ref<typename S::CustomerT>& customer);
/// The item landed in the desk's box: the desk, if still there, takes it.
template <class S>
void DeskReceivedItem(const eng::Ref<typename S::DeskT>& desk);

template <class S>
class FoodItemT : public eng::Component {
 public:
  using SectionType = S;
  using CustomerType = typename S::CustomerT;
  using DeskType = typename S::DeskT;

  eng::Ref<eng::GameObject> foodCollectPos;  ///< carry anchor of the carrier that picked it up
  float foodCollectPlayerYVal = 1;           ///< height of one item in a carry stack
  bool goToPlayer = true;                    ///< may still be picked up
  bool goToCustomer = false;                 ///< on a shelf, for customers
  bool notSpawnAuto = false;                 ///< a machine output: its point does not refill by itself
  float speed = 0;                           ///< pickup jump duration, s
  float jumpPower = 0;                       ///< pickup jump height
  eng::Ref<eng::GameObject> targetPose;      ///< target of the latest pickup or placement jump
  std::string foodName;
  eng::Ref<DeskType> _BillingDesk;

  void PlaceFood(eng::Transform& targetPos);
  void GotoCustomer(eng::Transform& target, CustomerType& customer);
  void GotoBillingCounterBox(eng::Transform& target);
  void GotoTrashBin(eng::Transform& target);
  /// True from a pickup until the item lands on the carrier's stack (or is sent elsewhere first).
  /// A restack meanwhile leaves it out: it lands on the slot above the items already resting.
  bool PickupInFlight() const { return pickupInFlight_; }

  void Start() override;
  /// Pickup: a carrier of this section walking in takes the item onto its stack.
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  /// Jumps in the carrier's space to the anchor; on landing the anchor rises one item.
  void JumpToAnchor();
  bool pickupInFlight_ = false;
};

template <class S>
class FoodSpawnerT : public eng::Component {
 public:
  using SectionType = S;
  using FoodType = typename S::FoodT;
  eng::TemplateRef food;               ///< the item template this point makes
  eng::Ref<eng::Animator> anim;        ///< "Play" fired per item made; may be empty
  eng::Ref<eng::GameObject> foodObj;   ///< the item most recently made
  bool spawnAtStart = false;

  /// Makes an item one second from now (every call its own).
  void SpawnFood();
  /// Makes an item now.
  void Spawn();
  /// The template's food name (read by helpers and the farmer).
  std::string FoodName() const;

  void Awake() override;
  /// A point that does not make its own item at start (a machine's output tray) puts back the one
  /// that waited there when the store was left.
  void Start() override;
  /// Saves whether an item waits here, on the frame it changes.
  void LateUpdate() override;

 private:
  bool KeepsStock() const { return !spawnAtStart; }
  std::string stockKey_;
  int savedWaiting_ = -1;
  // The template's food name, read once per template.
  mutable std::string nameTemplate_;
  mutable std::string nameCache_;
};

template <class S>
class CustomerPointsT : public eng::Component {
 public:
  using SectionType = S;
  bool fill = false;  ///< claimed by a customer
};

/// How a carrier lays items on a shelf. The shelf side of the step is the same for everyone; what
/// differs by carrier is only this.
struct StockStep {
  const char* sound = "PlaceFood";
  /// Leave items whose pickup jump is still in the air (a helper waits for them to land).
  bool skipPickupInFlight = false;
  /// Warn when the shelf has no shelf top (a helper passes such a shelf by in silence).
  bool warnWithoutTop = true;
  const char* stepLog = nullptr;  ///< logged at every step, if set
};

template <class S>
class FoodPlaceManagerT : public eng::Component {
 public:
  using SectionType = S;
  using FoodType = typename S::FoodT;
  using PointType = typename S::PointT;
  using SpawnerType = typename S::FoodSpawnerT;

  eng::Ref<eng::GameObject> HelperPos;
  int collectFoodCapacity = 6;
  std::string shelfFoodName;
  eng::Ref<eng::GameObject> shelfTopTransform;
  std::vector<eng::Ref<PointType>> customerPoints;
  std::vector<eng::Ref<FoodType>> collectedFoods;  ///< oldest first; the last is on top
  std::vector<eng::Ref<eng::GameObject>> shelfPos; ///< slot positions
  std::vector<eng::Ref<SpawnerType>> availableFoodSpawners;

  /// Puts the shelf top on the slot of the current count (left alone when full).
  void MoveShelfTopTransform();
  int Count() const { return int(collectedFoods.size()); }
  bool IsFull() const { return Count() >= collectFoodCapacity; }
  /// The saved key of this shelf's kept stock (empty before it starts).
  const std::string& StockKey() const { return stockKey_; }
  /// One stocking step: the topmost item of this shelf's good leaves the carrier's `stack` for the
  /// shelf top, joins this shelf and waits there for customers. True when an item moved; the
  /// carrier then lays its stack out again.
  bool TakeOneFrom(std::vector<eng::Ref<FoodType>>& stack, const StockStep& step);
  /// The same over a stack of objects (store 2's shopkeeper carries both sections' goods in one).
  bool TakeOneFrom(std::vector<eng::Ref<eng::GameObject>>& stack, const StockStep& step);

  void Start() override;
  /// Saves the count on the frame it changes, whoever changed it (stocking, customers, machines).
  void LateUpdate() override;

 private:
  /// Lays the items saved for this shelf back on its slots at once.
  void RestoreStock();
  std::string stockKey_;
  int savedCount_ = -1;
  template <class Entry, class ItemOf>
  bool TakeOne(std::vector<Entry>& stack, const StockStep& step, ItemOf itemOf);
};

/// Registers the four copies of each production family.
void RegisterProduction(eng::ComponentRegistry& registry);

// ---- store 2, first section: the base classes ----------------------------------------------------

class Food : public FoodItemT<Section2A> {};
class FoodSpawner : public FoodSpawnerT<Section2A> {};
class FoodPlaceManager : public FoodPlaceManagerT<Section2A> {};
class CustomerPoints : public CustomerPointsT<Section2A> {};

}  // namespace game

#include "production/Store_1/Production_Store1.h"
#include "production/Store_2/Production_Part2.h"
#include "production/Store_3/Production_Part3.h"
