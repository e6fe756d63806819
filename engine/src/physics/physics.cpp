#include "engine/physics.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/physics/overlap.h"

namespace eng {

Collider::~Collider() {
  // Torn down without a disable step (the engine going away): leave the list all the same.
  if (slot_ != kNotInWorld) engine().physics().Remove(*this);
}

Rigidbody* Collider::Body() const {
  if (!bodyKnown_) {
    body_ = gameObject().GetComponentInParent<Rigidbody>();
    bodyKnown_ = true;
  }
  return body_;
}

bool Collider::HasBody() const { return Body() != nullptr; }

void Collider::Joined() { engine().physics().Add(*this); }

void Collider::Left() {
  engine().physics().Remove(*this);
  engine().physics().Forget(*this);
}

// A collider's world shape and what it was worked out from: its own numbers and, for each
// transform from its own up to the root, the transform and its local position, rotation and
// scale. The same numbers give the same shape, so a still collider is not worked out again.
struct PhysicsWorld::KeptShape {
  static constexpr int kMaxDepth = 6;  // deeper colliders are worked out every step
  struct Locals {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };
  physics::OverlapShape shape{};
  Collider::Shape kind = Collider::Shape::Box;
  glm::vec3 center{0.0f}, size{0.0f};
  float radius = 0.0f;
  bool isTrigger = false;
  int depth = -1;  // -1: nothing kept
  const Transform* chain[kMaxDepth] = {};
  Locals locals[kMaxDepth] = {};

  // Bit for bit, so a NaN compares as unchanged rather than as new every step.
  static bool Same(const Transform& t, const Locals& l) {
    return std::memcmp(&t.localPosition, &l.position, sizeof l.position) == 0 &&
           std::memcmp(&t.localRotation, &l.rotation, sizeof l.rotation) == 0 &&
           std::memcmp(&t.localScale, &l.scale, sizeof l.scale) == 0;
  }

  bool Still(const Collider& col) const {
    if (depth < 0 || col.shape != kind || col.isTrigger != isTrigger || col.radius != radius ||
        std::memcmp(&col.center, &center, sizeof center) != 0 || std::memcmp(&col.size, &size, sizeof size) != 0)
      return false;
    int i = 0;
    for (const Transform* t = &col.transform(); t; t = t->Parent(), ++i)
      if (i == depth || chain[i] != t || !Same(*t, locals[i])) return false;
    return i == depth;
  }
  void Keep(const Collider& col, const physics::OverlapShape& worked) {
    shape = worked;
    kind = col.shape;
    center = col.center;
    size = col.size;
    radius = col.radius;
    isTrigger = col.isTrigger;
    depth = 0;
    for (const Transform* t = &col.transform(); t; t = t->Parent(), ++depth) {
      if (depth == kMaxDepth) {
        depth = -1;
        return;
      }
      chain[depth] = t;
      locals[depth] = {t->localPosition, t->localRotation, t->localScale};
    }
  }
};

void PhysicsWorld::Add(Collider& collider) {
  if (collider.slot_ != Collider::kNotInWorld) return;
  collider.slot_ = colliders_.size();
  colliders_.push_back(&collider);
  kept_.emplace_back();
}

void PhysicsWorld::Remove(Collider& collider) {
  const std::size_t slot = collider.slot_;
  if (slot == Collider::kNotInWorld || slot >= colliders_.size() || colliders_[slot] != &collider) return;
  colliders_[slot] = colliders_.back();
  colliders_[slot]->slot_ = slot;
  colliders_.pop_back();
  kept_[slot] = kept_.back();
  kept_.pop_back();
  collider.slot_ = Collider::kNotInWorld;
}

PhysicsWorld::PhysicsWorld() : tracker_(std::make_unique<physics::OverlapTracker>()) {}
PhysicsWorld::~PhysicsWorld() = default;

std::size_t PhysicsWorld::PairCount() const { return tracker_->PairCount(); }

void PhysicsWorld::Forget(const Collider& collider) { tracker_->Forget(collider.Id().Packed()); }

namespace {
// A side that a callback earlier in this step deactivated or switched off has left silently.
bool Present(const Collider* c) { return c && c->Enabled() && c->gameObject().ActiveInHierarchy(); }

// World point of `local`, world rotation and lossy scale of `t` in one walk up its parents,
// with the same arithmetic in the same order as TransformPoint, Rotation and LossyScale.
struct WorldPose {
  glm::vec3 point;
  glm::quat rotation;
  glm::vec3 scale;
};

WorldPose PoseOf(const Transform& t, glm::vec3 local) {
  constexpr int kMaxDepth = 32;
  const Transform* chain[kMaxDepth];
  int n = 0;
  for (const Transform* p = &t; p; p = p->Parent()) {
    if (n == kMaxDepth) return {t.TransformPoint(local), t.Rotation(), t.LossyScale()};
    chain[n++] = p;
  }
  WorldPose pose{local, chain[n - 1]->localRotation, chain[n - 1]->localScale};
  for (int i = 0; i < n; ++i) pose.point = chain[i]->localRotation * (chain[i]->localScale * pose.point) + chain[i]->localPosition;
  for (int i = n - 2; i >= 0; --i) {
    pose.rotation = pose.rotation * chain[i]->localRotation;
    pose.scale = pose.scale * chain[i]->localScale;
  }
  return pose;
}

}  // namespace

void PhysicsWorld::Dispatch(GameObject& go, physics::OverlapEventType type, Collider& other) {
  if (!go.ActiveInHierarchy() || go.IsMarkedForDestroy()) return;
  const std::uint8_t skip = type == physics::OverlapEventType::Enter  ? Component::kNoEnterCall
                            : type == physics::OverlapEventType::Stay ? Component::kNoStayCall
                                                                      : Component::kNoExitCall;
  const auto& comps = go.Components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if ((c->noStep_ & skip) != 0) continue;  // does not listen: the default was reached once
    switch (type) {
      case physics::OverlapEventType::Enter: c->OnTriggerEnter(other); break;
      case physics::OverlapEventType::Stay: c->OnTriggerStay(other); break;
      case physics::OverlapEventType::Leave: c->OnTriggerExit(other); break;
    }
    if (!go.ActiveInHierarchy()) return;
  }
}

void PhysicsWorld::DispatchToOwners(Collider& self, physics::OverlapEventType type, Collider& other) {
  GameObject& own = self.gameObject();
  Dispatch(own, type, other);
  // A body on an ancestor hears about its child colliders too.
  if (Rigidbody* body = self.Body(); body && &body->gameObject() != &own)
    Dispatch(body->gameObject(), type, other);
}

void PhysicsWorld::Step(Engine&) {
  // The members only: the world never searches the scene for colliders.
  shapes_.clear();
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    Collider* col = colliders_[i];
    KeptShape& kept = kept_[i];
    if (kept.Still(*col)) {
      shapes_.push_back(kept.shape);
      shapes_.back().hasBody = col->HasBody();
      continue;
    }
    physics::OverlapShape s{};
    s.id = col->Id().Packed();
    const WorldPose pose = PoseOf(col->transform(), col->center);
    const glm::vec3 scale = glm::abs(pose.scale);
    s.center = pose.point;
    s.rotation = pose.rotation;
    s.isTrigger = col->isTrigger;
    s.hasBody = col->HasBody();
    if (col->shape == Collider::Shape::Box) {
      s.kind = physics::ShapeKind::Box;
      s.halfExtents = col->size * scale * 0.5f;
    } else {
      s.kind = physics::ShapeKind::Sphere;
      s.radius = col->radius * std::max({scale.x, scale.y, scale.z});
    }
    kept.Keep(*col, s);
    shapes_.push_back(s);
  }
  events_.clear();
  tracker_->Step(shapes_, events_);
  for (const auto& ev : events_) {
    auto* a = static_cast<Collider*>(ObjectTable::Lookup(ObjectId::FromPacked(ev.a)));
    auto* b = static_cast<Collider*>(ObjectTable::Lookup(ObjectId::FromPacked(ev.b)));
    if (!Present(a) || !Present(b)) continue;
    DispatchToOwners(*a, ev.type, *b);
    // The first callback may have deactivated or switched off either side.
    b = static_cast<Collider*>(ObjectTable::Lookup(ObjectId::FromPacked(ev.b)));
    a = static_cast<Collider*>(ObjectTable::Lookup(ObjectId::FromPacked(ev.a)));
    if (!Present(a) || !Present(b)) continue;
    DispatchToOwners(*b, ev.type, *a);
  }
}

}  // namespace eng
