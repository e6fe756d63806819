#pragma once
// Trigger-volume overlap tracking: which collider pairs touch, and the enter / stay / leave
// events of each fixed step. Pure geometry over world-space shapes; the object model feeds it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace eng::physics {

/// Collider geometry kinds the overlap pass understands.
enum class ShapeKind : std::uint8_t { Box, Sphere };

/// One collider in world space for one step.
struct OverlapShape {
  std::uint64_t id = 0;                         ///< stable collider id; pairs and events use it
  ShapeKind kind = ShapeKind::Box;              ///< which of the size fields applies
  glm::vec3 center{0.0f};                       ///< world centre (m)
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};   ///< world rotation of a box (need not be unit); spheres ignore it
  glm::vec3 halfExtents{0.5f};                  ///< box half size along its own axes (m), each >= 0
  float radius = 0.5f;                          ///< sphere radius (m), >= 0
  bool isTrigger = false;                       ///< a trigger volume (reports overlaps, does not block)
  bool hasBody = false;                         ///< has a physics body (kinematic bodies and character movers count)
};

/// What happened to a pair this step.
enum class OverlapEventType : std::uint8_t { Enter, Stay, Leave };

/// One pair event; the ids are ordered so that a < b.
struct OverlapEvent {
  OverlapEventType type = OverlapEventType::Stay;  ///< enter, stay or leave
  std::uint64_t a = 0;                             ///< smaller collider id
  std::uint64_t b = 0;                             ///< larger collider id
  friend bool operator==(const OverlapEvent&, const OverlapEvent&) = default;
};

/// True when the shape's numbers can be used: finite, sizes >= 0, known kind.
bool IsValidShape(const OverlapShape& shape);

/// Whether two shapes overlap (box-box, box-sphere, sphere-sphere; boxes may be rotated).
/// Touching counts as overlapping, so a body resting exactly on a volume's face is inside it.
/// An invalid shape overlaps nothing.
bool ShapesOverlap(const OverlapShape& first, const OverlapShape& second);

/// Tracks overlapping pairs from one fixed step to the next and turns them into events.
///
/// Contract of Step:
/// - `shapes` holds every collider that is active and enabled now; ids are unique.
/// - A pair reports only if at least one side is a trigger and at least one side has a body.
/// - `out` is cleared, then gets all enters and leaves sorted by (a, b), then all stays sorted
///   by (a, b). A pair that enters also stays in the same step, after its enter.
/// - A pair whose side is missing from `shapes` (deactivated, destroyed, switched off) or is
///   invalid is dropped without a leave; if it comes back inside, it gets a fresh enter.
/// - Invalid shapes are skipped and logged once per id; shapes sharing an id act as one.
/// Broad phase is sweep and prune on x; buffers are reused, so a warm tracker does not allocate
/// unless the scene grows.
class OverlapTracker {
 public:
  OverlapTracker();
  ~OverlapTracker();
  OverlapTracker(OverlapTracker&&) noexcept;
  OverlapTracker& operator=(OverlapTracker&&) noexcept;
  OverlapTracker(const OverlapTracker&) = delete;
  OverlapTracker& operator=(const OverlapTracker&) = delete;

  /// Runs one fixed step over this step's colliders and writes its events to `out`.
  void Step(std::span<const OverlapShape> shapes, std::vector<OverlapEvent>& out);

  /// Drops every pair of `id` silently, e.g. when its object is switched off and on again
  /// between two steps; the next step that finds it inside gives a fresh enter.
  void Forget(std::uint64_t id);

  /// Drops all pairs silently (scene change).
  void Clear();

  /// Number of reporting pairs overlapping after the last step.
  std::size_t PairCount() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace eng::physics
