#pragma once
// Buttons of panels and HUD strips that are not inside the HUD's own tree reach the HUD's panel
// controller and the boosts through this: each operation finds its target by type in the running
// scene (none there: nothing happens).
#include <engine/engine.h>
#include <engine/registry.h>

#include <vector>

namespace game {

class NewUI_Manager;

class HudLink : public eng::Component {
 public:
  /// Hidden while one of the HUD's panels is open (a strip drawn beside the panels), if set.
  eng::Ref<eng::GameObject> hideWhilePanelOpen;

  void Update() override { Refresh(); }
  /// A panel carrying a HudLink tells the strips at once when it opens or closes.
  void OnEnable() override { RefreshStrips(); }
  void OnDisable() override { RefreshStrips(); }
  /// Shows or hides this link's strip by whether a HUD panel is open now.
  void Refresh();
  void OpenUpgradeMenu();
  void OpenDailySpin();
  void OpenCustomise();
  void OpenSpeedOffer();
  void OpenCashOffer();
  /// The speed boost's watch-ad button of the store that is running.
  void WatchSpeedBoost();
  void WatchDoubleMoney();

 private:
  void RefreshStrips();
  /// The HUD in charge now: the first active one, as a search of the scene would answer, from the
  /// HUDs kept at the last look. The scene is looked through again only once objects joined it
  /// since (a HUD loaded or made later), never each frame.
  const NewUI_Manager* ActiveHud();

  std::vector<eng::Ref<NewUI_Manager>> huds_;  ///< every HUD at the last look, active or not
  eng::Ref<eng::GameObject> newestAtLook_;     ///< the newest object then
  bool looked_ = false;
};

void RegisterHudLink(eng::ComponentRegistry& registry);

}  // namespace game
