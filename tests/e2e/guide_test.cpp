// The first session's guide played through the driver: from a fresh save it walks the player
// through picking up, stocking, serving, collecting and buying a tile, each step with its own
// hint, along paths that cross no unlock tile they do not target (walking them spends nothing);
// the step survives a restart, and the guide ends for good after a tile bought once money from a
// sale came in, never after a tile bought with development coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

// The shopkeeper's body: a box one unit across.
constexpr double kBodyRadius = 0.5;

double DistanceToFootprint(double x, double z, const json& point) {
  const double hx = point["footprint"][0].get<double>() * 0.5, hz = point["footprint"][1].get<double>() * 0.5;
  const double dx = std::max(0.0, std::abs(x - X(point["position"])) - hx);
  const double dz = std::max(0.0, std::abs(z - Z(point["position"])) - hz);
  return std::hypot(dx, dz);
}

/// Where the guided path comes within a body's reach of an unlock tile the step does not target
/// (the shipped tiles are square to the axes); "" when it never does.
std::string TileCrossed(const json& state) {
  const json& guide = state["guide"];
  const json& path = guide["path"];
  for (const auto& point : state["unlockPoints"]) {
    if (guide["targetIsTile"].get<bool>() && point["name"] == guide["target"]) continue;
    for (size_t i = 1; i < path.size(); ++i) {
      const double ax = X(path[i - 1]), az = Z(path[i - 1]), bx = X(path[i]), bz = Z(path[i]);
      const int samples = std::max(1, int(std::hypot(bx - ax, bz - az) / 0.05));
      for (int k = 0; k <= samples; ++k) {
        const double t = double(k) / samples;
        if (DistanceToFootprint(ax + (bx - ax) * t, az + (bz - az) * t, point) < kBodyRadius)
          return point["name"].get<std::string>() + " near corner " + std::to_string(i) + " of " + path.dump();
      }
    }
  }
  return "";
}

class GuidedShop : public Shop {
 public:
  using Shop::Shop;
  json Guide() { return State()["guide"]; }
  int Money() { return State()["money"].get<int>(); }

  /// Checks the step's path crosses no untargeted tile, then walks it corner by corner with the
  /// joystick (17 units a second); spends nothing on the way unless the step targets a tile.
  void FollowPath(const std::string& step) {
    const json s = State();
    ASSERT_EQ(s["guide"]["stepName"], step) << s["guide"].dump();
    ASSERT_TRUE(s["guide"]["pathAvoidsTiles"].get<bool>()) << s["guide"].dump();
    EXPECT_EQ(TileCrossed(s), "") << "step " << step;
    const int money = s["money"].get<int>();
    const json path = s["guide"]["path"];
    for (size_t i = 1; i < path.size(); ++i) WalkStraight(X(path[i]), Z(path[i]));
    if (!s["guide"]["targetIsTile"].get<bool>()) {
      EXPECT_GE(Money(), money) << "walking the path of step " << step << " spent coins";
      const json now = State();  // kept: the loop walks into it
      for (const auto& point : now["unlockPoints"])
        EXPECT_EQ(point["remaining"], point["price"]) << point["name"] << " was paid into on step " << step;
    }
  }
  void WalkStraight(double x, double z) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const json p = State()["player"]["position"];
      const double d = std::hypot(x - X(p), z - Z(p));
      if (d < 0.3) return;
      Walk((x - X(p)) / d * 100, (z - Z(p)) / d * 100, d / 17);
    }
  }
  /// Does what the guide says on `step`: walks its path, stays a moment, and again, until the
  /// step moves on or `seconds` have passed; the guide then. Keeps each new hint in `hints`.
  json Play(const std::string& step, double seconds, std::set<std::string>& hints) {
    json g = Guide();
    for (double t = 0; t < seconds && g["stepName"] == step; t += 0.5) {
      hints.insert(g["hint"].get<std::string>());
      FollowPath(step);
      Step(0.5);
      g = Guide();
    }
    return g;
  }
};

TEST(Guide, WalksAFreshSaveThroughTheLoopAroundTilesResumesAfterARestartAndEndsAfterTheFirstEarnedTile) {
  const std::string save = FreshDir();
  std::set<std::string> hints;
  {
    GuidedShop shop(save);
    shop.Open("Game");
    json g = shop.Guide();
    ASSERT_TRUE(g["active"].get<bool>()) << g.dump();
    EXPECT_EQ(g["step"], 1);
    EXPECT_EQ(g["stepName"], "pickUp");
    EXPECT_EQ(g["target"], "AppleSpawner") << "the point of the empty shelf";
    hints.insert(g["hint"].get<std::string>());
    EXPECT_EQ(shop.Prefs()["GuideStep"]["value"], 1) << "saved from the first frame";
    g = shop.Play("pickUp", 10, hints);
    ASSERT_EQ(g["stepName"], "stock") << g.dump();
    EXPECT_EQ(g["target"], "AppleShelf") << g.dump();
    EXPECT_EQ(shop.Prefs()["GuideStep"]["value"], 2);
    shop.game().Kill();  // as a phone ends a background app
  }
  // A restart on the stock step: the goods in hand are gone, so the step sends the player back to
  // the point first.
  GuidedShop shop(save);
  shop.Open("Game");
  json g = shop.Guide();
  ASSERT_EQ(g["stepName"], "stock") << "the step survives a restart: " << g.dump();
  EXPECT_EQ(g["target"], "AppleSpawner") << g.dump();
  g = shop.Play("stock", 20, hints);
  ASSERT_EQ(g["stepName"], "serve") << g.dump();
  // Serving needs a customer at the counter; the guide sends the player for more goods while the
  // customer's shelf is empty.
  const int beforeSale = shop.Money();
  g = shop.Play("serve", 90, hints);
  // In this store the serving spot is inside the desk's money volume: the pile is collected the
  // moment it lands, so the collect step may pass at once.
  if (g["stepName"] == "collect") {
    EXPECT_EQ(g["target"], "BillingDesk");
    g = shop.Play("collect", 30, hints);
  }
  ASSERT_EQ(g["stepName"], "buyTile") << g.dump();
  shop.Step(1);
  ASSERT_GT(shop.Money(), beforeSale) << "money from the sale arrived";
  g = shop.Guide();
  hints.insert(g["hint"].get<std::string>());
  EXPECT_GE(hints.size(), 4u) << "each step its own hint";
  ASSERT_TRUE(g["targetIsTile"].get<bool>()) << "enough money for the cheapest tile: " << g.dump();
  EXPECT_EQ(g["target"], "BuyPoint_Banana");
  EXPECT_EQ(shop.Prefs()["GuideStep"]["value"], 5);
  // The last path leads onto the tile it targets, round the others.
  shop.FollowPath("buyTile");
  const json s = shop.WaitFor(10, [](const json& st) { return !st["guide"]["active"].get<bool>(); });
  EXPECT_FALSE(s["guide"]["active"].get<bool>()) << s["guide"].dump();
  EXPECT_EQ(s["guide"]["stepName"], "finished");
  for (const auto& point : s["unlockPoints"]) EXPECT_NE(point["name"], "BuyPoint_Banana") << "bought";
  EXPECT_EQ(shop.Prefs()["GuideStep"]["value"], 6);
  shop.game().Kill();
  GuidedShop later(save);
  later.Open("Game");
  EXPECT_FALSE(later.Guide()["active"].get<bool>()) << "ended for good";
}

TEST(Guide, TilesBoughtWithDevelopmentCoinsDoNotEndIt) {
  const std::string save = FreshDir();
  {
    GuidedShop shop(save);
    shop.Open("Game");
    shop.AddCoins(2);
    ASSERT_TRUE(shop.Pay("BuyPoint_Milk"));
    shop.Step(0.5);
    const json g = shop.Guide();
    EXPECT_TRUE(g["active"].get<bool>()) << "no money from a sale yet: " << g.dump();
    EXPECT_EQ(g["stepName"], "pickUp");
  }
  {
    GuidedShop shop(save);
    shop.Open("Game");
    EXPECT_EQ(shop.Guide()["stepName"], "pickUp") << "still on after a restart";
    shop.Send({{"cmd", "load"}, {"scene", "Store_2"}});
    shop.Step(0.5);
    EXPECT_TRUE(shop.Guide()["active"].get<bool>()) << "the guide goes with the player to another store";
  }
}

// The loop in the other stores, each from a fresh save opened there: every path on the way keeps
// clear of their tiles. In the pizzeria the guide then plays on ("sell more") until a tile is
// affordable and leads onto it.
TEST(Guide, TheLoopInTheOtherStoresAlsoKeepsClearOfTheirTiles) {
  for (const char* scene : {"Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    GuidedShop shop(FreshDir());
    shop.Open(scene);
    std::set<std::string> hints;
    json g = shop.Play("pickUp", 20, hints);
    g = shop.Play("stock", 40, hints);
    g = shop.Play("serve", 120, hints);
    g = shop.Play("collect", 60, hints);
    ASSERT_EQ(g["stepName"], "buyTile") << g.dump();
    if (std::string(scene) != "Store_3") continue;
    EXPECT_EQ(g["hint"], "Sell more to buy a tile") << "its tiles cost more than 100 and one sale";
    g = shop.Play("buyTile", 600, hints);
    EXPECT_EQ(g["stepName"], "finished") << g.dump();
  }
}

// The first step's path in each store keeps round every tile, and walking it spends nothing; in
// the first store also from a spot whose straight way to the apples runs over the egg tile.
TEST(Guide, TheFirstPathInEveryStoreGoesRoundItsTiles) {
  for (const char* scene : {"Game", "Store_2", "Store_3", "Game behind the egg tile"}) {
    SCOPED_TRACE(scene);
    GuidedShop shop(FreshDir());
    const std::string name = scene;
    shop.Open(name.substr(0, name.find(' ')));
    if (name.find(' ') != std::string::npos) {
      ASSERT_TRUE(shop.Reveal("BuyPoint_Egg"));  // it waits for the corn
      shop.Teleport(2, -8);
      shop.Step(0.1);
      const json egg = Named(shop.State()["unlockPoints"], "BuyPoint_Egg");
      // The straight line from here to the apple point passes over the egg tile's middle row.
      const double t = (Z(egg["position"]) - -8) / (3 - -8);
      EXPECT_LT(DistanceToFootprint(2 + (-11.45 - 2) * t, Z(egg["position"]), egg), 0.01);
    }
    const json g = shop.Guide();
    ASSERT_TRUE(g["active"].get<bool>()) << g.dump();
    ASSERT_FALSE(g["target"].is_null()) << g.dump();
    ASSERT_GE(g["path"].size(), 2u);
    shop.FollowPath("pickUp");
  }
}

}  // namespace
}  // namespace e2e
