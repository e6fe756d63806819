// The two offer cycles (cash and speed) as routines.
#include "ads/offers/New_Features.h"

#include "ads/boosts/UISpeed.h"

namespace game {

void New_Features::Start() {
  StartCoroutine(CashOpen());
  StartCoroutine(ShoesOpen());
}

eng::Routine New_Features::CashOpen() {
  for (;;) {
    co_await eng::Wait(60);
    eng::SetActive(CashBrief, true);
    co_await eng::Wait(5);
    eng::SetActive(CashBrief, false);
  }
}

eng::Routine New_Features::ShoesOpen() {
  for (;;) {
    // A scene without the speed boost counts as no boost running, so the offer keeps coming.
    const UISpeed* boost = engine().FindObjectOfType<UISpeed>();
    if (boost && boost->isSpeed) {
      co_await eng::Wait(150);
      co_await eng::Wait(15);
    } else {
      co_await eng::Wait(15);
    }
    eng::SetActive(RVPlayerSpeed, true);
    co_await eng::Wait(10);
    eng::SetActive(RVPlayerSpeed, false);
  }
}

void RegisterNewFeatures(eng::ComponentRegistry& r) {
  r.Register<New_Features>("New_Features")
      .Field("CashBrief", &New_Features::CashBrief)
      .Field("RVPlayerSpeed", &New_Features::RVPlayerSpeed);
}

}  // namespace game
