#pragma once
// The shopkeeper's player component, one per store scene: loads the carry capacity from the
// store's key, stocks shelves from the carry stack one item per physics step while standing at a
// shelf, and collects the money pile of the desk it stands at (each note adds 5 when it lands).
// Store 2 keeps the stack here (items of both sections in one list); stores 1 and 3 keep it in
// their carrier. Shared behaviour lives in ShopkeeperBase; the three classes add their partners.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/physics.h>
#include <engine/registry.h>

#include <string>
#include <vector>

#include "core/InstanceSlot.h"
#include "core/Sections.h"

namespace game {

/// Coins one note on a desk's pile pays when the shopkeeper collects it.
inline constexpr int kNoteValue = 5;

class GameManager;

/// A desk whose window opens while the shopkeeper stands in its volume (the hiring desk, in
/// staff/, derives from it): the shopkeeper opens it without knowing the staff folder.
class ShopkeeperDesk : public eng::Component {
 public:
  virtual void OpenWindow() = 0;
  virtual void CloseWindow() = 0;
};

/// What tells the three shopkeepers apart as data.
struct ShopkeeperRule {
  const char* capacityKey;  ///< "PlayerCapacity", "PlayerCapacity2", "PlayerCapacity1"
  bool fixedDefault;        ///< true: the default is defaultCapacity, not the editor value
  int defaultCapacity;      ///< used when fixedDefault
  bool shoesBeforeBag;      ///< touch order: store 2 opens the shoes offer before the cash bag
  bool logsBag;             ///< writes "Bag" before opening either offer panel
  bool bulkCharge;          ///< charges upgrades through GameManager::LessMoneyinBulk
};

inline constexpr ShopkeeperRule kShopkeeperStore1{"PlayerCapacity", false, 0, false, true, false};
inline constexpr ShopkeeperRule kShopkeeperStore2{"PlayerCapacity2", false, 0, true, false, false};
inline constexpr ShopkeeperRule kShopkeeperStore3{"PlayerCapacity1", true, 4, false, true, true};

class ShopkeeperBase : public eng::Component {
 public:
  eng::Ref<GameManager> _GameManager;
  int playerCapacityBuyAmount = 0;         ///< price shown on the capacity label
  eng::Ref<eng::Text> playerCapaciyTest;   ///< the capacity price label
  eng::Ref<eng::GameObject> Up_Player_Effect;  ///< holds the upgrade's particle effect
  eng::Ref<eng::GameObject> CashBag;
  eng::Ref<eng::GameObject> RVShoesPanel;
  eng::Ref<eng::GameObject> ShoesL;
  eng::Ref<eng::GameObject> ShoesR;

  const ShopkeeperRule& Rule() const { return rule_; }
  /// The capacity field this shopkeeper loads from its key.
  virtual int* CapacityField() = 0;

  /// Capacity + 1, saved under the store's key; takes `price` (0 for an ad reward).
  void IncreasePlayerCapacity(int price);
  /// Takes `price` for a speed step; the menu sets the speed itself.
  void IncreaseSpeedCapacity(int price);
  void PL_Upgrade_Effect();
  void EnableShoes();

  void Start() override;
  /// Touches: unlock points (start paying), the hiring spot, the shoes and cash offer spots.
  void OnTriggerEnter(eng::Collider& other) override;
  /// Leaving an unlock point stops its spending; leaving the hiring spot closes its window.
  void OnTriggerExit(eng::Collider& other) override;

 protected:
  explicit ShopkeeperBase(const ShopkeeperRule& rule) : rule_(rule) {}
  /// This store's unlock point on `volume` starts (enter) or stops paying; false when the
  /// volume is none of this store's unlock points.
  virtual bool TouchBuyPoint(eng::GameObject& volume, bool enter) = 0;
  /// Finds this store's desks at start.
  virtual void FindDesks() {}

 private:
  const ShopkeeperRule& rule_;
};

/// Store 2 ("Store_2"): carries items of both sections in its own stack.
class Player : public ShopkeeperBase {
 public:
  Player() : ShopkeeperBase(kShopkeeperStore2) {}

  /// The engine's last shopkeeper that started.
  static eng::Ref<Player>& ins(eng::Engine& engine) { return InstanceOf<Player>(engine); }
  eng::Ref<BillingDesk> _BillingDesk;
  eng::Ref<BillingDesk_Part2> _BillingDesk2;
  eng::Ref<PlayerManager> _PlayerManager;
  eng::Ref<PlayerManager_Part2> _PlayerManager2;
  std::vector<eng::Ref<eng::GameObject>> collectedFood;  ///< each holds a Food or a Food_Part2
  int maxFoodPlayerCarry = 0;

  /// One stocking step at a first-section shelf.
  void HandleFoodPlacement(FoodPlaceManager* placeManager);
  /// One stocking step at a second-section shelf.
  void HandleFoodPlacement2(FoodPlaceManager_Part2* placeManager);
  /// Restack this stack from the resting anchor (a pickup still in the air lands above it).
  void ResetFoodCollectPos();

  int* CapacityField() override { return &maxFoodPlayerCarry; }
  void Start() override;
  void OnDestroy() override;
  void OnTriggerStay(eng::Collider& other) override;

 protected:
  void FindDesks() override;
  bool TouchBuyPoint(eng::GameObject& volume, bool enter) override;
};

/// Store 1 ("Game").
class Player_Store1 : public ShopkeeperBase {
 public:
  Player_Store1() : ShopkeeperBase(kShopkeeperStore1) {}

  eng::Ref<BillingDesk_Store1> _BillingDesk;
  eng::Ref<PlayerManager_Store1> _PlayerManager;

  int* CapacityField() override;
  void OnTriggerStay(eng::Collider& other) override;

 protected:
  void FindDesks() override;
  bool TouchBuyPoint(eng::GameObject& volume, bool enter) override;
};

/// Store 3 ("Store_3").
class Player_Store3 : public ShopkeeperBase {
 public:
  Player_Store3() : ShopkeeperBase(kShopkeeperStore3) {}

  eng::Ref<PlayerManager_Store3> _PlayerManager;

  int* CapacityField() override;
  void OnTriggerStay(eng::Collider& other) override;

 protected:
  bool TouchBuyPoint(eng::GameObject& volume, bool enter) override;
};

/// Registers the three shopkeeper components.
void RegisterShopkeepers(eng::ComponentRegistry& registry);

}  // namespace game
