#pragma once
// Customers and checkout, written once per behaviour over a store section (core/Sections.h):
//   CustomerT        a shopper agent: claims a customer point, takes 1-3 items, queues, pays, leaves
//   CustomerSpawnerT one customer per active shelf at start, one replacement per leaver
//   BillingDeskT     the queue, packing into a box, hand-over, the money pile
// Bodies and the four sections' instantiations are in CustomerFamily.cpp.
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

/// How long a customer that found no free customer point waits before it looks again, s.
inline constexpr double kShelfSearchRetrySeconds = 2.0;
/// How long a customer that got no place in the crowd waits at the door before it tries again, s.
inline constexpr double kCrowdRetrySeconds = 1.0;

/// A hat drawn for a customer: the model put on its `hat` Visual (riding the head of the body
/// drawn), and the primitive it shows while that model is not drawn.
struct HatLook {
  eng::Visual::Shape shape;
  glm::vec3 size;
  glm::vec4 color;
  const char* model;
};
/// The look of a hat name from GameManager.customerHats ("cap", "tophat", "beanie"); false when unknown.
bool HatLookOf(const std::string& hatName, HatLook& out);

template <class S>
class CustomerT : public eng::Component {
 public:
  using SectionType = S;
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
  eng::Ref<eng::Visual> hat;                ///< receives a random hat: its model and its shape
  eng::Ref<eng::Visual> skin;               ///< receives a random colour and body
  std::vector<std::string> bodyModels;      ///< the bodies a customer is drawn in, one at random
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::Animator> anim;
  glm::vec3 targetShelfPos{0.0f};
  eng::Ref<PointType> _CustomerPoints;
  int paynum = 0;

  /// Puts a random colour of `colors` and a random body of `bodyModels` on `skin`.
  void DrawShirtAndBody(const std::vector<glm::vec4>& colors);
  /// Claims a free customer point in front of a random shelf and returns its position, or zero
  /// when none was found: store 1 draws until it finds one (zero only when no point is free at
  /// all), the other copies stop after as many draws as there are shelves.
  glm::vec3 FindShelf();
  /// An item landed in the trolley: take the next one, or head for the desk 0.5 s after the last.
  void FoodColected();
  /// Frees the customer point and joins the desk's queue.
  void GoToBillingCounter();
  /// Throws the notes for this purchase onto the desk's pile (two per item with double money).
  void PayMoney();
  /// Leaves the queue and walks to the exit.
  void GoToExit();
  /// The arrival test: no path being computed, within the stopping distance, and not moving.
  bool ReachedDestinationOrGaveUp() const;
  /// What the driver shows: "shopping", "queued", "served" or "leaving".
  const char* Phase() const;
  /// True while the customer has no customer point and looks again every 2 s.
  bool Stranded() const { return stranded_ && !goToBillingCounter && !leaving_; }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;

 private:
  typename S::CustomerT& Self() { return static_cast<typename S::CustomerT&>(*this); }
  /// Looks for a point and walks there; a customer that finds none is stranded and looks again.
  void HeadForShelf();
  /// One look: claims a point and walks there, or logs that it will retry.
  bool TryShelf();
  eng::Routine SearchAgain();  // a stranded customer looks for a free point again
  bool stranded_ = false;
  bool leaving_ = false;
  bool served_ = false;
};

template <class S>
class CustomerSpawnerT : public eng::Component {
 public:
  using SectionType = S;
  using CustomerType = typename S::CustomerT;
  eng::TemplateRef customerPrefab;
  eng::Ref<eng::GameObject> exitTransform;
  /// Makes one customer now at this spawner, heading out through exitTransform when done. A
  /// customer that gets no place in the crowd is not let in: it waits, and comes in on a later try.
  void SpawnCustomer();
  /// Customers waiting for a place in the crowd.
  int Waiting() const { return waiting_; }
  void Start() override;

 private:
  void LetWaitingIn();
  int waiting_ = 0;
  bool waitLogged_ = false;  // said so once for this wait
};

template <class S>
class BillingDeskT : public eng::Component {
 public:
  using SectionType = S;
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

  /// Starts packing when a customer with items is at the counter and a server stands at the desk.
  void CheckPackaging();
  /// Sends the customer's next item into the box, or closes the box when the trolley is empty.
  void CollectFoodFromCustomer();
  /// Hands the closed box to the customer, who then pays.
  void DeliverBox();
  /// Sends the served customer to the exit and frees the counter.
  void GotoMyExit();
  /// Gives each queued customer its queue spot (spot 0 at the counter).
  void ArrangeCustomersInQue();
  /// True from the first item sent to the box until the box lands in the customer's hand.
  bool Servicing() const { return servicing_; }

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

 private:
  void Claim(CustomerType& c);
  bool AtFrontOfQueue(const CustomerType& c) const;
  void HandOver();  // the box landed (or there was none): pay, free the flag, send away soon
  bool servicing_ = false;
  bool serverSeen_ = false;  // a "Player" stayed in the volume during the last physics step
};

void RegisterCustomers(eng::ComponentRegistry& registry);

// ---- store 2, first section: the base classes ----------------------------------------------------

class Customer : public CustomerT<Section2A> {};
class CustomerSpawner : public CustomerSpawnerT<Section2A> {};
class BillingDesk : public BillingDeskT<Section2A> {};

}  // namespace game

#include "customers/Store_1/Customers_Store1.h"
#include "customers/Store_Part2/Customers_Part2.h"
#include "customers/Store_3/Customers_Part3.h"
