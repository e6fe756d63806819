#pragma once
// The shop floor exists as four store sections with the same behaviour: store 1 ("Game"), the
// two sections of store 2 ("Store_2": the base classes and the _Part2 classes) and store 3
// ("Store_3", the _Part3 classes). Each behaviour is written once as a class template over one of
// the section structs below, which name the section's partner classes; what differs as data (tags,
// log lines, sounds) is in the section's SectionInfo. Objects talk only to their own section.
#include "core/Tags.h"

namespace game {

// Store 1 ("Game")
class Food_Store1;
class FoodSpawner_Store1;
class FoodPlaceManager_Store1;
class CustomerPoints_Store1;
class Customer_Store1;
class CustomerSpawner_Store1;
class BillingDesk_Store1;
class PlayerManager_Store1;
// Store 2 ("Store_2"), first section
class Food;
class FoodSpawner;
class FoodPlaceManager;
class CustomerPoints;
class Customer;
class CustomerSpawner;
class BillingDesk;
class PlayerManager;
// Store 2, second section
class Food_Part2;
class FoodSpawner_Part2;
class FoodPlaceManager_Part2;
class CustomerPoints_Part2;
class Customer_Part2;
class CustomerSpawner_Part2;
class BillingDesk_Part2;
class PlayerManager_Part2;
// Store 3 ("Store_3")
class Food_Part3;
class FoodSpawner_Part3;
class FoodPlaceManager_Part3;
class CustomerPoints_Part3;
class Customer_Part3;
class CustomerSpawner_Part3;
class BillingDesk_Part3;
class PlayerManager_Store3;

/// What tells the sections apart as data.
struct SectionInfo {
  const char* shelfTag;            ///< customers' shelves: "Shelf", "Shelf2", "Shelf3"
  const char* moneyTag;            ///< desk money-collection volume
  const char* moneySound;          ///< played per collected note
  bool boundedShelfSearch;         ///< as many draws as shelves; false: draw until a free point (store 1)
  bool logsShelfSearch;            ///< "No available shelf found for customer. Retrying..." etc.
  bool logsPayMoney;               ///< "PayMoney++++++++++++++++++++++++" (first section of store 2 only)
  bool logsDoubleMoney;            ///< "double" when paying with double money (store 1 writes no payment lines)
  const char* customerSpawnLog;    ///< per scheduled customer at start, or nullptr
  const char* deskEntryLog;        ///< every collider entering the desk volume, or nullptr
  bool deskLogsServerAndExits;     ///< "check111...", "Customer+++...", "Player---..."
  const char* foodStartLog;        ///< written by each item when it starts, or nullptr
  const char* foodSpawnerCreateLog;///< written by each production point when created, or nullptr
  bool shelfSetsFrameRate;         ///< the shelf sets the 60 fps target when it starts
};

struct Section1 {
  using FoodT = Food_Store1;
  using FoodSpawnerT = FoodSpawner_Store1;
  using ShelfT = FoodPlaceManager_Store1;
  using PointT = CustomerPoints_Store1;
  using CustomerT = Customer_Store1;
  using CustomerSpawnerT = CustomerSpawner_Store1;
  using DeskT = BillingDesk_Store1;
  using CarrierT = PlayerManager_Store1;
  static constexpr SectionInfo info{tags::kShelf, tags::kDeskMoney1, "MoneyCollect", false, false, false, false, nullptr,
                                    nullptr, false, nullptr, nullptr, false};
};

struct Section2A {
  using FoodT = Food;
  using FoodSpawnerT = FoodSpawner;
  using ShelfT = FoodPlaceManager;
  using PointT = CustomerPoints;
  using CustomerT = Customer;
  using CustomerSpawnerT = CustomerSpawner;
  using DeskT = BillingDesk;
  using CarrierT = PlayerManager;
  static constexpr SectionInfo info{tags::kShelf, tags::kDeskMoney2A, "MoneyCollect", true, true, true, true,
                                    "+++++++++++++++++++++", "++++++++++++++++++BillingDesk++++++++++++++++++", true,
                                    nullptr, nullptr, false};
};

struct Section2B {
  using FoodT = Food_Part2;
  using FoodSpawnerT = FoodSpawner_Part2;
  using ShelfT = FoodPlaceManager_Part2;
  using PointT = CustomerPoints_Part2;
  using CustomerT = Customer_Part2;
  using CustomerSpawnerT = CustomerSpawner_Part2;
  using DeskT = BillingDesk_Part2;
  using CarrierT = PlayerManager_Part2;
  static constexpr SectionInfo info{tags::kShelf2, tags::kDeskMoney2B, "MoneyCollect1", true, true, false, true,
                                    "+++++++++++++++++++++", "++++++++++++++++++BillingDesk2++++++++++++++++++", true,
                                    nullptr, nullptr, false};
};

struct Section3 {
  using FoodT = Food_Part3;
  using FoodSpawnerT = FoodSpawner_Part3;
  using ShelfT = FoodPlaceManager_Part3;
  using PointT = CustomerPoints_Part3;
  using CustomerT = Customer_Part3;
  using CustomerSpawnerT = CustomerSpawner_Part3;
  using DeskT = BillingDesk_Part3;
  using CarrierT = PlayerManager_Store3;
  static constexpr SectionInfo info{tags::kShelf3, tags::kDeskMoney3, "MoneyCollect", true, true, false, true,
                                    "+++++++++++++++++++++", "++++++++++++++++++BillingDesk3++++++++++++++++++", true,
                                    "Food+++++++++++++++++++++++++++++++", "FoodSpawner++++++++++++++++++++++++++", true};
};

}  // namespace game
