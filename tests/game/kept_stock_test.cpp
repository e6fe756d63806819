// Kept stock: what stands on the shelves, on a machine's input shelf and on its output trays is in
// the save, and the store reopens as it was left.
#include "game_test_context.h"
#include "core/SavedKeys.h"
#include "production/ConverterMachine.h"

namespace {

using game::FoodPlaceManager_Store1;
using game::FoodSpawner_Store1;
using game::Food_Store1;

// Stock reaches a shelf either through Stock, which runs the game's own stocking step, or as a
// number written straight to the preferences. A scene load or a relaunch on the same save folder
// then has to lay it back. Shelf and item pointers die with the scene, so look them up again after
// a reload.
class KeptStockTest : public testing_game::GameTest {
 protected:
  template <class T>
  T* On(const std::string& path) {
    eng::GameObject* go = engine().FindIncludingInactive(path);
    return go ? go->GetComponent<T>() : nullptr;
  }
  FoodPlaceManager_Store1* Shelf(const std::string& name) { return On<FoodPlaceManager_Store1>(name); }
  /// Stocks `shelf` the way a carrier does, with items its production point makes, up to `n`.
  void Stock(FoodPlaceManager_Store1& shelf, FoodSpawner_Store1& point, int n) {
    std::vector<eng::Ref<Food_Store1>> stack;
    for (int i = 0; i < n; ++i) {
      // Each pass leaves its new item in foodObj, so it is read right after Spawn; the stack keeps
      // hold of the earlier ones.
      point.Spawn();
      auto* item = point.foodObj->GetComponent<Food_Store1>();
      item->goToPlayer = false;
      stack.emplace_back(item);
    }
    // One item moves per call, so the loop ends when the stack runs out or the shelf takes no
    // more.
    while (shelf.TakeOneFrom(stack, game::StockStep{})) {}
  }
  /// Into store 1 with its corn station, chicken machine and egg shelf bought.
  void OpenGrocerWithMachine() {
    LaunchIntoStore();
    // The flags can only be written once a game is running, and the scene loaded after them is the
    // one that opens with these three bought.
    for (const char* bought : {"3Unlocked", "4Unlocked", "5Unlocked"}) prefs().SetString(bought, "True");
    engine().LoadScene("Game");
    Frames(2);
  }
  std::vector<bool> Trays() {
    std::vector<bool> out;
    for (const char* t : {"OutputTray0", "OutputTray1"}) {
      auto* tray = engine().FindIncludingInactive("ChickenMachine")->transform().Find(t);
      // A tray that is missing reads as empty, so the comparisons with two full trays fail on it.
      out.push_back(tray && tray->gameObject().GetComponent<FoodSpawner_Store1>()->foodObj);
    }
    return out;
  }
};

TEST_F(KeptStockTest, AFullStoreReopensFullAndItsGoodsStillSell) {
  OpenGrocerWithMachine();
  auto* apples = Shelf("AppleShelf");
  auto* feed = engine().FindIncludingInactive("ChickenMachine")->transform().Find("InputShelf")->gameObject().GetComponent<FoodPlaceManager_Store1>();
  ASSERT_TRUE(apples && feed);
  Stock(*apples, *On<FoodSpawner_Store1>("AppleSpawner"), 8);
  Stock(*feed, *On<FoodSpawner_Store1>("CornSpawner"), 5);
  Frames(1);
  EXPECT_EQ(apples->Count(), 8);
  // The default of -1 tells a key that was never written from a saved count of 0.
  EXPECT_EQ(prefs().GetInt("Stock:Game/AppleShelf", -1), 8) << "written on the frame it changed";
  // The machine fills both trays from the feed: 3 s a cycle.
  Simulate(6.5);
  // The first item is due at about 3 s and the second just after 6 s, so 6.5 s covers both. Two
  // cycles eat two of the five corn, which leaves the 3 expected below.
  ASSERT_EQ(Trays(), (std::vector<bool>{true, true}));
  EXPECT_EQ(prefs().GetInt("Stock:Game/ChickenMachine/OutputTray1", -1), 1);
  // Customers may already have bought apples, so the count is read here, and it must be above zero
  // or the comparison after the restart would prove nothing.
  const int applesLeft = apples->Count(), feedLeft = feed->Count();
  ASSERT_GT(applesLeft, 0);
  EXPECT_EQ(feedLeft, 3);

  Launch();  // the game closed and opened again on the same save
  for (int i = 0; i < 700 && engine().ActiveSceneName() != "Game"; ++i) Frames(1);
  Frames(1);
  // Launch destroyed the old runtime, so both shelf pointers are stale until they are fetched
  // again.
  apples = Shelf("AppleShelf");
  feed = engine().FindIncludingInactive("ChickenMachine")->transform().Find("InputShelf")->gameObject().GetComponent<FoodPlaceManager_Store1>();
  EXPECT_EQ(apples->Count(), applesLeft);
  EXPECT_EQ(Trays(), (std::vector<bool>{true, true}));
  EXPECT_EQ(feed->Count(), feedLeft) << "both trays wait, so the machine does not eat";
  for (const auto& item : apples->collectedFoods) {
    ASSERT_TRUE(item);
    EXPECT_EQ(item->foodName, "Apple");
    EXPECT_TRUE(item->goToCustomer);
    EXPECT_FALSE(item->goToPlayer) << "a shelved item is not picked up again by walking past it";
  }
  Simulate(60);
  EXPECT_LT(apples->Count(), applesLeft) << "customers buy the kept apples";
}

TEST_F(KeptStockTest, ADamagedValueKeepsNothingOrWhatFits) {
  // A negative count gives an empty shelf and 999 is cut to the 8 the shelf holds.
  const struct {
    int saved;
    int shelved;
  } cases[] = {{-3, 0}, {0, 0}, {5, 5}, {999, 8}};
  for (const auto& c : cases) {
    LaunchIntoStore();
    // The save folder outlives each relaunch, so this replaces the previous case's value before
    // the scene loads again.
    prefs().SetInt("Stock:Game/AppleShelf", c.saved);
    engine().LoadScene("Game");
    Frames(2);
    EXPECT_EQ(Shelf("AppleShelf")->Count(), c.shelved) << c.saved;
  }
}

/// Every shelf of a section, machine inputs included, with its saved stock laid back.
template <class S>
int ExpectEveryShelfRestored(eng::Engine& engine, const std::string& scene, int saved) {
  int shelves = 0;
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) {
    SCOPED_TRACE(scene + " " + shelf->gameObject().name + " (" + shelf->shelfFoodName + ")");
    // A shelf with room for fewer than the saved number is expected to be full, not to hold that
    // number.
    EXPECT_EQ(shelf->Count(), std::min(saved, shelf->collectFoodCapacity));
    for (const auto& item : shelf->collectedFoods) {
      if (!item) {
        // ASSERT macros cannot be used in a function that returns a value, hence the recorded
        // failure and the skip.
        ADD_FAILURE() << "an item on the shelf is gone";
        continue;
      }
      EXPECT_EQ(item->foodName, shelf->shelfFoodName);
    }
    ++shelves;
  }
  return shelves;
}

template <class S>
void SaveStock(eng::Engine& engine, const std::string& scene, int n) {
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) {
    std::string path = shelf->gameObject().name;
    // Parents are put in front one by one, giving for example ChickenMachine/InputShelf, the same
    // form as the keys checked above.
    for (const eng::Transform* t = shelf->transform().Parent(); t; t = t->Parent()) path = t->gameObject().name + "/" + path;
    engine.prefs().SetInt(game::keys::Stock(scene, path), n);
  }
}

template <class S>
void OpenEveryShelf(eng::Engine& engine) {
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) {
    // An object is active only when its parents are too, so the whole chain up to the root is
    // switched on.
    for (eng::Transform* t = &shelf->transform(); t; t = t->Parent()) t->gameObject().SetActive(true);
  }
}

TEST_F(KeptStockTest, EveryShelfOfEveryStoreFindsItsGoodAndLaysItBack) {
  LaunchIntoStore();
  for (const std::string scene : {"Game", "Store_2", "Store_3"}) {
    engine().LoadScene(scene);
    Frames(2);
    ASSERT_EQ(engine().ActiveSceneName(), scene);
    // The first load only serves to find the shelves and write their keys; the second load reads
    // them. A section with no shelves in this scene adds nothing.
    SaveStock<game::Section1>(engine(), scene, 3);
    SaveStock<game::Section2A>(engine(), scene, 3);
    SaveStock<game::Section2B>(engine(), scene, 3);
    SaveStock<game::Section3>(engine(), scene, 3);
    engine().LoadScene(scene);
    Frames(2);
    // Shelves still to be bought lay theirs back when they open.
    OpenEveryShelf<game::Section1>(engine());
    OpenEveryShelf<game::Section2A>(engine());
    OpenEveryShelf<game::Section2B>(engine());
    OpenEveryShelf<game::Section3>(engine());
    Frames(1);
    const int shelves = ExpectEveryShelfRestored<game::Section1>(engine(), scene, 3) +
                        ExpectEveryShelfRestored<game::Section2A>(engine(), scene, 3) +
                        ExpectEveryShelfRestored<game::Section2B>(engine(), scene, 3) +
                        ExpectEveryShelfRestored<game::Section3>(engine(), scene, 3);
    EXPECT_GE(shelves, 5) << scene;  // the grocer has the fewest: four shelves and the chicken's feed
  }
  // The capture spans the whole test, so a warning from any of the three stores fails it.
  EXPECT_FALSE(log().ContainsFragment(eng::LogLevel::Warning, "kept stock is dropped"));
}

}  // namespace
