#pragma once
// The farmer of store 1: a walking worker that keeps the chicken stations fed. It picks the first
// station (tag "Chicken") whose feed shelf is below half, walks to a random production point of
// that feed, waits there until its stack is exactly full, walks to the station and hands over the
// matching items, then searches again. A station that is full sends it to "StandPos".
//
// Items take the farmer whatever their name, so it may pick up other goods on its way; before it
// searches again it takes any such leftovers to the trash bin, so they cannot fill its stack and
// starve the stations. Searches go through one pending retry: a search that finds no station, or
// no production point of the chosen feed, tries again 2 s later rather than at once.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/random.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

#include <string>
#include <vector>

#include "player/CarrierFamily.h"

namespace game {

class FoodPlaceManager_Store1;
class FoodSpawner_Store1;

/// Seconds between a search that found nothing and the next one.
inline constexpr double kFarmerRetryDelay = 2.0;
/// Seconds from entering a station to the next search.
inline constexpr double kFarmerFeedSearchDelay = 3.0;

class Farmer : public eng::Component {
 public:
  /// What the farmer is doing, for the driver and the tests.
  enum class Phase { Searching, Fetching, Delivering, Standing, Binning };

  glm::vec3 initialFoodCollectPos{0.0f};            ///< the anchor's local position at start
  eng::Ref<eng::GameObject> foodCollectPos;         ///< the carry anchor (the carrier's too)
  eng::Ref<eng::GameObject> standPos;               ///< "StandPos": where it waits while a station is full
  eng::Ref<eng::NavMeshAgent> agent;                ///< its walker
  eng::Ref<eng::GameObject> targetChickenPos;       ///< the chosen station's HelperPos
  bool canCheck = true;                             ///< on its way to, or waiting at, a point or the stand
  bool reachedShelf = false;                        ///< entered a station since the last frame
  eng::Ref<eng::Animator> anim;                     ///< "Run" while walking; may be empty
  eng::Ref<PlayerManager_Store1> _PlayerManager;    ///< its carry stack and capacity
  eng::SystemRandom _random;                        ///< seeded from the run's seed at start; shuffles production points
  std::vector<eng::Ref<eng::GameObject>> chickens;  ///< the stations found at the last search

  void Start() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  /// Picks a station below half and sends the farmer to a production point of its feed; with
  /// leftovers on the stack that no station eats it walks to the trash bin first.
  void FindChicken();
  /// Sends the farmer to a random production point of `foodName`.
  void FindFoodSpawner(const std::string& foodName);
  /// Walks there and starts waiting for a full stack.
  void Goto(glm::vec3 position);
  /// Single-cycle shuffle: every element leaves its place.
  void Shuffle(std::vector<FoodSpawner_Store1*>& points);

  Phase phase() const { return phase_; }
  static const char* PhaseName(Phase p);
  /// The carry stack's size (0 without a carrier).
  int Carried() const;

 private:
  /// The one pending search: replaces any search already scheduled.
  void ScheduleSearch(double delay);
  bool ReachedDestinationOrGaveUp() const;
  /// True when the stack holds an item that no station on the floor eats.
  bool HoldsNonFeed() const;
  void Feed(FoodPlaceManager_Store1& shelf);

  Phase phase_ = Phase::Searching;
};

void RegisterFarmer(eng::ComponentRegistry& registry);

/// Scene check: a farmer has its navigation agent and carrier on its own object, is tagged
/// "Player", and the scene holds an object named "StandPos".
bool CheckFarmers(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

}  // namespace game
