#pragma once
// The timed speed boost. Only its running flag exists so far: the shoes offer of the ledger reads
// it; the boost itself (rewarded ad, countdown, speed change) comes with the boosts.
#include <engine/engine.h>
#include <engine/registry.h>

namespace game {

class UISpeed : public eng::Component {
 public:
  bool isSpeed = false;  ///< a speed boost is running now
};

inline void RegisterUISpeed(eng::ComponentRegistry& r) { r.Register<UISpeed>("UISpeed").Field("isSpeed", &UISpeed::isSpeed); }

}  // namespace game
