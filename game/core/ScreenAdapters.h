#pragma once
// Device adapters: SafeArea fits a HUD panel into the screen's safe area (and undoes a pause left
// over from the previous scene); ScreenshotCapture saves "screenshot.png" on the space key.
// PanelSwitch shows and hides its own HUD panel from buttons.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include "core/WindowOwner.h"

namespace game {

class SafeArea : public eng::Component {
 public:
  eng::Ref<eng::RectTransform> panel;
  glm::vec4 lastSafeArea{0};  ///< x, y, w, h in pixels
  void ApplySafeArea();
  void Awake() override;
  /// Follows a safe area that changes while the scene runs (a phone turned, the page's notch).
  void Update() override { ApplySafeArea(); }
};

class ScreenshotCapture : public eng::Component {
 public:
  int width = 1080;
  int height = 1920;
  std::string fileName = "screenshot.png";
  void Update() override;
};

class PanelSwitch : public eng::Component, public WindowOwner {
 public:
  void Show() { gameObject().SetActive(true); }
  void Hide() { gameObject().SetActive(false); }
  void Start() override { SignIn(*this); }
  bool WindowOpen() const override { return gameObject().ActiveInHierarchy(); }
};

void RegisterScreenAdapters(eng::ComponentRegistry& registry);

}  // namespace game
