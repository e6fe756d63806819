// The farmer on the shipped store-1 floor, through the driver: once its corner is bought it
// fetches corn, keeps the chicken's feed shelf fed and the chicken lays eggs on its trays, with
// the shopkeeper standing idle in a corner. The farmer only feeds: the eggs wait on the trays
// until the shopkeeper takes them to the egg shelf; then the chicken eats again and the farmer
// feeds it again.
#include <string>

#include "shop.h"

namespace e2e {
namespace {

using nlohmann::json;

TEST(Farmer, KeepsTheChickenFedAndEggsAreLaidWithTheShopkeeperIdle) {
  const std::string save = FreshDir();
  {
    Shop shop(save);
    shop.Step(9.1);
    shop.Step(0.5);
    for (int i = 0; i < 6; ++i) {
      shop.Key("M");
      shop.Frames(2);
    }
    EXPECT_TRUE(shop.State()["farmer"].is_null()) << "no farmer before its corner is bought";
    for (const char* p : {"BuyPoint_Corn", "BuyPoint_Chicken", "BuyPoint_Egg", "BuyPoint_Farmer"}) ASSERT_TRUE(shop.Pay(p)) << p;
    shop.Teleport(At(14, -16));  // a corner away from every point and the farmer's paths
    shop.Frames(2);
    ASSERT_FALSE(shop.State()["farmer"].is_null()) << "the farmer comes with its corner";

    // A minute of play with nobody else working: the farmer fetches a full stack of corn, stocks the
    // feed shelf, and the chicken lays eggs on both trays (then it waits for them to be taken, and
    // the shelf stays at half, where the farmer leaves it alone).
    auto feed = [&] { return Named(shop.State()["machines"], "ChickenMachine")["inputs"][0]["count"].get<int>(); };
    int feedRises = 0, lastFeed = 0, bothTrays = 0;
    bool fullStackOfCorn = false;
    for (int t = 0; t < 60; ++t) {
      shop.Step(1.0);
      const json s = shop.State();
      const json farmer = s["farmer"];
      ASSERT_FALSE(farmer.is_null());
      int corn = 0;
      for (const auto& g : farmer["carry"]) corn += g == "Corn";
      fullStackOfCorn |= corn == 5;
      const json m = Named(s["machines"], "ChickenMachine");
      ASSERT_FALSE(m.is_null());
      const int now = m["inputs"][0]["count"].get<int>();
      feedRises += now > lastFeed;
      lastFeed = now;
      bothTrays += m["outputs"][0]["waiting"] == true && m["outputs"][1]["waiting"] == true;
      EXPECT_EQ(shop.Carried("Corn"), 0) << "the shopkeeper stays idle";
    }
    EXPECT_TRUE(fullStackOfCorn) << "the farmer leaves the corn only with a full stack";
    EXPECT_GE(feedRises, 1) << "the farmer stocks the feed shelf";
    EXPECT_GT(bothTrays, 0) << "the chicken lays eggs on both trays";
    EXPECT_GE(lastFeed, 3) << "the feed shelf is left at least half full";

    // The farmer does not carry eggs to the egg shelf; the shopkeeper takes them off the trays to the
    // shelf, the chicken eats again and the farmer tops its feed up again.
    const json shelf = Named(shop.State()["shelves"], "EggShelf");
    ASSERT_FALSE(shelf.is_null());
    int stocked = 0;
    feedRises = 0;
    lastFeed = feed();
    for (int round = 0; round < 8; ++round) {
      const json m = Named(shop.State()["machines"], "ChickenMachine");
      const json t0 = m["outputs"][0]["position"], t1 = m["outputs"][1]["position"];
      shop.Teleport(At(X(t0) + (X(t0) - X(t1)) * 0.4, Z(t0) + (Z(t0) - Z(t1)) * 0.4));
      shop.Frames(40);
      shop.Teleport(At((X(t0) + X(t1)) / 2 + 0.8, (Z(t0) + Z(t1)) / 2));
      shop.Frames(40);
      const int eggs = shop.Carried("Egg");  // landed on the shopkeeper's stack by now
      shop.Teleport(shelf["helperPos"]);
      for (int i = 0; i < 40 && shop.Carried("Egg") > 0; ++i) shop.Frames(2);
      // Shoppers may take them off the shelf at once: count what left the shopkeeper's stack there.
      stocked += eggs - shop.Carried("Egg");
      shop.Teleport(At(14, -16));
      for (int t = 0; t < 15; ++t) {
        shop.Step(1.0);
        const int now = feed();
        feedRises += now > lastFeed;
        lastFeed = now;
      }
    }
    EXPECT_GE(feedRises, 1) << "the farmer feeds the chicken again once it has eaten";
    EXPECT_GE(stocked, 2) << "the chicken's eggs reach the egg shelf with the shopkeeper";
    EXPECT_EQ(shop.game().Quit(), 0);
  }
  // After a restart the farmer is out from the first frame, with an empty stack, and goes to work.
  Shop shop(save);
  shop.Step(9.1);
  shop.Frames(1);
  const json farmer = shop.State()["farmer"];
  ASSERT_FALSE(farmer.is_null());
  EXPECT_TRUE(farmer["carry"].empty());
  EXPECT_EQ(shop.game().Quit(), 0);
}

}  // namespace
}  // namespace e2e
