// The checkout's side of an item's last trips: which desk an item reports to, and what the
// customer or the desk does when the item lands.
#include "customers/CustomerFamily.h"
#include "production/FoodFamily.h"

namespace game {

template <class S>
eng::Ref<typename S::DeskT> FindSectionDesk(eng::Engine& engine) {
  return eng::Ref<typename S::DeskT>(engine.template FindObjectOfType<typename S::DeskT>());
}

template <class S>
eng::Ref<typename S::CustomerT> RefToCustomer(typename S::CustomerT& customer) {
  return eng::Ref<typename S::CustomerT>(&customer);
}

template <class S>
void CustomerReceivedItem(const eng::Ref<typename S::CustomerT>& customer) {
  if (auto* c = customer.get()) c->FoodColected();
}

template <class S>
void DeskReceivedItem(const eng::Ref<typename S::DeskT>& desk) {
  if (auto* d = desk.get()) d->CollectFoodFromCustomer();
}

#define SHOP_ITEM_HANDOVER(S)                                           \
  template eng::Ref<S::DeskT> FindSectionDesk<S>(eng::Engine&);         \
  template eng::Ref<S::CustomerT> RefToCustomer<S>(S::CustomerT&);      \
  template void CustomerReceivedItem<S>(const eng::Ref<S::CustomerT>&); \
  template void DeskReceivedItem<S>(const eng::Ref<S::DeskT>&);
SHOP_ITEM_HANDOVER(Section1)
SHOP_ITEM_HANDOVER(Section2A)
SHOP_ITEM_HANDOVER(Section2B)
SHOP_ITEM_HANDOVER(Section3)
#undef SHOP_ITEM_HANDOVER

}  // namespace game
