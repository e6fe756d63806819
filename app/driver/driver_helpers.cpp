#include "driver/driver_helpers.h"
#include "driver/driver_json.h"

#include <engine/hud.h>

#include "production/FoodFamily.h"
#include "staff/Helper.h"

namespace app {

namespace {
/// A button is usable when its row and itself are shown and it takes clicks.
bool Usable(const eng::Ref<eng::Button>& ref) {
  const eng::Button* b = ref.get();
  return b && b->gameObject().ActiveInHierarchy() && b->interactable;
}
}  // namespace

void AddHelpersState(eng::Engine& engine, nlohmann::json& state) {
  nlohmann::json helpers = nlohmann::json::array();
  for (auto* h : engine.FindObjectsOfType<game::Helper>()) {
    if (h->gameObject().IsMarkedForDestroy()) continue;
    nlohmann::json carry = nlohmann::json::array();
    if (const game::PlayerManager* carrier = h->_PlayerManager.get())
      for (const auto& item : carrier->collectedFood)
        if (const game::Food* f = item.get()) carry.push_back(f->foodName);
    helpers.push_back({{"name", h->gameObject().name},
                       {"position", Vec(h->transform().Position())},
                       {"carry", std::move(carry)},
                       {"capacity", h->Capacity()},
                       {"speed", h->Speed()},
                       {"phase", h->Phase()}});
  }
  state["helpers"] = std::move(helpers);

  nlohmann::json desks = nlohmann::json::array();
  for (auto* point : engine.FindObjectsOfType<game::HelperBuy_UpgradePoint>(true)) {
    if (!point->gameObject().ActiveInHierarchy()) continue;  // waiting for earlier tiles (hiddenTiles)
    game::HelperSpawner* s = point->Spawner();
    nlohmann::json desk{{"name", point->gameObject().name}, {"position", Vec(point->transform().Position())}};
    if (s) {
      const eng::GameObject* window = point->window.get();
      desk["srNo"] = s->srNo;
      desk["hired"] = s->Hired();
      desk["hirePrice"] = s->moneyIncreaseVal;
      desk["capacityPrice"] = s->capacityBuyVal;
      desk["speedPrice"] = s->speedBuyValue;
      desk["capacityFull"] = s->CapacityFull();
      desk["speedFull"] = s->SpeedFull();
      desk["open"] = window && window->ActiveInHierarchy();
      desk["enabled"] = {{"helperBuybtn", Usable(s->helperBuybtn)},
                         {"helperCapacityBtn", Usable(s->helperCapacityBtn)},
                         {"helperSpeedBtn", Usable(s->helperSpeedBtn)}};
    }
    desks.push_back(std::move(desk));
  }
  state["hiring"] = std::move(desks);
}

}  // namespace app
