// Ease curves. Inputs are clamped so a tween that overruns its duration by a frame still ends
// on its final value.

#include "engine/math/easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace eng {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct NamedEase {
  Ease ease;
  std::string_view name;
};

constexpr std::array<NamedEase, 7> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutBack, "OutBack"},
}};

}  // namespace

float Evaluate(Ease ease, float u) {
  u = u > 0.0f ? std::min(u, 1.0f) : 0.0f;  // NaN fails u > 0 and reads as 0
  switch (ease) {
    case Ease::Linear:
      return u;
    case Ease::OutQuad:
      return u * (2.0f - u);
    case Ease::OutSine:
      return std::sin(u * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(kPi * u));
    case Ease::OutCubic: {
      const float r = 1.0f - u;
      return 1.0f - r * r * r;
    }
    case Ease::InQuad:
      return u * u;
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1.0f;
      const float r = u - 1.0f;
      return 1.0f + c3 * r * r * r + c1 * r * r;
    }
  }
  return u;  // a value outside the enum: behave as Linear
}

std::string_view EaseName(Ease ease) {
  for (const NamedEase& n : kNames) {
    if (n.ease == ease) return n.name;
  }
  return "Linear";
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (const NamedEase& n : kNames) {
    if (n.name == name) return n.ease;
  }
  return std::nullopt;
}

}  // namespace eng
