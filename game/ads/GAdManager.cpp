/*
 * Turns a watch-ad press into either an ad or the HUD's no-ads notice, and registers the service
 * and the HUD's panels under the names scenes use to reach them.
 */
#include "ads/GAdManager.h"

#include "ads/NewUI_Manager.h"

namespace game {

eng::Ref<GAdManager> GAdManager::inst;

bool WatchAdFor(eng::Engine& engine, int rewardNo) {
  GAdManager* ads = GAdManager::inst.get();
  // A missing service counts the same as no ad ready, so both cases lead to the notice below.
  if (ads && ads->RewardedReady()) {
    ads->Reward1(rewardNo);
    return true;
  }
  if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->OpenNoAdsNotice();
  return false;
}

void RegisterAds(eng::ComponentRegistry& r) {
  r.Register<GAdManager>("GAdManager");
  auto hud = r.Register<NewUI_Manager>("NewUI_Manager");
// The macro stringizes the member name, so renaming a member also renames its scene field.
#define PANEL(name) hud.Field(#name, &NewUI_Manager::name)
  PANEL(WatchAdsPanel);
  PANEL(NoAdsPanel);
  PANEL(SceneLoadPanel);
  PANEL(UpgradeMenuPanel);
  PANEL(CUSTOMIZE_CANVAS_Panel);
  PANEL(DailySpinScreenPanel);
  PANEL(PopUp_PlayerSpeedRV_Panel);
  PANEL(PopUp_CashBriefcaseRV_Panel);
#undef PANEL
#define PANEL_OPS(name) \
  hud.Op("btnOpen" #name, &NewUI_Manager::btnOpen##name).Op("btnClose" #name, &NewUI_Manager::btnClose##name)
  PANEL_OPS(SceneLoadPanel);
  PANEL_OPS(UpgradeMenuPanel);
  PANEL_OPS(CUSTOMIZE_CANVAS_Panel);
  PANEL_OPS(DailySpinScreenPanel);
  PANEL_OPS(PopUp_PlayerSpeedRV_Panel);
  PANEL_OPS(PopUp_CashBriefcaseRV_Panel);
#undef PANEL_OPS
}

}  // namespace game
