#pragma once
// Buttons of panels and HUD strips that are not inside the HUD's own tree reach the HUD's panel
// controller and the boosts through this: each operation finds its target by type in the running
// scene (none there: nothing happens).
#include <engine/engine.h>
#include <engine/registry.h>

namespace game {

class HudLink : public eng::Component {
 public:
  void OpenUpgradeMenu();
  void OpenDailySpin();
  void OpenCustomise();
  void OpenSpeedOffer();
  void OpenCashOffer();
  /// The speed boost's watch-ad button of the store that is running.
  void WatchSpeedBoost();
  void WatchDoubleMoney();
};

void RegisterHudLink(eng::ComponentRegistry& registry);

}  // namespace game
