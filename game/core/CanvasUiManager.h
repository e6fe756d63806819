#pragma once
// The store HUD's money label, the first-run drag-to-move hint, the settings window and the
// reload button.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include "core/WindowOwner.h"

namespace game {

class CanvasUiManager : public eng::Component, public WindowOwner {
 public:
  eng::Ref<eng::Text> collectedMoney;        ///< the money label
  eng::Ref<eng::GameObject> dragToMoveWindow; ///< hint shown until the first touch of the first run
  eng::Ref<eng::GameObject> settingsPanel;

  /// "$" then the amount in plain digits ("$100", "$-2").
  void SetMoneyText(int amount);
  void Reload();
  void GetRewardCash();
  void OpenSettingsWindow();

  void Start() override;
  void Update() override;
  /// The settings window is open.
  bool WindowOpen() const override;
};

void RegisterCanvasUiManager(eng::ComponentRegistry& registry);

}  // namespace game
