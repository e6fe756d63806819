#pragma once
// PNG pictures from memory, for the pictures embedded in model files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eng {

/// Decodes `bytes` to RGBA rows from the top. A picture wider or taller than `maxSide` is refused
/// from its header, before anything is decoded. On failure returns false and says why in `error`.
bool DecodePng(std::span<const std::uint8_t> bytes, int maxSide, int& width, int& height, std::vector<std::uint8_t>& rgba,
               std::string* error);

}  // namespace eng
