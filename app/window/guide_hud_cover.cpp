#include "window/guide_hud_cover.h"

#include <engine/hud.h>

namespace app {

std::vector<glm::vec4> HudCoveredRects(eng::Engine& engine, glm::ivec2 screen) {
  std::vector<glm::vec4> rects;
  // A panel larger than this share of the screen is a backdrop or a touch area, not a cover.
  const float largest = 0.25f * float(screen.x) * float(screen.y);
  for (eng::GameObject* go : engine.Objects()) {
    if (!go->ActiveInHierarchy()) continue;
    const auto* rect = go->GetComponent<eng::RectTransform>();
    if (!rect) continue;
    const auto* button = go->GetComponent<eng::Button>();
    const auto* image = go->GetComponent<eng::Image>();
    const bool shows = (button && button->Enabled()) || (image && image->Enabled() && image->color.a > 0.05f);
    if (!shows) continue;
    const glm::vec4 r = rect->ScreenRect();
    if (r.z <= 0 || r.w <= 0 || r.z * r.w > largest) continue;
    rects.push_back(r);
  }
  return rects;
}

}  // namespace app
