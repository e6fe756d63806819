#pragma once
// What the window adds over the scene so the shop reads at a glance: a view that frames the
// active part of the store, floor markings (where to serve, the desk's collection area,
// production pads, the trash bin), labels over shelves ("3/8") and full stacks ("MAX"), "+5"
// rising where money lands with a coin flying to the money label, and the first session's guide
// (window/guide_overlay.h). It reads the game's state and never changes it.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "render/render_list.h"
#include "window/guide_overlay.h"

namespace app {

class WorldOverlay {
 public:
  /// Adds this frame's overlay to `list` (already filled from the scene) for a drawable of
  /// `screen` pixels; `seconds` is the frame's real time.
  void Apply(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds);

  /// Where the guide's marker points now, if it shows (for tests).
  bool GuideTarget(glm::vec3* target) const { return guide_.Target(target); }

  /// The view is framed so these points are on screen (for tests).
  const std::vector<glm::vec3>& FramedPoints() const { return framed_; }

 private:
  struct Rising {
    std::string text;
    glm::vec3 at;
    float age = 0;
  };
  struct Flying {
    glm::vec2 from, to;
    float age = 0;
  };
  void FrameView(fe::RenderList& list, glm::ivec2 screen, float seconds);
  void Markings(fe::RenderList& list);
  void Labels(fe::RenderList& list);
  void Money(fe::RenderList& list, glm::ivec2 screen, float seconds);

  float time_ = 0;
  // This frame's scan of the scene.
  std::vector<std::pair<eng::GameObject*, eng::Component*>> candidates_;
  eng::GameObject* keeper_ = nullptr;
  eng::Component* ledger_ = nullptr;
  std::vector<eng::GameObject*> trashBins_;
  // View framing, eased so the camera never jumps.
  glm::vec3 viewShift_{0.0f};
  bool viewSet_ = false;
  const void* sceneMarker_ = nullptr;  // the shopkeeper seen last frame: a new scene snaps the view
  std::vector<glm::vec3> framed_;
  // Money effects.
  int lastMoney_ = 0;
  bool moneySeen_ = false;
  std::vector<Rising> rising_;
  std::vector<Flying> flying_;
  GuideOverlay guide_;
};

}  // namespace app
