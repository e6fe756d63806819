#pragma once
// Opens other objects along with its own: a shelf bought at an unlock point brings its production
// point with it, an area its fittings. Runs whenever its object switches on, so a shelf restored
// as unlocked at load opens its partners too.
#include <engine/engine.h>
#include <engine/registry.h>

#include <vector>

namespace game {

class OpenTogether : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> objects;  ///< switched on with this object
  void OnEnable() override;
};

void RegisterOpenTogether(eng::ComponentRegistry& registry);

}  // namespace game
