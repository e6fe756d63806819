#pragma once
// The cashier of each store section: walks once to its section desk's cashierPos, turns to the
// section's facing and stands there; tagged "Player", it keeps the desk served.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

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

void RegisterCashiers(eng::ComponentRegistry& registry);

/// Load-time check of a scene's cashiers: each is tagged "Player" (or it would never count as the
/// desk's server) and walks with a NavMeshAgent.
bool CheckCashiers(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

// ---- the four sections' cashiers -----------------------------------------------------------------

class Cashier : public CashierT<Section2A> {};
class Cashier_Store1 : public CashierT<Section1> {
 public:
  bool ReachedDestination_Store1() const { return ReachedDestination(); }
};
class Cashier_Shopwick_Part2 : public CashierT<Section2B> {};
class Cashier_Shopwick_Part3 : public CashierT<Section3> {};

}  // namespace game
