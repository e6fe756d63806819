// A machine bought on the shipped shop floor, played through the driver in every store: from a
// save with money (the M key), the shopkeeper pays the points that open the machine's inputs and
// then the machine's own point by standing on them, sees the machine and its output shelf open,
// fetches and stocks the input, takes the first output three seconds later, stocks the output
// shelf with it, and a customer buys it there; after a restart both stay open.
#include <string>
#include <vector>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

/// The shop with the shopkeeper's rounds between production points and stocking spots.
class MachineShop : public Shop {
 public:
  using Shop::Shop;
  bool Active(const std::string& name) { return Inspect(name)["active"] == true; }
  /// Stands at an open production point of `good` until one is carried, then steps off it.
  bool Fetch(const std::string& good) {
    const json s = State();
    for (const auto& point : s["spawners"])
      if (point["food"] == good && point["active"] == true) {
        Teleport(point["position"]);
        for (int i = 0; i < 100 && Carried(good) == 0; ++i) Frames(6);
        Teleport(At(X(point["position"]) + (X(point["position"]) < 0 ? 2.5 : -2.5), Z(point["position"])));
        Frames(30);  // the pickup jump lands
        return Carried(good) >= 1;
      }
    return false;
  }
  /// Stands at a stocking spot until nothing of `good` is carried.
  bool Stock(const json& spot, const std::string& good) {
    Teleport(spot);
    for (int i = 0; i < 60 && Carried(good) > 0; ++i) Frames(2);
    return Carried(good) == 0;
  }
};

struct Case {
  const char* scene;
  std::vector<std::string> before;  ///< points that open the machine's inputs, paid first
  const char* point;
  const char* machine;
  const char* shelf;       ///< where customers buy the machine's good
  const char* shelfPoint;  ///< the shelf's own point, paid after the machine (or none)
  const char* output;
  std::vector<std::string> shelves;  ///< the section's other open shelves, and its desk
  const char* desk;
  const char* feeder = nullptr;  ///< a machine that makes one of this machine's inputs
};

const Case kCases[] = {
    {"Game", {"BuyPoint_Corn"}, "BuyPoint_Chicken", "ChickenMachine", "EggShelf", "BuyPoint_Egg", "Egg", {"AppleShelf"}, "BillingDesk"},
    {"Store_2", {"BuyPoint_Corn"}, "BuyPoint_Chicken", "ChickenMachine_Store2", "EggShelf", nullptr, "Egg", {"CoffeeShelf"}, "BillingDesk1"},
    {"Store_2", {"BuyPoint_Carrot"}, "BuyPoint_AppleAndCarrot", "AppleAndCarrotMachine", "JuiceShelf", nullptr, "Juice", {"AppleShelf", "CarrotShelf"}, "BillingDesk2"},
    {"Store_2", {"BuyPoint_Milk"}, "BuyPoint_CoffeeAndMilk", "CoffeeAndMilkMachine", "LatteShelf", nullptr, "Latte", {"AppleShelf"}, "BillingDesk2"},
    {"Store_3", {}, "BuyPoint_Orange", "OrangeMachine", "OrangeJuiceShelf", nullptr, "OrangeJuice", {"OrangeShelf"}, "BillingDesk"},
    {"Store_3", {"BuyPoint_Banana"}, "BuyPoint_Blender", "BlenderMachine", "SmoothieShelf", nullptr, "Smoothie", {"OrangeShelf"}, "BillingDesk"},
    {"Store_3", {"BuyPoint_Wheat", "BuyPoint_Tomato", "BuyPoint_WheatMill"}, "BuyPoint_Pizza", "PizzaMachine",
     "PizzaShelf", nullptr, "Pizza", {"OrangeShelf", "WheatShelf", "TomatoShelf"}, "BillingDesk", "WheatMillMachine"},
};

TEST(MachineGrowth, AMachineBoughtOnTheShopFloorIsFedAndACustomerBuysWhatItMakes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.machine);
    const std::string save = FreshDir();
    {
      MachineShop shop(save);
      shop.Open(c.scene);
      for (int i = 0; i < 6; ++i) {  // 3000 coins, more than any of these paths costs
        shop.Key("M");
        shop.Frames(2);
      }
      ASSERT_EQ(shop.State()["money"], 3100);

      ASSERT_FALSE(shop.Active(c.machine));
      ASSERT_FALSE(shop.Active(c.shelf));
      for (const std::string& p : c.before) ASSERT_TRUE(shop.Pay(p)) << p;
      ASSERT_TRUE(shop.Pay(c.point)) << c.point;
      EXPECT_TRUE(shop.Active(c.machine));
      if (c.shelfPoint) {
        EXPECT_FALSE(shop.Active(c.shelf)) << "opened by its own point";
        ASSERT_TRUE(shop.Pay(c.shelfPoint));
      }
      EXPECT_TRUE(shop.Active(c.shelf)) << "the output shelf is open";

      // Feed it one of each input (a feeding machine first); its first tray fills within three
      // seconds and a bit.
      json m;
      for (const char* machine : {c.feeder, c.machine}) {
        if (!machine) continue;
        const json inputs = Named(shop.State()["machines"], machine)["inputs"];
        ASSERT_FALSE(inputs.empty());
        for (const auto& input : inputs) ASSERT_TRUE(shop.Fetch(input["shelfFoodName"])) << input["shelfFoodName"];
        for (const auto& input : inputs) ASSERT_TRUE(shop.Stock(input["helperPos"], input["shelfFoodName"]));
        for (int i = 0; i < 40; ++i) {
          m = Named(shop.State()["machines"], machine);
          if (m["outputs"][0]["waiting"] == true) break;
          shop.Frames(6);
        }
        ASSERT_EQ(m["outputs"][0]["waiting"], true) << machine << " makes its first output";
      }

      // The shopkeeper takes it (from the side away from the second tray) and stocks the shelf.
      const json t0 = m["outputs"][0]["position"], t1 = m["outputs"][1]["position"];
      shop.Teleport(At(X(t0) + (X(t0) - X(t1)) * 0.4, Z(t0) + (Z(t0) - Z(t1)) * 0.4));
      for (int i = 0; i < 30 && shop.Carried(c.output) == 0; ++i) shop.Frames(2);
      ASSERT_EQ(shop.Carried(c.output), 1);
      json shelf = Named(shop.State()["shelves"], c.shelf);
      ASSERT_FALSE(shelf.is_null());
      EXPECT_EQ(shelf["shelfFoodName"], c.output);
      ASSERT_TRUE(shop.Stock(shelf["helperPos"], c.output));
      EXPECT_EQ(shop.Carried(c.output), 0);

      // A customer comes to that shelf and takes it. Shoppers wait at an empty shelf until it is
      // stocked, so the section's other shelves are kept stocked and its shoppers billed at the desk:
      // the shop stays lively until one picks the machine's shelf.
      bool bought = false;
      auto look = [&] {
        const json s = shop.State();
        for (const auto& customer : s["customers"])
          for (const auto& item : customer["items"]) bought |= item == c.output;
      };
      // On the shelf, unless a shopper who was already waiting there took it at once.
      look();
      EXPECT_TRUE(bought || Named(shop.State()["shelves"], c.shelf)["count"] == 1);
      shop.Teleport(At(X(shelf["helperPos"]), Z(shelf["helperPos"]) + 3));
      for (int round = 0; round < 30 && !bought; ++round) {
        for (int i = 0; i < 20 && !bought; ++i) {
          shop.Step(0.5);
          look();
        }
        if (bought) break;
        for (const std::string& name : c.shelves) {
          const json other = Named(shop.State()["shelves"], name);
          ASSERT_FALSE(other.is_null()) << name;
          const std::string good = other["shelfFoodName"];
          for (int k = 0; k < 6 && shop.Carried(good) < 4; ++k) shop.Fetch(good);
          shop.Stock(other["helperPos"], good);
          look();
        }
        shop.Teleport(Named(shop.State()["desks"], c.desk)["cashierPos"]);
      }
      EXPECT_TRUE(bought) << "a customer buys the machine's good while the shop runs; customers: "
                          << shop.State()["customers"].dump();
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    {  // after a restart the machine and its shelf are open from the first frame
      MachineShop shop(save);
      shop.Step(9.1);
      if (std::string(c.scene) != "Game") shop.Send({{"cmd", "load"}, {"scene", c.scene}});
      shop.Frames(1);
      EXPECT_TRUE(shop.Active(c.machine));
      EXPECT_TRUE(shop.Active(c.shelf));
      EXPECT_TRUE(Named(shop.State()["unlockPoints"], c.point).is_null());
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    std::filesystem::remove_all(save);
  }
}

}  // namespace
}  // namespace e2e
