#include "ads/RewardDispatch.h"

#include <engine/log.h>

#include "ads/DailySpeen.h"
#include "ads/DoubleRVUI.h"
#include "ads/NewUI_Manager.h"
#include "ads/UISpeed.h"
#include "away/AwayIncome.h"
#include "custom/Customise.h"
#include "upgrades/UpgradeMenus.h"

namespace game {

namespace {
/// Runs `act` on the scene's component of type T, if it has one.
template <class T, class Act>
void On(eng::Engine& engine, Act act) {
  // The true argument includes inactive objects, since a target may sit on a closed panel, as the
  // daily wheel can.
  if (T* target = engine.FindObjectOfType<T>(true)) act(*target);
}
}  // namespace

void DispatchReward(eng::Engine& engine, int rewardNo) {
  switch (rewardNo) {
    // 1 daily spin, 2 double money, 3 briefcase, 4-6 speed upgrades, 7-9 speed boosts,
    // 10-12 capacity upgrades, 13 hat, 14 outfit, 15 watch-ads money, 16 the away sum doubled.
    case 1:
      On<DailySpeen>(engine, [&engine](DailySpeen& d) {
        // The spin was paid for: a wheel whose panel was closed meanwhile opens to turn.
        if (!d.gameObject().ActiveInHierarchy())
          if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->btnOpenDailySpinScreenPanel();
        if (d.gameObject().ActiveInHierarchy()) d.StartSpinnersWithAds();
        else eng::Log::Warning("An ad-paid spin arrived but the daily spin panel cannot open");
      });
      break;
    case 2: On<DoubleRVUI>(engine, [](DoubleRVUI& d) { d.Min_5_DoubleMoney(); }); break;
    case 3: On<NewUI_Manager>(engine, [](NewUI_Manager& hud) { hud.ShowAdForCashReward(); }); break;
    case 4: On<Speed_Upgrade_Store11>(engine, [](Speed_Upgrade_Store11& m) { m.RewardAD_Up_store1(); }); break;
    case 5: On<Speed_Upgrad_Store2>(engine, [](Speed_Upgrad_Store2& m) { m.Speed_store2(); }); break;
    case 6: On<Speed_Upgrad_Store3>(engine, [](Speed_Upgrad_Store3& m) { m.Speed_store3(); }); break;
    case 7: On<UISpeed>(engine, [](UISpeed& u) { u.SpeedBoost_Store1(); }); break;
    case 8: On<UISpeed>(engine, [](UISpeed& u) { u.SpeedBoost_Store2(); }); break;
    case 9: On<UISpeed>(engine, [](UISpeed& u) { u.SpeedBoost_Store3(); }); break;
    case 10: On<Upgrade_Store1>(engine, [](Upgrade_Store1& m) { m.Capacity_store1(); }); break;
    case 11: On<Upgrade_Store2>(engine, [](Upgrade_Store2& m) { m.Capacity_store2(); }); break;
    case 12: On<Upgrade_Store3>(engine, [](Upgrade_Store3& m) { m.Capacity_store3(); }); break;
    case 13:
      if (UI_Hats_BtnHandler* b = UI_Hats_BtnHandler::HatscurrentRewardButton.get()) b->Reward_PL_Hats(b->rewardno);
      break;
    case 14:
      if (UIButtonHandler* b = UIButtonHandler::currentRewardButton.get()) b->AfterAdRewarD(b->rewardno);
      break;
    case 15: On<NewUI_Manager>(engine, [](NewUI_Manager& hud) { hud.GetReward(); }); break;
    case 16: On<AwayIncome>(engine, [](AwayIncome& away) { away.PayDouble(); }); break;
    default:
      break;
  }
}

}  // namespace game
