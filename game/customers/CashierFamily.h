#pragma once
// The cashier and the small fixtures around the checkout:
//   CashierT             walks once to its section desk's cashierPos, turns to the section's
//                        facing and stands there; tagged "Player", it keeps the desk served
//   DoorSliding          entrance doors: two leaves slide apart while a customer or the
//                        shopkeeper is inside the volume, and back when one leaves
//   FridgeDoorAnimation  the fridge door's "Open" parameter follows the same presence
//   GameEvents           the scene's event hub with its one notification
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/registry.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Sections.h"

namespace game {

/// A cashier still walking after this long is put on its spot (its way there may be blocked), s.
inline constexpr double kCashierWalkLimitSeconds = 20.0;

template <class S>
class CashierT : public eng::Component {
 public:
  using SectionType = S;
  using DeskType = typename S::DeskT;

  eng::Ref<eng::GameObject> cashierPos;  ///< the desk's cashierPos, copied at start
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::Animator> anim;          ///< boolean "Run"

  /// The arrival test: no path being computed, within the stopping distance, and not moving.
  bool ReachedDestination() const;
  /// Facing about the vertical axis once at the desk, degrees.
  static float FinalFacing();
  /// True once the cashier stands at its desk (also after being put there).
  bool AtDesk() const { return atDesk_; }

  void Start() override;
  void Update() override;

 private:
  void Settle();  // turn to the facing, stop walking, leave the figure standing
  double walked_ = 0;
  bool atDesk_ = false;
};

/// Sliding entrance doors: the right leaf opens to twice its closed local X, the left leaf mirrors it.
class DoorSliding : public eng::Component {
 public:
  eng::Ref<eng::GameObject> doorR;
  eng::Ref<eng::GameObject> doorL;
  float duration = 0.5f;
  float initialXPos = 0;  ///< the right leaf's closed local X, read at start
  /// True from the last opening move until a tagged collider leaves (what the driver shows).
  bool IsOpen() const { return open_; }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

 private:
  void MoveLeaves(float rightX);
  bool open_ = false;
  bool seen_ = false;  // somebody tagged stayed inside during the last physics step
};

class FridgeDoorAnimation : public eng::Component {
 public:
  eng::Ref<eng::Animator> anim;  ///< boolean "Open"; may be none
  void FixedUpdate() override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

 private:
  bool seen_ = false;  // as DoorSliding's
};

/// Shows an animator's boolean on screen: swings its object about the vertical axis to `openYaw`
/// degrees (local) while the parameter is true and back to its start while false.
class DoorSwing : public eng::Component {
 public:
  eng::Ref<eng::Animator> anim;
  std::string parameter = "Open";
  float openYaw = 100;
  float degreesPerSecond = 300;
  /// Current swing from the closed pose, degrees.
  float Yaw() const { return yaw_; }
  void Start() override;
  void Update() override;

 private:
  glm::quat closed_{1, 0, 0, 0};
  float yaw_ = 0;
};

/// A scene-wide hub; nothing in the shop uses its notification yet.
class GameEvents : public eng::Component {
 public:
  using Handler = std::function<void()>;
  using HandlerId = int;
  static GameEvents* current;
  HandlerId SubscribeFoodDelivered(Handler handler);
  void UnsubscribeFoodDelivered(HandlerId id);
  /// Calls every subscribed handler, in subscription order.
  void FoodDelivered();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<HandlerId, Handler>> onFoodDelivered_;
  HandlerId next_ = 1;
};

void RegisterCashiers(eng::ComponentRegistry& registry);

/// Load-time check of a scene's cashiers and doors: a cashier is tagged "Player" (or it would never
/// count as the desk's server) and walks with a NavMeshAgent; a sliding door names both leaves.
bool CheckCashiersAndDoors(eng::Engine& engine, const std::vector<eng::GameObject*>& roots, std::string* error);

// ---- the four sections' cashiers -----------------------------------------------------------------

class Cashier : public CashierT<Section2A> {};
class Cashier_Store1 : public CashierT<Section1> {
 public:
  bool ReachedDestination_Store1() const { return ReachedDestination(); }
};
class Cashier_Shopwick_Part2 : public CashierT<Section2B> {};
class Cashier_Shopwick_Part3 : public CashierT<Section3> {};

}  // namespace game
