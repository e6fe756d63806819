// Cashiers and doors through the driver: every desk's cashier unlock brings a cashier that walks to
// the desk and serves there; store 1 sells for ten minutes with the shopkeeper in a corner; the
// entrance doors open for a customer and close after.
#include <cmath>
#include <filesystem>
#include <string>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

double Flat(const json& a, const json& b) {
  return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
}

class CashierShop : public Shop {
 public:
  using Shop::Shop;
  void Open(const std::string& scene) {
    Shop::Open(scene);
    ASSERT_EQ(State()["scene"], scene);
  }
  template <class Pred>
  json WaitFor(double seconds, Pred done) {
    return Shop::WaitFor(seconds, done, 0.25);
  }
  /// Pays an unlock point with development money and waits until it is gone.
  void Buy(const std::string& point) {
    Reveal(point);
    const json p = Named(State()["unlockPoints"], point);
    ASSERT_TRUE(p.is_object()) << point;
    AddCoins(4);
    Teleport(p["position"]);
    const json s = WaitFor(15, [&](const json& st) { return Named(st["unlockPoints"], point).is_null(); });
    ASSERT_TRUE(Named(s["unlockPoints"], point).is_null()) << "still open: " << Named(s["unlockPoints"], point).dump();
  }
};

struct Desk {
  const char* scene;
  const char* point;    ///< its cashier unlock
  const char* desk;
  const char* cashier;  ///< the cashier that comes with the spot
  const char* type;
  double facing;        ///< degrees about the vertical axis once at the desk
};

const Desk kDesks[] = {
    {"Game", "BuyPoint_Cashier", "BillingDesk", "Cashier", "Cashier_Store1", 0},
    {"Store_2", "BuyPoint_Cashier1", "BillingDesk1", "Cashier1", "Cashier", 0},
    {"Store_2", "BuyPoint_Cashier2", "BillingDesk2", "Cashier2", "Cashier_Shopwick_Part2", 0},
    {"Store_3", "BuyPoint_Cashier", "BillingDesk", "Cashier", "Cashier_Shopwick_Part3", 100},
};

TEST(Cashier, EveryDesksCashierUnlockBringsACashierWhoWalksToTheDeskAndStaysAfterARestart) {
  for (const Desk& d : kDesks) {
    SCOPED_TRACE(std::string(d.scene) + " " + d.point);
    const std::string save = FreshDir();
    {
      CashierShop shop(save);
      shop.Open(d.scene);
      EXPECT_TRUE(Named(shop.State()["cashiers"], d.cashier).is_null()) << "no cashier before the unlock";
      shop.Buy(d.point);
      shop.Teleport(0, 0);
      json s = shop.State();
      json c = Named(s["cashiers"], d.cashier);
      ASSERT_TRUE(c.is_object()) << s["cashiers"].dump();
      EXPECT_EQ(c["type"], d.type);
      const json spot = Named(s["desks"], d.desk)["cashierPos"];
      EXPECT_GT(Flat(c["position"], spot), 2.0) << "it walks there from its tile";
      s = shop.WaitFor(15, [&](const json& st) { return Named(st["cashiers"], d.cashier)["atDesk"] == true; });
      c = Named(s["cashiers"], d.cashier);
      ASSERT_EQ(c["atDesk"], true) << c.dump();
      EXPECT_LT(Flat(c["position"], spot), 0.9);
      EXPECT_EQ(c["running"], false);
      const json look = shop.Inspect(d.cashier);
      ASSERT_TRUE(look.contains("rotation")) << look.dump();
      EXPECT_NEAR(look["rotation"][1].get<double>(), d.facing, 0.5) << look.dump();
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    {
      CashierShop shop(save);  // the restart resumes the store with the spot bought
      shop.Open(d.scene);
      const json s = shop.WaitFor(15, [&](const json& st) { return Named(st["cashiers"], d.cashier)["atDesk"] == true; });
      EXPECT_EQ(Named(s["cashiers"], d.cashier)["atDesk"], true) << s["cashiers"].dump();
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    std::filesystem::remove_all(save);
  }
}

// Ten minutes of sales with nobody at the desk but the cashier: the shopkeeper waits in a corner and
// only now and then fetches apples for the shelf, far from the checkout. Every sale lands on the pile.
TEST(Cashier, StoreOneSellsForTenMinutesWithTheShopkeeperInACornerAndThePileGrows) {
  const std::string save = FreshDir();
  {
    CashierShop shop(save);
    shop.Open("Game");
    shop.Buy("BuyPoint_Cashier");
    const double corner[2] = {-13.5, -18.5};
    shop.Teleport(corner[0], corner[1]);
    json s = shop.WaitFor(15, [](const json& st) { return Named(st["cashiers"], "Cashier")["atDesk"] == true; });
    ASSERT_EQ(Named(s["cashiers"], "Cashier")["atDesk"], true);
    const int money = s["money"].get<int>();
    const json spawner = Named(s["spawners"], "AppleSpawner");
    const json shelf = Named(s["shelves"], "AppleShelf");
    ASSERT_TRUE(spawner.is_object() && shelf.is_object());
    const json desk = Named(s["desks"], "BillingDesk");
    std::size_t pile = 0, grewIn = 0;
    for (int minute = 0; minute < 10; ++minute) {
      // Restock: a stack from the apple point onto the shelf, then back to the corner.
      shop.Teleport(spawner["position"]);
      shop.Step(5);
      shop.Teleport(shelf["helperPos"]);
      shop.Step(1);
      shop.Teleport(corner[0], corner[1]);
      s = shop.State();
      EXPECT_GT(Flat(s["player"]["position"], desk["moneyArea"]), 15.0);
      shop.Step(53);
      s = shop.State();
      const std::size_t now = Named(s["desks"], "BillingDesk")["pile"].get<std::size_t>();
      if (now > pile) ++grewIn;
      EXPECT_GE(now, pile) << "minute " << minute;
      pile = now;
    }
    EXPECT_GE(grewIn, 8u) << "the pile grows nearly every minute";
    EXPECT_GE(pile, 20u);
    EXPECT_EQ(s["money"], money) << "the pile is not collected from the corner";
    EXPECT_EQ(Named(s["cashiers"], "Cashier")["atDesk"], true);
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  std::filesystem::remove_all(save);
}

TEST(Doors, TheEntranceDoorsOpenAsACustomerComesNearAndCloseAfter) {
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    const std::string save = FreshDir();
    {
      CashierShop shop(save);
      shop.Open(scene);
      shop.Teleport(0, 10);
      json s = shop.State();
      int doors = 0;
      for (const auto& d : s["doors"]) doors += d["kind"] == "sliding";
      EXPECT_EQ(doors, std::string(scene) == "Store_2" ? 2 : 1);
      // Each entrance sees its first customers arrive and leave: open at some point, then shut
      // with its right leaf back at the closed position once nobody is near.
      bool opened = false;
      std::string name;
      for (const auto& d : s["doors"])
        if (d["kind"] == "sliding" && name.empty()) name = d["name"];
      s = shop.WaitFor(20, [&](const json& st) {
        const json d = Named(st["doors"], name);
        if (d["open"] == true && d["rightLeafX"].get<double>() > 1.5 * d["closedX"].get<double>()) opened = true;
        return opened;
      });
      EXPECT_TRUE(opened) << Named(s["doors"], name).dump();
      bool nearAny = true;
      s = shop.WaitFor(60, [&](const json& st) {
        const json d = Named(st["doors"], name);
        nearAny = false;
        for (const auto& c : st["customers"]) nearAny = nearAny || Flat(c["position"], d["position"]) < 4.5;
        return d["open"] == false && !nearAny &&
               std::abs(d["rightLeafX"].get<double>() - d["closedX"].get<double>()) < 1e-3;
      });
      const json d = Named(s["doors"], name);
      EXPECT_EQ(d["open"], false) << d.dump();
      EXPECT_NEAR(d["rightLeafX"].get<double>(), d["closedX"].get<double>(), 1e-3);
      EXPECT_EQ(shop.game().Quit(), 0);
    }
    std::filesystem::remove_all(save);
  }
}

}  // namespace
}  // namespace e2e
