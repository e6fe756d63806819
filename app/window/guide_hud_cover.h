#pragma once
// The screen rectangles the HUD covers, as the guide needs them to keep its marker and hint
// clear. A stand-in until the HUD publishes its own covered rectangles: it reads the visible
// buttons and small panels of the running HUD.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <vector>

namespace app {

/// x, y, width, height in pixels (origin bottom-left) of each visible HUD button or small
/// panel on a screen of `screen` pixels.
std::vector<glm::vec4> HudCoveredRects(eng::Engine& engine, glm::ivec2 screen);

}  // namespace app
