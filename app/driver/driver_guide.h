#pragma once
// The driver's view of the first session's guide: state.guide.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// Adds "guide" to a state answer: whether it shows, its step (number and name), hint, target
/// (name, position, whether it is the tile to buy) and the walking path's corners; null when
/// the game runs without a guide.
void AddGuideState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
