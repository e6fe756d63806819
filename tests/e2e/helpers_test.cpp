// Hired helpers through the driver: the hiring desk's window, a helper that keeps store 2's
// shelves stocked while the shopkeeper idles, what a restart brings back, and the full mark.
#include <algorithm>
#include <string>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

class Cafe : public Shop {
 public:
  explicit Cafe(const std::string& save) : Shop(save) {
    Open("Store_2");
    Reveal("HelperDesk");  // it waits for the cafe's first machines
  }
  void AddMoney(int amount) { Send({{"cmd", "call"}, {"type", "GameManager"}, {"op", "AddMoney"}, {"arg", amount}}); }
  json Desk() {
    json list = State()["hiring"];
    return list.size() == 1 ? list[0] : json(nullptr);
  }
  /// Onto the hiring desk's floor spot: its window opens.
  void StandOnDesk() {
    const json d = Desk();
    Teleport(d["position"][0].get<double>(), d["position"][2].get<double>());
    Step(0.2);
  }
  /// The corner by the entrance, away from every shelf, point and desk.
  void StandInCorner() {
    Teleport(-24, -19);
    Step(0.2);
  }
};

int ShelfCount(const json& state, const std::string& name) {
  for (const auto& s : state["shelves"])
    if (s["name"] == name) return s["count"].get<int>();
  return -1;
}

TEST(Helpers, AHiredHelperKeepsAShelfStockedAndComesBackAfterARestart) {
  const std::string save = FreshDir();
  {
    Cafe cafe(save);
    json desk = cafe.Desk();
    ASSERT_TRUE(desk.is_object()) << cafe.State()["hiring"].dump();
    EXPECT_EQ(desk["srNo"], 31);
    EXPECT_EQ(desk["hired"], false);
    EXPECT_EQ(desk["open"], false);
    EXPECT_EQ(desk["hirePrice"], 500);
    cafe.StandOnDesk();
    desk = cafe.Desk();
    EXPECT_EQ(desk["open"], true);
    EXPECT_EQ(desk["enabled"]["helperBuybtn"], false) << "100 coins do not hire";
    EXPECT_FALSE(cafe.Tap("helperBuybtn")["ok"].get<bool>());
    cafe.AddMoney(2000);
    cafe.Step(0.1);
    EXPECT_EQ(cafe.Desk()["enabled"]["helperBuybtn"], true) << "re-judged when the balance rises";
    ASSERT_TRUE(cafe.Tap("helperBuybtn")["ok"].get<bool>());
    json s = cafe.State();
    EXPECT_EQ(s["money"], 1600);
    ASSERT_EQ(s["helpers"].size(), 1u);
    EXPECT_EQ(s["helpers"][0]["capacity"], 4);
    EXPECT_FLOAT_EQ(s["helpers"][0]["speed"].get<float>(), 10);
    ASSERT_TRUE(cafe.Tap("helperCapacityBtn")["ok"].get<bool>());
    ASSERT_TRUE(cafe.Tap("helperSpeedBtn")["ok"].get<bool>());
    s = cafe.State();
    EXPECT_EQ(s["money"], 600);
    EXPECT_EQ(s["helpers"][0]["capacity"], 6);
    EXPECT_FLOAT_EQ(s["helpers"][0]["speed"].get<float>(), 11);
    EXPECT_EQ(s["hiring"][0]["capacityPrice"], 1000);
    EXPECT_EQ(s["hiring"][0]["speedPrice"], 1000);
    cafe.StandInCorner();
    EXPECT_EQ(cafe.Desk()["open"], false);

    // Five minutes with the shopkeeper in the corner. The coffee shelf starts empty; the helper
    // fills it and, as customers take from it, keeps it from running dry.
    ASSERT_EQ(ShelfCount(cafe.State(), "CoffeeShelf"), 0);
    int lowest = 1000, highest = 0, taken = 0;
    bool fetched = false;
    for (int t = 0; t < 300; t += 5) {
      cafe.Step(5);
      s = cafe.State();
      const int count = ShelfCount(s, "CoffeeShelf");
      if (!s["helpers"][0]["carry"].empty()) fetched = true;
      highest = std::max(highest, count);
      if (t >= 60) lowest = std::min(lowest, count);
    }
    for (const auto& c : s["customers"]) taken += int(c["items"].size());
    EXPECT_TRUE(fetched);
    EXPECT_GE(highest, 4) << "filled to half of its 8";
    EXPECT_GE(lowest, 1) << "never empty after the first minute";
    EXPECT_GE(ShelfCount(s, "CoffeeShelf") + taken, 4) << "what is on the shelf or in the trolleys came from the helper";
  }
  Cafe again(save);
  const json s = again.State();
  ASSERT_EQ(s["helpers"].size(), 1u) << "the hire is saved";
  EXPECT_EQ(s["helpers"][0]["capacity"], 6);
  EXPECT_FLOAT_EQ(s["helpers"][0]["speed"].get<float>(), 11);
  EXPECT_EQ(s["hiring"][0]["hired"], true);
  EXPECT_EQ(s["hiring"][0]["capacityPrice"], 1000);
  // Back at its spawn point, 3.5 in front of the desk's floor spot, whatever it did before.
  const json& at = s["helpers"][0]["position"];
  const json& desk = s["hiring"][0]["position"];
  EXPECT_NEAR(at[0].get<double>(), desk[0].get<double>(), 1.0);
  EXPECT_NEAR(at[2].get<double>(), desk[2].get<double>() + 3.5, 1.0);
}

TEST(Helpers, TheCapacityPurchaseAtTwelveIsTheLastAndLaterOnesAreRefused) {
  Cafe cafe(FreshDir());
  cafe.AddMoney(20000);
  cafe.StandOnDesk();
  ASSERT_TRUE(cafe.Tap("helperBuybtn")["ok"].get<bool>());
  for (int price : {500, 1000, 1500, 2000, 2500}) {
    const int before = cafe.State()["money"].get<int>();
    ASSERT_TRUE(cafe.Tap("helperCapacityBtn")["ok"].get<bool>()) << price;
    EXPECT_EQ(cafe.State()["money"].get<int>(), before - price);
  }
  json s = cafe.State();
  EXPECT_EQ(s["helpers"][0]["capacity"], 14);
  EXPECT_EQ(s["hiring"][0]["capacityFull"], true);
  EXPECT_EQ(s["hiring"][0]["enabled"]["helperCapacityBtn"], false);
  EXPECT_EQ(s["hiring"][0]["enabled"]["helperSpeedBtn"], true);
  const int money = s["money"].get<int>();
  EXPECT_FALSE(cafe.Tap("helperCapacityBtn")["ok"].get<bool>());
  cafe.Call("HelperSpawner", "BuyCapacity");  // past the button, straight at the purchase
  s = cafe.State();
  EXPECT_EQ(s["money"], money);
  EXPECT_EQ(s["helpers"][0]["capacity"], 14);
}

}  // namespace
}  // namespace e2e
