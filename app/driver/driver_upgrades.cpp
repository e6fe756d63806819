#include "driver/driver_upgrades.h"

#include <engine/clock.h>
#include <engine/json_read.h>
#include <engine/prefs.h>

#include <cmath>
#include <string>

#include "ads/spin/DailySpeen.h"
#include "ads/boosts/DoubleRVUI.h"
#include "ads/boosts/UISpeed.h"
#include "custom/Customise.h"
#include "upgrades/UpgradeMenus.h"

namespace app {

using nlohmann::json;

namespace {

/// The local clock the driver moves: the run's own clock (the real one in a window, the simulated
/// one headless) shifted by a number of seconds.
class ShiftedClock final : public eng::LocalClock {
 public:
  TimePoint Now() const override {
    return Base() + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(offset));
  }
  TimePoint Base() const { return base ? base->Now() : real_.Now(); }
  double offset = 0;
  std::unique_ptr<eng::LocalClock> base;

 private:
  eng::SystemLocalClock real_;
};

ShiftedClock& DriverClock(eng::Engine& engine) {
  if (auto* c = dynamic_cast<ShiftedClock*>(&engine.clock())) return *c;
  // From the first clock command on, the driver's clock stands in for the real one (which it
  // follows, shifted).
  auto clock = std::make_unique<ShiftedClock>();
  ShiftedClock& ref = *clock;
  ref.base = engine.SetClock(std::move(clock));
  return ref;
}

constexpr double kMaxShift = 10.0 * 366 * 24 * 3600;

template <class Menu>
json MenuState(eng::Engine& engine, int store, const char* levelKey, const char* priceKey) {
  const Menu* menu = engine.FindObjectOfType<Menu>(true);
  const eng::Prefs& prefs = engine.prefs();
  json out = {{"level", prefs.GetInt(levelKey, 0)}, {"priceIndex", prefs.GetInt(priceKey, 0)}};
  if (!menu) {
    out["nextPrice"] = nullptr;
    out["full"] = nullptr;
    return out;
  }
  const int next = menu->NextPrice(store);
  out["nextPrice"] = next < 0 ? json(nullptr) : json(next);
  out["full"] = next < 0;
  return out;
}

json Owned(const eng::Prefs& prefs, const char* word, std::size_t count) {
  json list = json::array();
  for (std::size_t i = 0; i < count; ++i)
    if (prefs.GetInt(word + std::to_string(i), 0) == 1) list.push_back(i);
  return list;
}

}  // namespace

void AddUpgradesState(eng::Engine& engine, json& state) {
  const eng::Prefs& prefs = engine.prefs();
  json upgrades = json::array();
  const char* capKeys[3][2] = {{"Upgrade", "MoneyListcnt"}, {"Upgrade2", "MoneyListcnt2"}, {"Upgrade3", "MoneyListcnt3"}};
  const char* speedKeys[3][2] = {
      {"Upgrade_speed1", "MoneyListcnt_speed1"}, {"Upgrade_speed2", "MoneyListcnt_speed2"}, {"Upgrade_speed3", "MoneyListcnt_speed3"}};
  for (int s = 1; s <= 3; ++s) {
    json capacity, speed;
    if (s == 1) capacity = MenuState<game::Upgrade_Store1>(engine, s, capKeys[0][0], capKeys[0][1]);
    if (s == 2) capacity = MenuState<game::Upgrade_Store2>(engine, s, capKeys[1][0], capKeys[1][1]);
    if (s == 3) capacity = MenuState<game::Upgrade_Store3>(engine, s, capKeys[2][0], capKeys[2][1]);
    if (s == 1) speed = MenuState<game::Speed_Upgrade_Store11>(engine, s, speedKeys[0][0], speedKeys[0][1]);
    if (s == 2) speed = MenuState<game::Speed_Upgrad_Store2>(engine, s, speedKeys[1][0], speedKeys[1][1]);
    if (s == 3) speed = MenuState<game::Speed_Upgrad_Store3>(engine, s, speedKeys[2][0], speedKeys[2][1]);
    speed["walkingSpeed"] = prefs.GetFloat(game::SpeedKeyOfStore(s), 17.0f);
    upgrades.push_back({{"store", s}, {"running", game::ShopkeeperOfStore(engine, s) != nullptr},
                        {"capacity", capacity}, {"speed", speed}});
  }
  state["upgrades"] = std::move(upgrades);

  json boosts = json::object();
  if (const auto* d = engine.FindObjectOfType<game::DoubleRVUI>()) {
    const eng::GameObject* button = d->DoubleRVBtn.get();
    boosts["doubleMoney"] = {{"running", d->IsDoubleMoney}, {"timeLeft", d->TimeLeft()},
                             {"countdown", game::CountdownText(d->timer.currentTime)},
                             {"offered", button && button->ActiveInHierarchy()}};
  } else {
    boosts["doubleMoney"] = nullptr;
  }
  if (const auto* u = engine.FindObjectOfType<game::UISpeed>()) {
    boosts["speed"] = {{"running", u->isSpeed}, {"store", u->BoostedStore()}, {"timeLeft", u->TimeLeft()},
                       {"countdown", game::CountdownText(u->timer.currentTime)}, {"maxSpeed", u->Max_Speed}};
  } else {
    boosts["speed"] = nullptr;
  }
  state["boosts"] = std::move(boosts);

  const auto* wheel = engine.FindObjectOfType<game::DailySpeen>(true);
  const float cooldown = wheel ? wheel->cooldownTime : 43200.0f;
  const double left = game::DailySpeen::CooldownLeft(engine, cooldown);
  json spin = {{"free", left <= 0}, {"timeToFree", left}, {"lastClaim", prefs.GetString("LastFreeSpinTime", "")}};
  if (wheel) {
    const eng::GameObject* screen = wheel->RewardScreen.get();
    spin["spinning"] = wheel->isSpinning;
    spin["prize"] = wheel->winno;
    spin["claimable"] = screen && screen->ActiveInHierarchy();
    const eng::Text* timer = wheel->timerText.get();
    spin["timerText"] = timer ? json(timer->text) : json(nullptr);
  }
  state["spin"] = std::move(spin);

  if (const auto* clothes = engine.FindObjectOfType<game::ClothingManager>(true))
    state["outfit"] = {{"worn", clothes->selectedClothingIndex}, {"saved", prefs.GetInt("SelectCloth", 0)},
                       {"owned", Owned(prefs, "Clothing", clothes->clothingOptions.size())}};
  else
    state["outfit"] = nullptr;
  if (const auto* hats = engine.FindObjectOfType<game::Hats_Manager>(true)) {
    const eng::GameObject* hat = hats->Main_Player_Hats.get();
    state["hat"] = {{"worn", hats->SelectHatsIndex}, {"saved", prefs.GetInt("HatsIndex", 0)},
                    {"shown", hat && hat->ActiveInHierarchy()}, {"owned", Owned(prefs, "Hats", hats->Pl_Hats.size())}};
  } else {
    state["hat"] = nullptr;
  }
}

json ClockCommand(eng::Engine& engine, const json& cmd) {
  const eng::JsonFields fields(cmd);
  std::string error;
  if (fields.Has("advance") && fields.Has("set")) return {{"ok", false}, {"error", "clock: give \"advance\" or \"set\", not both"}};
  if (fields.Has("advance")) {
    double seconds = 0;
    if (!fields.Number("advance", -kMaxShift, kMaxShift, seconds, &error)) return {{"ok", false}, {"error", "clock: " + error}};
    ShiftedClock& clock = DriverClock(engine);
    if (std::fabs(clock.offset + seconds) > kMaxShift)
      return {{"ok", false}, {"error", "clock: the clock may be moved at most ten years from the real time"}};
    clock.offset += seconds;
  } else if (fields.Has("set")) {
    std::string text;
    if (!fields.String("set", text, &error)) return {{"ok", false}, {"error", "clock: " + error}};
    const auto moment = game::ParseUtcTime(text);
    if (!moment) return {{"ok", false}, {"error", "clock: \"set\" must be a UTC time written yyyy-MM-ddTHH:mm:ssZ"}};
    ShiftedClock& clock = DriverClock(engine);
    const double shift = std::chrono::duration<double>(*moment - clock.Base()).count();
    if (std::fabs(shift) > kMaxShift)
      return {{"ok", false}, {"error", "clock: the clock may be moved at most ten years from the real time"}};
    clock.offset = shift;
  }
  const auto now = engine.clock().Now();
  return {{"ok", true}, {"utc", game::FormatUtcTime(now)}, {"local", eng::FormatLocalTime(now)}};
}

}  // namespace app
