#pragma once
// Tweens: jumps, moves and punch-scales of one Transform over time, advanced by TweenSystem once
// per frame in the frame-systems phase (after routines and delayed calls, before LateUpdate).
//
// Contract of every tween:
//   - advances by the frame's scaled time; at time scale 0 nothing moves and nothing completes
//   - reads its start value at its first advance (not at creation); its end point is fixed when made
//   - ease OutQuad unless SetEase says otherwise (a punch always eases OutQuad)
//   - on the frame it reaches its duration it writes the exact end value, then calls its
//     completion once; a zero duration completes at the first advance
//   - a tween made during the tween pass (inside a completion, say) first advances next frame
//   - tweens on one value run in creation order each frame, so the newest one's write wins
//   - a destroyed target (or one marked for destruction) drops its tweens silently; an inactive
//     target keeps tweening
// Completion callbacks may start or kill tweens, destroy objects or load scenes: the pass is
// built for it. Without a TweenSystem on the target's engine the tween functions log one error
// and hand back an inactive TweenRef (a system added from a callback inside the engine's own
// system pass would not be safe, so none is added behind the game's back).
#include <glm/vec3.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/math/easing.h"

namespace eng {

class Transform;
class TweenSystem;
namespace detail {
struct Tween;
struct TweenAccess;
}  // namespace detail

/// Handle to one running tween; chainable; safe to use after the tween ended (then does nothing).
class TweenRef {
 public:
  TweenRef() = default;

  /// Eases the tween's progress with `ease` from its next advance on; a punch ignores it.
  TweenRef& SetEase(Ease ease);
  /// Runs `callback` once, after the final value is written; replaces an earlier callback.
  TweenRef& OnComplete(std::function<void()> callback);
  /// True until the tween completes, is killed or loses its target.
  bool IsActive() const;
  /// Stops the tween where it is: no end value, no completion.
  void Kill();

 private:
  friend struct detail::TweenAccess;
  explicit TweenRef(std::weak_ptr<detail::Tween> tween) : tween_(std::move(tween)) {}
  std::weak_ptr<detail::Tween> tween_;  // expires when the system lets go of the tween
};

namespace tween {
/// World-space jump to `end` (power = hop height, jumps >= 1, duration s); lands exactly on end.
TweenRef Jump(Transform& target, glm::vec3 end, float power, int jumps, float duration, bool snapping = false);
/// Same in the parent's local space (end is a local position).
TweenRef LocalJump(Transform& target, glm::vec3 endLocal, float power, int jumps, float duration,
                   bool snapping = false);
/// World-space straight move to `end` in `duration` seconds.
TweenRef Move(Transform& target, glm::vec3 end, float duration, bool snapping = false);
/// Straight move of the local position to `endLocal`.
TweenRef LocalMove(Transform& target, glm::vec3 endLocal, float duration, bool snapping = false);
/// One axis of the local position (0 = x, 1 = y, 2 = z), other axes untouched.
TweenRef LocalMoveAxis(Transform& target, int axis, float endValue, float duration, bool snapping = false);
/// Punches the local scale by `punch` (swings of `vibrato` per second, back swings scaled by
/// `elasticity` 0..1, ease always OutQuad) and returns it to the start scale at the end.
TweenRef PunchScale(Transform& target, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
/// Kills every tween registered with exactly this target; no end values, no completions. Returns how many.
int Kill(Transform& target);
/// Running tweens on a target (tests).
int CountOn(const Transform& target);
}  // namespace tween

/// Owns and advances every tween of one engine. Add one to the engine at start-up; the tween
/// functions find it through the target's engine.
class TweenSystem : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;

  /// Advances every tween once by the frame's scaled time.
  void FrameStep(Engine& engine) override;
  /// Drops all tweens silently (no end values, no completions).
  void BeforeSceneUnload(Engine&) override;
  /// Tweens not yet completed or killed, including those waiting for their first advance.
  std::size_t ActiveCount() const;

 private:
  friend struct detail::TweenAccess;
  void Compact();

  std::vector<std::shared_ptr<detail::Tween>> tweens_;  // creation order = write order
  bool inPass_ = false;
};

}  // namespace eng
