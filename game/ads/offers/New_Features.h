#pragma once
// Keeps two reward offers coming back: the cash offer shows for 5 s once every 65 s, the speed
// offer for 10 s once every 25 s, or once every 175 s when a speed boost is running as its cycle
// starts.
#include <engine/engine.h>
#include <engine/registry.h>

namespace game {

class New_Features : public eng::Component {
 public:
  eng::Ref<eng::GameObject> CashBrief;      ///< the cash offer
  eng::Ref<eng::GameObject> RVPlayerSpeed;  ///< the speed offer

  void Start() override;

 private:
  eng::Routine CashOpen();
  eng::Routine ShoesOpen();
};

void RegisterNewFeatures(eng::ComponentRegistry& registry);

}  // namespace game
