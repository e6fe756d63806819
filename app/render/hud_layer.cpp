#include "render/hud_layer.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

std::vector<PixelBox> MergedBoxes(const std::vector<OverlayQuad>& quads, glm::ivec2 screen) {
  std::vector<PixelBox> boxes;
  for (const OverlayQuad& q : quads) {
    PixelBox box = QuadPixels(q, screen);
    if (box.Empty()) continue;
    // Swallow every box this one meets, again until it meets none.
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (!BoxesMeet(box, boxes[i])) continue;
        box = Union(box, boxes[i]);
        boxes[i] = boxes.back();
        boxes.pop_back();
        grew = true;
        break;
      }
    }
    boxes.push_back(box);
  }
  return boxes;
}

std::vector<PixelBox> Uncovered(const std::vector<PixelBox>& boxes, glm::ivec2 screen) {
  // In bands between the boxes' top and bottom edges, the gaps between the boxes in the band.
  std::vector<int> edges = {0, screen.y};
  for (const PixelBox& b : boxes) {
    if (b.Empty()) continue;
    edges.push_back(b.y0);
    edges.push_back(b.y1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<PixelBox> out;
  std::vector<std::pair<int, int>> spans;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int y0 = edges[e], y1 = edges[e + 1];
    if (y0 < 0 || y1 > screen.y || y0 >= y1) continue;
    spans.clear();
    for (const PixelBox& b : boxes)
      if (!b.Empty() && b.y0 <= y0 && b.y1 >= y1) spans.emplace_back(b.x0, b.x1);
    std::sort(spans.begin(), spans.end());
    int x = 0;
    for (const auto& [x0, x1] : spans) {
      if (x0 > x) out.push_back({x, y0, x0, y1});
      x = std::max(x, x1);
    }
    if (x < screen.x) out.push_back({x, y0, screen.x, y1});
  }
  // A gap under the one above with the same sides grows it instead.
  std::vector<PixelBox> merged;
  for (const PixelBox& b : out) {
    auto above = std::find_if(merged.begin(), merged.end(), [&](const PixelBox& m) {
      return m.y1 == b.y0 && m.x0 == b.x0 && m.x1 == b.x1;
    });
    if (above != merged.end()) {
      above->y1 = b.y1;
    } else {
      merged.push_back(b);
    }
  }
  return merged;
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
