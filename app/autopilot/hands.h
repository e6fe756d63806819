#pragma once
// The autopilot's thumb: it walks the shopkeeper by dragging the on-screen joystick toward the next
// corner of the navigation path to its goal, and taps HUD buttons by pressing and releasing over
// them. Nothing else reaches the game: no teleports, no direct calls.
#include <engine/engine.h>
#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "autopilot/input_log.h"
#include "movement/Joystick.h"
#include "movement/PlayerController.h"

namespace app::autopilot {

class Hands {
 public:
  explicit Hands(InputLog& log) : log_(log) {}

  /// Walk until within `radius` of `goal` (on the floor plane), then let go.
  void WalkTo(glm::vec3 goal, float radius);
  /// Floor tiles to walk around (unlock points other than the goal: stepping on one spends money).
  void Avoid(std::vector<glm::vec3> tiles) { avoid_ = std::move(tiles); }
  /// Let go of the joystick and stand.
  void Stand() { goal_.reset(); }
  /// Press and release over a HUD button (after letting go of the joystick). False when it is
  /// missing, hidden, not interactable or covered.
  bool Tap(eng::Engine& engine, const std::string& button);
  bool Tapping() const { return tapPhase_ > 0; }
  bool Walking() const { return goal_.has_value(); }
  /// Within the goal's radius (or standing without one).
  bool Arrived(glm::vec3 player) const;
  /// True once after a walk reached its goal.
  bool TakeArrival() { return std::exchange(arrived_, false); }
  /// Frames in a row the shopkeeper moved less than a hair while walking.
  int StuckFrames() const { return stuckFrames_; }

  /// The shopkeeper's position, or nothing outside a store.
  std::optional<glm::vec3> PlayerPosition(eng::Engine& engine);
  /// Feeds this frame's input; call once before every frame.
  void BeforeFrame(eng::Engine& engine);

 private:
  /// The corners to walk to `goal`: the navigation path, bent around the tiles to avoid.
  std::vector<glm::vec3> PlanRoute(eng::Engine& engine, glm::vec3 pos, glm::vec3 goal) const;
  glm::vec2 JoystickBase(eng::Engine& engine, float* reach);
  void Release(eng::Engine& engine);

  InputLog& log_;
  eng::Ref<game::PlayerControllerBase> player_;
  eng::Ref<game::Joystick> stick_;
  std::optional<glm::vec3> goal_;
  glm::vec3 raw_{0};  ///< the goal as asked, before it was moved onto the floor
  bool snapped_ = false;
  float radius_ = 0.35f;
  std::vector<glm::vec3> path_;
  std::vector<glm::vec3> avoid_;
  std::size_t next_ = 1;  ///< the corner of path_ walked to
  int pathAge_ = 0;
  bool dragging_ = false;
  glm::vec2 finger_{0};
  glm::vec2 sentDir_{0};
  glm::vec3 lastPos_{0};
  int stuckFrames_ = 0;
  bool arrived_ = false;
  int tapPhase_ = 0;  ///< 2: press next frame, 1: release next frame
  glm::vec2 tapAt_{0};
};


}  // namespace app::autopilot
