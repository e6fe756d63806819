// The HUD countdowns: start, the once-a-second step and the text.
#include "ads/boosts/GameTimer.h"

#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr const char* kTickCall = "UpdateTimer";  // the countdown's once-a-second step
}  // namespace

std::string CountdownText(float seconds) {
  if (!(seconds > 0)) seconds = 0;  // a negative or NaN time shows as over
  const long whole = long(std::floor(seconds));
  char text[32];
  // Both parts are cut, not rounded: 125.9 gives 125, then 2 and 5, shown as 02m:05s. Minutes do
  // not roll into hours, so 3600 shows as 60m:00s.
  std::snprintf(text, sizeof text, "%02ldm:%02lds", whole / 60, whole % 60);
  return text;
}

void Countdown::Start(eng::Component& owner, float total, bool fillBar) {
  // Without this a restart could leave two repeating calls, each taking a second off per second.
  owner.CancelInvoke(kTickCall);
  total_ = total;
  isGameActive = true;
  currentTime = total;
  if (fillBar)
    if (eng::Image* bar = timerFillImage.get()) bar->fillAmount = 1;
  UpdateText();
  owner.InvokeRepeating(kTickCall, 1, 1, [this, &owner] { Tick(owner); });
}

void Countdown::Tick(eng::Component& owner) {
  if (!isGameActive) return;
  currentTime -= 1;
  // A length that is not whole ends on the clamp: 2.5 goes 1.5, 0.5, then -0.5, which becomes 0.
  if (currentTime <= 0) {
    currentTime = 0;
    isGameActive = false;
    owner.CancelInvoke(kTickCall);
  }
  UpdateText();
}

void Countdown::UpdateText() const {
  if (eng::Text* t = timerText.get()) t->text = CountdownText(currentTime);
  // Before the first Start total_ is 0, and the check leaves the bar untouched instead of dividing
  // by it.
  if (eng::Image* bar = timerFillImage.get(); bar && total_ > 0) bar->fillAmount = currentTime / total_;
}

void BoostRun::Start(eng::Component& owner, Countdown& timer, float total, bool fillBar,
                     const eng::Ref<eng::GameObject>& effect, const eng::Ref<eng::GameObject>& holder,
                     std::function<void()> onEnd) {
  eng::SetActive(effect, true);
  eng::SetActive(holder, true);
  timer.Start(owner, total, fillBar);
  // A boost of 300 s restarted after 200 s has to end at 500; the first routine, left running,
  // would end it at 300.
  if (end_) owner.StopCoroutine(end_);
  endsAt_ = owner.engine().time().time + total;
  end_ = owner.StartCoroutine(EndAfter(total, &effect, &holder, std::move(onEnd)));
}

eng::Routine BoostRun::EndAfter(double seconds, const eng::Ref<eng::GameObject>* effect,
                                const eng::Ref<eng::GameObject>* holder, std::function<void()> onEnd) {
  co_await eng::Wait(seconds);
  // Cleared before onEnd, so that a new run started from there does not try to stop the routine it
  // is called from.
  end_ = {};
  eng::SetActive(*effect, false);
  eng::SetActive(*holder, false);
  onEnd();
}

double BoostRun::TimeLeft(const eng::Component& owner) const {
  const double left = endsAt_ - owner.engine().time().time;
  return left > 0 ? left : 0;
}

void RegisterGameTimer(eng::ComponentRegistry& r) {
  auto type = r.Register<GameTimer>("GameTimer");
  CountdownFields(type, &GameTimer::timer, false);
  type.Op("StartTimer", &GameTimer::StartTimerSeconds)
      .Op("UpdateTimer", &GameTimer::UpdateTimer)
      .Op("UpdateTimerText", &GameTimer::UpdateTimerText);
}

}  // namespace game
