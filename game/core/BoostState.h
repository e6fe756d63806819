#pragma once
// What the ad-paid boosts tell the rest of the shop. The boosts (ads/boosts) implement these, so
// the ledger and the customers ask "is double money running?" without knowing the ad folder.
namespace game {

/// The double-money boost: customers pay two notes per item while it runs.
class DoubleMoneyState {
 public:
  virtual bool DoubleMoneyRunning() const = 0;

 protected:
  ~DoubleMoneyState() = default;
};

/// The walking-speed boost: the ledger's speed-shoes offer stays away while it runs.
class SpeedBoostState {
 public:
  virtual bool SpeedBoostRunning() const = 0;

 protected:
  ~SpeedBoostState() = default;
};

}  // namespace game
