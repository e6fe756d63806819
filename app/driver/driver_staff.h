#pragma once
// The driver's view of the cashiers and the doors: state.cashiers and state.doors.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "cashiers" (each active cashier: name, class, position, whether it stands at its desk)
/// and "doors" (each sliding door and fridge door: name, kind, position, open or closed).
void AddCashiersAndDoorsState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
