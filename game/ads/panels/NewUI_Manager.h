#pragma once
// The panel controller of a store's HUD: opens and closes its panels, holds the interstitial
// schedule while one is open, owns the two notices other screens open, reveals the feature buttons
// during the first minutes, pauses the game and pays the briefcase and watch-ads rewards.
#include <engine/engine.h>
#include <engine/registry.h>

#include <string>
#include <utility>
#include <vector>

#include "core/WindowOwner.h"

namespace game {

class GameManager;

class NewUI_Manager : public eng::Component, public WindowOwner {
 public:
  bool WindowOpen() const override;  ///< a panel of this HUD is open
  eng::Ref<GameManager> _GameManager;
  eng::Ref<eng::GameObject> UpgradePrefab;
  eng::Ref<eng::GameObject> Custmize_panel;
  eng::Ref<eng::GameObject> BriefCashPanel;  ///< the briefcase offer; closed when its reward is paid
  eng::Ref<eng::GameObject> BriefCash3D;     ///< the briefcase model (the ledger's CashBrief when unset)
  bool IsOpenFeature = false;
  eng::Ref<eng::GameObject> Spinbtn;
  eng::Ref<eng::GameObject> Upgradebtn;
  eng::Ref<eng::GameObject> WatchAdsPanel;  ///< money is short; an ad can help
  eng::Ref<eng::GameObject> NoAdsPanel;     ///< no rewarded ad is available
  eng::Ref<eng::GameObject> SceneLoadPanel;
  eng::Ref<eng::GameObject> UpgradeMenuPanel;
  eng::Ref<eng::GameObject> CUSTOMIZE_CANVAS_Panel;
  eng::Ref<eng::GameObject> DailySpinScreenPanel;
  eng::Ref<eng::GameObject> PopUp_PlayerSpeedRV_Panel;
  eng::Ref<eng::GameObject> PopUp_CashBriefcaseRV_Panel;
  eng::Ref<eng::GameObject> PausedPanel;  ///< shown while paused, with its resume button
  bool isPaused = false;

  static constexpr double kUpgradeButtonDelay = 20;
  static constexpr double kSpinButtonDelay = 100;
  static constexpr double kBriefcasePayDelay = 1.5;
  static constexpr int kBriefcaseReward = 200;
  static constexpr int kWatchAdsReward = 100;

  void OpenWatchAdsNotice() { eng::SetActive(WatchAdsPanel, true); }
  void OpenNoAdsNotice() { eng::SetActive(NoAdsPanel, true); }
  void CloseWatchAdsNotice() { eng::SetActive(WatchAdsPanel, false); }
  void CloseNoAdsNotice() { eng::SetActive(NoAdsPanel, false); }

  void btnOpenSceneLoadPanel() { OpenPanel(SceneLoadPanel); }
  void btnCloseSceneLoadPanel() { ClosePanel(SceneLoadPanel, true); }
  void btnOpenUpgradeMenuPanel() { OpenPanel(UpgradeMenuPanel); }
  void btnCloseUpgradeMenuPanel();
  void btnOpenCUSTOMIZE_CANVAS_Panel() { OpenPanel(CUSTOMIZE_CANVAS_Panel); }
  void btnCloseCUSTOMIZE_CANVAS_Panel() { ClosePanel(CUSTOMIZE_CANVAS_Panel, true); }
  void btnOpenDailySpinScreenPanel() { OpenPanel(DailySpinScreenPanel); }
  void btnCloseDailySpinScreenPanel() { ClosePanel(DailySpinScreenPanel, true); }
  void btnOpenPopUp_PlayerSpeedRV_Panel() { OpenPanel(PopUp_PlayerSpeedRV_Panel); }
  void btnClosePopUp_PlayerSpeedRV_Panel() { ClosePanel(PopUp_PlayerSpeedRV_Panel, false); }
  void btnOpenPopUp_CashBriefcaseRV_Panel() { OpenPanel(PopUp_CashBriefcaseRV_Panel); }
  void btnClosePopUp_CashBriefcaseRV_Panel() { ClosePanel(PopUp_CashBriefcaseRV_Panel, false); }

  /// An offer panel opened by a pickup touch: shown and holding the schedule like the HUD's own.
  void OpenOfferPanel(eng::GameObject* panel);

  void upgradebtn() { eng::SetActive(UpgradePrefab, true); }
  void Player_Cust_btn() { eng::SetActive(Custmize_panel, true); }
  void close_Cut_btn();
  void ShowAdForCash();
  void ShowAdForCashReward();
  void BriefCash();
  void WatchAdsGetReward();
  void GetReward();
  bool TogglePause();
  void GamePause();
  void GameResume();
  void btnTogglePause() { TogglePause(); }

  /// The panels among the fields above that are open now, by field name.
  std::vector<std::string> OpenPanels() const;

  void Start() override;

 private:
  void OpenPanel(eng::Ref<eng::GameObject>& panel);
  void ClosePanel(eng::Ref<eng::GameObject>& panel, bool interstitial);
  eng::Routine FeatureReveal();
  void SetPaused(bool paused);
};

void RegisterNewUI_Manager(eng::ComponentRegistry& r);

}  // namespace game
