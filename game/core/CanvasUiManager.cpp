// The store HUD's money label, drag hint and settings window.
#include "core/CanvasUiManager.h"

#include <engine/prefs.h>

#include "core/OlderAds.h"
#include "core/SavedKeys.h"

namespace game {

// Puts the balance on the HUD label, serves the canvas buttons and retires the drag hint. One
// saved key carries the hint from run to run: Update writes it at the first pointer hold, and
// Start removes the hint at once when the key is there. Ad requests go through OlderAds and are
// skipped while its slot is empty.
void CanvasUiManager::SetMoneyText(int amount) {
  if (auto* label = collectedMoney.get()) label->text = "$" + std::to_string(amount);
}

void CanvasUiManager::Reload() {
  if (OlderAdRequests* ads = OlderAds(engine())) ads->ShowInterstitialAd();
  engine().LoadScene(engine().ActiveSceneBuildIndex());
}

void CanvasUiManager::GetRewardCash() {
  if (OlderAdRequests* ads = OlderAds(engine())) ads->ShowRewardVideo();
}

void CanvasUiManager::OpenSettingsWindow() {
  if (OlderAdRequests* ads = OlderAds(engine())) ads->ShowInterstitialAd();
  if (auto* panel = settingsPanel.get()) panel->SetActive(true);
}

// ActiveInHierarchy takes the parents into account, so an active panel under a hidden one still
// counts as closed; an empty panel reference does too.
bool CanvasUiManager::WindowOpen() const {
  const eng::GameObject* settings = settingsPanel.get();
  return gameObject().ActiveInHierarchy() && settings && settings->ActiveInHierarchy();
}

void CanvasUiManager::Start() {
  SignIn(*this);
  if (engine().prefs().HasKey(keys::DragWindow))
    if (auto* hint = dragToMoveWindow.get()) engine().Destroy(hint);
}

void CanvasUiManager::Update() {
  auto* hint = dragToMoveWindow.get();
  // The mark check keeps a held pointer from saving the key and destroying the same hint again
  // before the engine has removed it.
  if (engine().input().PointerHeld() && hint && !hint->IsMarkedForDestroy()) {
    engine().prefs().SetString(keys::DragWindow, "");
    engine().Destroy(hint);
  }
}

void RegisterCanvasUiManager(eng::ComponentRegistry& r) {
  r.Register<CanvasUiManager>("CanvasUiManager")
      .Field("collectedMoney", &CanvasUiManager::collectedMoney)
      .Field("dragToMoveWindow", &CanvasUiManager::dragToMoveWindow)
      .Field("settingsPanel", &CanvasUiManager::settingsPanel)
      .Op("Reload", &CanvasUiManager::Reload)
      .Op("GetRewardCash", &CanvasUiManager::GetRewardCash)
      .Op("OpenSettingsWindow", &CanvasUiManager::OpenSettingsWindow);
}

}  // namespace game
