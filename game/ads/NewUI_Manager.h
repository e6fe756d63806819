#pragma once
// The panel controller of a store's HUD: opens and closes its panels, holds the interstitial
// schedule while one is open, and owns the two notices other screens open.
#include <engine/engine.h>
#include <engine/ref.h>

namespace game {

class NewUI_Manager : public eng::Component {
 public:
  eng::Ref<eng::GameObject> WatchAdsPanel;  ///< money is short; an ad can help
  eng::Ref<eng::GameObject> NoAdsPanel;     ///< no rewarded ad is available

  void OpenWatchAdsNotice() {
    if (auto* p = WatchAdsPanel.get()) p->SetActive(true);
  }
  void OpenNoAdsNotice() {
    if (auto* p = NoAdsPanel.get()) p->SetActive(true);
  }
};

}  // namespace game
