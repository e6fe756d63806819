/*
 * Turns the time between a saved moment and now into coins, holds them in the saved preferences
 * until they are collected, then pays them into the money ledger. A start or a page shown again
 * leads to CountTimeAway, which multiplies the capped time by the summed store rates, adds the
 * result to the pending sum, moves the saved moment forward and opens the panel. Both ways of
 * collecting end in Pay, which clears the pending sum. Moving the saved moment after a count
 * matters: otherwise the same stretch of time would earn twice.
 */
#include "away/AwayIncome.h"

#include <engine/clock.h>
#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include "ads/service/GAdManager.h"
#include "ads/service/RewardNumbers.h"
#include "ads/panels/NewUI_Manager.h"
#include "core/GameManager.h"

namespace game {

namespace {

constexpr const char* kLastSeenKey = "AwayLastSeenUtc";   // text: whole seconds since 1970, UTC
constexpr const char* kPendingKey = "AwayPendingCoins";   // int: earned, not collected yet
// A sum that can never reach the balance's limit, whatever a damaged save says.
constexpr int kMostPending = std::numeric_limits<int>::max() / 4;

// A store started in this engine's run: later starts are scene changes, not the game starting.
struct AwayRun {
  // Set by the first AwayIncome::Start of a run. It sits in the engine's services rather than in
  // the component, so a later scene's AwayIncome still finds it set.
  bool started = false;
};

std::int64_t NowUtcSeconds(eng::Engine& engine) {
  return std::chrono::duration_cast<std::chrono::seconds>(engine.clock().Now().time_since_epoch()).count();
}

// The whole text has to be a number: from_chars stops at the first odd character, so "12x" leaves
// ptr short of the end and is refused, as is a value too large for 64 bits.
std::optional<std::int64_t> ReadSeconds(const std::string& text) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  // Before 1970 or past the year 5000: a damaged value, not a moment (and no overflow below).
  if (v < 0 || v > 100'000'000'000) return std::nullopt;
  return v;
}

// An empty list of needs is met by any save, so a row without needs can serve as its store's
// fallback.
bool HasAll(const eng::Prefs& prefs, const std::string& needs) {
  std::istringstream words(needs);
  std::string key;
  while (words >> key)
    if (!prefs.HasKey(key)) return false;
  return true;
}

}  // namespace

void AwayIncome::ResetForNewRun(eng::Engine& engine) { engine.services().Reset<AwayRun>(); }

void AwayIncome::PageHidden(eng::Engine& engine) {
  if (AwayIncome* away = engine.FindObjectOfType<AwayIncome>()) away->SaveLastSeen();
}

void AwayIncome::PageShown(eng::Engine& engine) {
  if (AwayIncome* away = engine.FindObjectOfType<AwayIncome>()) away->CountTimeAway(kMinHiddenSeconds);
}

// Rows count only up to the shortest of the four lists, so an uneven table loses its tail instead
// of being read out of bounds. Order matters: a set-up needing more keys must stand before one
// that needs only some of them, or it is never reached.
float AwayIncomeRates::RateFor(const std::string& store) const {
  const std::size_t n = std::min({rateStore.size(), rateStaff.size(), rateNeeds.size(), rateCoinsPerMinute.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (rateStore[i] != store || !HasAll(engine().prefs(), rateNeeds[i])) continue;
    const float rate = rateCoinsPerMinute[i];
    // An unusable rate ends the search with 0; later rows of the same store are not tried.
    return std::isfinite(rate) && rate > 0 ? rate : 0.0f;
  }
  return 0;
}

float AwayIncomeRates::TotalRate() const {
  std::vector<std::string> seen;
  float total = 0;
  for (const std::string& store : rateStore) {
    // A store may have several rows while RateFor settles on one, so each name is added once: rows
    // A, A, B give RateFor(A) + RateFor(B).
    if (std::find(seen.begin(), seen.end(), store) != seen.end()) continue;
    seen.push_back(store);
    total += RateFor(store);
  }
  return total;
}

int AwayIncome::Pending() const {
  return std::clamp(engine().prefs().GetInt(kPendingKey, 0), 0, kMostPending);
}

int AwayIncome::CountTimeAway(double minSeconds) {
  eng::Prefs& prefs = engine().prefs();
  const std::int64_t now = NowUtcSeconds(engine());
  const std::optional<std::int64_t> last = ReadSeconds(prefs.GetString(kLastSeenKey));
  // A missing key is simply a first run and gets no warning. Either way SaveLastSeen below writes
  // a good moment for the next count.
  if (!last && prefs.HasKey(kLastSeenKey)) eng::Log::Warning("The saved last moment seen is unreadable; nothing is earned");
  int earned = 0;
  if (last) {
    const double away = double(now - *last);
    if (away < 0) {
      eng::Log::Warning("The clock is {} s behind the last time the game was seen; nothing is earned", -away);
    } else if (away >= minSeconds) {
      const double counted = std::min(away, kMaxAwaySeconds);
      const AwayIncomeRates* rates = engine().FindObjectOfType<AwayIncomeRates>();
      if (!rates) eng::Log::Warning("No away income rates in this scene; nothing is earned");
      // At 30 coins a minute, 10000 s away count as 7200 s and give floor(30 * 7200 / 60) = 3600
      // coins.
      const double coins = rates ? std::floor(double(rates->TotalRate()) * counted / 60.0) : 0.0;
      // Clamped while still a double, because converting a value outside int's range is undefined.
      earned = int(std::clamp(coins, 0.0, double(kMostPending)));
      if (earned > 0) {
        prefs.SetInt(kPendingKey, int(std::min<std::int64_t>(std::int64_t(Pending()) + earned, kMostPending)));
        eng::Log::Info("Away {} s ({} s counted): {} coins earned", away, counted, earned);
      }
    } else {
      // Reached only with a minimum above 0, so not at the game's start. The saved moment stays as
      // it was and no panel opens.
      return 0;  // too short to earn
    }
  }
  // Also runs when nothing was earned: after a clock moved back, counting goes on from the new
  // time.
  SaveLastSeen();
  if (Pending() > 0) ShowPanel();
  return earned;
}

void AwayIncome::SaveLastSeen() {
  sinceSaved_ = 0;
  engine().prefs().SetString(kLastSeenKey, std::to_string(NowUtcSeconds(engine())));
}

void AwayIncome::ShowPanel() {
  if (auto* t = amountText.get()) t->text = "+" + std::to_string(Pending());
  eng::GameObject* p = panel.get();
  if (!p) {
    eng::Log::Warning("AwayIncome has no panel; the sum waits for the next start");
    return;
  }
  // Opened through the HUD's controller so that it holds the interstitial schedule like the others.
  if (auto* hud = engine().FindObjectOfType<NewUI_Manager>()) hud->OpenOfferPanel(p);
  else p->SetActive(true);
}

void AwayIncome::Pay(int coins) {
  GameManager* ledger = engine().FindObjectOfType<GameManager>();
  if (!ledger) {
    eng::Log::Warning("No money ledger in this scene; the away sum stays for later");
    return;
  }
  // Cleared only once a ledger is found, and before the panel closes, so a second press of
  // "Collect" finds 0 and adds nothing.
  engine().prefs().SetInt(kPendingKey, 0);
  if (coins > 0) ledger->AddMoney(coins);
  eng::SetActive(panel, false);
}

void AwayIncome::Collect() { Pay(Pending()); }

void AwayIncome::CollectDouble() {
  if (Pending() <= 0) return;
  WatchAdFor(engine(), reward::kAwayDouble);
}

void AwayIncome::PayDouble() {
  const int pending = Pending();
  if (pending <= 0) return;  // already collected: a reward reported twice pays once
  // Doubled in 64 bits and then capped: 500 pending pays 1000, while a sum above half of
  // kMostPending pays kMostPending.
  Pay(int(std::min<std::int64_t>(2 * std::int64_t(pending), kMostPending)));
}

void AwayIncome::Start() {
  sinceSaved_ = 0;
  // `started` is a reference into the service, so setting it here marks the run for later scenes
  // too.
  if (bool& started = engine().services().Get<AwayRun>().started; !started) {
    started = true;
    CountTimeAway(0);  // the game starts: any time since the last moment seen counts
  } else {
    // A scene change is play, not absence: the moment moves on without earning, and a sum still
    // uncollected is offered again.
    SaveLastSeen();
    if (Pending() > 0) ShowPanel();
  }
}

void AwayIncome::Update() {
  sinceSaved_ += engine().time().unscaledDeltaTime;
  if (sinceSaved_ >= kLastSeenPeriod) SaveLastSeen();
}

void RegisterAwayIncome(eng::ComponentRegistry& r) {
  r.Register<AwayIncomeRates>("AwayIncomeRates")
      .Field("rateStore", &AwayIncomeRates::rateStore)
      .Field("rateStaff", &AwayIncomeRates::rateStaff)
      .Field("rateNeeds", &AwayIncomeRates::rateNeeds)
      .Field("rateCoinsPerMinute", &AwayIncomeRates::rateCoinsPerMinute);
  r.Register<AwayIncome>("AwayIncome")
      .Field("panel", &AwayIncome::panel)
      .Field("amountText", &AwayIncome::amountText)
      .Op("Collect", &AwayIncome::Collect)
      .Op("CollectDouble", &AwayIncome::CollectDouble);
}

}  // namespace game
