#pragma once
// The on-screen stick: appears where a touch begins on open screen, follows the finger within a
// fixed reach and publishes `direction`, a unit vector (or zero) read by the player controller.
// Positions are screen pixels.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <vector>

#include "core/Tags.h"

namespace game {

class Joystick : public eng::Component {
 public:
  eng::Ref<eng::RectTransform> center;  ///< base image; its width sets the reach
  eng::Ref<eng::RectTransform> knob;
  float range = 0.5f;                   ///< reach as a fraction of the base's drawn width
  bool fixedJoystick = false;           ///< true: the base stays where the touch began
  glm::vec2 direction{0.0f};            ///< unit vector from base to knob, or zero
  glm::vec2 start{0.0f};                ///< where the current touch began
  std::vector<eng::HudHit> results;

  static constexpr int kControlsLayer = layers::kControls;
  static constexpr int kJoystickLayer = layers::kJoystick;

  void ShowHide(bool state);
  /// Layer of the topmost HUD element under the pointer, or -1.
  int GetClickedUILayer();

  void Start() override { ShowHide(false); }
  void Update() override;
  /// Before everything else each frame: the controller walks on this frame's direction, not the last.
  int UpdateOrder() const override { return -100; }
};

void RegisterJoystick(eng::ComponentRegistry& registry);

}  // namespace game
