#pragma once
// The coin flight of a store scene: pooled 3D coins thrown on a jump arc from TopPosition to
// moneyPosition, one flight per spend tick at an unlock point. Coins are made once at start and
// only switched on and off afterwards, so spending every frame creates no objects.
#include <engine/engine.h>
#include <engine/registry.h>

#include <deque>

namespace game {

class MoneyAnimation : public eng::Component {
 public:
  eng::TemplateRef Money_3D;               ///< the 3D coin
  int coinAmount = 1;                      ///< pool size, and coins thrown per flight
  /// Coins in the pool when more than coinAmount are wanted: a flight starts on every spend tick
  /// and lasts animationDuration, so a pool of coinAmount runs dry on every spend.
  int poolSize = 0;
  float jumpPower = 3;                     ///< height of the arc
  float animationDuration = 0.5f;          ///< one coin's jump, s
  eng::Ref<eng::GameObject> moneyPosition; ///< where a coin lands (read as it is thrown)
  eng::Ref<eng::GameObject> TopPosition;   ///< where a coin starts
  std::deque<eng::Ref<eng::GameObject>> coinPool;  ///< idle coins, all inactive

  /// Starts one run of SpawnCoins.
  void Animation();
  /// One flight: coinAmount coins 0.1 s apart; an empty pool ends the run with a warning.
  eng::Routine SpawnCoins();

  void Start() override;
};

void RegisterMoneyAnimation(eng::ComponentRegistry& registry);

}  // namespace game
