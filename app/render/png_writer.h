#pragma once
// Writes frames read back from OpenGL as PNG files.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace fe {

/// Writes tightly packed RGB rows given bottom row first (as OpenGL reads them) to `path`,
/// top row first as PNG wants; false and `error` when the file cannot be written.
bool WritePngBottomUp(const std::string& path, const std::vector<uint8_t>& rgb, glm::ivec2 size,
                      std::string* error);

}  // namespace fe
