/*
 * Lists the screen areas that drawn widgets cover, and tests two areas for overlap. HudCoverRects
 * walks each canvas's tree through Collect, which asks Draws whether a widget shows anything and
 * Clip for its on-screen part. Inside then drops a rect that lies within its listed ancestor's.
 */
#include "window/hud_rects.h"

#include <engine/hud.h>

#include <algorithm>

namespace app {
namespace {

bool Draws(const eng::GameObject& go) {
  for (const auto& c : go.Components()) {
    if (!c->Enabled()) continue;
    if (const auto* text = dynamic_cast<const eng::Text*>(c.get())) {
      if ((!text->text.empty() || !text->icon.empty()) && text->color.a > 0) return true;
    } else if (const auto* image = dynamic_cast<const eng::Image*>(c.get())) {
      if (image->color.a > 0) return true;
    }
  }
  return false;
}

bool Inside(const glm::vec4& inner, const glm::vec4& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.z <= outer.x + outer.z &&
         inner.y + inner.w <= outer.y + outer.w;
}

// A rect at x -10, 50 wide, becomes x 0, 40 wide. One wholly off screen would get a negative size,
// which is held at 0 so that Collect leaves it out.
glm::vec4 Clip(const glm::vec4& r, glm::vec2 screen) {
  const float x0 = std::max(r.x, 0.0f), y0 = std::max(r.y, 0.0f);
  const float x1 = std::min(r.x + r.z, screen.x), y1 = std::min(r.y + r.w, screen.y);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Depth first; `covering` is the nearest listed ancestor's rect, so its contents are skipped.
void Collect(eng::GameObject& go, glm::vec2 screen, const glm::vec4* covering, std::vector<glm::vec4>& out) {
  if (!go.ActiveInHierarchy()) return;
  const glm::vec4* next = covering;
  glm::vec4 own;
  if (auto* rect = go.GetComponent<eng::RectTransform>(); rect && Draws(go)) {
    own = Clip(rect->ScreenRect(), screen);
    if (own.z > 0 && own.w > 0 && !(covering && Inside(own, *covering))) {
      out.push_back(own);
      // Points into this call's own frame, which outlives the recursion below.
      next = &own;
    }
  }
  for (eng::Transform* child : go.transform().Children()) Collect(child->gameObject(), screen, next, out);
}

}  // namespace

void HudCoverRects(eng::Engine& engine, std::vector<glm::vec4>& out) {
  out.clear();
  const glm::vec2 screen(engine.screen().width, engine.screen().height);
  for (eng::Canvas* canvas : eng::CanvasesInDrawOrder(engine)) Collect(canvas->gameObject(), screen, nullptr, out);
}

std::vector<glm::vec4> HudCoverRects(eng::Engine& engine) {
  std::vector<glm::vec4> out;
  HudCoverRects(engine, out);
  return out;
}

bool RectsOverlap(const glm::vec4& a, const glm::vec4& b) {
  // Strict comparisons: a rect ending at x 10 and one starting there only touch, which is no
  // overlap.
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

}  // namespace app
