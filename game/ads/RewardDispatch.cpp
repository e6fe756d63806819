#include "ads/RewardDispatch.h"

#include "ads/NewUI_Manager.h"

namespace game {

void DispatchReward(eng::Engine& engine, int rewardNo) {
  switch (rewardNo) {
    // 1 daily spin, 2 double money, 4-6 speed upgrades, 7-9 speed boosts,
    // 10-12 capacity upgrades, 13 hat, 14 outfit.
    case 3:  // the cash briefcase
      if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->ShowAdForCashReward();
      break;
    case 15:  // the watch-ads money
      if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->GetReward();
      break;
    default:
      break;
  }
}

}  // namespace game
