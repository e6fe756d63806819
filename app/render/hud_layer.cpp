#include "render/hud_layer.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

int Clamped(float v, int hi) {
  if (!std::isfinite(v)) return v > 0 ? hi : 0;
  return int(std::clamp(v, 0.0f, float(hi)));
}

}  // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool BoxesMeet(const PixelBox& a, const PixelBox& b) {
  return !a.Empty() && !b.Empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

PixelBox QuadPixels(const OverlayQuad& quad, glm::ivec2 screen) {
  const glm::vec4& r = quad.rect;
  return {Clamped(std::floor(r.x) - 1, screen.x), Clamped(std::floor(r.y) - 1, screen.y),
          Clamped(std::ceil(r.x + r.z) + 1, screen.x), Clamped(std::ceil(r.y + r.w) + 1, screen.y)};
}

bool QuadsMeet(const OverlayQuad& a, const OverlayQuad& b, glm::ivec2 screen) {
  return BoxesMeet(QuadPixels(a, screen), QuadPixels(b, screen));
}

PixelBox HudDamage::Update(const std::vector<OverlayQuad>& quads, glm::ivec2 screen) {
  PixelBox box;
  if (!valid_ || screen != screen_) {
    box = {0, 0, screen.x, screen.y};
  } else {
    // Quads are compared place by place: where one differs (or is new, or gone) both its old
    // and its new pixels are redrawn, so everywhere else the same quads stack in the same order.
    const size_t common = std::min(drawn_.size(), quads.size());
    for (size_t i = 0; i < common; ++i) {
      if (drawn_[i] == quads[i]) continue;
      box = Union(box, Union(QuadPixels(drawn_[i], screen), QuadPixels(quads[i], screen)));
    }
    for (size_t i = common; i < drawn_.size(); ++i) box = Union(box, QuadPixels(drawn_[i], screen));
    for (size_t i = common; i < quads.size(); ++i) box = Union(box, QuadPixels(quads[i], screen));
  }
  drawn_ = quads;
  screen_ = screen;
  valid_ = true;
  return box;
}

}  // namespace fe
