/*
 * Gives the Section1 customer, spawner and billing desk their _Store1 names without adding
 * behaviour. The methods forward to the base templates, and the desk's reference members alias
 * base fields, so a write through either name reaches the same storage.
 */
#pragma once
// Store 1 ("Game"): customers and checkout, with this store's names.
#include "customers/CustomerFamily.h"

namespace game {

class Customer_Store1 : public CustomerT<Section1> {
 public:
  glm::vec3 FindShelf_Store1() { return FindShelf(); }
  void GoToExit_Store1() { GoToExit(); }
  void PayMoney_Store1() { PayMoney(); }
  void FoodColected_Store1() { FoodColected(); }
  bool ReachedDestinationOrGaveUp_Store1() const { return ReachedDestinationOrGaveUp(); }
};

class CustomerSpawner_Store1 : public CustomerSpawnerT<Section1> {
 public:
  void SpawnCustomer_Store1() { SpawnCustomer(); }
};

class BillingDesk_Store1 : public BillingDeskT<Section1> {
 public:
  // These references bind to this object's own base fields; having them also means the class has
  // no implicit copy assignment.
  bool& customer_Store1 = customer;
  bool& player_Store1 = player;
  eng::Ref<eng::GameObject>& packageBoxPos_Store1 = packageBoxPos;
  eng::TemplateRef& packageBoxPrefab_Store1 = packageBoxPrefab;
  std::vector<eng::Ref<eng::GameObject>>& billingQue_Store1 = billingQue;
  std::vector<eng::Ref<eng::GameObject>>& moneyPos_Store1 = moneyPos;
  void CheckPackaging_Store1() { CheckPackaging(); }
  void CollectFoodFromCustomer_Store1() { CollectFoodFromCustomer(); }
  void DeliverBox_Store1() { DeliverBox(); }
  void ArrangeCustomersInQue_Store1() { ArrangeCustomersInQue(); }
};

}  // namespace game
