#pragma once
// Minutes-and-seconds countdowns on the HUD ("05m:00s"), ticking once a second of game time. The
// boosts keep one each and run it through BoostRun; GameTimer is a stand-alone one a control may
// start.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <functional>
#include <string>

namespace game {

/// "{0:00}m:{1:00}s": whole minutes and whole seconds of `seconds`, each at least two digits.
std::string CountdownText(float seconds);

/// The countdown a component shows: started, ticked once a second by a repeating call, stopped
/// at 0.
class Countdown {
 public:
  float currentTime = 0;
  bool isGameActive = true;
  eng::Ref<eng::Text> timerText;
  eng::Ref<eng::Image> timerFillImage;  ///< optional bar, filled currentTime / total

  /// Starts from `total` seconds on `owner`'s repeating call "UpdateTimer" (replacing a running one).
  void Start(eng::Component& owner, float total, bool fillBar);
  /// One second less; stops at 0.
  void Tick(eng::Component& owner);
  void UpdateText() const;

 private:
  float total_ = 0;
};

/// The run of a timed boost (double money, walking speed): while it runs its effect and its
/// countdown's holder show and the countdown ticks; it ends `total` seconds after its latest
/// start. A start while one runs gives the full length again: the earlier end is called off.
class BoostRun {
 public:
  /// Shows `effect` and `holder` and starts `timer` from `total`; at the end both are hidden and
  /// `onEnd` runs. The Refs and the countdown are the owner's members: they outlive the run, which
  /// stops with the owner.
  void Start(eng::Component& owner, Countdown& timer, float total, bool fillBar, const eng::Ref<eng::GameObject>& effect,
             const eng::Ref<eng::GameObject>& holder, std::function<void()> onEnd);
  /// Seconds left of the latest run (0 once it is over).
  double TimeLeft(const eng::Component& owner) const;

 private:
  eng::Routine EndAfter(double seconds, const eng::Ref<eng::GameObject>* effect, const eng::Ref<eng::GameObject>* holder,
                        std::function<void()> onEnd);
  eng::RoutineId end_;
  double endsAt_ = 0;
};

/// Registers the scene fields "timerText" and, with `bar`, "timerFillImage" of `T`'s countdown
/// `member`.
template <class T>
void CountdownFields(eng::TypeBuilder<T>& type, Countdown T::*member, bool bar = true) {
  type.Field("timerText", [member](T& self, const nlohmann::json& j, eng::LoadContext& ctx, std::string* e) {
    return eng::FieldCodec<eng::Ref<eng::Text>>::Read(j, (self.*member).timerText, ctx, e);
  });
  if (!bar) return;
  type.Field("timerFillImage", [member](T& self, const nlohmann::json& j, eng::LoadContext& ctx, std::string* e) {
    return eng::FieldCodec<eng::Ref<eng::Image>>::Read(j, (self.*member).timerFillImage, ctx, e);
  });
}

class GameTimer : public eng::Component {
 public:
  Countdown timer;
  void StartTimer(float totaltime) { timer.Start(*this, totaltime, false); }
  void StartTimerSeconds(int seconds) { StartTimer(float(seconds)); }
  void UpdateTimer() { timer.Tick(*this); }
  void UpdateTimerText() { timer.UpdateText(); }
};

void RegisterGameTimer(eng::ComponentRegistry& registry);

}  // namespace game
