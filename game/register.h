#pragma once
// What the program and the tests call to make the shop's components known to an engine.
namespace eng {
class ComponentRegistry;
class JsonSceneSource;
}

namespace game {
/// Registers every game component type with its fields and operations.
void RegisterGameComponents(eng::ComponentRegistry& registry);
/// Adds the load-time checks that the shop's scenes must pass.
void AddSceneChecks(eng::JsonSceneSource& source);
}  // namespace game
