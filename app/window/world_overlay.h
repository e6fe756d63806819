#pragma once
// What the window adds over the scene so the shop reads at a glance: a view that frames the
// active part of the store, floor markings (where to serve, the desk's collection area,
// production pads, the trash bin), labels over shelves ("3/8") and full stacks ("MAX"), "+5"
// rising where money lands with a coin flying to the money pill, and the first session's guide
// (window/guide_overlay.h). It reads the game's state and never changes it.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "render/render_list.h"
#include "window/guide_overlay.h"

namespace game {
class GameManager;
}

namespace app {

class WorldOverlay {
 public:
  /// The money pill's pulse when money arrives: how long, and how much it swells at its peak.
  static constexpr float kPulseSeconds = 0.3f;
  static constexpr float kPulseGrowth = 0.12f;

  /// Adds this frame's overlay to `list` (already filled from the scene) for a drawable of
  /// `screen` pixels; `seconds` is the frame's real time.
  void Apply(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds);

  /// Where the guide's marker points now, if it shows (for tests).
  /// Where the first session's guide points now, if it points anywhere (whether or not its
  /// marker shows this frame: the view frames it either way).
  bool GuideTarget(eng::Engine& engine, glm::vec3* target) const;
  /// Where the guide's marker is drawn this frame, if it shows (it waits for panels and ads).
  bool GuideMarker(glm::vec3* spot) const { return guide_.Target(spot); }

  /// The framing keeps the shopkeeper at least this tall on a 960-pixel-high picture (more on a
  /// higher one), from the feet to this height over them in world units.
  static constexpr float kMinKeeperPixels = 52;
  static constexpr float kKeeperHeight = 2.65f;

  /// The view is framed so these points are clear of the HUD: the shopkeeper first (for tests).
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
  void FrameView(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds);
  void Markings(fe::RenderList& list);
  void Labels(fe::RenderList& list);
  void Money(fe::RenderList& list, glm::ivec2 screen, float seconds);
  glm::vec2 CoinLanding(game::GameManager& ledger, glm::ivec2 screen) const;
  void PulsePill(game::GameManager& ledger, fe::RenderList& list, float seconds);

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
  std::vector<glm::vec4> hudCover_;
  // Money effects.
  int lastMoney_ = 0;
  bool moneySeen_ = false;
  std::vector<Rising> rising_;
  std::vector<Flying> flying_;
  float pulseAge_ = -1;  // seconds into the money pill's pulse; below 0 while none runs
  GuideOverlay guide_;
};

}  // namespace app
