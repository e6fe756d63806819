#pragma once
// Easing curves for tweens: progress u in 0..1 to eased progress.

#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {

/// Ease curves tweens can use.
enum class Ease : std::uint8_t { Linear, OutQuad, OutSine, InOutSine, OutCubic, InQuad, OutBack };

/// The ease a tween gets when it names none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for u; u is clamped to 0..1 (NaN reads 0). OutBack overshoots past 1
/// inside the range; every curve maps 0 to 0 and 1 to 1.
float Evaluate(Ease ease, float u);

/// The ease's name as scene files write it ("OutQuad").
std::string_view EaseName(Ease ease);

/// The ease with that exact name, or nothing.
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace eng
