#pragma once
// The double-money boost. Only its running flag exists so far: a paying customer reads it to
// leave two notes per item; the boost itself (rewarded ad, countdown) comes with the boosts.
#include <engine/engine.h>
#include <engine/registry.h>

namespace game {

class DoubleRVUI : public eng::Component {
 public:
  bool IsDoubleMoney = false;  ///< the double-money boost is running now
};

inline void RegisterDoubleRVUI(eng::ComponentRegistry& r) {
  r.Register<DoubleRVUI>("DoubleRVUI").Field("IsDoubleMoney", &DoubleRVUI::IsDoubleMoney);
}

}  // namespace game
