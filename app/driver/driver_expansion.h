#pragma once
// The driver's view of the unlock points: state.unlockPoints.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "unlockPoints" to a state answer: every unlock point showing in the running scene with its
/// name, class, srNo, remaining price, label text, whether it is spending, position and what it
/// opens; and "hiddenTiles": the tiles still waiting, each with the unlock points it waits for.
void AddUnlockPointsState(eng::Engine& engine, nlohmann::json& state);

/// The "reveal" command: shows a hidden tile at once, as if the tiles it waits for were bought
/// (for tests of a later tile); an error names a tile that is not hidden.
nlohmann::json RevealCommand(eng::Engine& engine, const nlohmann::json& cmd);

/// Adds "farmer" to a state answer: the active farmer's position, the food names on its stack
/// (bottom first) and what it is doing; null while no farmer is out.
void AddFarmerState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
