#include "driver/driver_expansion.h"
#include "driver/driver_json.h"

#include <engine/hud.h>
#include <engine/physics.h>

#include "expansion/BuyPointFamily.h"
#include "staff/Farmer.h"
#include "production/Store_1/Production_Store1.h"

namespace app {

namespace {
template <class S>
void AddPoints(eng::Engine& engine, nlohmann::json& list) {
  for (auto* point : engine.FindObjectsOfType<game::BuyPointT<S>>(true)) {
    if (point->gameObject().IsMarkedForDestroy()) continue;  // paid: gone at the end of this frame
    const eng::Text* label = point->moneyAmountText.get();
    const eng::GameObject* target = point->objectToUnlock.get();
    const glm::vec3 p = point->transform().Position();
    // The volume the shopkeeper pays in, across x and z in the point's own frame.
    nlohmann::json footprint = nullptr;
    for (const auto& c : point->gameObject().Components())
      if (const auto* volume = dynamic_cast<const eng::Collider*>(c.get()); volume && volume->isTrigger) {
        footprint = {volume->size.x, volume->size.z};
        break;
      }
    list.push_back({{"name", point->gameObject().name},
                    {"type", point->TypeName()},
                    {"tag", point->gameObject().tag},
                    {"srNo", point->srNo},
                    {"price", point->FullPrice()},
                    {"remaining", point->purchaseAmount},
                    {"label", label ? nlohmann::json(label->text) : nlohmann::json(nullptr)},
                    {"spending", point->Spending()},
                    {"held", point->spendHeld},
                    {"position", Vec(p)},
                    {"footprint", std::move(footprint)},
                    {"unlocks", target ? nlohmann::json(target->name) : nlohmann::json(nullptr)},
                    {"active", point->gameObject().ActiveInHierarchy()}});  // false while it waits for earlier tiles
  }
}
}  // namespace

void AddUnlockPointsState(eng::Engine& engine, nlohmann::json& state) {
  nlohmann::json list = nlohmann::json::array();
  AddPoints<game::Section1>(engine, list);
  AddPoints<game::Section2A>(engine, list);
  AddPoints<game::Section2B>(engine, list);
  AddPoints<game::Section3>(engine, list);
  state["unlockPoints"] = std::move(list);
}

void AddFarmerState(eng::Engine& engine, nlohmann::json& state) {
  game::Farmer* farmer = engine.FindObjectOfType<game::Farmer>();
  if (!farmer) {
    state["farmer"] = nullptr;
    return;
  }
  const glm::vec3 p = farmer->transform().Position();
  nlohmann::json carry = nlohmann::json::array();
  if (const game::PlayerManager_Store1* carrier = farmer->_PlayerManager.get())
    for (const auto& item : carrier->collectedFood)
      if (item) carry.push_back(item->foodName);
  state["farmer"] = {{"position", Vec(p)},
                     {"carry", std::move(carry)},
                     {"phase", game::Farmer::PhaseName(farmer->phase())}};
}

}  // namespace app
