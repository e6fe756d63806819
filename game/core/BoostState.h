#pragma once
// What the ad-paid boosts tell the rest of the shop. The boosts (ads/boosts) derive from these, so
// the ledger and the customers ask "is double money running?" without knowing the ad folder.
// Plain bases rather than side interfaces: every scene scan casts each component, and a single
// line of bases keeps that cast cheap.
#include <engine/engine.h>

namespace game {

/// The double-money boost: customers pay two notes per item while it runs.
class DoubleMoneyState : public eng::Component {
 public:
  bool IsDoubleMoney = false;  ///< the double-money boost is running now
};

/// The walking-speed boost: the ledger's speed-shoes offer stays away while it runs.
class SpeedBoostState : public eng::Component {
 public:
  bool isSpeed = false;  ///< a speed boost is running now
};

}  // namespace game
