#pragma once
// Hired helpers of store 2's first section and their hiring desk.
//   Helper                   a navigation agent with its own carrier: picks a shelf below half,
//                            fetches its good from a production point with an item waiting,
//                            stocks, bins the rest, starts over. Capacity and speed are saved for
//                            every helper alike ("CapacityVal", "SpeedVal").
//   HelperBuy_UpgradePoint   the floor spot ("HelperSpawner" volume) that opens the window and
//                            brings a saved hire back at every start.
//   HelperSpawner            the window: hire, capacity and speed buttons, prices saved per srNo.
#include <engine/animator.h>
#include <engine/effects.h>
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/navigation.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

#include <string>
#include <vector>

#include "core/WindowOwner.h"
#include "player/CarrierFamily.h"
#include "player/Shopkeeper.h"

namespace game {

class FoodPlaceManager;
class GameManager;

class Helper : public TakesOnlyItsGood {
 public:
  eng::Ref<eng::GameObject> foodCollectPos;   ///< the carry anchor (the carrier's anchor too)
  glm::vec3 initialFoodCollectPos{0.0f};
  bool canCheck = true;                       ///< on the way to, or waiting at, a production point
  eng::Ref<eng::Animator> anim;               ///< "Run"
  bool checkReachedShelf = false;             ///< on the way to the shelf or the trash bin
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::GameObject> targetShelfPos;   ///< the chosen shelf's HelperPos
  eng::Ref<eng::ParticleEffect> upgradeParticle;
  eng::Ref<PlayerManager> _PlayerManager;
  eng::Ref<eng::GameObject> trashBin;
  std::vector<eng::Ref<eng::GameObject>> shelfs;
  /// Seconds at a production point without a new item before the helper delivers what it holds
  /// (or searches again with nothing): a machine without input never sends the next item.
  float maxIdleWait = 12.0f;

  static constexpr const char* kCapacityKey = "CapacityVal";
  static constexpr const char* kSpeedKey = "SpeedVal";

  void IncreaseCapacity(int increaseVal);
  void IncreaseSpeed(int increaseVal);
  void FindShelf();
  void Goto(glm::vec3 position);
  bool ReachedDestinationOrGaveUp() const;
  /// Items it gathers before walking to the shelf: the minimum load, never above its capacity.
  int LoadTarget() const;
  int Capacity() const;
  float Speed() const;
  int Carried() const;
  /// "searching", "fetching" or "delivering".
  const char* Phase() const;

  void Start() override;
  void Update() override;
  void OnTriggerStay(eng::Collider& other) override;

 private:
  void ScheduleSearch(double delay);
  void StockAt(FoodPlaceManager& shelf);
  bool started_ = false;
  float idleTimer_ = 0;
  int lastCarried_ = 0;
};

class HelperSpawner : public eng::Component {
 public:
  eng::Ref<eng::Button> helperCapacityBtn;
  eng::Ref<eng::Button> helperBuybtn;
  eng::Ref<eng::Button> helperSpeedBtn;
  eng::Ref<eng::Text> capacityBuyValText;
  eng::Ref<eng::Text> speedBuyValText;
  eng::Ref<eng::Text> helperBuyValText;
  int moneyIncreaseVal = 500;
  int increaseCapacityVal = 2;
  int increaseSpeedVal = 1;
  int capacityBuyVal = 0;
  int speedBuyValue = 0;
  int helperBuyValue = 0;
  eng::Ref<GameManager> _GameManager;
  eng::Ref<eng::GameObject> capacityFullText;
  eng::Ref<eng::GameObject> speedFullText;
  eng::Ref<Helper> helper;
  eng::TemplateRef helperPrefab;
  eng::Ref<eng::GameObject> helperSpawnPoint;
  int srNo = 0;

  static constexpr int kCapacityFullMark = 12;
  static constexpr float kSpeedFullMark = 20.0f;

  void BuyHelper();
  void BuyCapacity();
  void BuySpeed();
  /// Each purchase first asks the older ad component for an interstitial.
  void RequestInterstitial();
  void UpdateBuyAmountsText();
  void CheckButtonsActive();

  bool Hired() const;
  bool CapacityFull() const;
  bool SpeedFull() const;
  std::string Key(const char* word) const { return std::to_string(srNo) + word; }
  /// Creates the helper at the spawn point (used at start for a saved hire, and by BuyHelper).
  void SpawnHelper();
  /// The ledger's balance, or -1 without a ledger.
  int Balance() const;

  void OnEnable() override;
  void Update() override;

 private:
  /// One of the hired helper's two upgrades: its price and the mark where it is full.
  struct UpgradeLine;
  void BuyUpgrade(const UpgradeLine& line);
  void FindLedger();
  void MarkCapacityFull();
  void MarkSpeedFull();
  int seenBalance_ = -1;
};

class HelperBuy_UpgradePoint : public ShopkeeperDesk, public WindowOwner {
 public:
  eng::Ref<eng::GameObject> window;
  void OpenWindow() override;
  void CloseWindow() override;
  bool WindowOpen() const override {  // an inactive desk's window may still be open
    const eng::GameObject* w = window.get();
    return w && w->ActiveInHierarchy();
  }
  HelperSpawner* Spawner() const;
  void Start() override;
};

void RegisterHelpers(eng::ComponentRegistry& registry);

/// Scene check: every hiring desk has a window with a HelperSpawner, its three buttons, a helper
/// template, a spawn point, and a srNo no other desk uses.
bool CheckHiringDesks(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

}  // namespace game
