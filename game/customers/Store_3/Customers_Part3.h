#pragma once
// Store 3 ("Store_3"): customers and checkout.
#include "core/InstanceSlot.h"
#include "customers/CustomerFamily.h"

namespace game {

class Customer_Part3 : public CustomerT<Section3> {
 public:
  std::vector<eng::Ref<eng::GameObject>>& trollyPoses_2 = trollyPoses;
  int& trollyPoseCount_2 = trollyPoseCount;
};
class CustomerSpawner_Part3 : public CustomerSpawnerT<Section3> {};
class BillingDesk_Part3 : public BillingDeskT<Section3> {
 public:
  /// The single store 3 desk, through which the shopkeeper finds its money pile.
  static eng::Ref<BillingDesk_Part3>& ins(eng::Engine& engine) { return InstanceOf<BillingDesk_Part3>(engine); }
  void Start() override {
    BillingDeskT::Start();
    ins(engine()) = eng::Ref<BillingDesk_Part3>(this);
  }
};

}  // namespace game
