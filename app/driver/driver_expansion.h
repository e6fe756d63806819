#pragma once
// The driver's view of the unlock points: state.unlockPoints.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "unlockPoints" to a state answer: every unlock point of the running scene with its name,
/// class, srNo, remaining price, label text, whether it is spending, position and what it opens.
void AddUnlockPointsState(eng::Engine& engine, nlohmann::json& state);

/// Adds "farmer" to a state answer: the active farmer's position, the food names on its stack
/// (bottom first) and what it is doing; null while no farmer is out.
void AddFarmerState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
