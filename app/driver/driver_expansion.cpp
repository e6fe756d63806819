#include "driver/driver_expansion.h"
#include "driver/driver_json.h"

#include <engine/hud.h>
#include <engine/physics.h>

#include "expansion/BuyPointFamily.h"
#include "expansion/RevealAfter.h"
#include "staff/Farmer.h"
#include "production/Store_1/Production_Store1.h"

namespace app {

namespace {
template <class S>
void AddPoints(eng::Engine& engine, nlohmann::json& list) {
  for (auto* point : engine.FindObjectsOfType<game::BuyPointT<S>>(true)) {
    if (point->gameObject().IsMarkedForDestroy()) continue;  // paid: gone at the end of this frame
    if (!point->gameObject().ActiveInHierarchy()) continue;  // waiting for earlier tiles (hiddenTiles)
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
                    {"unlocks", target ? nlohmann::json(target->name) : nlohmann::json(nullptr)}});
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
  // Tiles (unlock points, hiring desks) not shown yet, with the unlock points they still wait for.
  nlohmann::json hidden = nlohmann::json::array();
  for (const game::RevealAfter* rule : engine.FindObjectsOfType<game::RevealAfter>(true)) {
    if (!rule->Hiding()) continue;
    nlohmann::json waits = nlohmann::json::array();
    for (const auto& need : rule->after)
      if (const eng::GameObject* go = need.get(); go && !go->IsMarkedForDestroy()) waits.push_back(go->name);
    nlohmann::json entry{{"name", rule->tile.get()->name}, {"waitsFor", std::move(waits)}};
    if (int srNo = 0; game::UnlockSerialOf(*rule->tile.get(), &srNo)) entry["srNo"] = srNo;
    hidden.push_back(std::move(entry));
  }
  state["hiddenTiles"] = std::move(hidden);
}

nlohmann::json RevealCommand(eng::Engine& engine, const nlohmann::json& cmd) {
  const auto tile = cmd.find("tile");
  if (tile == cmd.end() || !tile->is_string()) return {{"ok", false}, {"error", "reveal: \"tile\" must be a tile's name"}};
  for (game::RevealAfter* rule : engine.FindObjectsOfType<game::RevealAfter>(true))
    if (rule->Hiding() && rule->tile.get()->name == tile->get<std::string>()) {
      rule->tile.get()->SetActive(true);
      return {{"ok", true}};
    }
  return {{"ok", false}, {"error", "reveal: no hidden tile named '" + tile->get<std::string>() + "'"}};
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
