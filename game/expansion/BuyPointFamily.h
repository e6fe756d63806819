#pragma once
// Unlock points, written once over a store section (core/Sections.h). A point stands in front of
// something not yet open (a shelf, a machine, an area), shows the price still to pay, and while
// the shopkeeper stands in its volume takes 5 coins a tick (one tick a frame) with a coin flight,
// a sound and a vibration. At exactly 0 its object opens with a punch, the shopkeeper is pushed
// aside, one customer comes at once and the point vanishes in a burst. Each point saves its
// remainder and its unlocked state under keys prefixed by its serial number.
//
// The four copies differ only by data (BuyPointRule) and by the partner types of their section.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>
#include <engine/visual.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Sections.h"
#include "movement/PlayerController.h"

namespace game {

class GameManager;

/// What tells the four unlock point classes apart as data.
struct BuyPointRule {
  const char* tag;        ///< tag of the point's volume, the one its shopkeeper reacts to
  const char* tickSound;  ///< played per spend tick
  float fixedWait;        ///< wait between ticks when > 0 (countAnimSpeed is then never read)
  bool coinsDirect;       ///< starts MoneyAnimation's SpawnCoins itself rather than Animation()
  bool lessMoney;         ///< takes the 5 coins through GameManager::LessMoney()
};

/// Per section: the unlock point's rule and the player controller it pushes aside.
template <class S>
struct BuyPointSection;
template <>
struct BuyPointSection<Section1> {
  using ControllerT = PlayerController_Store1;
  static constexpr BuyPointRule rule{"BuyPoint", "BuyPoint", 0, false, false};
};
template <>
struct BuyPointSection<Section2A> {
  using ControllerT = PlayerController_Store2;
  static constexpr BuyPointRule rule{"BuyPoint", "BuyPoint", 0.008f, false, false};
};
template <>
struct BuyPointSection<Section2B> {
  using ControllerT = PlayerController_Store2;
  static constexpr BuyPointRule rule{"BuyPoint2", "BuyPoint", 0, false, false};
};
template <>
struct BuyPointSection<Section3> {
  using ControllerT = PlayerController_Store3;
  static constexpr BuyPointRule rule{"BuyPonit3", "BuyPonit3", 0, true, true};
};

inline constexpr int kSpendStep = 5;             ///< coins per spend tick
inline constexpr float kSlowTickSeconds = 0.008f; ///< wait once more than 100 coins were left

template <class S>
class BuyPointT : public eng::Component {
 public:
  using SectionType = S;
  using ControllerType = typename BuyPointSection<S>::ControllerT;
  using ShelfType = typename S::ShelfT;
  using SpawnerType = typename S::CustomerSpawnerT;
  static constexpr const BuyPointRule& Rule() { return BuyPointSection<S>::rule; }

  int srNo = 0;
  int purchaseAmount = 0;            ///< coins still to pay (editor value: the full price)
  eng::Ref<GameManager> _GameManager;
  float countAnimSpeed = 0.001f;     ///< wait between ticks, s
  float animDuration = 0.5f;         ///< punch on the opened object, s
  eng::Ref<eng::Text> moneyAmountText;
  eng::Ref<eng::GameObject> objectToUnlock;
  eng::Ref<ControllerType> _PlayerController;
  eng::RoutineId spendCoroutine;     ///< the spend routine, running or ended but not released
  bool spendHeld = false;            ///< a spend routine handle is held (even of an ended routine)
  eng::Ref<eng::Visual> paidFill;    ///< optional: a floor strip that grows with the amount paid

  std::string PurchaseKey() const { return std::to_string(srNo) + "PurchaseAmount"; }
  std::string UnlockedKey() const { return std::to_string(srNo) + "Unlocked"; }
  /// The price set in the scene, before any saved remainder.
  int FullPrice() const { return fullPrice_; }

  /// The shopkeeper stepped on: starts spending unless a routine handle is held.
  void StartSpend();
  /// The shopkeeper stepped off: stops and releases the spend routine.
  void StopSpend();
  /// One spend tick, and the unlock when the remainder reaches 0.
  void Spend();
  /// Opens objectToUnlock and removes this point (at the end of the frame).
  void UnlockObject();
  /// The price label shows the remainder.
  void ShowPurchaseAmount();
  /// True while a spend routine runs (not merely held).
  bool Spending() const { return running_; }

  void Awake() override;
  void Start() override;

 private:
  eng::Routine SpendRoutine();
  void FindPartners();
  /// A shelf's box volume is what stocking and shopping see: on, whichever way the shelf opens.
  void SwitchOnShelfVolume();
  bool running_ = false;
  bool stopFromInside_ = false;
  int fullPrice_ = 0;
};

/// Scene check: every unlock point's price is a positive multiple of 5 and serial numbers are
/// unique in the scene; a scene with points also holds a MoneyAnimation and a customer spawner
/// of each point's section. Errors name the point (or the scene's first root).
bool CheckBuyPoints(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

/// One unlock point as a scene file describes it (for the check over all store scenes).
struct BuyPointEntry {
  std::string scene, path;
  int srNo = 0;
  int price = 0;
  std::string type;  ///< its class, which names its store section
};
/// Every unlock point in the named scene files (data/scenes/NAME.json); false if one cannot be read.
bool CollectBuyPoints(const std::filesystem::path& dataDir, const std::vector<std::string>& scenes,
                      std::vector<BuyPointEntry>& out, std::string* error);
/// Refuses two points with one serial number anywhere in the list, naming both.
bool CheckSerialNumbersUnique(const std::vector<BuyPointEntry>& points, std::string* error);

void RegisterBuyPoints(eng::ComponentRegistry& registry);

// ---- the four named classes ----------------------------------------------------------------------

/// Store 2, first section.
class BuyPoint : public BuyPointT<Section2A> {};

/// Store 1 ("Game"): its fields and operations carry the store suffix.
class BuyPoint_Store1 : public BuyPointT<Section1> {
 public:
  int& srNo_Store1 = srNo;
  int& purchaseAmount_Store1 = purchaseAmount;
  eng::Ref<GameManager>& _GameManager_Store1 = _GameManager;
  float& countAnimSpeed_Store1 = countAnimSpeed;
  float& animDuration_Store1 = animDuration;
  eng::Ref<eng::Text>& moneyAmountText_Store1 = moneyAmountText;
  eng::Ref<eng::GameObject>& objectToUnlock_Store1 = objectToUnlock;
  eng::Ref<PlayerController_Store1>& _PlayerController_Store1 = _PlayerController;
  void StartSpend_Store1() { StartSpend(); }
  void StopSpend_Store1() { StopSpend(); }
  void Spend_Store1() { Spend(); }
  void UnlockObject_Store1() { UnlockObject(); }
};

/// Store 2, second section.
class BuyPoint_Part2 : public BuyPointT<Section2B> {};

/// Store 3 ("Store_3").
class BuyPoint_Part3 : public BuyPointT<Section3> {};

}  // namespace game
