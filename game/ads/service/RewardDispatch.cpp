// The reward lookup: one row per number, and a warning for a number nobody pays.
#include "ads/service/RewardDispatch.h"

#include <engine/log.h>

namespace game {

namespace {
// Constant rows, installed once at registration; no per-engine state lives here.
std::span<const RewardRow> installedRows;
}  // namespace

bool DispatchReward(eng::Engine& engine, int rewardNo, std::span<const RewardRow> rows) {
  for (const RewardRow& row : rows)
    if (row.number == rewardNo) {
      if (row.pay) row.pay(engine);
      return true;
    }
  eng::Log::Warning("Reward {} has no row in the reward table: nothing is paid", rewardNo);
  return false;
}

bool DispatchReward(eng::Engine& engine, int rewardNo) { return DispatchReward(engine, rewardNo, installedRows); }

void UseRewardRows(std::span<const RewardRow> rows) { installedRows = rows; }

}  // namespace game
