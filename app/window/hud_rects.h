#pragma once
// The parts of the screen the HUD covers, so what is drawn under it (world labels, the camera's
// framing, the guide's target) can keep clear of it.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <vector>

namespace app {

/// The screen rectangles of this frame's visible HUD elements, in pixels: x, y, width, height
/// with the origin at the bottom-left and y up (like the render list and the pointer), clipped
/// to the screen. An element is any active widget that draws something (an image that is not
/// fully transparent, a label with text); one lying wholly inside an element already listed
/// (a button's label, a pill's coin) adds nothing. Laid out for engine.screen().
std::vector<glm::vec4> HudCoverRects(eng::Engine& engine);
/// The same into `out`, reusing its storage.
void HudCoverRects(eng::Engine& engine, std::vector<glm::vec4>& out);

/// True when the two rectangles (x, y, width, height) share some area.
bool RectsOverlap(const glm::vec4& a, const glm::vec4& b);

}  // namespace app
