/*
 * Keeps a tree of game objects and drives the life cycle of the components they own. Transforms
 * store only local values, so world values are worked out by walking up the parents on each call.
 * A change of parent, active flag or enabled flag ends in the same paired calls, CallEnable and
 * CallDisable, with enableCalled_ recording which came last. Awake comes before enabling, and a
 * component's start is only queued on the engine here. Routines and delayed calls are handed to
 * the engine together with the component that asked for them.
 */
#include "engine/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace eng {

// ---- rotations -------------------------------------------------------------------------------

glm::quat QuatFromEuler(glm::vec3 d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Applied right to left: roll about z, then pitch about x, then yaw about y. EulerFromQuat
  // relies on this order.
  return qy * qx * qz;
}

glm::vec3 EulerFromQuat(glm::quat q) {
  // Inverse of yaw * pitch * roll; angles in [0, 360).
  const glm::mat3 m = glm::mat3_cast(q);
  // In the yaw * pitch * roll matrix this element is minus the sine of the pitch. asin yields only
  // -90 to 90 degrees, so (100, 0, 0) comes back as (80, 180, 180), the same rotation in other
  // numbers.
  const float sx = -m[2][1];
  float x, y, z;
  if (std::abs(sx) < 0.9999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down, yaw and roll turn about the same axis and can't be told apart.
    // Roll is set to 0 and yaw takes it all: pitch 90, yaw 30, roll 10 reads back as yaw 20.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  auto wrap = [](float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    // Rounding noise just below zero would otherwise read as almost a full turn: -0.0001 becomes
    // 359.9999, then 0.
    if (w >= 359.9995f) w = 0;
    return w;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = glm::normalize(forward);
  glm::vec3 r = glm::cross(up, f);
  // With up parallel to forward the cross product vanishes and normalizing it would give NaN. For
  // forward and up both (0, 1, 0), the x axis serves as right and up becomes (0, 0, -1).
  if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

// ---- Transform -------------------------------------------------------------------------------

glm::mat4 Transform::LocalToWorld() const {
  glm::mat4 local = glm::translate(glm::mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(glm::mat4(1), localScale);
  return parent_ ? parent_->LocalToWorld() * local : local;
}

glm::vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(glm::vec3 world) {
  localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

glm::quat Transform::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(glm::quat world) {
  localRotation = parent_ ? glm::inverse(parent_->Rotation()) * world : world;
}

// Multiplies scales axis by axis and ignores the rotations between them, so under a rotated,
// unevenly scaled parent it is only an approximation.
glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale : localScale; }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
  glm::vec3 p = localRotation * (localScale * local) + localPosition;
  return parent_ ? parent_->TransformPoint(p) : p;
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  // Undoes TransformPoint in reverse: the outermost parent first, then this transform's position,
  // rotation and scale. An axis scaled to 0 can't be inverted and yields 0.
  glm::vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = glm::inverse(localRotation) * (p - localPosition);
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(p.x, localScale.x), safeDiv(p.y, localScale.y), safeDiv(p.z, localScale.z)};
}

// Aiming at the object's own position resets its world rotation to identity, since LookRotation
// then gets a zero direction.
void Transform::LookAt(glm::vec3 worldPoint) { SetRotation(LookRotation(worldPoint - Position())); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* up = parent; up; up = up->parent_) {
    if (up != this) continue;
    // A loop in the tree would hang every walk over it.
    Log::Error("SetParent: '" + owner_->name + "' cannot become a child of itself or of its own child '" +
               parent->owner_->name + "'");
    return;
  }
  // World values must be read before parent_ changes, because they are computed through it.
  const glm::vec3 pos = Position();
  const glm::quat rot = Rotation();
  const glm::vec3 scale = LossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    const glm::vec3 ps = parent_ ? parent_->LossyScale() : glm::vec3(1);
    // A parent scale of 0 leaves the world scale as the local one. Otherwise world scale 2 under a
    // parent of scale 4 becomes 0.5.
    auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale = {safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)};
  }
  owner_->NotifyHierarchyChanged();
  // The new parent may differ in activity from the old one, so the subtree may have to switch on
  // or off.
  owner_->RefreshActiveInHierarchy(owner_->registered_);
}

// Searches direct children only; the first match wins, and null means none.
Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name == childName) return c;
  return nullptr;
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine), transform_(*this) {
  tag.owner_ = this;
}

Tag& Tag::Set(std::string value) {
  // Retag must run before the assignment, while this tag still holds the old text. An unregistered
  // object only changes its text.
  if (owner_ && owner_->registered_ && value != *this) owner_->engine_->Retag(*owner_, *this, value);
  std::string::operator=(std::move(value));
  return *this;
}

GameObject::~GameObject() { lookups_.clear(); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy(registered_);
}

void GameObject::RunAwakeIfNeeded() {
  // Per component: one added while the object was inactive wakes on its next activation.
  awake_ = true;
  // Indexed, because Awake may attach components and reallocate the vector. The flag is set before
  // the call so that a nested pass can't wake the same component twice.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->awake_) {
      c->awake_ = true;
      c->Awake();
    }
  }
}

void GameObject::RefreshActiveInHierarchy(bool notify) {
  const bool parentActive = transform_.parent_ ? transform_.parent_->owner_->activeInHierarchy_ : true;
  const bool now = activeSelf_ && parentActive && registered_;
  // Children depend on this object only through activeInHierarchy_, so an unchanged value ends the
  // walk here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) engine_->ObjectActivated();
  if (notify) {
    if (now) {
      RunAwakeIfNeeded();
      // An OnEnable may deactivate this object again; the nested call has then already disabled
      // what was enabled, and the loop must stop.
      for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        Component* c = components_[i].get();
        if (c->enabled_ && !c->enableCalled_) c->CallEnable();
        if (!c->started_) engine_->pendingStart_.push_back(Ref<Component>(c));
      }
    } else {
      for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->enableCalled_) c->CallDisable();
      }
      engine_->ObjectDeactivated(*this);
    }
  }
  // Children follow; copy since a callback may re-parent.
  std::vector<Transform*> children = transform_.children_;
  for (Transform* child : children) child->owner_->RefreshActiveInHierarchy(notify);
}

void GameObject::NotifyHierarchyChanged() {
  for (auto& c : components_) c->HierarchyChanged();
  for (Transform* child : transform_.children_) child->owner_->NotifyHierarchyChanged();
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  if (!ENG_ASSERT(c != nullptr, "a missing component attached")) return nullptr;
  Component* raw = c.get();
  raw->owner_ = this;
  if (!raw->type_) raw->type_ = engine_->registry().FindByObject(*raw);
  // Read once, after owner_ is set; later code uses the stored value.
  raw->updateOrder_ = raw->UpdateOrder();
  if (raw->updateOrder_ != 0) engine_->AddOrdered(*raw);
  lookups_.clear();
  components_.push_back(std::move(c));
  noStep_ = 0;               // the newcomer may take every step
  engine_->MarkStepListsStale();
  NotifyHierarchyChanged();  // a body may have come
  if (activeInHierarchy_) {
    raw->awake_ = true;
    raw->Awake();
    // Checked afresh because Awake may have disabled the component, deactivated the object or
    // already caused the enable call.
    if (raw->enabled_ && activeInHierarchy_ && !raw->enableCalled_) raw->CallEnable();
    engine_->pendingStart_.push_back(Ref<Component>(raw));
  }
  return raw;
}

// ---- Component -------------------------------------------------------------------------------

Component::~Component() = default;

void Component::CallEnable() {
  // Set before the callbacks, so an OnEnable that disables its own component still gets the
  // matching OnDisable. CallDisable mirrors the order: OnDisable runs before Left.
  enableCalled_ = true;
  Joined();
  OnEnable();
}

void Component::CallDisable() {
  enableCalled_ = false;
  OnDisable();
  Left();
}

const std::string& Component::TypeName() const {
  static const std::string empty;
  return type_ ? type_->name : empty;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; RefreshActiveInHierarchy acts on it at the next
  // activation.
  if (!owner_ || !owner_->ActiveInHierarchy()) return;
  if (enabled && !enableCalled_) {
    CallEnable();
    if (!started_) engine().pendingStart_.push_back(Ref<Component>(this));
  } else if (!enabled && enableCalled_) {
    CallDisable();
  }
  // A volume switched off leaves its pairs silently, even if it is back before the next step.
  if (!enabled)
    if (auto* collider = dynamic_cast<Collider*>(this)) engine().physics().Forget(*collider);
}

RoutineId Component::StartCoroutine(Routine routine) { return engine().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { engine().StopRoutine(*this, id); }
void Component::StopAllCoroutines() { engine().StopRoutinesOf(*this); }

void Component::Invoke(const std::string& name, double delay, std::function<void()> call) {
  // The -1 fills the place where InvokeRepeating passes its period.
  engine().AddDelayedCall(*this, name, delay, -1, std::move(call));
}
void Component::InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> call) {
  engine().AddDelayedCall(*this, name, delay, period, std::move(call));
}
void Component::CancelInvoke(const std::string& name) { engine().CancelDelayedCalls(*this, &name); }
void Component::CancelInvoke() { engine().CancelDelayedCalls(*this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return engine().HasDelayedCall(*this, name); }

}  // namespace eng
