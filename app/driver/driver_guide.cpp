#include "driver/driver_guide.h"
#include "driver/driver_json.h"

#include "guide/FirstSessionGuide.h"

namespace app {

void AddGuideState(eng::Engine& engine, nlohmann::json& state) {
  const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(engine);
  if (!guide) {
    state["guide"] = nullptr;
    return;
  }
  const game::GuideView& view = guide->View();
  nlohmann::json path = nlohmann::json::array();
  for (const glm::vec3& corner : view.path) path.push_back(Vec(corner));
  state["guide"] = {{"active", view.active},
                    {"step", int(view.step)},
                    {"stepName", game::GuideStepName(view.step)},
                    {"hint", view.hint},
                    {"target", view.hasTarget ? nlohmann::json(view.targetName) : nlohmann::json(nullptr)},
                    {"targetPosition", view.hasTarget ? Vec(view.target) : nlohmann::json(nullptr)},
                    {"targetIsTile", view.targetIsTile},
                    {"path", std::move(path)},
                    {"pathAvoidsTiles", view.avoidsTiles}};
}

}  // namespace app
