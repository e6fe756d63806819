#pragma once
// Customers and checkout, written once per behaviour over a store section (core/Sections.h):
//   CustomerT        a shopper agent: claims a customer point, takes 1-3 items, queues, pays, leaves
//   CustomerSpawnerT one customer per active shelf at start, one replacement per leaver
//   BillingDeskT     the queue, packing into a box, hand-over, the money pile
#include <engine/animator.h>
#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/registry.h>
#include <engine/visual.h>

#include <string>
#include <vector>

#include "core/Sections.h"

namespace game {

template <class S>
class CustomerT : public eng::Component {
 public:
  using FoodType = typename S::FoodT;
  using DeskType = typename S::DeskT;
  using PointType = typename S::PointT;
  using ShelfType = typename S::ShelfT;
  using SpawnerType = typename S::CustomerSpawnerT;

  std::vector<eng::Ref<eng::GameObject>> availableShelfs;
  std::vector<eng::Ref<eng::GameObject>> trollyPoses;  ///< trolley slots (at least 3)
  std::vector<eng::Ref<FoodType>> collectedFoods;      ///< items in the trolley, in the order taken
  int buyFoodCapacity = 1;                             ///< 1 to 3
  int trollyPoseCount = 0;
  bool goToBillingCounter = false;
  bool canCollect = true;
  bool counterLook = false;
  eng::Ref<DeskType> billingDesk;
  eng::Ref<eng::GameObject> handPos;
  eng::Ref<eng::GameObject> target;         ///< queue spot given by the desk
  eng::Ref<eng::GameObject> exitTransform;  ///< set by the spawner
  eng::TemplateRef moneyPrefab;
  eng::Ref<eng::GameObject> trolly;
  eng::Ref<eng::Visual> hat;                ///< receives a random hat shape
  eng::Ref<eng::Visual> skin;               ///< receives a random colour
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::Animator> anim;
  glm::vec3 targetShelfPos{0.0f};
  eng::Ref<PointType> _CustomerPoints;
  int paynum = 0;

  /// Claims a free customer point in front of a random shelf; its position, or zero.
  glm::vec3 FindShelf();
  void FoodColected();
  void GoToBillingCounter();
  void PayMoney();
  void GoToExit();
  bool ReachedDestinationOrGaveUp() const;
  /// What the driver shows: "shopping", "queued", "served" or "leaving".
  const char* Phase() const;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;

 private:
  eng::Routine SearchAgain();  // a stranded customer looks for a free point again
  bool leaving_ = false;
  bool served_ = false;
};

template <class S>
class CustomerSpawnerT : public eng::Component {
 public:
  eng::TemplateRef customerPrefab;
  eng::Ref<eng::GameObject> exitTransform;
  void SpawnCustomer();
  void Start() override;
};

template <class S>
class BillingDeskT : public eng::Component {
 public:
  using CustomerType = typename S::CustomerT;
  bool customer = false;
  bool player = false;
  bool isCounterEmpty = true;
  eng::Ref<CustomerType> currentCustomer;
  eng::Ref<eng::GameObject> packageBoxPos;
  eng::Ref<eng::GameObject> moneyPosParent;
  eng::Ref<eng::GameObject> cashierPos;
  eng::TemplateRef packageBoxPrefab;
  eng::Ref<eng::GameObject> packageBox;
  std::vector<eng::Ref<CustomerType>> customersForBilling;
  std::vector<eng::Ref<eng::GameObject>> billingQue;
  std::vector<eng::Ref<eng::GameObject>> money;
  std::vector<eng::Ref<eng::GameObject>> moneyPos;
  int moneyPosCount = 0;
  eng::Ref<eng::AudioSource> sound;  ///< the desk's own sound source (one play per service)

  void CheckPackaging();
  void CollectFoodFromCustomer();
  void DeliverBox();
  void GotoMyExit();
  void ArrangeCustomersInQue();

  void Start() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
};

void RegisterCustomers(eng::ComponentRegistry& registry);

// ---- store 2, first section: the base classes ----------------------------------------------------

class Customer : public CustomerT<Section2A> {};
class CustomerSpawner : public CustomerSpawnerT<Section2A> {};
class BillingDesk : public BillingDeskT<Section2A> {};

}  // namespace game

#include "customers/Store_1/Customers_Store1.h"
#include "customers/Store_Part2/Customers_Part2.h"
#include "customers/Store_Part3/Customers_Part3.h"
