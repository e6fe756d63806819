/*
 * Two endless coroutines, started together and sharing no state, each wait, show their own object
 * briefly and hide it again.
 */
#include "upgrades/New_Features.h"

#include "ads/UISpeed.h"

namespace game {

namespace {
// An empty reference is skipped, so the loops run on without their object.
void Show(eng::Ref<eng::GameObject>& o, bool on) {
  if (eng::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

void New_Features::Start() {
  StartCoroutine(CashOpen());
  StartCoroutine(ShoesOpen());
}

eng::Routine New_Features::CashOpen() {
  for (;;) {
    co_await eng::Wait(60);
    Show(CashBrief, true);
    co_await eng::Wait(5);
    Show(CashBrief, false);
  }
}

eng::Routine New_Features::ShoesOpen() {
  for (;;) {
    // A scene without the speed boost counts as no boost running, so the offer keeps coming.
    const UISpeed* boost = engine().FindObjectOfType<UISpeed>();
    // Sampled once per round: a boost running now delays the offer by 150 + 15 = 165 instead of
    // 15, even if it ends during the wait.
    if (boost && boost->isSpeed) {
      co_await eng::Wait(150);
      co_await eng::Wait(15);
    } else {
      co_await eng::Wait(15);
    }
    Show(RVPlayerSpeed, true);
    co_await eng::Wait(10);
    Show(RVPlayerSpeed, false);
  }
}

void RegisterNewFeatures(eng::ComponentRegistry& r) {
  r.Register<New_Features>("New_Features")
      .Field("CashBrief", &New_Features::CashBrief)
      .Field("RVPlayerSpeed", &New_Features::RVPlayerSpeed);
}

}  // namespace game
