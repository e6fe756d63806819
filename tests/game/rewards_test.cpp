// The reward table: every reward number the buttons send (1 to 16) has exactly one row, and a
// number without a row pays nothing and says so instead of vanishing.
#include <gtest/gtest.h>

#include <engine/engine.h>
#include <engine/log.h>

#include <set>
#include <string>

#include "ads/service/RewardDispatch.h"
#include "rewards/ShopRewards.h"

namespace {

TEST(RewardTable, EveryNumberFromOneToSixteenHasOneRow) {
  std::multiset<int> numbers;
  for (const game::RewardRow& row : game::ShopRewards()) {
    numbers.insert(row.number);
    EXPECT_NE(row.pay, nullptr) << "reward " << row.number;
  }
  // 1-15 the shop's rewards, 16 the sum earned while away paid twice.
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(numbers.count(n), 1u) << "reward " << n;
  EXPECT_EQ(numbers.size(), 16u);
}

TEST(RewardTable, AnUnknownNumberLogsAWarningAndPaysNothing) {
  eng::Engine engine;  // an empty scene: known rows find nothing to pay and stay silent
  for (int unknown : {0, 17, -3, 99}) {
    SCOPED_TRACE(unknown);
    eng::LogCapture log;
    EXPECT_FALSE(game::DispatchReward(engine, unknown, game::ShopRewards()));
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "Reward " + std::to_string(unknown) + " has no row"));
  }
  eng::LogCapture log;
  EXPECT_TRUE(game::DispatchReward(engine, 2, game::ShopRewards()));
  EXPECT_FALSE(log.ContainsFragment(eng::LogLevel::Warning, "has no row"));
}

}  // namespace
