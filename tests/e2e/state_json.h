#pragma once
// Small readers of the driver's state answers, shared by the end-to-end tests.
#include <nlohmann/json.hpp>

#include <string>

namespace e2e {

/// The entry of a state list (shelves, machines, unlockPoints...) with that name, or null.
inline nlohmann::json Named(const nlohmann::json& list, const std::string& name) {
  for (const auto& entry : list)
    if (entry["name"] == name) return entry;
  return nullptr;
}
/// A floor position [x, 0, z], and the x and z of a position.
inline nlohmann::json At(double x, double z) { return nlohmann::json::array({x, 0, z}); }
inline double X(const nlohmann::json& p) { return p[0].get<double>(); }
inline double Z(const nlohmann::json& p) { return p[2].get<double>(); }

}  // namespace e2e
