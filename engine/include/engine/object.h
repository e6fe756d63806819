#pragma once
// Scene objects: a GameObject has a name, tag, layer, an active flag, a Transform (parent/child,
// local and world space) and a list of components. Lifecycle (driven by Engine):
//   Awake     when the object is first active (for a template copy: inside Instantiate)
//   OnEnable  after Awake and on every later activation; OnDisable on deactivation and before destruction
//   Start     once, before the component's first FixedUpdate/Update/LateUpdate, only while active
//   OnDestroy when the object is really destroyed, at the end of the frame Destroy was called in
// Trigger callbacks reach every component of both objects, disabled ones too.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {

class Engine;
class GameObject;
class Component;
class Collider;
struct TypeInfo;

/// Rotation from Euler angles in degrees, applied z, then x, then y (yaw last), +z forward.
glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(glm::quat q);
/// Rotation that looks along `forward` (+z of the result) with `up` as up.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1, 0, 0, 0};
  glm::vec3 localScale{1.0f};

  glm::vec3 Position() const;
  void SetPosition(glm::vec3 world);
  glm::quat Rotation() const;
  void SetRotation(glm::quat world);
  glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(glm::vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  glm::vec3 LossyScale() const;
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::mat4 LocalToWorld() const;
  void LookAt(glm::vec3 worldPoint);

  Transform* Parent() const { return parent_; }
  /// Re-parents; keeps the world pose when worldPositionStays, else keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::size_t ChildCount() const { return children_.size(); }
  Transform* GetChild(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Transform*>& Children() const { return children_; }
  Transform* Find(std::string_view childName) const;  ///< direct child by name
  GameObject& gameObject() const { return *owner_; }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

/// An object's tag: a string that tells the engine when it is assigned, so the engine can keep
/// its objects indexed by tag. Change it by assignment; a copy belongs to no object.
class Tag : public std::string {
 public:
  Tag(std::string value = {}) : std::string(std::move(value)) {}  // NOLINT: converts like a string
  Tag(const char* value) : std::string(value) {}                   // NOLINT
  Tag(const Tag& other) : std::string(other) {}
  Tag& operator=(const Tag& value) { return Set(std::string(value)); }
  Tag& operator=(const std::string& value) { return Set(value); }
  Tag& operator=(std::string&& value) { return Set(std::move(value)); }
  Tag& operator=(const char* value) { return Set(std::string(value)); }
  Tag& operator=(std::string_view value) { return Set(std::string(value)); }

 private:
  friend class GameObject;
  Tag& Set(std::string value);
  GameObject* owner_ = nullptr;
};

class GameObject : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  std::string name;
  Tag tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Activation is immediate: enable/disable steps run inside this call.
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool IsMarkedForDestroy() const { return destroyMarked_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  /// Adds a component made elsewhere (the scene loader); runs Awake/OnEnable if active and awake.
  Component* Attach(std::unique_ptr<Component> c);

  /// The first component that is a T, or null. Answers are kept until a component comes or goes:
  /// game code asks the same few questions of the same objects every step.
  template <class T>
  T* GetComponent() const {
    const void* key = &componentKey<T>;
    for (const Lookup& l : lookups_)
      if (l.key == key) return static_cast<T*>(const_cast<void*>(l.found));
    T* found = nullptr;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) {
        found = t;
        break;
      }
    lookups_.push_back({key, found});
    return found;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend class Tag;
  void RefreshActiveInHierarchy(bool notify);
  void NotifyHierarchyChanged();  // this object and its descendants
  void RunAwakeIfNeeded();

  Engine* engine_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // GetComponent's answers, by type; cleared whenever components_ changes.
  template <class T>
  static inline const char componentKey = 0;  // its address names T
  struct Lookup {
    const void* key;
    const void* found;
  };
  mutable std::vector<Lookup> lookups_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set by the engine once the object joins the scene
  bool registered_ = false;         // joined the engine's object list
  bool awake_ = false;
  bool destroyMarked_ = false;
  bool survivesLoad_ = false;
  int sceneHandle_ = 0;
  std::uint64_t order_ = 0;  // place in the engine's object list (rises along it)
  std::uint8_t noStep_ = 0;  // steps none of its components take (cleared when one is added)
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Engine& engine() const { return owner_->engine(); }
  /// The registered type name ("GameManager"), or "" for unregistered types.
  const std::string& TypeName() const;
  const TypeInfo* Type() const { return type_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return enabled_ && owner_->ActiveInHierarchy(); }

  // Lifecycle steps, overridden by components.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A component that does not override a step reaches these defaults once; the engine then
  // leaves it out of that step's walks (so never call them from an override).
  virtual void FixedUpdate() { noStep_ |= kNoFixedStep; }
  virtual void Update() { noStep_ |= kNoUpdateStep; }
  virtual void LateUpdate() { noStep_ |= kNoLateStep; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Likewise the trigger callbacks: one that is not overridden is not called again.
  virtual void OnTriggerEnter(Collider&) { noStep_ |= kNoEnterCall; }
  virtual void OnTriggerStay(Collider&) { noStep_ |= kNoStayCall; }
  virtual void OnTriggerExit(Collider&) { noStep_ |= kNoExitCall; }

  // Engine bookkeeping of built-in components (colliders, bodies, agents) joining and leaving
  // their systems: Joined right before OnEnable, Left right after OnDisable; HierarchyChanged
  // when the object or an ancestor changed parent, or a component came or went on one of them.
  virtual void Joined() {}
  virtual void Left() {}
  virtual void HierarchyChanged() {}

  /// Where this component's FixedUpdate, Update and LateUpdate run among the others': lower runs
  /// earlier, 0 (the default) in the object order of the scene. A component whose output others
  /// read in the same step (an input control) returns a negative number. Read once, when the
  /// component is added to its object.
  virtual int UpdateOrder() const { return 0; }

  // Timed routines and delayed calls; both stop with this component.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  void Invoke(const std::string& name, double delay, std::function<void()> call);
  void InvokeRepeating(const std::string& name, double delay, double period, std::function<void()> call);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

 private:
  friend class GameObject;
  friend class Engine;
  friend class ComponentRegistry;
  friend class PhysicsWorld;
  void CallEnable();   // enable step with the system hook: Joined, OnEnable
  void CallDisable();  // disable step with the system hook: OnDisable, Left
  static constexpr std::uint8_t kNoFixedStep = 1;
  static constexpr std::uint8_t kNoUpdateStep = 2;
  static constexpr std::uint8_t kNoLateStep = 4;
  static constexpr std::uint8_t kNoEnterCall = 8;
  static constexpr std::uint8_t kNoStayCall = 16;
  static constexpr std::uint8_t kNoExitCall = 32;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint8_t noStep_ = 0;  // steps and trigger callbacks it does not override
  bool enabled_ = true;
  bool started_ = false;
  bool awake_ = false;
  bool enableCalled_ = false;
  int updateOrder_ = 0;
};

// ---- template bodies -------------------------------------------------------------------------

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children_)
    if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
    if (!includeInactive && !go.activeInHierarchy_) return;
    for (auto& c : go.components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : go.transform_.children_) walk(child->gameObject());
  };
  walk(*this);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

/// Switches a kept object on or off; a reference to an object since destroyed does nothing.
inline void SetActive(const Ref<GameObject>& object, bool on) {
  if (GameObject* go = object.get()) go->SetActive(on);
}

}  // namespace eng
