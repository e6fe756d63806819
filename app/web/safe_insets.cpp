#include "web/safe_insets.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

float Clean(float inset) { return std::isfinite(inset) && inset > 0 ? inset : 0.0f; }

// Scales a pair of opposite insets down so that at least half of `length` stays between them.
void KeepHalf(float& a, float& b, float length) {
  const float most = length * 0.5f;
  if (a + b > most && a + b > 0) {
    const float k = most / (a + b);
    a *= k;
    b *= k;
  }
}

}  // namespace

glm::vec4 SafeAreaFromInsets(glm::ivec2 size, SafeInsets insets) {
  const float w = float(std::max(size.x, 0)), h = float(std::max(size.y, 0));
  float top = Clean(insets.top), right = Clean(insets.right), bottom = Clean(insets.bottom),
        left = Clean(insets.left);
  KeepHalf(left, right, w);
  KeepHalf(top, bottom, h);
  return {std::round(left), std::round(bottom), std::round(w - left - right), std::round(h - top - bottom)};
}

}  // namespace app
