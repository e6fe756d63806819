#pragma once
// The timed speed boost: after a rewarded ad the store's shopkeeper walks at Max_Speed for
// TotalTimer seconds, with a countdown on the HUD; at the end the store's saved walking speed
// comes back (an upgrade bought meanwhile included). One component serves whichever store it is
// in through store-numbered operations.
#include <engine/engine.h>
#include <engine/registry.h>

#include "ads/boosts/GameTimer.h"
#include "core/BoostState.h"

namespace game {

class UISpeed : public SpeedBoostState {
 public:
  eng::Ref<eng::GameObject> RVSpeedBtn;       ///< a watch-ad button, hidden once a boost starts
  eng::Ref<eng::GameObject> HolderPlBtn;      ///< the countdown, shown while the boost runs
  eng::Ref<eng::GameObject> Player_Sp_panel;  ///< the speed offer panel, closed when a boost starts
  float Max_Speed = 30;
  float TotalTimer = 300;
  eng::Ref<eng::GameObject> Speed_Effect;
  float Normal_Speed1 = 17, Normal_Speed2 = 17, Normal_Speed3 = 17;
  Countdown timer;

  void WatchAD_SpeedBoost_Store1();
  void WatchAD_SpeedBoost_Store2();
  void WatchAD_SpeedBoost_Store3();
  /// The rewards of the ads (7, 8, 9).
  void SpeedBoost_Store1() { Min_5_SpeedBtn_store1(); }
  void SpeedBoost_Store2() { Min_5_SpeedBtn_store2(); }
  void SpeedBoost_Store3() { Min_5_SpeedBtn_store3(); }
  void Min_5_SpeedBtn_store1() { StartBoost(1); }
  void Min_5_SpeedBtn_store2() { StartBoost(2); }
  void Min_5_SpeedBtn_store3() { StartBoost(3); }
  void StartTimer() { timer.Start(*this, TotalTimer, false); }
  void UpdateTimer() { timer.Tick(*this); }
  void UpdateTimerText() { timer.UpdateText(); }

  /// The store whose boost runs (0 when none).
  int BoostedStore() const { return isSpeed ? boosted_ : 0; }
  /// Seconds the running boost has left (0 when none runs).
  double TimeLeft() const;

  void Start() override;

 private:
  void StartBoost(int store);
  /// The boost of `store` is over: its shopkeeper walks at the saved speed again.
  void End(int store);
  float& NormalSpeed(int store) { return store == 1 ? Normal_Speed1 : store == 2 ? Normal_Speed2 : Normal_Speed3; }
  BoostRun run_;
  int boosted_ = 0;
};

void RegisterUISpeed(eng::ComponentRegistry& r);

}  // namespace game
