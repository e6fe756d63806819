#pragma once
// How the first session's guide looks: chevrons on the floor along its walking path from the
// shopkeeper, a marker bobbing over the spot it points at, and the step's hint on a plate. The
// spot is never one hidden under the HUD or off the screen: the marker stops at the last point
// of the path that is in clear view, and the chevrons lead on from there.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <vector>

#include "render/render_list.h"

namespace app {

/// The point of `path` nearest its end (sampled every half unit) whose floor point and marker
/// height both project inside `screen` (less a margin) and outside every `covered` rectangle;
/// false when none is.
bool ClearSpotAlongPath(const std::vector<glm::vec3>& path, const glm::mat4& viewProjection, glm::ivec2 screen,
                        const std::vector<glm::vec4>& covered, glm::vec3* spot);

class GuideOverlay {
 public:
  /// Adds the guide to `list` (camera already framed); `seconds` is the frame's real time.
  void Apply(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds);
  /// The spot the marker is over, if the guide shows.
  bool Target(glm::vec3* spot) const;
  /// Where the hint plate is on screen (x, y, width, height), if it shows.
  bool HintRect(glm::vec4* rect) const;

 private:
  float time_ = 0;
  bool on_ = false;
  glm::vec3 spot_{0.0f};
  bool hintOn_ = false;
  glm::vec4 hintRect_{0.0f};
};

}  // namespace app
