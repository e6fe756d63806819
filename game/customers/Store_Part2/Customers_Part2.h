#pragma once
// Store 2, second section: customers and checkout.
#include "customers/CustomerFamily.h"

namespace game {

class Customer_Part2 : public CustomerT<Section2B> {
 public:
  std::vector<eng::Ref<eng::GameObject>>& trollyPoses_2 = trollyPoses;
  int& trollyPoseCount_2 = trollyPoseCount;
};
class CustomerSpawner_Part2 : public CustomerSpawnerT<Section2B> {};
class BillingDesk_Part2 : public BillingDeskT<Section2B> {};

}  // namespace game
