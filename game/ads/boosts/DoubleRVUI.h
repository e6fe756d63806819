#pragma once
// The double-money boost: after a rewarded ad every customer pays two notes per item for
// TotalTimer seconds, with a countdown on the HUD. Its offer button shows 60 s after the store
// starts and again 60 s after each boost ends.
#include <engine/engine.h>
#include <engine/registry.h>

#include "ads/boosts/GameTimer.h"
#include "core/BoostState.h"

namespace game {

class DoubleRVUI : public DoubleMoneyState {
 public:
  static constexpr double kButtonDelay = 60;

  eng::Ref<eng::GameObject> DoubleRVBtn;        ///< the watch-ad button
  eng::Ref<eng::GameObject> HolderRev;          ///< the countdown, shown while the boost runs
  eng::Ref<eng::GameObject> RevnueBoostEffect;  ///< shown while the boost runs
  float TotalTimer = 300;                       ///< boost length, seconds
  Countdown timer;

  /// Watch-ad button: a rewarded ad for reward 2, or the no-ads notice.
  void WatchAD_2x();
  /// Starts (or restarts) the boost; the reward of the ad.
  void Min_5_DoubleMoney();
  void Money_2X() { Min_5_DoubleMoney(); }
  void StartTimer() { timer.Start(*this, TotalTimer, true); }
  void UpdateTimer() { timer.Tick(*this); }
  void UpdateTimerText() { timer.UpdateText(); }
  /// Seconds the running boost has left (0 when none runs).
  double TimeLeft() const;

  void Start() override;

 private:
  eng::Routine ButtonRoutine();
  /// The boost is over: its button comes back after the delay.
  void End();
  eng::RoutineId buttonRoutine_;
  BoostRun run_;
};

void RegisterDoubleRVUI(eng::ComponentRegistry& r);

}  // namespace game
