// The farmer on a small floor built in code: which station it picks, the full stack it waits
// for, feeding and the stand position, the search that waits 2 s when nothing makes the feed
// (with one pending search however many stations there are), leftovers that are not feed taken
// to the bin before the next search, and the single-cycle shuffle of production points.
#include <engine/navigation.h>
#include <engine/random.h>

#include <set>

#include "staff/Farmer.h"
#include "production/Store_1/Production_Store1.h"
#include "production_world.h"

namespace production_test {
namespace {

class FarmerFloor : public ::testing::Test {
 protected:
  FarmerFloor() {
    auto& e = w.engine();
    e.AddSystem(nav_);
    eng::GameObject* floor = e.CreateObject("Floor");
    floor->transform().localPosition = {0, -0.25f, 0};
    floor->AddComponent<eng::NavSurface>()->size = {60, 0.5f, 60};
    nav_->AfterSceneLoad(e);
    w.AddItemTemplate<Food_Store1>("Corn");
    w.AddItemTemplate<Food_Store1>("Milk");
    e.FindObjectOfType<AudioManager>()->audioClips.push_back("PlaceFood");
    stand = e.CreateObject("StandPos");
    stand->transform().SetPosition({0, 0, 15});
  }

  /// A station tagged "Chicken": a corn shelf of 6 with `items` on it, its HelperPos 1.5 in front.
  FoodPlaceManager_Store1* AddStation(glm::vec3 at, int items) {
    auto* shelf = w.MakeShelf<FoodPlaceManager_Store1>("Corn", 6, at, "Chicken");
    eng::GameObject* pos = w.engine().CreateObject("HelperPos", &shelf->transform());
    pos->transform().SetPosition(at + glm::vec3(1.5f, -at.y, 0));
    shelf->HelperPos = eng::Ref<eng::GameObject>(pos);
    for (int i = 0; i < items; ++i) {
      eng::GameObject* go = w.engine().Instantiate("Corn", at, {1, 0, 0, 0});
      go->transform().SetParent(&shelf->transform(), true);
      auto* item = go->GetComponent<Food_Store1>();
      item->goToPlayer = false;
      shelf->collectedFoods.emplace_back(item);
      shelf->MoveShelfTopTransform();
    }
    return shelf;
  }

  /// The farmer as the store scene builds it: tag "Player", a trigger volume that is a body, a
  /// navigation agent, its carrier (anchor at child 1) and the Farmer; started by the next frame.
  Farmer* AddFarmer(glm::vec3 at, int capacity = 5, std::vector<std::string> carrying = {}) {
    auto& e = w.engine();
    eng::GameObject* go = e.CreateObject("Farmer");
    go->tag = "Player";
    go->transform().SetPosition(at);
    auto* volume = go->AddComponent<eng::Collider>();
    volume->isTrigger = true;
    volume->center = {0, 1, 0};
    volume->size = {0.8f, 2, 0.8f};
    go->AddComponent<eng::Rigidbody>();
    e.CreateObject("Body", &go->transform());
    e.CreateObject("Anchor", &go->transform())->transform().localPosition = {0, 1.2f, 0.7f};
    auto* agent = go->AddComponent<eng::NavMeshAgent>();
    agent->speed = 8;
    agent->acceleration = 40;
    agent->stoppingDistance = 0.3f;
    agent->radius = 0.4f;
    auto* carrier = w.AddCarrier<PlayerManager_Store1>(go, capacity);
    for (const std::string& name : carrying) {
      eng::GameObject* item = e.Instantiate(name, at, {1, 0, 0, 0});
      item->transform().SetParent(&go->transform(), true);
      item->GetComponent<Food_Store1>()->goToPlayer = false;
      carrier->collectedFood.emplace_back(item->GetComponent<Food_Store1>());
    }
    farmer = go->AddComponent<Farmer>();
    farmer->agent = eng::Ref<eng::NavMeshAgent>(agent);
    farmer->_PlayerManager = eng::Ref<PlayerManager_Store1>(carrier);
    farmer->foodCollectPos = carrier->foodCollectPos;
    return farmer;
  }
  int Carried() { return farmer->Carried(); }
  int Warnings(const std::string& part) {
    int n = 0;
    for (const auto& line : w.log().TakeLines())
      n += line.level == eng::LogLevel::Warning && line.text.find(part) != std::string::npos;
    return n;
  }
  /// Runs until `done` or `seconds` pass; true if `done`.
  bool RunUntil(double seconds, const std::function<bool()>& done) {
    for (int i = 0; i < int(seconds / kStep); ++i) {
      w.Tick();
      if (done()) return true;
    }
    return false;
  }
  float DistanceTo(glm::vec3 p) {
    glm::vec3 d = farmer->transform().Position() - p;
    d.y = 0;
    return glm::length(d);
  }

  World w;
  std::shared_ptr<eng::NavigationSystem> nav_ = std::make_shared<eng::NavigationSystem>();
  eng::GameObject* stand = nullptr;
  Farmer* farmer = nullptr;
};

using Phase = Farmer::Phase;

TEST_F(FarmerFloor, FetchesAFullStackFeedsTheStationAndWaitsAtTheStandWhenItIsFull) {
  auto* shelf = AddStation({-10, 0, 0}, 2);  // 2 < 6 / 2: chosen
  auto* point = w.MakePoint<FoodSpawner_Store1>("Corn", {10, 0, 0});
  AddFarmer({0, 0, 8});
  w.Tick();
  EXPECT_EQ(farmer->phase(), Phase::Fetching);
  // It waits at the point until its stack holds exactly 5, then walks to the station.
  ASSERT_TRUE(RunUntil(30, [&] { return Carried() == 4; }));
  EXPECT_LT(DistanceTo(point->transform().Position()), 1.5f);
  EXPECT_EQ(farmer->phase(), Phase::Fetching) << "4 of 5: still waiting";
  ASSERT_TRUE(RunUntil(5, [&] { return farmer->phase() == Phase::Delivering; }));
  EXPECT_EQ(Carried(), 5);
  // 2 + 4 fill the shelf; the full shelf sends it to the stand with the fifth.
  ASSERT_TRUE(RunUntil(20, [&] { return shelf->IsFull(); }));
  ASSERT_TRUE(RunUntil(2, [&] { return farmer->phase() == Phase::Standing; }));
  EXPECT_EQ(shelf->Count(), 6);
  EXPECT_EQ(Carried(), 1);
  EXPECT_EQ(w.CountSound("PlaceFood"), 4);
  for (std::size_t i = 2; i < 6; ++i) EXPECT_TRUE(shelf->collectedFoods[i]->goToCustomer);
  ASSERT_TRUE(RunUntil(10, [&] { return DistanceTo(stand->transform().Position()) < 1; }));
}

TEST_F(FarmerFloor, AStationAtHalfIsLeftAloneAndTheSearchTriesAgainEveryTwoSeconds) {
  auto* shelf = AddStation({-10, 0, 0}, 3);  // 3 of 6: not below half
  w.MakePoint<FoodSpawner_Store1>("Corn", {10, 0, 0});
  AddFarmer({0, 0, 8});
  w.Simulate(5);
  EXPECT_EQ(farmer->phase(), Phase::Searching);
  EXPECT_LT(DistanceTo({0, 0, 8}), 0.2f) << "it stays where it is";
  w.engine().Destroy(&shelf->collectedFoods.back()->gameObject());
  shelf->collectedFoods.pop_back();  // now 2 of 6
  EXPECT_TRUE(RunUntil(2.1, [&] { return farmer->phase() == Phase::Fetching; })) << "found within 2 s";
}

TEST_F(FarmerFloor, NothingMakingTheFeedRetriesEveryTwoSecondsWithOneSearchForAllStations) {
  AddStation({-10, 0, 0}, 0);
  AddStation({-10, 0, 6}, 1);
  AddStation({-10, 0, -6}, 0);
  w.MakePoint<FoodSpawner_Store1>("Milk", {10, 0, 0});  // no point makes Corn
  AddFarmer({0, 0, 8});
  w.Simulate(10.01);  // searches at 0, 2, 4, 6, 8, 10 s: no hang, no chain per station
  EXPECT_EQ(Warnings("nothing makes Corn"), 6);
  EXPECT_EQ(farmer->phase(), Phase::Searching);
  auto* corn = w.MakePoint<FoodSpawner_Store1>("Corn", {10, 0, 6});
  EXPECT_TRUE(RunUntil(2.1, [&] { return farmer->phase() == Phase::Fetching; }));
  EXPECT_TRUE(RunUntil(10, [&] { return DistanceTo(corn->transform().Position()) < 1; }));
}

TEST_F(FarmerFloor, GoodsThatAreNotFeedGoToTheBinBeforeTheNextSearch) {
  auto* shelf = AddStation({-10, 0, 0}, 0);
  w.MakePoint<FoodSpawner_Store1>("Corn", {10, 0, 0});
  w.MakeVolume("Bin", "TrashBin", {0, 0, -10});
  AddFarmer({0, 0, 8}, 5, {"Milk", "Corn", "Milk"});
  w.Tick();
  EXPECT_EQ(farmer->phase(), Phase::Binning) << "a stack holding milk goes to the bin first";
  ASSERT_TRUE(RunUntil(10, [&] { return Carried() == 0; }));
  EXPECT_LT(DistanceTo({0, 0, -10}), 2);
  w.Tick();
  EXPECT_EQ(farmer->phase(), Phase::Fetching);
  // From then on it keeps the station fed with corn only.
  ASSERT_TRUE(RunUntil(40, [&] { return shelf->Count() >= 5; }));
  for (const auto& item : shelf->collectedFoods) EXPECT_EQ(item->foodName, "Corn");
}

TEST_F(FarmerFloor, CornLeftOverAfterFeedingIsKeptForTheNextRound) {
  AddStation({-10, 0, 0}, 2);
  w.MakePoint<FoodSpawner_Store1>("Corn", {10, 0, 0});
  w.MakeVolume("Bin", "TrashBin", {0, 0, -10});
  AddFarmer({0, 0, 8}, 5, {"Corn", "Corn"});
  w.Tick();
  EXPECT_EQ(farmer->phase(), Phase::Fetching) << "feed on the stack is not thrown away";
}

TEST_F(FarmerFloor, ProductionPointsAreShuffledIntoOneCycleThatVaries) {
  AddFarmer({0, 0, 8});
  std::vector<FoodSpawner_Store1*> points;
  for (int i = 0; i < 5; ++i) points.push_back(w.MakePoint<FoodSpawner_Store1>("Corn", {float(2 * i), 0, -5}, false, false));
  std::set<FoodSpawner_Store1*> firsts;
  for (int round = 0; round < 30; ++round) {
    std::vector<FoodSpawner_Store1*> shuffled = points;
    farmer->Shuffle(shuffled);
    firsts.insert(shuffled[0]);
    // Following "the element now at my place came from" from 0 visits all five before returning.
    std::size_t at = 0, steps = 0;
    do {
      at = std::size_t(std::find(points.begin(), points.end(), shuffled[at]) - points.begin());
      ++steps;
    } while (at != 0 && steps < 10);
    EXPECT_EQ(steps, 5u) << "one cycle over all points";
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NE(shuffled[i], points[i]);
  }
  EXPECT_GE(firsts.size(), 3u) << "the first point varies";
}

// The shuffle is the farmer's own sequence, yet it follows the run's seed: a headless run repeats.
TEST_F(FarmerFloor, TheShuffleFollowsTheRunsSeed) {
  std::vector<FoodSpawner_Store1*> points;
  for (int i = 0; i < 5; ++i) points.push_back(w.MakePoint<FoodSpawner_Store1>("Corn", {float(2 * i), 0, -5}, false, false));
  auto orders = [&](Farmer* f) {
    std::vector<FoodSpawner_Store1*> out;
    for (int round = 0; round < 8; ++round) {
      std::vector<FoodSpawner_Store1*> shuffled = points;
      f->Shuffle(shuffled);
      out.insert(out.end(), shuffled.begin(), shuffled.end());
    }
    return out;
  };
  std::vector<Farmer*> farmers;
  for (const std::uint32_t seed : {42u, 42u, 43u}) {
    eng::Random::InitState(seed);
    farmers.push_back(AddFarmer({0, 0, 8}));
    w.Tick();  // started
  }
  const auto first = orders(farmers[0]);
  EXPECT_EQ(orders(farmers[1]), first) << "the same seed";
  EXPECT_NE(orders(farmers[2]), first) << "another seed";
}

TEST_F(FarmerFloor, TheSceneCheckWantsAnAgentACarrierThePlayerTagAndAStandPos) {
  AddFarmer({0, 0, 8});
  std::string error;
  std::vector<eng::GameObject*> roots = {&farmer->gameObject(), stand};
  EXPECT_TRUE(CheckFarmers(w.engine(), roots, &error)) << error;
  EXPECT_FALSE(CheckFarmers(w.engine(), {&farmer->gameObject()}, &error));
  EXPECT_NE(error.find("StandPos"), std::string::npos);
  farmer->gameObject().tag = "Untagged";
  EXPECT_FALSE(CheckFarmers(w.engine(), roots, &error));
  farmer->gameObject().tag = "Player";
  w.engine().Destroy(farmer->gameObject().GetComponent<eng::NavMeshAgent>());
  w.Tick();
  EXPECT_FALSE(CheckFarmers(w.engine(), roots, &error));
  EXPECT_NE(error.find("NavMeshAgent"), std::string::npos);
}

}  // namespace
}  // namespace production_test
