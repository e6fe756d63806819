// The farmer of store 1 and its registration.
#include "staff/Farmer.h"

#include <engine/log.h>
#include <engine/random.h>

#include <algorithm>
#include <cstdint>

#include "core/AudioManager.h"
#include "production/Store_1/Production_Store1.h"
#include "core/AnimParams.h"
#include "core/Tags.h"

namespace game {

namespace {
// Names the delayed search for Invoke, IsInvoking and CancelInvoke. All three must use the same
// text, or the one-pending-search rule no longer holds.
constexpr const char* kSearchOp = "FindChicken";
}

// The switch has no default, so a compiler can warn when a new phase lacks a name; the return
// after it only covers values outside the enum.
const char* Farmer::PhaseName(Phase p) {
  switch (p) {
    case Phase::Searching: return "searching";
    case Phase::Fetching: return "fetching";
    case Phase::Delivering: return "delivering";
    case Phase::Standing: return "standing";
    case Phase::Binning: return "binning";
  }
  return "searching";
}

int Farmer::Carried() const {
  const PlayerManager_Store1* carrier = _PlayerManager.get();
  return carrier ? int(carrier->collectedFood.size()) : 0;
}

void Farmer::Start() {
  // Its own sequence, but one that follows the run's seed: a headless run with a seed repeats.
  std::uint32_t nameHash = 2166136261u;  // FNV-1a: the same on every standard library
  // Reading the bytes as unsigned keeps names with bytes above 127 hashing alike whether or not
  // char is signed. Mixing in the name gives farmers with different names different sequences
  // under one run seed.
  for (const unsigned char ch : gameObject().name) nameHash = (nameHash ^ ch) * 16777619u;
  _random = eng::SystemRandom(eng::Random::Seed() ^ nameHash);
  // A reference set in the scene wins; the component on the farmer's own object is only the
  // fallback. This has to come before the foodCollectPos fallback below, which reads the carrier.
  if (!_PlayerManager) _PlayerManager = eng::Ref<PlayerManager_Store1>(gameObject().GetComponent<PlayerManager_Store1>());
  if (!_PlayerManager) eng::Log::Error("Farmer '" + gameObject().name + "' has no PlayerManager_Store1; it carries nothing");
  if (!agent) agent = eng::Ref<eng::NavMeshAgent>(gameObject().GetComponent<eng::NavMeshAgent>());
  if (!agent) eng::Log::Error("Farmer '" + gameObject().name + "' has no NavMeshAgent; it cannot walk");
  if (!foodCollectPos && _PlayerManager) foodCollectPos = _PlayerManager->foodCollectPos;

  standPos = eng::Ref<eng::GameObject>(engine().Find("StandPos"));
  if (!standPos) eng::Log::Warning("Farmer '" + gameObject().name + "': no object named StandPos; it waits where it is");
  if (eng::GameObject* a = foodCollectPos.get()) initialFoodCollectPos = a->transform().localPosition;
  if (eng::NavMeshAgent* a = agent.get()) a->updateRotation = true;
  // Comes last because the search uses the agent and the random sequence set up above.
  FindChicken();
}

// Without an agent this is false, so a farmer that cannot walk never counts as arrived and starts
// no delivery.
bool Farmer::ReachedDestinationOrGaveUp() const {
  const eng::NavMeshAgent* a = agent.get();
  return a && a->HasArrived();
}

// Moves the round along. While binning it waits for the stack to empty; otherwise it waits for
// arrival with an exactly full stack. With a capacity of 4, a farmer holding 3 stays at the
// production point until a fourth item joins.
void Farmer::Update() {
  const PlayerManager_Store1* carrier = _PlayerManager.get();
  if (phase_ == Phase::Binning) {
    if (Carried() == 0) {
      FindChicken();
    } else if (ReachedDestinationOrGaveUp()) {
      // At the bin without the bin taking the stack (it could not be reached): try again later
      // rather than walking back and forth every frame.
      phase_ = Phase::Searching;
      ScheduleSearch(kFarmerRetryDelay);
    }
  } else if (ReachedDestinationOrGaveUp() && canCheck && carrier && Carried() == carrier->maxFoodPlayerCarry) {
    if (eng::GameObject* target = targetChickenPos.get()) {
      // Goto sets canCheck, so it has to be cleared afterwards. Left set, the arrival at the
      // station would pass the test above again and restart the delivery.
      Goto(target->transform().Position());
      canCheck = false;
      phase_ = Phase::Delivering;
    }
  }
  // The trigger callback only raises the flag; it is used up here, so one entry asks for one
  // search. The delay leaves time for OnTriggerStay to hand over the feed first.
  if (reachedShelf) {
    reachedShelf = false;
    ScheduleSearch(kFarmerFeedSearchDelay);
  }
  if (eng::Animator* a = anim.get()) {
    const eng::NavMeshAgent* nav = agent.get();
    a->SetBool(anim_params::Run, nav && !nav->WithinStoppingDistance());
  }
}

// A search already pending keeps its time and the new delay is dropped: with a 2 s retry waiting,
// a request for 3 s changes nothing.
void Farmer::ScheduleSearch(double delay) {
  if (IsInvoking(kSearchOp)) return;  // one search pending at a time
  Invoke(kSearchOp, delay, [this] { FindChicken(); });
}

// Collects the food names of the stations on the floor and looks for a carried item outside that
// list. With no stations the list is empty, so any item on the stack counts as non-feed.
bool Farmer::HoldsNonFeed() const {
  const PlayerManager_Store1* carrier = _PlayerManager.get();
  if (!carrier || carrier->collectedFood.empty()) return false;
  std::vector<std::string> feeds;
  for (eng::GameObject* station : engine().FindGameObjectsWithTag(tags::kChicken))
    if (const auto* shelf = station->GetComponent<FoodPlaceManager_Store1>()) feeds.push_back(shelf->shelfFoodName);
  for (const auto& item : carrier->collectedFood)
    if (item && std::find(feeds.begin(), feeds.end(), item->foodName) == feeds.end()) return true;
  return false;
}

// Cancels the pending search first, so a direct call and a delayed one cannot both run. Leftovers
// go to the bin before a station is chosen; if there is no bin or no agent, the search carries on
// with them still on the stack.
void Farmer::FindChicken() {
  CancelInvoke(kSearchOp);
  if (HoldsNonFeed()) {
    const auto bins = engine().FindGameObjectsWithTag(tags::kTrashBin);
    if (!bins.empty() && agent) {
      phase_ = Phase::Binning;
      // Keeps the full-stack test in Update from starting a delivery during the walk to the bin.
      canCheck = false;
      agent->SetDestination(bins.front()->transform().Position());
      return;
    }
    eng::Log::Warning("Farmer '" + gameObject().name + "': no trash bin for the goods no station eats");
  }

  chickens.clear();
  for (eng::GameObject* station : engine().FindGameObjectsWithTag(tags::kChicken)) chickens.emplace_back(station);
  for (const auto& station : chickens) {
    auto* shelf = station ? station->GetComponent<FoodPlaceManager_Store1>() : nullptr;
    // The half is an integer division: a capacity of 5 gives 2, so the station is chosen with 0 or
    // 1 items and passed over from 2 up.
    if (!shelf || shelf->Count() >= shelf->collectFoodCapacity / 2) continue;
    // A station without a HelperPos is walked to directly.
    targetChickenPos = shelf->HelperPos ? shelf->HelperPos : eng::Ref<eng::GameObject>(&shelf->gameObject());
    FindFoodSpawner(shelf->shelfFoodName);
    return;
  }
  phase_ = Phase::Searching;
  ScheduleSearch(kFarmerRetryDelay);
}

// Takes the first point in shuffled order that makes this feed. Goto leaves phase_ alone, so the
// phase is set here.
void Farmer::FindFoodSpawner(const std::string& foodName) {
  std::vector<FoodSpawner_Store1*> points = engine().FindObjectsOfType<FoodSpawner_Store1>();
  Shuffle(points);
  for (FoodSpawner_Store1* point : points) {
    if (point->FoodName() != foodName) continue;
    Goto(point->transform().Position());
    phase_ = Phase::Fetching;
    return;
  }
  // Searching again at once would only find the same station and no point again, without end.
  if (!IsInvoking(kSearchOp))
    eng::Log::Warning("Farmer '" + gameObject().name + "': nothing makes " + foodName + "; searching again in 2 s");
  phase_ = Phase::Searching;
  ScheduleSearch(kFarmerRetryDelay);
}

// Walks from the last index down and swaps each element with an earlier one. Next excludes its
// upper bound, so j is at most i - 1: for three points, index 2 swaps with 0 or 1, then index 1
// with 0. Empty and one-element lists skip the loop.
void Farmer::Shuffle(std::vector<FoodSpawner_Store1*>& points) {
  for (std::size_t i = points.size(); i-- > 1;) {
    const std::size_t j = std::size_t(_random.Next(0, int(i)).value_or(0));
    std::swap(points[i], points[j]);
  }
}

// Sets canCheck even when no destination could be set, so callers that do not want the full-stack
// wait must clear it after the call.
void Farmer::Goto(glm::vec3 position) {
  if (eng::NavMeshAgent* a = agent.get())
    if (!a->SetDestination(position))
      eng::Log::Warning("Farmer '" + gameObject().name + "': no walkable point near its destination");
  canCheck = true;
}

void Farmer::OnTriggerEnter(eng::Collider& other) {
  if (other.gameObject().tag == tags::kChicken) reachedShelf = true;
}

// Drops an entry that Update has not used yet, so a station left again within the same frame
// schedules no search.
void Farmer::OnTriggerExit(eng::Collider& other) {
  if (other.gameObject().tag == tags::kChicken) reachedShelf = false;
}

// Repeats while the farmer overlaps the station, so feeding can go on over several calls. When the
// station is full the farmer goes to the stand with canCheck set; arriving there with a full
// stack, it is sent by Update to the chosen station again.
void Farmer::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  eng::Log::Info("Collided  " + o.name);
  if (o.tag != tags::kChicken) return;
  auto* shelf = o.GetComponent<FoodPlaceManager_Store1>();
  if (!shelf) return;
  if (shelf->IsFull()) {
    if (eng::GameObject* stand = standPos.get()) Goto(stand->transform().Position());
    else canCheck = true;
    phase_ = Phase::Standing;
    return;
  }
  Feed(*shelf);
}

void Farmer::Feed(FoodPlaceManager_Store1& shelf) {
  if (PlayerManager_Store1* carrier = _PlayerManager.get()) carrier->StockShelf(shelf, {.sound = "PlaceFood"});
}

// The comma expressions store the message first and then return false. The StandPos lookup is done
// once for all farmers, by exact name.
bool CheckFarmers(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  const std::vector<Farmer*> farmers = scene.All<Farmer>();
  if (farmers.empty()) return true;
  const auto& objects = scene.Objects();
  const bool stand = std::any_of(objects.begin(), objects.end(), [](const eng::GameObject* go) { return go->name == "StandPos"; });
  for (Farmer* farmer : farmers) {
    const eng::GameObject& go = farmer->gameObject();
    if (!go.GetComponent<eng::NavMeshAgent>() || !go.GetComponent<PlayerManager_Store1>())
      return *error = "farmer '" + go.name + "' needs a NavMeshAgent and a PlayerManager_Store1 on its object", false;
    if (go.tag != tags::kPlayer) return *error = "farmer '" + go.name + "' must be tagged \"Player\" for items to take it", false;
    if (!stand) return *error = "the scene has a farmer but no object named StandPos", false;
  }
  return true;
}

// standPos is not a scene field: Start finds it by name and overwrites whatever it held.
void RegisterFarmer(eng::ComponentRegistry& r) {
  r.Register<Farmer>("Farmer")
      .Field("initialFoodCollectPos", &Farmer::initialFoodCollectPos)
      .Field("foodCollectPos", &Farmer::foodCollectPos)
      .Field("agent", &Farmer::agent)
      .Field("anim", &Farmer::anim)
      .Field("_PlayerManager", &Farmer::_PlayerManager)
      .Op("FindChicken", &Farmer::FindChicken);
}

}  // namespace game
