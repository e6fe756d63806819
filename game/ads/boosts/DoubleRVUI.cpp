// The double-money boost: its watch-ad button, its run and its end.
#include "ads/boosts/DoubleRVUI.h"

#include "ads/service/GAdManager.h"
#include "ads/service/RewardNumbers.h"

namespace game {

void DoubleRVUI::Start() { buttonRoutine_ = StartCoroutine(ButtonRoutine()); }

eng::Routine DoubleRVUI::ButtonRoutine() {
  co_await eng::Wait(kButtonDelay);
  eng::SetActive(DoubleRVBtn, true);
}

void DoubleRVUI::WatchAD_2x() { WatchAdFor(engine(), reward::kDoubleMoney); }

void DoubleRVUI::Min_5_DoubleMoney() {
  IsDoubleMoney = true;
  eng::SetActive(RevnueBoostEffect, true);
  eng::SetActive(HolderRev, true);
  StartTimer();
  // A boost started while one runs gets its full length: the earlier end must not cut it short,
  // and a button still waiting to return must not show during it.
  if (endRoutine_) StopCoroutine(endRoutine_);
  if (buttonRoutine_) StopCoroutine(buttonRoutine_);
  buttonRoutine_ = {};
  endsAt_ = engine().time().time + TotalTimer;
  endRoutine_ = StartCoroutine(EndRoutine());
  eng::SetActive(DoubleRVBtn, false);
}

eng::Routine DoubleRVUI::EndRoutine() {
  co_await eng::Wait(TotalTimer);
  IsDoubleMoney = false;
  eng::SetActive(RevnueBoostEffect, false);
  eng::SetActive(DoubleRVBtn, false);
  eng::SetActive(HolderRev, false);
  endRoutine_ = {};
  buttonRoutine_ = StartCoroutine(ButtonRoutine());
}

double DoubleRVUI::TimeLeft() const {
  if (!IsDoubleMoney) return 0;
  const double left = endsAt_ - engine().time().time;
  return left > 0 ? left : 0;
}

void RegisterDoubleRVUI(eng::ComponentRegistry& r) {
  using Self = DoubleRVUI;
  auto type = r.Register<DoubleRVUI>("DoubleRVUI");
  CountdownFields(type, &Self::timer);
  type
      .Field("DoubleRVBtn", &Self::DoubleRVBtn)
      .Field("HolderRev", &Self::HolderRev)
      .Field("RevnueBoostEffect", &Self::RevnueBoostEffect)
      .Field("IsDoubleMoney", &Self::IsDoubleMoney)
      .Field("TotalTimer", &Self::TotalTimer)
      .Op("WatchAD_2x", &Self::WatchAD_2x)
      .Op("Min_5_DoubleMoney", &Self::Min_5_DoubleMoney)
      .Op("Money_2X", &Self::Money_2X)
      .Op("StartTimer", &Self::StartTimer)
      .Op("UpdateTimer", &Self::UpdateTimer)
      .Op("UpdateTimerText", &Self::UpdateTimerText);
}

}  // namespace game
