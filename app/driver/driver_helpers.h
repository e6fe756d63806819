#pragma once
// The driver's view of hired helpers and their hiring desks: state.helpers and state.hiring.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "helpers" (each hired helper's position, carry, capacity, speed and phase) and "hiring"
/// (each desk's srNo, floor spot position, hire, prices, open window and usable buttons).
void AddHelpersState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
