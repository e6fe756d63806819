#pragma once
// The driver's view of upgrades, boosts, the daily spin and the shopkeeper's looks
// (state.upgrades, boosts, spin, outfit, hat), and its "clock" command.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "upgrades", "boosts", "spin", "outfit" and "hat" to a state answer.
void AddUpgradesState(eng::Engine& engine, nlohmann::json& state);

/// {"cmd":"clock"} answers the local clock; with "advance": S (seconds, at most ten years either
/// way) it moves it, with "set": "yyyy-MM-ddTHH:mm:ssZ" it puts it at that UTC moment.
nlohmann::json ClockCommand(eng::Engine& engine, const nlohmann::json& cmd);

}  // namespace app
