#pragma once
// Trigger volumes. Colliders join the physics world when they are enabled on an active object
// and leave when switched off, deactivated or destroyed; each fixed step the world reads its
// members' shapes, finds overlapping pairs (eng::physics::OverlapTracker) and then calls, on every
// component of both objects (disabled ones too, inactive objects never):
//   OnTriggerEnter(other)  the step a pair first overlaps, then OnTriggerStay the same step
//   OnTriggerStay(other)   every step while they overlap
//   OnTriggerExit(other)   the step they are found apart; never when a side was deactivated,
//                          destroyed or switched off (that pair is just forgotten)
// A pair reports only when one side is a trigger and one side has a body (a Rigidbody on the
// object or an ancestor, or a character mover). Callbacks to an object marked for destruction
// are skipped, and so is the rest of a pair's events once a callback has deactivated or
// switched off one of its sides. A side switched off and on again between two steps is
// forgotten all the same (the engine tells the world), so it comes back with a fresh enter.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/object.h"

namespace eng {

namespace physics {
class OverlapTracker;
struct OverlapShape;
struct OverlapEvent;
enum class OverlapEventType : std::uint8_t;
}  // namespace physics

class Rigidbody;

class Collider : public Component {
 public:
  ~Collider() override;
  enum class Shape { Box, Sphere };
  Shape shape = Shape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};  ///< box size (before the object's scale)
  float radius = 0.5f;   ///< sphere radius (times the largest scale axis)
  bool isTrigger = false;

  /// World-space centre.
  glm::vec3 WorldCenter() const { return transform().TransformPoint(center); }
  virtual bool HasBody() const;
  /// The nearest Rigidbody on this object or an ancestor (or null); kept until the hierarchy
  /// or its components change.
  Rigidbody* Body() const;

 private:
  friend class PhysicsWorld;
  void Joined() override;
  void Left() override;
  void HierarchyChanged() override { bodyKnown_ = false; }
  mutable Rigidbody* body_ = nullptr;
  mutable bool bodyKnown_ = false;
  std::size_t slot_ = kNotInWorld;  // place in the world's member list
  static constexpr std::size_t kNotInWorld = static_cast<std::size_t>(-1);
};

/// Marks an object as a (kinematic) physics body, so its colliders report trigger pairs.
class Rigidbody : public Component {
 public:
  bool isKinematic = true;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  void Step(Engine& engine);
  /// Colliders taking part (enabled, on an active object); the engine keeps the list.
  void Add(Collider& collider);
  void Remove(Collider& collider);
  std::size_t ColliderCount() const { return colliders_.size(); }
  /// Drops every pair of this collider silently (its object was deactivated, it was switched off).
  void Forget(const Collider& collider);
  std::size_t PairCount() const;

 private:
  static void Dispatch(GameObject& go, physics::OverlapEventType type, Collider& other);
  static void DispatchToOwners(Collider& self, physics::OverlapEventType type, Collider& other);
  std::unique_ptr<physics::OverlapTracker> tracker_;
  std::vector<Collider*> colliders_;
  // Each member's world shape as last worked out, beside what it came from (kept in the
  // members' order): a collider whose transforms did not change keeps it.
  struct KeptShape;
  std::vector<KeptShape> kept_;
  std::vector<physics::OverlapShape> shapes_;
  std::vector<physics::OverlapEvent> events_;
};

}  // namespace eng
