#pragma once
// Pieces of the driver's JSON answers shared by its state files.
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace app {

/// A position or direction as [x, y, z].
inline nlohmann::json Vec(glm::vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

}  // namespace app
