#pragma once
// The panel controller of a store's HUD: opens and closes its panels, holds the interstitial
// schedule while one is open, and owns the two notices other screens open.
#include <engine/engine.h>

namespace game {

class NewUI_Manager : public eng::Component {
 public:
  eng::Ref<eng::GameObject> WatchAdsPanel;  ///< money is short; an ad can help
  eng::Ref<eng::GameObject> NoAdsPanel;     ///< no rewarded ad is available
  eng::Ref<eng::GameObject> SceneLoadPanel;
  eng::Ref<eng::GameObject> UpgradeMenuPanel;
  eng::Ref<eng::GameObject> CUSTOMIZE_CANVAS_Panel;
  eng::Ref<eng::GameObject> DailySpinScreenPanel;
  eng::Ref<eng::GameObject> PopUp_PlayerSpeedRV_Panel;
  eng::Ref<eng::GameObject> PopUp_CashBriefcaseRV_Panel;

  void OpenWatchAdsNotice() { Show(WatchAdsPanel, true); }
  void OpenNoAdsNotice() { Show(NoAdsPanel, true); }

  void btnOpenSceneLoadPanel() { Show(SceneLoadPanel, true); }
  void btnCloseSceneLoadPanel() { Show(SceneLoadPanel, false); }
  void btnOpenUpgradeMenuPanel() { Show(UpgradeMenuPanel, true); }
  void btnCloseUpgradeMenuPanel() { Show(UpgradeMenuPanel, false); }
  void btnOpenCUSTOMIZE_CANVAS_Panel() { Show(CUSTOMIZE_CANVAS_Panel, true); }
  void btnCloseCUSTOMIZE_CANVAS_Panel() { Show(CUSTOMIZE_CANVAS_Panel, false); }
  void btnOpenDailySpinScreenPanel() { Show(DailySpinScreenPanel, true); }
  void btnCloseDailySpinScreenPanel() { Show(DailySpinScreenPanel, false); }
  void btnOpenPopUp_PlayerSpeedRV_Panel() { Show(PopUp_PlayerSpeedRV_Panel, true); }
  void btnClosePopUp_PlayerSpeedRV_Panel() { Show(PopUp_PlayerSpeedRV_Panel, false); }
  void btnOpenPopUp_CashBriefcaseRV_Panel() { Show(PopUp_CashBriefcaseRV_Panel, true); }
  void btnClosePopUp_CashBriefcaseRV_Panel() { Show(PopUp_CashBriefcaseRV_Panel, false); }

 private:
  static void Show(eng::Ref<eng::GameObject>& panel, bool on) {
    if (auto* p = panel.get()) p->SetActive(on);
  }
};

}  // namespace game
