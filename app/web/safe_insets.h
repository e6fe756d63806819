#pragma once
// A phone's notch and rounded corners, as the page reports them (env(safe-area-inset-*) times
// the pixel ratio), turned into the HUD's safe area.
#include <glm/glm.hpp>

namespace app {

/// Insets from each edge in drawable pixels.
struct SafeInsets {
  float top = 0, right = 0, bottom = 0, left = 0;
};

/// The safe area (x, y, w, h, origin bottom-left as the HUD has it) of a `size` screen with
/// `insets` cut away. An inset that is negative or not a number counts as 0; insets that would
/// leave less than half of the screen across either way are scaled down to leave that half.
glm::vec4 SafeAreaFromInsets(glm::ivec2 size, SafeInsets insets);

}  // namespace app
