#pragma once
// Windows over the HUD (panels, the settings window, the stores menu, a hiring desk's window)
// hold the full-screen ads: none starts while one is open. The schedule asks every frame, so the
// owners sign in once, at their start, and the question walks that short list instead of the
// scene.
#include <engine/engine.h>
#include <engine/object.h>
#include <engine/ref.h>

#include <vector>

namespace game {

/// A component that owns a window over the HUD.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual bool WindowOpen() const = 0;

 protected:
  /// Adds `self` (the component that is this owner) to its engine's list; call from Start.
  void SignIn(eng::Component& self);
};

/// True while any panel, window or notice of the running scene is open (the HUD's panels and
/// notices, the settings window, the stores menu, a hiring window): a full-screen ad that came up
/// then would take the tap meant for it, so none starts.
bool AnyWindowOpen(eng::Engine& engine);

}  // namespace game
