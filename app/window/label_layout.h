#pragma once
// Where the world labels (prices, shelf counts, "MAX", "+N") go on screen. Each stays on its
// point when it can; when a HUD element or the screen's edge is in the way it moves a little,
// then shrinks, and when no free spot is near it fades out, so a label is never drawn under a
// button and never cut. The result is plain screen-space HUD items, drawn between the scene
// and the HUD, so the renderer needs no placement of its own.
#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "render/render_list.h"

namespace app {

/// Turns `list.worldTexts` into `list.labels` for a picture of `screen` pixels, clear of the
/// `covered` rectangles (x, y, width, height; origin bottom-left) and of the screen's edges, and
/// empties `list.worldTexts`. The footprint of every label drawn (plate, coin, icon, outline
/// included) goes to `placed` when given, in the order of `list.labels`' labels.
void LayOutWorldLabels(fe::RenderList& list, glm::ivec2 screen, const std::vector<glm::vec4>& covered,
                       std::vector<glm::vec4>* placed = nullptr);

/// A width and height that the bold label font's rendering of `text` at `fontPx` never exceeds
/// (the drawn text is fitted into this box, so a label's footprint is a true bound).
glm::vec2 LabelTextBound(std::string_view text, float fontPx);

/// World labels are sized for a 960-pixel-high picture and grow with the screen, as the HUD does.
float WorldLabelScale(glm::ivec2 screen);

}  // namespace app
