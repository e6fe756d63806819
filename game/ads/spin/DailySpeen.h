#pragma once
// The daily prize wheel: one free spin per cooldown (12 hours), or a spin at any time after a
// rewarded ad. The wheel turns for spinDuration seconds of real time; the spinner that stops
// within 30 degrees of the top is the prize, claimed on the result screen through the HUD's coin
// burst. The claim time is saved as UTC text (ISO 8601), so the cooldown survives restarts and
// does not depend on the device's region or time zone.
#include <engine/audio.h>
#include <engine/clock.h>
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <optional>
#include <string>
#include <vector>

namespace game {

/// "yyyy-MM-ddTHH:mm:ssZ" in UTC, and back; anything else reads as nothing.
std::string FormatUtcTime(eng::LocalClock::TimePoint moment);
std::optional<eng::LocalClock::TimePoint> ParseUtcTime(const std::string& text);
/// "{0:D2}:{1:D2}:{2:D2}" of the hours (whole days left out), minutes and seconds of `seconds`.
std::string SpinCooldownText(double seconds);

class DailySpeen : public eng::Component {
 public:
  static constexpr const char* FreeSpinTimeKey = "LastFreeSpinTime";
  static constexpr float kTurnRate = 500;  ///< degrees per second while spinning

  eng::Ref<eng::Text> resultText;
  eng::Ref<eng::GameObject> Wheel;
  eng::Ref<eng::GameObject> RewardScreen;               ///< the result screen with its claim button
  std::vector<eng::Ref<eng::GameObject>> rewardList;    ///< prize display per sector
  std::vector<eng::Ref<eng::GameObject>> spinners;      ///< one turning sector per prize
  float spinDuration = 3;
  eng::Ref<eng::Button> spinButton;
  eng::Ref<eng::Button> RV_Spinbtn;
  eng::Ref<eng::Button> Free_SpinBtn;
  eng::Ref<eng::AudioSource> audioSource;
  eng::Ref<eng::Text> timerText;
  float cooldownTime = 43200;
  float wheelRadius = 230;  ///< where the sector labels sit around the wheel's centre (canvas units)
  bool isSpinning = false;
  int winno = -1;  ///< prize of the last winning spin, -1 once paid
  eng::LocalClock::TimePoint endTime{};
  bool isCooldownActive = false;

  /// Money paid for a prize number (0 for 6 and above).
  static int PrizeMoney(int prize);
  /// Seconds until the free spin is back, from the saved claim time (0 when free).
  static double CooldownLeft(eng::Engine& engine, float cooldown);

  void StartSpinners();
  void RV_SpinBtn();
  void StartSpinnersWithAds();
  void WatchSpin() { StartSpinnersWithAds(); }
  void SpinWinClaim();
  void PlaySound();
  void UpdateSpinButtonState();
  bool ClaimPending() const { return claiming_; }

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void ReadCooldown();
  eng::Routine ResultRoutine();
  eng::Routine ClaimRoutine();
  void PayClaim();
  void LayOutSpinners();
  bool claiming_ = false;
};

void RegisterDailySpeen(eng::ComponentRegistry& registry);

}  // namespace game
