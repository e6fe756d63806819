#pragma once
// Paying an earned reward: a table of rows, one per reward number. The ad service pays from the
// rows the game installs at registration (rewards/ShopRewards); the rows are constant data, the
// same for every engine. Each row finds its target in the running scene; a scene without it pays
// nothing for that row.
#include <engine/engine.h>

#include <span>

namespace game {

struct RewardRow {
  int number;                    ///< see RewardNumbers.h
  const char* what;              ///< for the log
  void (*pay)(eng::Engine& engine);
};

/// Pays reward `rewardNo` from `rows`. A number without a row pays nothing and logs a warning
/// naming it; answers whether a row paid.
bool DispatchReward(eng::Engine& engine, int rewardNo, std::span<const RewardRow> rows);
/// The same with the installed rows.
bool DispatchReward(eng::Engine& engine, int rewardNo);

/// Installs the rows the ad service pays from (the game's registration does this).
void UseRewardRows(std::span<const RewardRow> rows);

}  // namespace game
