/*
 * Maps the type, field and operation names used in scene JSON onto engine components.
 * RegisterEngineComponents files each type under a name with its readers and operations, and the
 * lookups then find them by text, giving nullptr for an unknown name. A reader returns false with
 * a message on bad input, and nested readers put the place in front of it. Button bindings are
 * checked against the same registry while they are read; the one check that needs the target
 * object is queued in the load context's fixups.
 */
#include "engine/registry.h"
#include "engine/effects.h"

#include <climits>
#include <cstdlib>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/hud.h"
#include "engine/json_read.h"
#include "engine/physics.h"
#include "engine/model.h"
#include "engine/visual.h"

namespace eng {

const FieldInfo* TypeInfo::FindField(const std::string& field) const {
  // Later registrations win, so a derived type can replace an inherited reader.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == field) return &*it;
  return nullptr;
}

// Searched from the back like the fields, so of two operations with one name the one added later
// is found.
const OpInfo* TypeInfo::FindOp(const std::string& op) const {
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    if (it->first == op) return &it->second;
  return nullptr;
}

const TypeInfo* ComponentRegistry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Matches the exact class of the object, not its bases: an object of a derived class does not find
// the entry of the class it derives from.
const TypeInfo* ComponentRegistry::FindByObject(const Component& c) const {
  auto it = byType_.find(std::type_index(typeid(c)));
  return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const TypeInfo& type) const {
  auto c = type.create();
  // The component keeps the address, not a copy, so the TypeInfo must stay in place for as long as
  // the component lives.
  c->type_ = &type;
  return c;
}

// A component without type info and an unknown operation fail the same way, and the message is
// written only if the caller passed somewhere to put it. True means the operation was found and
// called; what it makes of a missing or odd arg is its own affair.
bool CallOperation(Component& c, const std::string& op, std::optional<int> arg, std::string* error) {
  const TypeInfo* type = c.Type();
  const OpInfo* info = type ? type->FindOp(op) : nullptr;
  if (!info) {
    if (error) *error = "type '" + c.TypeName() + "' has no operation '" + op + "'";
    return false;
  }
  info->call(c, arg);
  return true;
}

// The first check gives texts, booleans and lists a short message without the int limits.
// ReadJsonInt does the rest, so 3.0 is accepted as 3 while 2.5 is refused. The error pointer must
// not be null.
bool ReadInt(const nlohmann::json& j, int& out, std::string* e) {
  if (!j.is_number()) return *e = "expected an integer", false;
  return ReadJsonInt(j, INT_MIN, INT_MAX, out, e);
}

// Takes hex text or a list of numbers and writes the result only when all of it was read.
// "#ff8000" parses to 0xff8000 and gives 255/255, 128/255 and 0, that is about (1, 0.5, 0), with
// alpha 1.
bool ReadColor(const nlohmann::json& j, glm::vec4& out, std::string* e) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      char* end = nullptr;
      const unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
      // strtoul stops at the first character that is no hex digit, so "#12345g" leaves end on the
      // g and is refused. Eight digits fit, as unsigned long has at least 32 bits.
      if (end && *end == '\0') {
        if (s.size() == 7) out = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
        else out = {((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
        return true;
      }
    }
    return *e = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]", false;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so a list of three numbers gives an opaque colour. List numbers are used
    // as they stand, not divided by 255.
    float v[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!ReadJsonFloat(j[i], v[i], e)) return *e = "expected colour numbers", false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  return *e = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]", false;
}

namespace {
// The match is exact, including case. On failure the message lists the accepted names in the order
// given, such as "expected one of: box, sphere", and out keeps its old value.
template <class E>
bool ReadEnum(const nlohmann::json& j, E& out, std::initializer_list<std::pair<const char*, E>> names, std::string* e) {
  if (j.is_string())
    for (auto& [n, v] : names)
      if (j.get<std::string>() == n) return out = v, true;
  std::string list;
  for (auto& [n, v] : names) list += std::string(list.empty() ? "" : ", ") + n;
  return *e = "expected one of: " + list, false;
}

bool ReadBindings(Button& b, const nlohmann::json& j, LoadContext& ctx, std::string* e) {
  if (!j.is_array()) return *e = "expected a list of {[object, ]type, op[, arg]}", false;
  b.onClick.clear();
  // Sized once, before the loop, because the fixups below keep pointers to the targets inside
  // these elements. Growing the list entry by entry, or resizing it before the fixups have run,
  // could move the elements and leave those pointers dangling.
  b.onClick.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& item = j[i];
    const std::string where = "entry " + std::to_string(i) + ": ";
    if (!item.is_object() || !item.contains("type") || !item.contains("op"))
      return *e = where + "expected {[object, ]type, op[, arg]}", false;
    if (!item["type"].is_string() || !item["op"].is_string()) return *e = where + "type and op must be texts", false;
    ButtonBinding& bind = b.onClick[i];
    bind.type = item["type"].get<std::string>();
    bind.op = item["op"].get<std::string>();
    // Type and operation are checked now, so a misspelt name fails the load and not the later
    // click. The type must therefore be registered before a scene that names it is read.
    const TypeInfo* type = ctx.engine.registry().Find(bind.type);
    if (!type) return *e = where + "unknown component type '" + bind.type + "'", false;
    const OpInfo* op = type->FindOp(bind.op);
    if (!op) return *e = where + "type '" + bind.type + "' has no operation '" + bind.op + "'", false;
    if (item.contains("arg")) {
      int arg = 0;
      std::string inner;
      if (!ReadInt(item["arg"], arg, &inner)) return *e = where + "arg: " + inner, false;
      bind.arg = arg;
    }
    // Without an object the binding is only marked, and no fixup is queued: there is no named
    // target whose components could be checked.
    if (!item.contains("object")) {
      bind.fromAncestor = true;
      continue;
    }
    std::string inner;
    if (!FieldCodec<Ref<GameObject>>::Read(item["object"], bind.target, ctx, &inner)) return *e = where + inner, false;
    // The target must carry the component the binding calls.
    Ref<GameObject>* target = &bind.target;
    std::string typeName = bind.type;
    // Queued after the target was read, so it stands behind any fixup that read queued. Run before
    // the reference is resolved, it would see null and pass without checking anything. The type
    // name is captured by value because the local is gone by then.
    ctx.fixups.push_back([target, typeName](std::string* err) {
      GameObject* go = target->get();
      if (!go) return true;  // reported by the reference fixup
      for (auto& c : go->Components())
        if (c->TypeName() == typeName) return true;
      return *err = "object '" + go->name + "' has no " + typeName, false;
    });
  }
  return true;
}

// Serves both a Visual's own shape and the shapes of its parts, so the two accept the same names.
bool ReadShape(const nlohmann::json& j, Visual::Shape& out, std::string* e) {
  return ReadEnum(j, out,
                  {{"box", Visual::Shape::Box}, {"sphere", Visual::Shape::Sphere},
                   {"cylinder", Visual::Shape::Cylinder}, {"capsule", Visual::Shape::Capsule},
                   {"roundedbox", Visual::Shape::RoundedBox}, {"cone", Visual::Shape::Cone}},
                  e);
}

// A look's extra parts: [{"shape", "offset", "size", "rotation", "color", "swing", "pivot"}].
// A model path stays inside the data folder: relative, no "..", a .glb.
bool ReadModelPath(const nlohmann::json& j, std::string& out, std::string* e) {
  if (!j.is_string()) {
    if (e) *e = "must be a string";
    return false;
  }
  const std::string path = j.get<std::string>();
  if (!IsModelPath(path)) {
    if (e) *e = "must be a .glb path inside the data folder, such as \"models/customer.glb\"";
    return false;
  }
  // Reached only with an accepted path, so a refused one leaves the old model in place.
  out = path;
  return true;
}

// Replaces the whole list. A failure returns at once, leaving the parts read before it in out, so
// the result is usable only on true. Messages build up from the inside: a bad colour in the third
// part reads "part 2: color: expected colour numbers".
bool ReadParts(const nlohmann::json& j, std::vector<Visual::Part>& out, LoadContext& ctx, std::string* e) {
  if (!j.is_array()) return *e = "expected a list of parts", false;
  out.clear();
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& p = j[i];
    const std::string where = "part " + std::to_string(i) + ": ";
    if (!p.is_object()) return *e = where + "expected an object", false;
    // A new Part for each entry, so a key left out keeps the default and nothing carries over from
    // the part before.
    Visual::Part part;
    for (auto it = p.begin(); it != p.end(); ++it) {
      const std::string& key = it.key();
      std::string inner;
      bool ok = true;
      // Color and pivot also record that they were given, in ownColor and hasPivot, from the
      // result of the read itself. A "comment" key is accepted with any value and ignored; other
      // unknown keys are refused, so a misspelling does not pass silently.
      if (key == "shape") ok = ReadShape(*it, part.shape, &inner);
      else if (key == "offset") ok = FieldCodec<glm::vec3>::Read(*it, part.offset, ctx, &inner);
      else if (key == "size") ok = FieldCodec<glm::vec3>::Read(*it, part.size, ctx, &inner);
      else if (key == "rotation") ok = FieldCodec<glm::vec3>::Read(*it, part.rotation, ctx, &inner);
      else if (key == "color") ok = part.ownColor = ReadColor(*it, part.color, &inner);
      else if (key == "swing") ok = ReadJsonFloat(*it, part.swing, &inner);
      else if (key == "pivot") ok = part.hasPivot = FieldCodec<glm::vec3>::Read(*it, part.pivot, ctx, &inner);
      else if (key == "comment") ok = true;
      else return *e = where + "unknown field '" + key + "'", false;
      if (!ok) return *e = where + key + ": " + inner, false;
    }
    out.push_back(part);
  }
  return true;
}

}  // namespace

// The texts here are what scene files are matched against, so renaming one breaks the files that
// use it. A field with a lambda needs a reader of its own; the others hand over just the member.
void RegisterEngineComponents(ComponentRegistry& r) {
  r.Register<Collider>("Collider")
      .Field("shape", [](Collider& c, const nlohmann::json& j, LoadContext&, std::string* e) {
        return ReadEnum(j, c.shape, {{"box", Collider::Shape::Box}, {"sphere", Collider::Shape::Sphere}}, e);
      })
      .Field("center", &Collider::center)
      .Field("size", &Collider::size)
      .Field("radius", &Collider::radius)
      .Field("isTrigger", &Collider::isTrigger);
  r.Register<Rigidbody>("Rigidbody").Field("isKinematic", &Rigidbody::isKinematic);
  r.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake);
  r.Register<Animator>("Animator");
  r.Register<Visual>("Visual")
      .Field("shape", [](Visual& v, const nlohmann::json& j, LoadContext&, std::string* e) {
        return ReadShape(j, v.shape, e);
      })
      .Field("color", &Visual::color)
      .Field("size", &Visual::size)
      .Field("offset", &Visual::offset)
      .Field("parts", [](Visual& v, const nlohmann::json& j, LoadContext& ctx, std::string* e) {
        return ReadParts(j, v.parts, ctx, e);
      })
      .Field("model", [](Visual& v, const nlohmann::json& j, LoadContext&, std::string* e) {
        return ReadModelPath(j, v.model, e);
      })
      .Field("modelScale", &Visual::modelScale)
      .Field("modelOffset", &Visual::modelOffset)
      .Field("modelYaw", &Visual::modelYaw)
      .Field("fallback", &Visual::fallback)
      .Field("poseFrom", &Visual::poseFrom)
      .Field("poseJoint", &Visual::poseJoint);
  r.Register<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("matchShorterSide", &Canvas::matchShorterSide)
      .Field("sortOrder", &Canvas::sortOrder);
  r.Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("fitToScreen", &RectTransform::fitToScreen)
      .Field("fitMargin", &RectTransform::fitMargin)
      .Field("fitBottomClear", &RectTransform::fitBottomClear)
      .Field("fitTopClear", &RectTransform::fitTopClear);
  r.Register<Image>("Image")
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("sprite", &Image::sprite)
      .Field("fillAmount", &Image::fillAmount)
      .Field("cornerRadius", &Image::cornerRadius);
  r.Register<Text>("Text")
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Field("icon", &Text::icon);
  r.Register<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("onClick", [](Button& b, const nlohmann::json& j, LoadContext& ctx, std::string* e) {
        // Needs the load context, unlike the shape readers: bindings look types up in the registry
        // and queue fixups.
        return ReadBindings(b, j, ctx, e);
      })
      .Op("Click", &Button::Click);
  RegisterEffectComponents(r);
}

}  // namespace eng
