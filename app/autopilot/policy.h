#pragma once
// The autopilot's policy: a list of goals in priority order, each looking at the world and either
// proposing a plan or passing. The first goal that proposes wins. No search, no look-ahead: a
// designer can read the list in policy.cpp and predict what the bot does.
#include <glm/glm.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "autopilot/world.h"

namespace app::autopilot {

/// What the shopkeeper's time goes to, for the report's time shares.
enum class Activity { Walking, Serving, Paying, Waiting };
const char* ActivityName(Activity a);

struct Plan {
  std::string goal;    ///< the goal's name
  std::string detail;  ///< what it aims at, for the log
  std::string note;    ///< amounts and reasons, for the log only
  std::optional<glm::vec3> walkTo;
  float radius = 0.35f;
  std::string tap;     ///< a HUD button to tap instead of walking
  /// Close the full-screen ad on screen: the overlay's close button (the window draws it; a
  /// headless run has no overlay, so the hand sends the driver's `ads` close, which is that tap).
  bool closeAd = false;
  Activity there = Activity::Waiting;  ///< what standing at the goal counts as
  /// Two plans with the same key are the same decision (not logged again).
  std::string Key() const { return goal + ":" + detail; }
};

/// What the policy remembers between decisions.
struct Memory {
  /// The player never chooses a rewarded ad (--no-ads): no ad for an upgrade, an offer, double
  /// money or a spin. Interstitials still show on their schedule and are closed as ever.
  bool noRewardedAds = false;
  double unplaceableSince = -1;  ///< since when nothing carried fits anywhere
  std::set<std::string> doneStores;  ///< store scenes seen with every point paid and every helper hired
  std::string lastGoal;
  // The checkout's progress: customers queue but nobody has paid for a long while (they can jam
  // on the way to the counter), and a player restarts the store from the settings panel.
  double lastProgress = -1;
  int lastPaid = -1;
  /// Plans given up on (a walk that never arrives), by key, until the time given.
  std::map<std::string, double> givenUp;
  /// Store scenes seen with their upgrades bought to the end (kept: the menus are per store).
  std::set<std::string> upgradedStores;
  /// Every cosmetic owned (seen once in a store).
  bool cosmeticsDone = false;
  /// What the last rewarded ad asked for was for ("briefcase", "capacity", ...), for the report.
  std::string lastAd;
  double lastAdSpin = -1;
  double lastAdAt = -1;  ///< when the last rewarded ad was asked for
};

/// Every point paid and every helper hired in the running store.
bool StoreDone(const World& w);
/// StoreDone, and the shopkeeper's capacity and speed upgrades of the running store bought to the end.
bool StoreFinished(const World& w);

/// The price of the cheapest thing the goals buy with coins now or once the money is there: in the
/// running store a tile (its remainder), a hire or the shopkeeper's next paid upgrade; the next
/// store once this one is finished; the helpers' upgrades, then the looks, once everything else is
/// bought. Nothing when none is left here. The report's "nothing to buy" is money below it.
std::optional<int> CheapestPurchase(const World& w, const Memory& memory);

/// The plan of the first goal that proposes one (there is always one: the last goal waits).
Plan Decide(const World& w, Memory& memory);

}  // namespace app::autopilot
