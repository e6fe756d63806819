#pragma once
// The HUD kept as a picture of its own between frames. Most frames show the same HUD as the one
// before: then the picture is laid over the scene where the HUD is, one texel read a pixel,
// instead of shading and blending every panel and label again: a software rasteriser pays for
// each overlapping panel, label and rounded edge a pixel at a time. A frame whose HUD differs redraws only the pixels around
// what changed (a number going up touches its label alone).
//
// HudDamage is the bookkeeping: what the picture holds and which pixels a new HUD needs redrawn.

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace fe {

/// One flat quad of the 2D layers, in pixels (origin bottom-left): a rounded panel, or a
/// label's texture tinted by `color`.
struct OverlayQuad {
  glm::vec4 rect{0.0f};      ///< x, y, width, height
  glm::vec4 color{0.0f};     ///< RGBA, 0..1
  float radius = 0;          ///< panels: corner radius
  float fillWidth = 0;       ///< panels: pixels filled from the left edge
  unsigned texture = 0;      ///< labels: the GL texture; 0 for a panel
  uint64_t textSerial = 0;   ///< labels: which upload the texture holds (GL names are reused)
  bool operator==(const OverlayQuad&) const = default;
};

/// Pixels [x0, x1) × [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelBox&) const = default;
};

/// The pixels a quad may touch on a screen of `screen` pixels: its rect rounded out and grown
/// by a pixel (a panel's soft edge, a label's filtered border), cut to the screen.
PixelBox QuadPixels(const OverlayQuad& quad, glm::ivec2 screen);

/// True when two boxes share a pixel.
bool BoxesMeet(const PixelBox& a, const PixelBox& b);
/// The smallest box holding both.
PixelBox Union(const PixelBox& a, const PixelBox& b);
/// True when two quads' pixels may meet.
bool QuadsMeet(const OverlayQuad& a, const OverlayQuad& b, glm::ivec2 screen);

/// The pixels of `quads` as boxes that do not overlap: boxes that meet are merged, so a pixel
/// the kept picture is laid on is laid on once.
std::vector<PixelBox> MergedBoxes(const std::vector<OverlayQuad>& quads, glm::ivec2 screen);

/// The rest of the screen: boxes that do not overlap, which with `boxes` (not overlapping one
/// another) cover every pixel of the screen once.
std::vector<PixelBox> Uncovered(const std::vector<PixelBox>& boxes, glm::ivec2 screen);

class HudDamage {
 public:
  /// The pixels to redraw so that the kept picture shows `quads` (in drawing order) on a
  /// screen of `screen` pixels, empty when it does already; from then on they count as drawn.
  /// Every pixel outside the box shows the same quads in the same order before and after.
  PixelBox Update(const std::vector<OverlayQuad>& quads, glm::ivec2 screen);
  /// The picture was lost or remade: the next Update redraws all of it.
  void Reset() { valid_ = false; }

 private:
  std::vector<OverlayQuad> drawn_;
  glm::ivec2 screen_{0};
  bool valid_ = false;
};

}  // namespace fe
