#pragma once
// Device adapters: SafeArea fits a HUD panel into the screen's safe area (and undoes a pause left
// over from the previous scene); ScreenshotCapture saves "screenshot.png" on the space key.
// PanelSwitch shows and hides its own HUD panel from buttons.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

namespace game {

class SafeArea : public eng::Component {
 public:
  eng::Ref<eng::RectTransform> panel;
  glm::vec4 lastSafeArea{0};  ///< x, y, w, h in pixels
  void ApplySafeArea();
  void Awake() override;
};

class ScreenshotCapture : public eng::Component {
 public:
  int width = 1080;
  int height = 1920;
  std::string fileName = "screenshot.png";
  void Update() override;
};

class PanelSwitch : public eng::Component {
 public:
  void Show() { gameObject().SetActive(true); }
  void Hide() { gameObject().SetActive(false); }
};

void RegisterScreenAdapters(eng::ComponentRegistry& registry);

}  // namespace game
