#pragma once
// Turns the game's scene into what the renderer draws: the first active camera's view, one
// primitive per enabled Visual, world-space labels, and the HUD canvases in drawing order.
// Pure data: no GL here, so tests read the list without a window.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include "render/render_list.h"

namespace app {

/// A fresh render list for a screen of `screenPixels`; sets engine.screen() to that size first
/// when it differs, so the HUD is laid out for it.
fe::RenderList BuildRenderList(eng::Engine& engine, glm::ivec2 screenPixels);

/// Refills `list` in place, reusing its storage (and label strings) from the last frame.
/// The HUD is laid out for engine.screen(): set the screen size before calling.
void FillRenderList(eng::Engine& engine, fe::RenderList& list);

/// The ON and OFF pills drawn on a switch button (an image whose picture is "*_on" or "*_off").
inline constexpr glm::vec4 kSwitchOnColor{0.18f, 0.62f, 0.24f, 1};
inline constexpr glm::vec4 kSwitchOffColor{0.36f, 0.38f, 0.41f, 1};

/// How a button that cannot be pressed is tinted: greyed and faded.
glm::vec4 DimmedColor(glm::vec4 color);

}  // namespace app
