// Growing a shop through the driver: paying into unlock points in every store, what stays after a
// restart, and a fresh save that pays store 1's first point by walking there.
#include <cmath>
#include <string>
#include <vector>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

int CountOfType(const json& list, const std::string& type) {
  int n = 0;
  for (const auto& entry : list) n += entry["type"] == type;
  return n;
}

/// A driver session on a save folder.
class Session : public Shop {
 public:
  using Shop::Shop;
  json Point(const std::string& name) { return Named(State()["unlockPoints"], name); }
};

struct Store {
  const char* scene;
  const char* point;       ///< an unlock point dearer than the fresh save's 100 coins
  int srNo;
  int price;               ///< as the scene sets it
  const char* opens;       ///< its object
  const char* customerType;
  const char* tag;
};

const Store kStores[] = {
    {"Game", "BuyPoint_Milk", 2, 250, "MilkShelf", "Customer_Store1", "BuyPoint"},
    {"Store_2", "BuyPoint_Milk", 11, 150, "MilkShelf", "Customer", "BuyPoint"},
    {"Store_2", "BuyPoint_Carrot", 15, 150, "CarrotShelf", "Customer_Part2", "BuyPoint2"},
    {"Store_3", "BuyPoint_Wheat", 21, 150, "WheatShelf", "Customer_Part3", "BuyPonit3"},
};

TEST(Growth, StandingOnAPointSpendsFiveAFrameUntilTheMoneyRunsOutAndItOpensWhenPaid) {
  for (const Store& store : kStores) {
    SCOPED_TRACE(std::string(store.scene) + " " + store.point);
    const std::string save = FreshDir();
    json point;
    {
      Session shop(save);
      shop.Open(store.scene);
      point = shop.Point(store.point);
      ASSERT_TRUE(point.is_object()) << shop.State()["unlockPoints"].dump();
      EXPECT_EQ(point["srNo"], store.srNo);
      EXPECT_EQ(point["tag"], store.tag);
      EXPECT_EQ(point["remaining"], store.price);
      EXPECT_EQ(point["label"], std::to_string(store.price));
      ASSERT_EQ(shop.State()["money"], 100);

      // On the point: 5 coins a frame, the label counting down with the remainder.
      shop.Teleport(point["position"]);
      shop.Frames(2);  // the first physics step on the point may fall in the second frame
      json p = shop.Point(store.point);
      const int first = p["remaining"].get<int>();
      ASSERT_LT(first, store.price) << "spending starts at the first physics step on the point";
      shop.Frames(4);
      json s = shop.State();
      p = Named(s["unlockPoints"], store.point);
      EXPECT_EQ(p["remaining"], first - 20);
      EXPECT_EQ(p["label"], std::to_string(first - 20));
      EXPECT_EQ(100 - s["money"].get<int>(), store.price - p["remaining"].get<int>()) << "every coin taken is paid in";
      EXPECT_TRUE(p["spending"]);

      // The balance runs out at 0: the point stalls, and money earned while standing on it is not spent.
      shop.Frames(30);
      s = shop.State();
      EXPECT_EQ(s["money"], 0);
      EXPECT_EQ(Named(s["unlockPoints"], store.point)["remaining"], store.price - 100);
      shop.Key("M");
      shop.Frames(10);
      s = shop.State();
      EXPECT_EQ(s["money"], 500);
      EXPECT_EQ(Named(s["unlockPoints"], store.point)["remaining"], store.price - 100) << "stalled until stepped off";
      EXPECT_FALSE(Named(s["unlockPoints"], store.point)["spending"]);

      // Stepping off keeps the remainder; the restart below must show it.
      shop.Teleport(json::array({point["position"][0].get<double>() - 5, 0, point["position"][2].get<double>()}));
      shop.Frames(5);
      EXPECT_EQ(shop.Point(store.point)["remaining"], store.price - 100);
      EXPECT_EQ(shop.Prefs()[std::to_string(store.srNo) + "PurchaseAmount"]["value"],
                store.price - 100);
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    {
      Session shop(save);
      shop.Open(store.scene);
      json p = shop.Point(store.point);
      ASSERT_TRUE(p.is_object());
      EXPECT_EQ(p["remaining"], store.price - 100) << "the remainder survives a restart";
      EXPECT_EQ(p["label"], std::to_string(store.price - 100));
      ASSERT_EQ(shop.State()["money"], 500);

      // Back on: it continues from the remainder; stepping off mid-purchase stops it at once.
      shop.Teleport(point["position"]);
      shop.Frames(4);
      const json off = json::array({point["position"][0].get<double>() - 5, 0, point["position"][2].get<double>()});
      shop.Teleport(off);
      shop.Frames(2);
      const int paused = shop.Point(store.point)["remaining"].get<int>();
      EXPECT_LT(paused, store.price - 100);
      shop.Frames(20);
      EXPECT_EQ(shop.Point(store.point)["remaining"], paused) << "nothing is paid off the point";
      EXPECT_FALSE(shop.Point(store.point)["held"]);

      // On again until it opens.
      shop.Teleport(point["position"]);
      const int ticks = paused / 5;
      shop.Frames(ticks - 2);
      json s = shop.State();
      for (int i = 0; i < 3 && Named(s["unlockPoints"], store.point)["remaining"] != 5; ++i) {
        shop.Frames(1);
        s = shop.State();
      }
      ASSERT_EQ(Named(s["unlockPoints"], store.point)["remaining"], 5);
      const int customers = CountOfType(s["customers"], store.customerType);
      const double x = s["player"]["position"][0].get<double>();
      EXPECT_FALSE(shop.Inspect(store.opens)["active"]);
      shop.Frames(1);
      s = shop.State();
      EXPECT_TRUE(Named(s["unlockPoints"], store.point).is_null()) << "the paid point is gone";
      EXPECT_EQ(s["money"], 500 - (store.price - 100)) << "paid exactly the price in all";
      EXPECT_TRUE(shop.Inspect(store.opens)["active"]);
      EXPECT_NEAR(s["player"]["position"][0].get<double>(), x + 2.5, 0.05) << "pushed 2.5 along +x";
      EXPECT_EQ(CountOfType(s["customers"], store.customerType), customers + 1) << "one customer comes at once";
      EXPECT_EQ(shop.Prefs()[std::to_string(store.srNo) + "Unlocked"]["value"], "True");
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    {
      Session shop(save);
      shop.Open(store.scene);
      EXPECT_TRUE(shop.Point(store.point).is_null()) << "an opened point stays gone";
      EXPECT_TRUE(shop.Inspect(store.opens)["active"]);
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    std::filesystem::remove_all(save);
  }
}

TEST(Growth, AFreshSaveWalksToTheGrocersFirstPointAndPaysItWithinThreeMinutes) {
  const std::string save = FreshDir();
  {
    Session shop(save);
    shop.Step(9.1);  // the loading screen
    json s = shop.State();
    ASSERT_EQ(s["scene"], "Game");
    // The cheapest point of the grocer is the first of its path.
    json first;
    for (const auto& p : s["unlockPoints"])
      if (first.is_null() || p["price"].get<int>() < first["price"].get<int>()) first = p;
    ASSERT_FALSE(first.is_null());
    EXPECT_GE(first["price"].get<int>(), 50);
    EXPECT_LE(first["price"].get<int>(), 100);
    const std::string name = first["name"].get<std::string>();

    // Joystick walks only: east along the open south row, then north onto the tile.
    auto walkTo = [&](double x, double z) {
      for (int i = 0; i < 8; ++i) {
        json pos = shop.State()["player"]["position"];
        const double dx = x - pos[0].get<double>(), dz = z - pos[2].get<double>();
        const double d = std::hypot(dx, dz);
        if (d < 0.4) return;
        shop.Walk(dx / d * 100, dz / d * 100, d / 17);
      }
    };
    const double px = first["position"][0].get<double>(), pz = first["position"][2].get<double>();
    walkTo(px, shop.State()["player"]["position"][2].get<double>());
    walkTo(px, pz);
    for (int i = 0; i < 170 * 2 && !Named(shop.State()["unlockPoints"], name).is_null(); ++i) shop.Step(0.5);
    s = shop.State();
    EXPECT_TRUE(Named(s["unlockPoints"], name).is_null()) << "paid within three minutes";
    EXPECT_LE(s["time"].get<double>(), 180.0);
    EXPECT_TRUE(shop.Inspect(first["unlocks"])["active"]);
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace e2e
