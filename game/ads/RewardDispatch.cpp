#include "ads/RewardDispatch.h"

namespace game {

void DispatchReward(eng::Engine& engine, int rewardNo) {
  (void)engine;
  switch (rewardNo) {
    // 1 daily spin, 2 double money, 3 briefcase, 4-6 speed upgrades, 7-9 speed boosts,
    // 10-12 capacity upgrades, 13 hat, 14 outfit, 15 watch-ads money.
    default:
      break;
  }
}

}  // namespace game
