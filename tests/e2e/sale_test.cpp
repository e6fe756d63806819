// The road of one sale in every store, played through the driver with joystick walks only: fetch
// goods at a production point, stock the matching shelf, let a customer shop and queue, serve it at
// the desk, watch it pay onto the pile, leave and be replaced, then collect the pile.
#include <engine/engine.h>
#include <engine/scene_source.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "shop.h"
#include "production/FoodFamily.h"
#include "runtime/game_runtime.h"

namespace e2e {
namespace {

using nlohmann::json;

struct Point {
  double x = 0, z = 0;
};

Point At(const json& position) { return {position[0].get<double>(), position[2].get<double>()}; }
double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// One store's floor as the shopkeeper walks it: open aisles running north-south, joined by one open
/// cross row; every spot the road needs is reachable in a straight line along its z from its aisle.
struct Floor {
  double startAisle;
  double crossZ;
};

/// One section's road of a sale: which production point, shelf, desk and customers it uses.
struct Section {
  const char* spawner;
  const char* shelf;
  const char* desk;
  const char* customerType;
  const char* good;
  double aisle;  ///< the aisle this section's spots are reached from
};

/// A driver session with a walking shopkeeper.
class WalkingShop : public Shop {
 public:
  WalkingShop(const std::string& save, const Floor& floor) : Shop(save), floor_(floor), aisle_(floor.startAisle) {}

  Point Where() { return At(State()["player"]["position"]); }
  double AnchorHeight() { return Inspect("CarryAnchor")["position"][1].get<double>(); }
  int Money() { return State()["money"].get<int>(); }

  /// Joystick gestures straight at `to` (17 units a second), corrected until within a few frames' walk.
  void WalkStraight(Point to) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const Point from = Where();
      const double d = Distance(from, to);
      if (d < 0.3) return;
      Walk((to.x - from.x) / d * 100, (to.z - from.z) / d * 100, d / 17);
    }
  }
  /// Along the current aisle, over the cross row if the target's aisle differs, then in along z.
  void WalkTo(Point to, double aisle) {
    WalkStraight({aisle_, Where().z});
    if (aisle != aisle_) {
      WalkStraight({aisle_, floor_.crossZ});
      WalkStraight({aisle, floor_.crossZ});
    }
    WalkStraight({aisle, to.z});
    WalkStraight(to);
    aisle_ = aisle;
  }

 private:
  Floor floor_;
  double aisle_;
};

json Named(const json& list, const std::string& name) {
  for (const auto& entry : list)
    if (entry["name"] == name) return entry;
  ADD_FAILURE() << "nothing named " << name << " in " << list.dump();
  return json::object();
}

std::vector<json> OfType(const json& list, const std::string& type) {
  std::vector<json> out;
  for (const auto& entry : list)
    if (entry["type"] == type) out.push_back(entry);
  return out;
}

/// Fetches a full stack of the section's good and stocks its shelf.
void StockShelf(WalkingShop& shop, const Section& sec) {
  json s = shop.State();
  const int capacity = s["player"]["capacity"].get<int>();
  ASSERT_GE(capacity, 3) << "a customer buys up to three";
  const double restingAnchor = shop.AnchorHeight();

  // One item waits at the point; standing on it, the next arrives a second after each pickup.
  shop.WalkTo(At(Named(s["spawners"], sec.spawner)["position"]), sec.aisle);
  s = shop.WaitFor(capacity + 2.0, [&](const json& st) { return int(st["player"]["carry"].size()) == capacity; });
  ASSERT_EQ(s["player"]["carry"], json(std::vector<std::string>(capacity, sec.good))) << sec.spawner;
  shop.Step(0.5);  // the last pickup jump lands
  EXPECT_NEAR(shop.AnchorHeight(), restingAnchor + capacity, 0.01) << "items stack one above the other at the anchor";

  // Inside the shelf's volume one item moves per physics step.
  const json shelf = Named(s["shelves"], sec.shelf);
  const int before = shelf["count"].get<int>();
  shop.WalkTo(At(shelf["helperPos"]), sec.aisle);
  shop.Step(0.2);
  s = shop.State();
  EXPECT_TRUE(s["player"]["carry"].empty());
  EXPECT_NEAR(shop.AnchorHeight(), restingAnchor, 0.01);
  int taken = 0;
  for (const auto& c : OfType(s["customers"], sec.customerType)) taken += int(c["items"].size());
  EXPECT_EQ(Named(s["shelves"], sec.shelf)["count"].get<int>() + taken, before + capacity);
}

/// One customer of the section shops at the stocked shelf, queues, is served while the shopkeeper
/// stands at the desk, pays one note per item, leaves and is replaced; then the pile is collected.
void SellOnce(WalkingShop& shop, const Section& sec) {
  // The customer takes its one to three items, queues and walks to the counter; nobody serves yet.
  bool queued = false;
  json s = shop.WaitFor(30, [&](const json& st) {
    auto cs = OfType(st["customers"], sec.customerType);
    if (cs.size() == 1 && cs[0]["phase"] == "queued") queued = queued || Named(st["desks"], sec.desk)["queue"] == 1;
    return cs.size() == 1 && cs[0]["phase"] == "served";
  }, 0.5);
  EXPECT_TRUE(queued) << "joins the desk's queue on the way";
  auto customers = OfType(s["customers"], sec.customerType);
  ASSERT_EQ(customers.size(), 1u) << s["customers"].dump();
  ASSERT_EQ(customers[0]["phase"], "served") << "waits at the counter: " << customers[0].dump();
  const int bought = customers[0]["buyFoodCapacity"].get<int>();
  ASSERT_GE(bought, 1);
  ASSERT_LE(bought, 3);
  ASSERT_EQ(customers[0]["items"], json(std::vector<std::string>(bought, sec.good)));
  shop.Step(1.5);
  s = shop.State();
  EXPECT_EQ(OfType(s["customers"], sec.customerType)[0]["items"].size(), std::size_t(bought))
      << "without a server nothing is packed";

  // Served while the shopkeeper stands at the desk; it steps out before the notes land.
  const json desk = Named(s["desks"], sec.desk);
  const Point server = At(desk["cashierPos"]);
  const Point area = At(desk["moneyArea"]);
  const double away = Distance(server, area);
  const Point outside{server.x + (server.x - area.x) / away * 2.5, server.z + (server.z - area.z) / away * 2.5};
  const int money = s["money"].get<int>();
  shop.WalkTo(server, sec.aisle);
  s = shop.WaitFor(5, [&](const json& st) { return OfType(st["customers"], sec.customerType)[0]["items"].empty(); });
  ASSERT_TRUE(OfType(s["customers"], sec.customerType)[0]["items"].empty()) << "packed into the box";
  shop.WalkStraight(outside);

  // One note per item lands on the pile; the customer walks out and one new customer comes in.
  s = shop.WaitFor(4, [&](const json& st) { return Named(st["desks"], sec.desk)["pile"] == bought; });
  EXPECT_EQ(Named(s["desks"], sec.desk)["pile"], bought);
  EXPECT_EQ(s["money"], money) << "notes on the pile are not money yet";
  EXPECT_EQ(OfType(s["customers"], sec.customerType)[0]["phase"], "leaving");
  s = shop.WaitFor(20, [&](const json& st) {
    auto cs = OfType(st["customers"], sec.customerType);
    return cs.size() == 1 && cs[0]["phase"] == "shopping";
  }, 0.5);
  customers = OfType(s["customers"], sec.customerType);
  ASSERT_EQ(customers.size(), 1u) << "replaced one for one";
  EXPECT_EQ(customers[0]["phase"], "shopping");
  EXPECT_TRUE(customers[0]["items"].empty());

  // Back at the desk every note flies over and adds 5; the balance is saved.
  shop.WalkStraight(server);
  s = shop.WaitFor(2, [&](const json& st) { return st["money"] == money + 5 * bought; });
  EXPECT_EQ(s["money"], money + 5 * bought);
  EXPECT_EQ(Named(s["desks"], sec.desk)["pile"], 0);
  EXPECT_EQ(shop.Prefs()["MoneyAmount"],
            (json{{"type", "int"}, {"value", money + 5 * bought}}));
}

/// A fresh save in the given store, its customers on their way.
void Open(WalkingShop& shop, const std::string& scene) {
  shop.Open(scene, 1.0);  // the loading screen resumes the grocer
  ASSERT_EQ(shop.State()["scene"], scene);
}

TEST(Sale, TheGrocerSellsApplesFromShelfToPile) {
  const std::string save = FreshDir();
  {
    WalkingShop shop(save, {-8, -5});
    Open(shop, "Game");
    const Section apples{"AppleSpawner", "AppleShelf", "BillingDesk", "Customer_Store1", "Apple", -8};
    StockShelf(shop, apples);
    SellOnce(shop, apples);
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  std::filesystem::remove_all(save);
}

TEST(Sale, TheCafeSellsInBothSectionsAndItsBinEmptiesAMixedStack) {
  const std::string save = FreshDir();
  {
    WalkingShop shop(save, {0, -5});
    Open(shop, "Store_2");
    const Section coffee{"CoffeeSpawner", "CoffeeShelf", "BillingDesk1", "Customer", "Coffee", -19.5};
    const Section apples{"AppleSpawner", "AppleShelf", "BillingDesk2", "Customer_Part2", "Apple", 19.5};

    // Two coffees and two apples in one stack, then all of it into the bin by the north wall.
    json s = shop.State();
    shop.WalkTo(At(Named(s["spawners"], coffee.spawner)["position"]), coffee.aisle);
    shop.WaitFor(4, [](const json& st) { return st["player"]["carry"].size() == 2; });
    // The straight walk between the sections' production points crosses the middle of the floor:
    // nothing there may take the stack.
    shop.WalkStraight({-19.5, 2});
    shop.WalkStraight({0, 2});
    EXPECT_EQ(shop.State()["player"]["carry"].size(), 2u) << "the middle of the cafe keeps the stack";
    shop.WalkTo(At(Named(s["spawners"], apples.spawner)["position"]), apples.aisle);
    s = shop.WaitFor(4, [](const json& st) { return st["player"]["carry"].size() == 4; });
    ASSERT_EQ(s["player"]["carry"], (json{"Coffee", "Coffee", "Apple", "Apple"}));
    shop.Step(0.5);
    ASSERT_EQ(s["player"]["carry"].size(), 4u) << "carried from one section to the other, the stack stays";
    shop.WalkTo({-7.5, 16.6}, 0);  // up the middle, then against the bin's south side
    s = shop.WaitFor(1, [](const json& st) { return st["player"]["carry"].empty(); });
    EXPECT_TRUE(s["player"]["carry"].empty()) << "the bin takes both sections' goods";

    for (const Section& sec : {coffee, apples}) {
      SCOPED_TRACE(sec.good);
      StockShelf(shop, sec);
      SellOnce(shop, sec);
    }
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  std::filesystem::remove_all(save);
}

TEST(Sale, ThePizzeriaSellsOrangesFromShelfToPile) {
  const std::string save = FreshDir();
  {
    WalkingShop shop(save, {-8, -5});
    Open(shop, "Store_3");
    const Section oranges{"OrangeSpawner", "OrangeShelf", "BillingDesk", "Customer_Part3", "Orange", -8};
    StockShelf(shop, oranges);
    SellOnce(shop, oranges);
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  std::filesystem::remove_all(save);
}

/// The good an item template holds, if it holds an item of the class its file name's section asks for.
std::string GoodOf(const eng::GameObject& go, const std::string& section) {
  auto name = [](const auto* item) { return item ? item->foodName : std::string(); };
  if (section == "store1") return name(go.GetComponent<game::Food_Store1>());
  if (section == "store2") return name(go.GetComponent<game::Food>());
  if (section == "part2") return name(go.GetComponent<game::Food_Part2>());
  if (section == "part3") return name(go.GetComponent<game::Food_Part3>());
  return {};
}

TEST(StoreContent, EveryTemplateBuildsAndEachItemHoldsTheGoodAndClassItsFileNames) {
  // Most item templates wait for machines and unlocks; they must load the first time one is made.
  app::Options options;
  options.headless = true;
  options.saveDir = FreshDir();
  std::string error;
  auto runtime = app::GameRuntime::Create(options, &error);
  ASSERT_TRUE(runtime) << error;
  eng::Engine& engine = runtime->engine();
  int items = 0;
  for (const auto& file : std::filesystem::directory_iterator(app::DefaultDataDir() / "templates")) {
    const std::string name = file.path().stem().string();
    eng::GameObject* go = engine.sceneSource().BuildTemplate(name, engine, &error);
    ASSERT_NE(go, nullptr) << error;
    if (name.rfind("food_", 0) == 0) {
      // food_<good>_<section>: the good in lower case, then store1, store2, part2 or part3
      const auto cut = name.rfind('_');
      std::string good = GoodOf(*go, name.substr(cut + 1));
      EXPECT_FALSE(good.empty()) << name << " holds no item of its section's class";
      for (char& c : good) c = char(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(good, name.substr(5, cut - 5)) << name;
      ++items;
    }
    engine.Destroy(go);
  }
  EXPECT_GT(items, 0);
  std::filesystem::remove_all(*options.saveDir);
}

}  // namespace
}  // namespace e2e
