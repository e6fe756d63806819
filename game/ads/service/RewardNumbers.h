#pragma once
// The reward numbers a watch-ad button sends with its rewarded ad, and that the reward table pays
// once the ad is earned. The numbers are the scenes' and saved buttons' protocol: never renumber.
namespace game::reward {

inline constexpr int kDailySpin = 1;
inline constexpr int kDoubleMoney = 2;
inline constexpr int kCashBriefcase = 3;
inline constexpr int kSpeedUpgradeStore1 = 4;  ///< store s: kSpeedUpgradeStore1 + s - 1 (4..6)
inline constexpr int kSpeedBoostStore1 = 7;    ///< store s: kSpeedBoostStore1 + s - 1 (7..9)
inline constexpr int kCapacityUpgradeStore1 =
    10;  ///< store s: kCapacityUpgradeStore1 + s - 1 (10..12)
inline constexpr int kHat = 13;
inline constexpr int kOutfit = 14;
inline constexpr int kWatchAdsMoney = 15;
inline constexpr int kAwayDouble = 16;  ///< the sum earned while away, paid twice

}  // namespace game::reward
