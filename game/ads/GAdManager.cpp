#include "ads/GAdManager.h"

#include "ads/NewUI_Manager.h"

namespace game {

eng::Ref<GAdManager> GAdManager::inst;

bool WatchAdFor(eng::Engine& engine, int rewardNo) {
  GAdManager* ads = GAdManager::inst.get();
  if (ads && ads->RewardedReady()) {
    ads->Reward1(rewardNo);
    return true;
  }
  if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->OpenNoAdsNotice();
  return false;
}

void RegisterAds(eng::ComponentRegistry& r) {
  r.Register<GAdManager>("GAdManager");
  r.Register<NewUI_Manager>("NewUI_Manager")
      .Field("WatchAdsPanel", &NewUI_Manager::WatchAdsPanel)
      .Field("NoAdsPanel", &NewUI_Manager::NoAdsPanel);
}

}  // namespace game
