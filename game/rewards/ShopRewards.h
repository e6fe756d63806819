#pragma once
// What each reward number pays in this shop: the rows of the reward table. This folder sits above
// the ads, upgrades and customisation folders so that the ad service never includes the things its
// rewards pay for.
#include <span>

#include "ads/service/RewardDispatch.h"

namespace game {

std::span<const RewardRow> ShopRewards();

}  // namespace game
