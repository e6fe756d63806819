#pragma once
// Reflection by registration: each component type registers its name, its editor-set fields (read
// from scene files) and its button-callable operations, in one short table next to the class:
//
//   registry.Register<Door>("Door")
//       .Field("openAngle", &Door::openAngle)
//       .Op("Open", &Door::Open);
//
// Scene loading and button bindings use only this table.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assert.h"
#include "engine/json_read.h"
#include "engine/object.h"

namespace eng {

/// Names a template file (data/templates/NAME.json); written "template:NAME" in scene files.
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
};

/// What field readers need while a scene or template is being built.
struct LoadContext {
  Engine& engine;
  /// Finds an object of the tree being built by its id path ("#desk/packageBoxPos").
  std::function<GameObject*(const std::string& path, std::string* error)> resolveObject;
  /// Checks that a template exists.
  std::function<bool(const std::string& name)> templateExists;
  /// References are resolved once every object of the tree exists.
  std::vector<std::function<bool(std::string* error)>> fixups;
};

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const nlohmann::json&, LoadContext&, std::string* error)> apply;
};

struct OpInfo {
  std::function<void(Component&, std::optional<int>)> call;
  bool takesInt = false;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<std::pair<std::string, OpInfo>> ops;
  const FieldInfo* FindField(const std::string& field) const;
  const OpInfo* FindOp(const std::string& op) const;
};

// ---- field readers -----------------------------------------------------------------------------

template <class M>
struct FieldCodec;  // Read(const json&, M&, LoadContext&, std::string* error) -> bool

bool ReadColor(const nlohmann::json& j, glm::vec4& out, std::string* error);
/// An integer that fits an int; larger values are refused, never wrapped.
bool ReadInt(const nlohmann::json& j, int& out, std::string* error);

template <>
struct FieldCodec<int> {
  static bool Read(const nlohmann::json& j, int& out, LoadContext&, std::string* e) { return ReadInt(j, out, e); }
};
template <>
struct FieldCodec<float> {
  static bool Read(const nlohmann::json& j, float& out, LoadContext&, std::string* e) {
    return ReadJsonFloat(j, out, e);
  }
};
template <>
struct FieldCodec<bool> {
  static bool Read(const nlohmann::json& j, bool& out, LoadContext&, std::string* e) {
    if (!j.is_boolean()) return *e = "expected true or false", false;
    out = j.get<bool>();
    return true;
  }
};
template <>
struct FieldCodec<std::string> {
  static bool Read(const nlohmann::json& j, std::string& out, LoadContext&, std::string* e) {
    if (!j.is_string()) return *e = "expected a text", false;
    out = j.get<std::string>();
    return true;
  }
};
template <int N>
bool ReadVec(const nlohmann::json& j, float* out, std::string* e) {
  if (!j.is_array() || j.size() != N) return *e = "expected " + std::to_string(N) + " numbers", false;
  for (int i = 0; i < N; ++i) {
    std::string inner;
    if (!ReadJsonFloat(j[std::size_t(i)], out[i], &inner))
      return *e = "expected " + std::to_string(N) + " numbers (" + inner + ")", false;
  }
  return true;
}
template <>
struct FieldCodec<glm::vec2> {
  static bool Read(const nlohmann::json& j, glm::vec2& out, LoadContext&, std::string* e) { return ReadVec<2>(j, &out.x, e); }
};
template <>
struct FieldCodec<glm::vec3> {
  static bool Read(const nlohmann::json& j, glm::vec3& out, LoadContext&, std::string* e) { return ReadVec<3>(j, &out.x, e); }
};
template <>
struct FieldCodec<glm::vec4> {
  static bool Read(const nlohmann::json& j, glm::vec4& out, LoadContext&, std::string* e) { return ReadColor(j, out, e); }
};
template <>
struct FieldCodec<TemplateRef> {
  static bool Read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx, std::string* e) {
    static const std::string prefix = "template:";
    if (!j.is_string() || j.get<std::string>().rfind(prefix, 0) != 0)
      return *e = "expected \"template:NAME\"", false;
    out.name = j.get<std::string>().substr(prefix.size());
    if (ctx.templateExists && !ctx.templateExists(out.name)) return *e = "no template named '" + out.name + "'", false;
    return true;
  }
};
/// Object references ("#path"), resolved after the whole tree exists; null is allowed.
template <>
struct FieldCodec<Ref<GameObject>> {
  static bool Read(const nlohmann::json& j, Ref<GameObject>& out, LoadContext& ctx, std::string* e) {
    if (j.is_null()) return out.Reset(), true;
    if (!j.is_string() || j.get<std::string>().rfind("#", 0) != 0) return *e = "expected an object path \"#name\"", false;
    std::string path = j.get<std::string>();
    Ref<GameObject>* slot = &out;
    ctx.fixups.push_back([slot, path, &ctx](std::string* err) {
      GameObject* go = ctx.resolveObject(path, err);
      *slot = Ref<GameObject>(go);
      return go != nullptr;
    });
    return true;
  }
};
/// Component references: the path names the object, the field's type picks the component.
template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(const nlohmann::json& j, Ref<T>& out, LoadContext& ctx, std::string* e) {
    if (j.is_null()) return out.Reset(), true;
    if (!j.is_string() || j.get<std::string>().rfind("#", 0) != 0) return *e = "expected an object path \"#name\"", false;
    std::string path = j.get<std::string>();
    Ref<T>* slot = &out;
    ctx.fixups.push_back([slot, path, &ctx](std::string* err) {
      GameObject* go = ctx.resolveObject(path, err);
      if (!go) return false;
      T* c = go->GetComponent<T>();
      if (!c) return *err = "object '" + path + "' has no component of the field's type", false;
      *slot = Ref<T>(c);
      return true;
    });
    return true;
  }
};
template <class M>
struct FieldCodec<std::vector<M>> {
  static bool Read(const nlohmann::json& j, std::vector<M>& out, LoadContext& ctx, std::string* e) {
    if (!j.is_array()) return *e = "expected a list", false;
    out.clear();
    out.resize(j.size());  // sized first: references fix up into stable slots
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string inner;
      if (!FieldCodec<M>::Read(j[i], out[i], ctx, &inner)) return *e = "entry " + std::to_string(i) + ": " + inner, false;
    }
    return true;
  }
};

// ---- the registry ------------------------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& Field(const std::string& name, M C::*member) {
    info_.fields.push_back({name, [member](Component& c, const nlohmann::json& j, LoadContext& ctx, std::string* e) {
                              return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx, e);
                            }});
    return *this;
  }
  /// A field whose reader is written by hand (checks beyond the type).
  TypeBuilder& Field(const std::string& name,
                     std::function<bool(T&, const nlohmann::json&, LoadContext&, std::string*)> read) {
    info_.fields.push_back({name, [read](Component& c, const nlohmann::json& j, LoadContext& ctx, std::string* e) {
                              return read(static_cast<T&>(c), j, ctx, e);
                            }});
    return *this;
  }
  TypeBuilder& Op(const std::string& name, void (T::*fn)()) {
    info_.ops.push_back({name, {[fn](Component& c, std::optional<int>) { (static_cast<T&>(c).*fn)(); }, false}});
    return *this;
  }
  TypeBuilder& Op(const std::string& name, void (T::*fn)(int)) {
    info_.ops.push_back({name, {[fn](Component& c, std::optional<int> a) { (static_cast<T&>(c).*fn)(a.value_or(0)); }, true}});
    return *this;
  }
  TypeBuilder& Op(const std::string& name, void (T::*fn)(bool)) {
    info_.ops.push_back({name, {[fn](Component& c, std::optional<int> a) { (static_cast<T&>(c).*fn)(a.value_or(0) != 0); }, true}});
    return *this;
  }
  /// Takes over the fields and operations already registered for a base type.
  TypeBuilder& Inherit(const TypeInfo* base) {
    if (base) {
      info_.fields.insert(info_.fields.begin(), base->fields.begin(), base->fields.end());
      info_.ops.insert(info_.ops.begin(), base->ops.begin(), base->ops.end());
    }
    return *this;
  }

 private:
  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  /// Registers T under `name`. A name or a type registered a second time is a fault: the first
  /// registration stays (objects may already have been built from it, and lookups by name and by
  /// type keep agreeing), the second one's fields and operations go nowhere.
  template <class T>
  TypeBuilder<T> Register(const std::string& name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeInfo* raw = info.get();
    const std::type_index type(typeid(T));
    const bool fresh = ENG_ASSERT(!byName_.contains(name) && !byType_.contains(type),
                                  "a component type or name registered twice; the first stays");
    if (fresh) {
      byName_[name] = raw;
      byType_[type] = raw;
      types_.push_back(std::move(info));
    } else {
      discarded_.push_back(std::move(info));
    }
    return TypeBuilder<T>(*raw);
  }
  const TypeInfo* Find(const std::string& name) const;
  template <class T>
  const TypeInfo* Find() const {
    auto it = byType_.find(std::type_index(typeid(T)));
    return it == byType_.end() ? nullptr : it->second;
  }
  /// The registered type of a component (its exact class), or nullptr.
  const TypeInfo* FindByObject(const Component& c) const;
  /// Makes a component of a registered type and remembers its type.
  std::unique_ptr<Component> Create(const TypeInfo& type) const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::vector<std::unique_ptr<TypeInfo>> discarded_;  // second registrations, built but never found
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

/// Registers the engine's own components (colliders, HUD widgets, sound sources, visuals...).
void RegisterEngineComponents(ComponentRegistry& registry);

/// Runs a registered operation; false with a message if the type has no such operation.
bool CallOperation(Component& c, const std::string& op, std::optional<int> arg, std::string* error);

}  // namespace eng
