// The shop's reward rows. A row whose target is not in the running scene pays nothing.
#include "rewards/ShopRewards.h"

#include <engine/log.h>

#include "ads/boosts/DoubleRVUI.h"
#include "ads/boosts/UISpeed.h"
#include "ads/panels/NewUI_Manager.h"
#include "ads/service/RewardNumbers.h"
#include "ads/spin/DailySpeen.h"
#include "away/AwayIncome.h"
#include "custom/Customise.h"
#include "upgrades/UpgradeMenus.h"

namespace game {

namespace {
/// Runs `act` on the scene's component of type T, if it has one.
template <class T, class Act>
void On(eng::Engine& engine, Act act) {
  // The true argument widens the lookup to inactive objects. PaySpin depends on that: it must get
  // hold of a wheel whose panel is closed before it can have the panel opened.
  if (T* target = engine.FindObjectOfType<T>(true)) act(*target);
}

// Looks at the active state twice on purpose. The first look decides whether to ask the HUD to
// open the panel; the second finds out whether that worked, since the HUD may be absent or a
// parent may still be inactive. Only an active wheel is started.
void PaySpin(eng::Engine& engine) {
  On<DailySpeen>(engine, [&engine](DailySpeen& d) {
    // The spin was paid for: a wheel whose panel was closed meanwhile opens to turn.
    if (!d.gameObject().ActiveInHierarchy())
      if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->btnOpenDailySpinScreenPanel();
    if (d.gameObject().ActiveInHierarchy()) d.StartSpinnersWithAds();
    else eng::Log::Warning("An ad-paid spin arrived but the daily spin panel cannot open");
  });
}

using namespace reward;
// Pairs a reward number with a log name and an action. The per-store rewards count up from the
// store 1 constant, so store 3's speed upgrade is kSpeedUpgradeStore1 + 2; the two numbers after
// each such constant are therefore taken. The actions capture nothing and get the engine as an
// argument, which lets the table be constexpr.
constexpr RewardRow kRows[] = {
    {kDailySpin, "daily spin", PaySpin},
    {kDoubleMoney, "double money",
     [](eng::Engine& e) { On<DoubleRVUI>(e, [](DoubleRVUI& d) { d.Min_5_DoubleMoney(); }); }},
    {kCashBriefcase, "cash briefcase",
     [](eng::Engine& e) {
       On<NewUI_Manager>(e, [](NewUI_Manager& hud) { hud.ShowAdForCashReward(); });
     }},
    {kSpeedUpgradeStore1, "speed upgrade, store 1",
     [](eng::Engine& e) {
       On<Speed_Upgrade_Store11>(e, [](Speed_Upgrade_Store11& m) { m.RewardAD_Up_store1(); });
     }},
    {kSpeedUpgradeStore1 + 1, "speed upgrade, store 2",
     [](eng::Engine& e) {
       On<Speed_Upgrad_Store2>(e, [](Speed_Upgrad_Store2& m) { m.Speed_store2(); });
     }},
    {kSpeedUpgradeStore1 + 2, "speed upgrade, store 3",
     [](eng::Engine& e) {
       On<Speed_Upgrad_Store3>(e, [](Speed_Upgrad_Store3& m) { m.Speed_store3(); });
     }},
    {kSpeedBoostStore1, "speed boost, store 1",
     [](eng::Engine& e) { On<UISpeed>(e, [](UISpeed& u) { u.SpeedBoost_Store1(); }); }},
    {kSpeedBoostStore1 + 1, "speed boost, store 2",
     [](eng::Engine& e) { On<UISpeed>(e, [](UISpeed& u) { u.SpeedBoost_Store2(); }); }},
    {kSpeedBoostStore1 + 2, "speed boost, store 3",
     [](eng::Engine& e) { On<UISpeed>(e, [](UISpeed& u) { u.SpeedBoost_Store3(); }); }},
    {kCapacityUpgradeStore1, "capacity upgrade, store 1",
     [](eng::Engine& e) { On<Upgrade_Store1>(e, [](Upgrade_Store1& m) { m.Capacity_store1(); }); }},
    {kCapacityUpgradeStore1 + 1, "capacity upgrade, store 2",
     [](eng::Engine& e) { On<Upgrade_Store2>(e, [](Upgrade_Store2& m) { m.Capacity_store2(); }); }},
    {kCapacityUpgradeStore1 + 2, "capacity upgrade, store 3",
     [](eng::Engine& e) { On<Upgrade_Store3>(e, [](Upgrade_Store3& m) { m.Capacity_store3(); }); }},
    {kHat, "hat",
     [](eng::Engine& e) {
       // Does not go through On, because a scene can hold many hat buttons. The one that counts is
       // the button remembered as the current reward button, and its own rewardno says which hat
       // to give; with none remembered, nothing is paid.
       if (UI_Hats_BtnHandler* b = UI_Hats_BtnHandler::HatscurrentRewardButton(e).get())
         b->Reward_PL_Hats(b->rewardno);
     }},
    {kOutfit, "outfit",
     [](eng::Engine& e) {
       // Chosen the same way as the hat: by the remembered button, not by a search of the scene.
       if (UIButtonHandler* b = UIButtonHandler::currentRewardButton(e).get())
         b->AfterAdRewarD(b->rewardno);
     }},
    {kWatchAdsMoney, "watch-ads money",
     [](eng::Engine& e) { On<NewUI_Manager>(e, [](NewUI_Manager& hud) { hud.GetReward(); }); }},
    {kAwayDouble, "away income doubled",
     [](eng::Engine& e) { On<AwayIncome>(e, [](AwayIncome& away) { away.PayDouble(); }); }},
};
}  // namespace

// The span only views kRows, so callers neither own nor free anything.
std::span<const RewardRow> ShopRewards() { return kRows; }

}  // namespace game
