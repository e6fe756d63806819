// The speed boost: the walker's speed raised for the boost and put back after it.
#include "ads/boosts/UISpeed.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <fmt/format.h>

#include "ads/service/GAdManager.h"
#include "core/GameManager.h"
#include "movement/PlayerController.h"
#include "ads/service/RewardNumbers.h"

namespace game {

// Reads the saved speed of each of the three stores into its field and writes it back, so a store
// with no saved value gets the default stored under its key.
void UISpeed::Start() {
  eng::Prefs& prefs = engine().prefs();
  for (int s = 1; s <= 3; ++s) {
    NormalSpeed(s) = prefs.GetFloat(SpeedKeyOfStore(s), PlayerControllerBase::kDefaultSpeed);
    prefs.SetFloat(SpeedKeyOfStore(s), NormalSpeed(s));
    prefs.Save();
  }
}

void UISpeed::WatchAD_SpeedBoost_Store1() { WatchAdFor(engine(), reward::kSpeedBoostStore1); }
// The three reward numbers must stay consecutive: with store 1 at 7, this asks for 8 and the next
// for 9, the numbers DispatchReward maps to SpeedBoost_Store2 and SpeedBoost_Store3.
void UISpeed::WatchAD_SpeedBoost_Store2() { WatchAdFor(engine(), reward::kSpeedBoostStore1 + 1); }
void UISpeed::WatchAD_SpeedBoost_Store3() { WatchAdFor(engine(), reward::kSpeedBoostStore1 + 2); }

void UISpeed::StartBoost(int store) {
  eng::SetActive(Player_Sp_panel, false);
  PlayerControllerBase* walker = ControllerOfStore(engine(), store);
  // Only the walker's own field is raised. The preference is not written here, because End reads
  // it to find the speed to go back to. Without a walker the countdown and the flag still run.
  if (walker) walker->speed = Max_Speed;
  if (GameManager* ledger = engine().FindObjectOfType<GameManager>()) eng::SetActive(ledger->RVPlayerSpeed, false);
  isSpeed = true;
  boosted_ = store;
  // The store goes into the callback by value, so End gets the store this boost was started for.
  run_.Start(*this, timer, TotalTimer, false, Speed_Effect, HolderPlBtn, [this, store] { End(store); });
  eng::SetActive(RVSpeedBtn, false);
}

void UISpeed::End(int store) {
  isSpeed = false;
  boosted_ = 0;
  float& normal = NormalSpeed(store);
  // Read afresh, not taken from Start: if the preference went from 17 to 20 during the boost, the
  // walker drops from Max_Speed to 20.
  normal = engine().prefs().GetFloat(SpeedKeyOfStore(store), PlayerControllerBase::kDefaultSpeed);
  PlayerControllerBase* walker = ControllerOfStore(engine(), store);
  // The base pointer is tried against each store's class to reach SetAndSaveSpeed. With no walker
  // every cast gives null and no speed is set.
  if (auto* w = dynamic_cast<PlayerController_Store1*>(walker)) w->SetAndSaveSpeed(normal);
  else if (auto* w2 = dynamic_cast<PlayerController_Store2*>(walker)) w2->SetAndSaveSpeed(normal);
  else if (auto* w3 = dynamic_cast<PlayerController_Store3*>(walker)) w3->SetAndSaveSpeed(normal);
  eng::Log::Info(fmt::format("Speed reset to normal and saved: {}", normal));
}

double UISpeed::TimeLeft() const { return isSpeed ? run_.TimeLeft(*this) : 0; }

void RegisterUISpeed(eng::ComponentRegistry& r) {
  using Self = UISpeed;
  auto type = r.Register<UISpeed>("UISpeed");
  CountdownFields(type, &Self::timer);
  type
      .Field("RVSpeedBtn", &Self::RVSpeedBtn)
      .Field("HolderPlBtn", &Self::HolderPlBtn)
      .Field("Player_Sp_panel", &Self::Player_Sp_panel)
      .Field("Max_Speed", &Self::Max_Speed)
      .Field("TotalTimer", &Self::TotalTimer)
      .Field("Speed_Effect", &Self::Speed_Effect)
      .Field("isSpeed", &Self::isSpeed)
      .Op("WatchAD_SpeedBoost_Store1", &Self::WatchAD_SpeedBoost_Store1)
      .Op("WatchAD_SpeedBoost_Store2", &Self::WatchAD_SpeedBoost_Store2)
      .Op("WatchAD_SpeedBoost_Store3", &Self::WatchAD_SpeedBoost_Store3)
      .Op("SpeedBoost_Store1", &Self::SpeedBoost_Store1)
      .Op("SpeedBoost_Store2", &Self::SpeedBoost_Store2)
      .Op("SpeedBoost_Store3", &Self::SpeedBoost_Store3)
      .Op("Min_5_SpeedBtn_store1", &Self::Min_5_SpeedBtn_store1)
      .Op("Min_5_SpeedBtn_store2", &Self::Min_5_SpeedBtn_store2)
      .Op("Min_5_SpeedBtn_store3", &Self::Min_5_SpeedBtn_store3)
      .Op("StartTimer", &Self::StartTimer)
      .Op("UpdateTimer", &Self::UpdateTimer)
      .Op("UpdateTimerText", &Self::UpdateTimerText);
}

}  // namespace game
