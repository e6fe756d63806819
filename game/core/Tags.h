#pragma once
// The tags and layers the scene files give objects, and that the shop's components test for.
// The values are the scenes' own: a change here must be made in every scene file too.
namespace game {

namespace tags {
inline constexpr const char* kPlayer = "Player";  ///< the shopkeeper, helpers, farmer and cashiers
inline constexpr const char* kCustomer = "Customer";
inline constexpr const char* kShelf = "Shelf";  ///< store 1's and store 2's first section's shelves
inline constexpr const char* kShelf2 = "Shelf2";                   ///< store 2's second section
inline constexpr const char* kShelf3 = "Shelf3";                   ///< store 3
inline constexpr const char* kDeskMoney1 = "BillingDeskCollider";  ///< store 1's desk money volume
inline constexpr const char* kDeskMoney2A = "BillingDeskCollider1";  ///< store 2, first section
inline constexpr const char* kDeskMoney2B = "BillingDeskCollider2";  ///< store 2, second section
inline constexpr const char* kDeskMoney3 = "BillingDeskCollider3";   ///< store 3
inline constexpr const char* kTrashBin = "TrashBin";
inline constexpr const char* kChicken = "Chicken";  ///< a station the farmer feeds
inline constexpr const char* kHelperSpawner = "HelperSpawner";
inline constexpr const char* kCustomerPoint = "CustomerPoint";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kCashBag = "Bag";       ///< the cash briefcase pickup
inline constexpr const char* kSpeedShoes = "Shoes";  ///< the speed shoes pickup
}  // namespace tags

namespace layers {
inline constexpr int kControls = 5;    ///< HUD controls: a touch on them never moves the joystick
inline constexpr int kJoystick = 6;    ///< the joystick's own HUD area
inline constexpr int kShopkeeper = 7;  ///< the shopkeeper: its pickups play the collect sound
}  // namespace layers

}  // namespace game
