#pragma once
// What each reward number pays once the player has earned a rewarded ad. Each row finds its target
// in the running scene; a scene without it pays nothing for that row.
#include <engine/engine.h>

namespace game {

void DispatchReward(eng::Engine& engine, int rewardNo);

}  // namespace game
