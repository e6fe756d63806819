#pragma once
// When a full-screen interstitial interrupts play: a play interval that shortens over the player's
// lifetime (120 s, 90 s, then 30 s), a visible 5-second countdown, then the ad. Open panels hold
// the schedule: each holds it until it closes, however it closes, and the schedule runs again only
// when none is left open. No full-screen ad starts while any panel, window or notice is open.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <vector>

namespace game {

class GAdManager;

class AdsTiming : public eng::Component {
 public:
  eng::Ref<eng::Text> txtTime;     ///< the countdown's whole seconds
  eng::Ref<eng::Text> txtMessage;  ///< the notice beside it
  float adTimer = 0;
  float countdownTimer = 0;
  bool isCountdownActive = false;
  bool isAdScheduled = false;
  int count = 0;
  eng::Ref<GAdManager> adsManager;
  bool isTime = false;  ///< the schedule runs only while set; see Hold/Release

  /// 120 s for 0, 90 s for 1, 30 s for anything else (the defaults, without an ad id document).
  static float GetAdDelay(int adCount);
  /// The wait for `adCount` under the ad service's pacing (the defaults without a service).
  float AdDelay(int adCount) const;
  static constexpr float kCountdownSeconds = 5;

  /// `panel` opened: the schedule holds until it closes (opening it again adds nothing).
  void Hold(eng::GameObject* panel);
  /// `panel` closed: its hold ends; the schedule runs again once no panel holds it.
  void Release(eng::GameObject* panel);
  int Holds() const { return int(holds_.size()); }
  /// A panel's close asks for an interstitial: shown at once if nothing else is open, else as
  /// soon as the last panel, window or notice closes.
  void RequestInterstitial();
  bool InterstitialWaiting() const { return interstitialWaiting_; }
  bool Cooling() const { return cooling_; }

  void Start() override;
  void Update() override;

 private:
  void Refresh();
  void PruneClosedPanels();
  void ServeWaitingInterstitial();
  eng::Routine CoolDown();
  void ShowTexts(bool on);
  /// Sets adTimer to a full wait for the current count.
  void RestartInterval();
  /// The document arrived after the interval began: the interval moves by the change in its wait.
  void FollowPacing();
  std::vector<eng::Ref<eng::GameObject>> holds_;
  float intervalWait_ = 0;  ///< the wait adTimer was last set from
  bool cooling_ = false;
  bool interstitialWaiting_ = false;
};

void RegisterAdsTiming(eng::ComponentRegistry& r);

}  // namespace game
