// The interstitial schedule: the play interval, holds by open panels and the cool-down.
#include "ads/service/AdsTiming.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <cmath>

#include "ads/panels/NewUI_Manager.h"
#include "ads/service/GAdManager.h"

namespace game {

float AdsTiming::GetAdDelay(int adCount) { return InterstitialPacing{}.Delay(adCount); }

float AdsTiming::AdDelay(int adCount) const {
  const GAdManager* ads = adsManager.get();
  return ads ? ads->pacing.Delay(adCount) : GetAdDelay(adCount);
}

void AdsTiming::RestartInterval() {
  intervalWait_ = AdDelay(count);
  adTimer = intervalWait_;
}

void AdsTiming::FollowPacing() {
  const float wait = AdDelay(count);
  if (wait == intervalWait_) return;
  adTimer += wait - intervalWait_;
  intervalWait_ = wait;
}

void AdsTiming::Start() {
  count = engine().prefs().GetInt("count", 0);
  // Found by type, that is the live service (a later scene's own copy stays inert).
  if (GAdManager* service = GAdManager::inst(engine())) adsManager = eng::Ref<GAdManager>(service);
  else adsManager = eng::Ref<GAdManager>(engine().FindObjectOfType<GAdManager>());
  RestartInterval();
  holds_.clear();
  cooling_ = false;
  interstitialWaiting_ = false;
  isTime = true;
}

void AdsTiming::Hold(eng::GameObject* panel) {
  if (!panel) return;
  const bool held = std::any_of(holds_.begin(), holds_.end(), [&](const auto& r) { return r.get() == panel; });
  if (!held) holds_.emplace_back(panel);
  isTime = false;  // touching an open panel's pickup again holds it again
  Refresh();
}

void AdsTiming::Release(eng::GameObject* panel) {
  holds_.erase(std::remove_if(holds_.begin(), holds_.end(), [&](const auto& r) { return !r.get() || r.get() == panel; }),
               holds_.end());
  Refresh();
}

void AdsTiming::Refresh() { isTime = holds_.empty() && !cooling_; }

void AdsTiming::PruneClosedPanels() {
  // A panel closed by any path (a reward paid, a scene's own button) no longer holds the schedule.
  const auto before = holds_.size();
  holds_.erase(std::remove_if(holds_.begin(), holds_.end(),
                              [](const auto& r) {
                                const eng::GameObject* p = r.get();
                                return !p || !p->ActiveInHierarchy();
                              }),
               holds_.end());
  if (holds_.size() != before) Refresh();
}

void AdsTiming::ShowTexts(bool on) {
  if (auto* t = txtTime.get()) t->gameObject().SetActive(on);
  if (auto* t = txtMessage.get()) t->gameObject().SetActive(on);
}

eng::Routine AdsTiming::CoolDown() {
  co_await eng::Wait(1);
  cooling_ = false;
  Refresh();  // a panel opened meanwhile keeps holding
}

void AdsTiming::RequestInterstitial() {
  interstitialWaiting_ = true;
  ServeWaitingInterstitial();
}

void AdsTiming::ServeWaitingInterstitial() {
  if (!interstitialWaiting_ || AnyWindowOpen(engine())) return;
  GAdManager* ads = GAdManager::inst(engine());
  if (ads && ads->RewardedOnScreen()) return;  // after the rewarded ad, not on top of it
  interstitialWaiting_ = false;
  if (ads) ads->ShowInterstitialAd();
}

void AdsTiming::Update() {
  PruneClosedPanels();
  ServeWaitingInterstitial();
  // The settings window, the stores menu, a hiring window or a notice holds the schedule too.
  if (!isTime || AnyWindowOpen(engine())) return;
  const float dt = engine().time().deltaTime;
  if (!isAdScheduled) {
    FollowPacing();
    adTimer -= dt;
    if (adTimer <= 0) {
      GAdManager* ads = adsManager.get();
      if (ads && ads->InterstitialReady()) {
        countdownTimer = kCountdownSeconds;
        isCountdownActive = true;
        isAdScheduled = true;
        ShowTexts(true);
        if (auto* t = txtTime.get()) t->text = std::to_string(int(kCountdownSeconds));
        return;
      }
      eng::Log::Info("Ad not ready or no internet.");
      ShowTexts(false);
      RestartInterval();
    }
  } else if (isCountdownActive) {
    countdownTimer -= dt;
    if (auto* t = txtTime.get()) t->text = std::to_string(int(std::ceil(countdownTimer)));
    if (countdownTimer <= 0) {
      if (GAdManager* ads = GAdManager::inst(engine())) ads->ShowInterstitialAd();
      ShowTexts(false);
      ++count;
      engine().prefs().SetInt("count", count);
      isCountdownActive = false;
      isAdScheduled = false;
      RestartInterval();
      cooling_ = true;
      Refresh();
      StartCoroutine(CoolDown());
    }
  }
}

void RegisterAdsTiming(eng::ComponentRegistry& r) {
  r.Register<AdsTiming>("AdsTiming")
      .Field("txtTime", &AdsTiming::txtTime)
      .Field("txtMessage", &AdsTiming::txtMessage);
}

}  // namespace game
