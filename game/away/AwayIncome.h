#pragma once
// Income while away: the stores whose staff keep selling without the shopkeeper earn for the time
// the game was closed or hidden, and a panel offers the sum ("Collect", or twice as much after a
// rewarded ad).
//
// Time away is the local clock's UTC moment against the moment saved under "AwayLastSeenUtc"
// (refreshed every few seconds of play and when the page is hidden). A clock moved back gives
// nothing; the time counted is capped. The coins a store earns per minute come from the rate
// table (AwayIncomeRates, written by tools/measure_away_rates.sh, which measures each staff
// set-up in the running game with the shopkeeper idle).
//
// What was earned and not collected yet is saved under "AwayPendingCoins", so a game closed with
// the panel open offers it again.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <string>
#include <vector>

namespace game {

/// The measured rates: one entry per index. Per store, the first entry whose saved keys are all
/// present is the one that applies.
class AwayIncomeRates : public eng::Component {
 public:
  std::vector<std::string> rateStore;          ///< store scene
  std::vector<std::string> rateStaff;          ///< the staff set-up, in words
  std::vector<std::string> rateNeeds;          ///< saved keys it needs, space-separated
  std::vector<float> rateCoinsPerMinute;       ///< measured with the shopkeeper idle

  /// Coins per minute the store earns while away with the staff the save holds (0 when no
  /// entry applies).
  float RateFor(const std::string& store) const;
  /// Coins per minute of all stores together.
  float TotalRate() const;
};

class AwayIncome : public eng::Component {
 public:
  /// Most time away that earns, seconds.
  static constexpr double kMaxAwaySeconds = 2 * 60 * 60;
  /// A hidden page earns only after being hidden this long, seconds.
  static constexpr double kMinHiddenSeconds = 60;
  /// How often the last-seen moment is saved during play, seconds of unscaled time.
  static constexpr double kLastSeenPeriod = 5;
  eng::Ref<eng::GameObject> panel;    ///< the "While you were away" panel
  eng::Ref<eng::Text> amountText;     ///< shows the sum

  /// A new run in the same process (the program start, tests): the next store start counts as
  /// the game starting.
  static void ResetForNewRun(eng::Engine& engine);
  /// The page is being hidden: the moment is saved now (the frames stop while hidden).
  static void PageHidden(eng::Engine& engine);
  /// The page is shown again: pays for the time hidden if it was at least kMinHiddenSeconds.
  static void PageShown(eng::Engine& engine);

  /// Adds the earnings for the time since the saved moment (at least `minSeconds` of it) to the
  /// sum waiting for collection, saves the moment, and opens the panel when there is a sum.
  /// Returns the coins added.
  int CountTimeAway(double minSeconds);
  /// The sum waiting for collection.
  int Pending() const;

  /// "Collect": pays the sum once and closes the panel.
  void Collect();
  /// "Collect x2": a rewarded ad for reward 16, or the no-ads notice; nothing is paid yet.
  void CollectDouble();
  /// Reward 16: pays twice the sum once and closes the panel.
  void PayDouble();

  void Start() override;
  void Update() override;

 private:
  void Pay(int coins);
  void SaveLastSeen();
  void ShowPanel();
  double sinceSaved_ = 0;
};

void RegisterAwayIncome(eng::ComponentRegistry& r);

}  // namespace game
