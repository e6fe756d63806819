// The HUD panel controller: which panel opens, and the interstitial hold while one is open.
#include "ads/panels/NewUI_Manager.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include "ads/service/AdsTiming.h"
#include "ads/service/GAdManager.h"
#include "ads/service/RewardNumbers.h"
#include "core/CanvasUiManager.h"
#include "core/GameManager.h"
#include "core/ScreenAdapters.h"
#include "expansion/MoneyEffect.h"
#include "core/WindowOwner.h"

namespace game {

// Panels count only while the HUD object itself is active, so a hidden HUD reports no window.
bool NewUI_Manager::WindowOpen() const {
  return gameObject().ActiveInHierarchy() && !OpenPanels().empty();
}

void NewUI_Manager::Start() {
  SignIn(*this);
  // A pause never outlives its scene: a store starts running.
  SetPaused(false);
  _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
  if (!BriefCash3D.get())
    if (GameManager* ledger = _GameManager.get()) BriefCash3D = ledger->CashBrief;
  // With no panel of its own set, the briefcase offer is the pop-up, so BriefCash closes the same
  // object that btnOpenPopUp_CashBriefcaseRV_Panel opens.
  if (!BriefCashPanel.get()) BriefCashPanel = PopUp_CashBriefcaseRV_Panel;
  // A missing value reads as 0, meaning the buttons were not revealed yet: they start hidden and
  // FeatureReveal brings them in. With 1 both show at once.
  const int opened = engine().prefs().GetInt("Open_new_Fea", 0);
  IsOpenFeature = opened == 1;
  if (IsOpenFeature) {
    eng::SetActive(Spinbtn, true);
    eng::SetActive(Upgradebtn, true);
    return;
  }
  eng::SetActive(Spinbtn, false);
  eng::SetActive(Upgradebtn, false);
  StartCoroutine(FeatureReveal());
}

eng::Routine NewUI_Manager::FeatureReveal() {
  // Written before the waits, so leaving the scene halfway does not repeat the reveal: the next
  // Start shows both buttons at once.
  engine().prefs().SetInt("Open_new_Fea", 1);
  co_await eng::Wait(kUpgradeButtonDelay);
  eng::SetActive(Upgradebtn, true);
  // The waits add up: the upgrade button shows at 20 s and the spin button at 20 + 100 = 120 s.
  co_await eng::Wait(kSpinButtonDelay);
  eng::SetActive(Spinbtn, true);
}

void NewUI_Manager::OpenPanel(eng::Ref<eng::GameObject>& panel) {
  eng::GameObject* p = panel.get();
  if (p) p->SetActive(true);
  if (auto* timing = engine().FindObjectOfType<AdsTiming>()) {
    // The hold is taken for the panel object, which ClosePanel later releases. With no object to
    // hold, the schedule's flag is cleared directly.
    if (p) timing->Hold(p);
    else timing->isTime = false;
  }
}

// Hides the panel, releases its hold and only then asks for an ad, so the panel being closed is
// already gone when the ad is considered. The speed and briefcase pop-ups pass false and close
// without one.
void NewUI_Manager::ClosePanel(eng::Ref<eng::GameObject>& panel, bool interstitial) {
  eng::GameObject* p = panel.get();
  if (p) p->SetActive(false);
  auto* timing = engine().FindObjectOfType<AdsTiming>();
  if (timing) timing->Release(p);
  if (!interstitial) return;
  // Shown once nothing else is open, so it never covers another panel.
  if (timing) timing->RequestInterstitial();
  else if (!AnyWindowOpen(engine()))
    if (GAdManager* ads = GAdManager::inst(engine())) ads->ShowInterstitialAd();
}

void NewUI_Manager::OpenOfferPanel(eng::GameObject* panel) {
  eng::Ref<eng::GameObject> ref(panel);
  OpenPanel(ref);
}

void NewUI_Manager::btnCloseUpgradeMenuPanel() {
  eng::Log::Info("UpgradeMenuPanel++++++++++++++++++++++++++");
  ClosePanel(UpgradeMenuPanel, true);
}

void NewUI_Manager::close_Cut_btn() {
  eng::Log::Info("close");
  // Hidden directly, just as Player_Cust_btn shows it directly: no hold was taken there, so there
  // is none to release.
  eng::SetActive(Custmize_panel, false);
}

void NewUI_Manager::ShowAdForCash() { WatchAdFor(engine(), reward::kCashBriefcase); }

// The pay step of the briefcase ad: DispatchReward calls it for that reward, and it hides the
// model before BriefCash pays and closes the panel.
void NewUI_Manager::ShowAdForCashReward() {
  eng::SetActive(BriefCash3D, false);
  BriefCash();
}

void NewUI_Manager::BriefCash() {
  if (auto* effect = FindCoinBurst(engine())) effect->CoinObjectOn();
  // The money is credited now, so that a scene change during the coin effect cannot lose it.
  if (GameManager* ledger = _GameManager.get()) ledger->AddMoney(kBriefcaseReward);
  ClosePanel(BriefCashPanel, false);
}

void NewUI_Manager::WatchAdsGetReward() { WatchAdFor(engine(), reward::kWatchAdsMoney); }

void NewUI_Manager::GetReward() {
  if (auto* effect = FindCoinBurst(engine())) effect->CoinObjectOn();
  // The ledger is looked up here and not taken from _GameManager, so this payment does not depend
  // on Start having run.
  if (auto* ledger = engine().FindObjectOfType<GameManager>()) ledger->AddMoney(kWatchAdsReward);
}

// The pause state, the time scale and the paused overlay change together: with the overlay on
// screen, a pause that left isPaused behind would make the next toggle pause again.
void NewUI_Manager::SetPaused(bool paused) {
  isPaused = paused;
  engine().time().timeScale = paused ? 0.0f : 1.0f;
  eng::SetActive(PausedPanel, paused);
}

bool NewUI_Manager::TogglePause() {
  SetPaused(!isPaused);
  return isPaused;
}

// Sets the state instead of flipping it, so a second call while paused leaves the game paused.
void NewUI_Manager::GamePause() { SetPaused(true); }

void NewUI_Manager::GameResume() { SetPaused(false); }

std::vector<std::string> NewUI_Manager::OpenPanels() const {
  std::vector<std::string> open;
  // WindowOpen depends on this list, so a new panel field needs an entry here to count as open.
  // BriefCashPanel has none; when it falls back to the briefcase pop-up, that entry already covers
  // it.
  const std::pair<const char*, const eng::Ref<eng::GameObject>*> panels[] = {
      {"WatchAdsPanel", &WatchAdsPanel},
      {"NoAdsPanel", &NoAdsPanel},
      {"SceneLoadPanel", &SceneLoadPanel},
      {"UpgradeMenuPanel", &UpgradeMenuPanel},
      {"CUSTOMIZE_CANVAS_Panel", &CUSTOMIZE_CANVAS_Panel},
      {"DailySpinScreenPanel", &DailySpinScreenPanel},
      {"PopUp_PlayerSpeedRV_Panel", &PopUp_PlayerSpeedRV_Panel},
      {"PopUp_CashBriefcaseRV_Panel", &PopUp_CashBriefcaseRV_Panel},
      {"UpgradePrefab", &UpgradePrefab},
      {"Custmize_panel", &Custmize_panel},
      {"PausedPanel", &PausedPanel}};
  for (const auto& [name, ref] : panels)
    if (const eng::GameObject* p = ref->get(); p && p->ActiveInHierarchy()) open.push_back(name);
  return open;
}


void RegisterNewUI_Manager(eng::ComponentRegistry& r) {
  auto hud = r.Register<NewUI_Manager>("NewUI_Manager");
#define FIELD(name) hud.Field(#name, &NewUI_Manager::name)
  FIELD(UpgradePrefab);
  FIELD(Custmize_panel);
  FIELD(BriefCashPanel);
  FIELD(BriefCash3D);
  FIELD(Spinbtn);
  FIELD(Upgradebtn);
  FIELD(WatchAdsPanel);
  FIELD(NoAdsPanel);
  FIELD(SceneLoadPanel);
  FIELD(UpgradeMenuPanel);
  FIELD(CUSTOMIZE_CANVAS_Panel);
  FIELD(DailySpinScreenPanel);
  FIELD(PopUp_PlayerSpeedRV_Panel);
  FIELD(PopUp_CashBriefcaseRV_Panel);
  FIELD(PausedPanel);
#undef FIELD
// Each name needs a btnOpen and a btnClose method spelled exactly so, or the pasted member does
// not compile. The two notices name their methods differently and are registered one by one below.
#define PANEL_OPS(name) \
  hud.Op("btnOpen" #name, &NewUI_Manager::btnOpen##name).Op("btnClose" #name, &NewUI_Manager::btnClose##name)
  PANEL_OPS(SceneLoadPanel);
  PANEL_OPS(UpgradeMenuPanel);
  PANEL_OPS(CUSTOMIZE_CANVAS_Panel);
  PANEL_OPS(DailySpinScreenPanel);
  PANEL_OPS(PopUp_PlayerSpeedRV_Panel);
  PANEL_OPS(PopUp_CashBriefcaseRV_Panel);
#undef PANEL_OPS
  // The TogglePause operation goes to the void wrapper btnTogglePause, which drops the returned
  // state.
  hud.Op("upgradebtn", &NewUI_Manager::upgradebtn)
      .Op("Player_Cust_btn", &NewUI_Manager::Player_Cust_btn)
      .Op("close_Cut_btn", &NewUI_Manager::close_Cut_btn)
      .Op("ShowAdForCash", &NewUI_Manager::ShowAdForCash)
      .Op("WatchAdsGetReward", &NewUI_Manager::WatchAdsGetReward)
      .Op("OpenWatchAdsNotice", &NewUI_Manager::OpenWatchAdsNotice)
      .Op("OpenNoAdsNotice", &NewUI_Manager::OpenNoAdsNotice)
      .Op("CloseWatchAdsNotice", &NewUI_Manager::CloseWatchAdsNotice)
      .Op("CloseNoAdsNotice", &NewUI_Manager::CloseNoAdsNotice)
      .Op("TogglePause", &NewUI_Manager::btnTogglePause)
      .Op("GamePause", &NewUI_Manager::GamePause)
      .Op("GameResume", &NewUI_Manager::GameResume);
}

}  // namespace game
