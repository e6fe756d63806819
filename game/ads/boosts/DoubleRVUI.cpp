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
  // Called again during a boost, this gives the full TotalTimer once more: the run calls off its
  // earlier end, so End fires once, for the latest start.
  run_.Start(*this, timer, TotalTimer, true, RevnueBoostEffect, HolderRev, [this] { End(); });
  // A button still waiting to return must not show during the boost.
  if (buttonRoutine_) StopCoroutine(buttonRoutine_);
  buttonRoutine_ = {};
  eng::SetActive(DoubleRVBtn, false);
}

// Called after the run has hidden the effect and the countdown. With the default 300 s boost and
// the 60 s delay, the button is back 360 s after the boost's latest start.
void DoubleRVUI::End() {
  IsDoubleMoney = false;
  eng::SetActive(DoubleRVBtn, false);
  buttonRoutine_ = StartCoroutine(ButtonRoutine());
}

double DoubleRVUI::TimeLeft() const { return IsDoubleMoney ? run_.TimeLeft(*this) : 0; }

void RegisterDoubleRVUI(eng::ComponentRegistry& r) {
  using Self = DoubleRVUI;
  auto type = r.Register<DoubleRVUI>("DoubleRVUI");
  // The text and the bar sit inside timer, so this helper exposes them as fields of the component
  // itself.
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
