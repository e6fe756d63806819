// Converter machines: the cycle (noticed, eaten 2 s later, made 1 s after that), the one- and
// two-input forms, output points tried in order, outputs that only the machine refills, the
// machine that finds its input gone when it eats, and the scene check on machine stations.
#include <engine/animator.h>

#include "production/ConverterMachine.h"
#include "production_world.h"

namespace production_test {
namespace {

/// A machine station built in code: input shelves of capacity 6 stocked with "in" items, output
/// points making "out" items (notSpawnAuto), the machine with its own animator.
template <class M>
class Station {
 public:
  using Shelf = typename M::ShelfType;
  using InItem = typename M::InputFood;
  using Point = typename M::SpawnerType;
  using OutItem = typename M::OutputFood;

  explicit Station(World& w, int outputs = 1, bool outputsAreMachineGoods = true) : w_(w) {
    w.AddItemTemplate<InItem>("in");
    w.AddItemTemplate<OutItem>("out", outputsAreMachineGoods);
    eng::GameObject* go = w.engine().CreateObject("Machine");
    machine = go->AddComponent<M>();
    anim = go->AddComponent<eng::Animator>();
    machine->anim = eng::Ref<eng::Animator>(anim);
    shelves.push_back(w.MakeShelf<Shelf>("in", 6, {-10, 0, 0}, "Chicken"));
    machine->shelf = eng::Ref<Shelf>(shelves[0]);
    if constexpr (M::kInputs == 2) {
      shelves.push_back(w.MakeShelf<Shelf>("in", 6, {-10, 0, 10}, "Chicken"));
      machine->shelf2 = eng::Ref<Shelf>(shelves[1]);
    }
    for (int i = 0; i < outputs; ++i) {
      points.push_back(w.MakePoint<Point>("out", {10, 0, float(4 * i)}, false, /*makeNow=*/false));
      machine->foodSpawners.emplace_back(points.back());
    }
  }

  /// Puts n items on a shelf as a stocker leaves them.
  void Stock(Shelf* shelf, int n) {
    for (int i = 0; i < n; ++i) {
      eng::GameObject* go = w_.engine().Instantiate("in", shelf->shelfTopTransform->transform().Position(), {1, 0, 0, 0});
      go->transform().SetParent(&shelf->transform(), true);
      auto* item = go->template GetComponent<InItem>();
      item->goToPlayer = false;
      item->goToCustomer = true;
      shelf->collectedFoods.emplace_back(item);
      shelf->MoveShelfTopTransform();
    }
  }
  void StockAll(int n) {
    for (Shelf* s : shelves) Stock(s, n);
  }
  /// What each output point holds: true where an item is there.
  std::vector<bool> Outputs() const {
    std::vector<bool> out;
    for (Point* p : points) out.push_back(bool(p->foodObj));
    return out;
  }
  float TopZ(int shelf) const { return shelves[std::size_t(shelf)]->shelfTopTransform->transform().Position().z; }

  M* machine = nullptr;
  eng::Animator* anim = nullptr;
  std::vector<Shelf*> shelves;
  std::vector<Point*> points;

 private:
  World& w_;
};

template <class M>
class Machines : public ::testing::Test {
 protected:
  World w;
};
using AllMachines = ::testing::Types<Chicken, Chicken_Store2, AppleAndCarrot, CoffeeAndMilk, Orange, WheatMill_Store3,
                                     Machine_Blender_Store3, Pizza>;
struct MachineNames {
  template <class M>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<M, Chicken>) return "Chicken";
    if constexpr (std::is_same_v<M, Chicken_Store2>) return "Chicken_Store2";
    if constexpr (std::is_same_v<M, AppleAndCarrot>) return "AppleAndCarrot";
    if constexpr (std::is_same_v<M, CoffeeAndMilk>) return "CoffeeAndMilk";
    if constexpr (std::is_same_v<M, Orange>) return "Orange";
    if constexpr (std::is_same_v<M, WheatMill_Store3>) return "WheatMill_Store3";
    if constexpr (std::is_same_v<M, Machine_Blender_Store3>) return "Machine_Blender_Store3";
    return "Pizza";
  }
};
TYPED_TEST_SUITE(Machines, AllMachines, MachineNames);

// Frames are 0.02 s: the cycle is 100 frames to the meal and 50 more to the new item.
TYPED_TEST(Machines, OneCycleEatsOneItemPerShelfAtTwoSecondsAndMakesTheOutputAtThree) {
  constexpr bool kTwoInputs = TypeParam::kInputs == 2;
  auto& w = this->w;
  Station<TypeParam> st(w);
  st.StockAll(3);
  std::vector<eng::Ref<eng::GameObject>> tops;
  for (auto* s : st.shelves) tops.emplace_back(&s->collectedFoods.back()->gameObject());
  w.log().TakeLines();

  w.Tick();  // the frame that notices the empty output point
  EXPECT_FALSE(st.machine->canEat);
  EXPECT_EQ(st.machine->currentFoodSpawner.get(), st.points[0]);

  w.Tick(99);
  EXPECT_EQ(st.anim->TriggerCount("Play"), 0) << "not before two seconds";
  for (auto* s : st.shelves) EXPECT_EQ(s->Count(), 3);
  w.Tick();
  EXPECT_EQ(st.anim->TriggerCount("Play"), 1) << "eats at two seconds";
  for (std::size_t k = 0; k < st.shelves.size(); ++k) {
    EXPECT_EQ(st.shelves[k]->Count(), 2) << "one item off each input shelf";
    EXPECT_FLOAT_EQ(st.TopZ(int(k)), st.shelves[k]->transform().Position().z + 2) << "the top is back on slot 2";
    EXPECT_TRUE(tops[k]) << "the eaten item is still on show";
  }
  EXPECT_FALSE(st.points[0]->foodObj);

  w.Tick(49);
  EXPECT_FALSE(st.points[0]->foodObj) << "not before three seconds";
  for (auto& t : tops) EXPECT_TRUE(t) << "visible for one second";
  w.Tick();
  ASSERT_TRUE(st.points[0]->foodObj) << "made at three seconds";
  auto* made = st.points[0]->foodObj->template GetComponent<typename Station<TypeParam>::OutItem>();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->notSpawnAuto);
  EXPECT_EQ(made->transform().Parent(), &st.points[0]->transform());
  EXPECT_TRUE(st.machine->canEat);
  for (auto& t : tops) EXPECT_FALSE(t) << "gone a second after the meal";
  EXPECT_EQ(w.log().Contains("Eat"), !kTwoInputs) << "only single-input machines write the line";

  w.Simulate(5);
  for (auto* s : st.shelves) EXPECT_EQ(s->Count(), 2) << "a full output keeps the machine idle";
  EXPECT_TRUE(st.machine->canEat);
}

TEST(Machine, FillsItsEmptyOutputPointsInOrderOneEveryThreeSeconds) {
  World w;
  Station<Orange> st(w, /*outputs=*/3);
  st.StockAll(5);
  using Row = std::vector<bool>;
  struct {
    double at;  // seconds after the first frame
    Row outputs;
  } rows[] = {
      // The machine is idle again after the frame's look for work, so each cycle starts one frame
      // after the last one ended: items at 3 s, 6 s + 1 frame, 9 s + 2 frames.
      {2.98, {false, false, false}}, {3.0, {true, false, false}},  {6.0, {true, false, false}},
      {6.02, {true, true, false}},   {9.02, {true, true, false}},  {9.04, {true, true, true}},
      {20, {true, true, true}},
  };
  w.Tick();
  double now = 0;
  for (const auto& row : rows) {
    w.Tick(int((row.at - now) / kStep + 0.5));
    now = row.at;
    EXPECT_EQ(st.Outputs(), row.outputs) << "at " << row.at << " s";
  }
  EXPECT_EQ(st.shelves[0]->Count(), 2) << "three cycles, three items eaten";

  // The middle point empties (its item destroyed): the next cycle fills it, not a later point.
  w.engine().Destroy(st.points[1]->foodObj.get());
  w.Tick(2);  // destroyed at the end of the first frame, noticed in the next
  EXPECT_EQ(st.machine->currentFoodSpawner.get(), st.points[1]);
}

TEST(Machine, AnOutputTakenIsRefilledOnlyByTheMachineThreeSecondsLater) {
  ShopFloor<Section1> w;
  Station<Chicken> st(w);
  st.StockAll(4);
  w.Simulate(3.1);
  ASSERT_EQ(st.Outputs(), std::vector<bool>{true});
  eng::GameObject* egg = st.points[0]->foodObj.get();
  ASSERT_EQ(st.shelves[0]->Count(), 3);

  w.Simulate(4);  // lying there: nothing happens however full the shelf
  EXPECT_EQ(st.shelves[0]->Count(), 3);

  w.MoveTo(st.points[0]->transform().Position());
  w.Tick();  // the shopkeeper picks the egg up and the machine notices in the same frame
  ASSERT_EQ(w.Stack(), std::vector<eng::GameObject*>{egg});
  EXPECT_FALSE(st.points[0]->foodObj);
  EXPECT_FALSE(st.points[0]->IsInvoking("Spawn")) << "the point orders nothing itself";
  EXPECT_FALSE(st.machine->canEat);
  w.MoveTo({0, 0, -20});
  w.Tick(149);
  EXPECT_FALSE(st.points[0]->foodObj);
  w.Tick();
  EXPECT_TRUE(st.points[0]->foodObj) << "three seconds after the pickup";
  EXPECT_NE(st.points[0]->foodObj.get(), egg);
  EXPECT_EQ(st.shelves[0]->Count(), 2);
}

TEST(Machine, ATwoInputMachineWithOneShelfStockedNeverStarts) {
  for (int stocked : {0, 1}) {
    World w;
    Station<Pizza> st(w);
    st.Stock(st.shelves[std::size_t(stocked)], 4);
    w.Simulate(6);
    EXPECT_TRUE(st.machine->canEat) << "only shelf " << stocked;
    EXPECT_EQ(st.anim->TriggerCount("Play"), 0);
    EXPECT_EQ(st.Outputs(), std::vector<bool>{false});
    EXPECT_EQ(st.shelves[std::size_t(stocked)]->Count(), 4);
  }
}

// An input shelf emptied by someone else during the two-second wait: the machine takes nothing,
// makes nothing and is ready again at once.
template <class M>
void EmptiedDuringTheWait(int emptied) {
  World w;
  Station<M> st(w);
  st.StockAll(1);
  w.Tick();
  ASSERT_FALSE(st.machine->canEat);
  auto* gone = st.shelves[std::size_t(emptied)];
  w.engine().Destroy(&gone->collectedFoods.back()->gameObject());  // a customer walks off with it
  gone->collectedFoods.pop_back();
  w.Simulate(2.0);
  EXPECT_TRUE(st.machine->canEat) << "ready again when it finds nothing to eat";
  EXPECT_EQ(st.anim->TriggerCount("Play"), 0);
  for (auto* s : st.shelves) {
    if (s != gone) {
      EXPECT_EQ(s->Count(), 1) << "the other input is left alone";
    }
  }
  w.Simulate(3.0);
  EXPECT_EQ(st.Outputs(), std::vector<bool>{false}) << "no output without input";

  st.Stock(gone, 1);
  w.Tick();
  EXPECT_FALSE(st.machine->canEat) << "restocked: the next cycle starts";
  w.Simulate(3.0);
  EXPECT_EQ(st.Outputs(), std::vector<bool>{true});
  for (auto* s : st.shelves) EXPECT_EQ(s->Count(), 0);
}

TEST(Machine, InputGoneWhenItEatsMakesNothing) {
  EmptiedDuringTheWait<Chicken>(0);
  EmptiedDuringTheWait<CoffeeAndMilk>(0);
  EmptiedDuringTheWait<CoffeeAndMilk>(1);
}

TEST(Machine, CoffeeAndMilkEatsFirstSectionGoodsAndMakesASecondSectionItem) {
  World w;
  Station<CoffeeAndMilk> st(w);
  st.StockAll(1);
  w.Simulate(3.02);
  ASSERT_TRUE(st.points[0]->foodObj);
  EXPECT_NE(st.points[0]->foodObj->GetComponent<Food_Part2>(), nullptr);
  EXPECT_EQ(st.points[0]->foodObj->GetComponent<Food>(), nullptr);
}

// ---- the scene check ------------------------------------------------------------------------------

TEST(MachineCheck, RefusesStationsThatWouldMisbehave) {
  struct Case {
    const char* name;
    std::function<void(World&, Station<Pizza>&)> breakIt;
    const char* fragment;  // in the error, or nullptr when the station is fine
  };
  const Case cases[] = {
      {"as built", [](World&, Station<Pizza>&) {}, nullptr},
      {"customer tag", [](World&, Station<Pizza>& st) { st.shelves[1]->gameObject().tag = "Shelf3"; },
       "shelf2 'Shelf_in': 'Shelf_in' is tagged \"Shelf3\""},
      {"tag under the shelf",
       [](World& w, Station<Pizza>& st) {
         w.engine().CreateObject("Front", &st.shelves[0]->transform())->tag = "Shelf";
       },
       "'Front' is tagged \"Shelf\""},
      {"no second shelf", [](World&, Station<Pizza>& st) { st.machine->shelf2.Reset(); }, "shelf2 is not set"},
      {"one shelf twice", [](World&, Station<Pizza>& st) { st.machine->shelf2 = st.machine->shelf; }, "the same shelf"},
      {"no outputs", [](World&, Station<Pizza>& st) { st.machine->foodSpawners.clear(); }, "foodSpawners is empty"},
      {"self-refilling output", [](World& w, Station<Pizza>&) { w.AddItemTemplate<Food_Part3>("out", false); },
       "'out' is not marked notSpawnAuto"},
      {"output of another store", [](World& w, Station<Pizza>&) { w.AddItemTemplate<Food>("out", true); },
       "holds no item of the output point's store section"},
  };
  for (const Case& c : cases) {
    World w;
    Station<Pizza> st(w);
    c.breakIt(w, st);
    std::string error;
    const bool ok = CheckMachines(w.engine(), {&st.machine->gameObject()}, &error);
    if (!c.fragment) {
      EXPECT_TRUE(ok) << c.name << ": " << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(error.rfind("/Machine/", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace production_test
