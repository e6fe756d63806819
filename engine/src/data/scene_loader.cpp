#include "engine/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "engine/json_read.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace eng {

namespace {
struct JsonScene : SceneData {
  std::string file;
  nlohmann::json doc;
};

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}
}  // namespace

struct JsonSceneSource::Context {
  Engine& engine;
  std::string file;
  LoadContext load;
  std::vector<GameObject*> roots;
  std::vector<GameObject*> all;
  std::string error;
  std::vector<std::string> templates;  // the templates being built, outermost first
};

JsonSceneSource::JsonSceneSource(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

bool JsonSceneSource::ReadBuildList(const std::filesystem::path& dataDir, std::vector<std::string>& scenes,
                                    std::string* error) {
  nlohmann::json doc;
  if (!ReadJsonFile(dataDir / "build.json", doc, error)) return false;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty()) {
    *error = "build.json: expected {\"scenes\": [names...]}";
    return false;
  }
  scenes.clear();
  for (auto& s : doc["scenes"]) {
    if (!s.is_string()) {
      *error = "build.json: /scenes: expected scene names";
      return false;
    }
    scenes.push_back(s.get<std::string>());
  }
  return true;
}

std::shared_ptr<const SceneData> JsonSceneSource::Read(const std::string& sceneName, std::string* error) const {
  // A scene name is a plain file name, never a path.
  if (sceneName.empty() || sceneName.find_first_of("/\\") != std::string::npos || sceneName.find("..") != std::string::npos) {
    *error = "'" + sceneName + "' is not a scene name";
    return nullptr;
  }
  auto scene = std::make_shared<JsonScene>();
  scene->file = sceneName + ".json";
  if (!ReadJsonFile(dataDir_ / "scenes" / scene->file, scene->doc, error)) return nullptr;
  if (!scene->doc.is_object() || !scene->doc.contains("objects") || !scene->doc["objects"].is_array()) {
    *error = scene->file + ": expected {\"objects\": [...]}";
    return nullptr;
  }
  return scene;
}

const nlohmann::json* JsonSceneSource::TemplateJson(const std::string& name, std::string* error) const {
  std::lock_guard lock(templateMutex_);
  auto it = templates_.find(name);
  if (it != templates_.end()) return it->second.get();
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
    *error = "'" + name + "' is not a template name";
    return nullptr;
  }
  auto doc = std::make_shared<nlohmann::json>();
  if (!ReadJsonFile(dataDir_ / "templates" / (name + ".json"), *doc, error)) return nullptr;
  if (!doc->is_object() || !doc->contains("name")) {
    *error = name + ".json: expected one object with a name";
    return nullptr;
  }
  templates_[name] = doc;
  return doc.get();
}

bool JsonSceneSource::BuildObject(const nlohmann::json& j, const std::string& parentPath, Context& ctx,
                                  GameObject*& out) const {
  out = nullptr;
  auto fail = [&](const std::string& where, const std::string& what) {
    ctx.error = ctx.file + ": " + where + ": " + what;
    return false;
  };
  if (!j.is_object()) return fail(parentPath + "/?", "expected an object");
  if (!j.contains("name") || !j["name"].is_string()) return fail(parentPath + "/?", "every object needs a \"name\"");
  const std::string name = j["name"].get<std::string>();
  const std::string path = parentPath + "/" + name;

  GameObject* go = nullptr;
  std::vector<Component*> fromTemplate;  // the copy's root components the scene may tune
  if (j.contains("template")) {
    if (!j["template"].is_string()) return fail(path + ".template", "expected a template name");
    std::string err;
    go = BuildTemplateTree(j["template"].get<std::string>(), ctx.engine, ctx.templates, ctx.all, &err);
    if (!go) return fail(path + ".template", err);
    go->name = name;
    for (auto& c : go->Components()) fromTemplate.push_back(c.get());
  } else {
    go = ctx.engine.NewDetached(name);
    ctx.all.push_back(go);
  }
  out = go;

  static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                               "visual", "collider", "body", "rect", "components", "children",
                                               "template", "comment"};
  for (auto& [key, value] : j.items())
    if (!known.count(key)) return fail(path + "." + key, "unknown key");

  std::string err;
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) return fail(path + ".tag", "expected a text");
    go->tag = j["tag"].get<std::string>();
  }
  if (j.contains("layer")) {
    int layer = -1;
    if (!ReadJsonInt(j["layer"], 0, 31, layer, &err)) return fail(path + ".layer", err);
    go->layer = layer;
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) return fail(path + ".active", "expected true or false");
    go->SetActive(j["active"].get<bool>());
  }
  glm::vec3 v;
  if (j.contains("position")) {
    if (!ReadVec<3>(j["position"], &v.x, &err)) return fail(path + ".position", err);
    go->transform().localPosition = v;
  }
  if (j.contains("rotation")) {
    if (!ReadVec<3>(j["rotation"], &v.x, &err)) return fail(path + ".rotation", err);
    go->transform().localRotation = QuatFromEuler(v);
  }
  if (j.contains("scale")) {
    if (!ReadVec<3>(j["scale"], &v.x, &err)) return fail(path + ".scale", err);
    go->transform().localScale = v;
  }

  auto addComponent = [&](const std::string& typeName, const nlohmann::json& fields, const std::string& where) {
    const TypeInfo* type = ctx.engine.registry().Find(typeName);
    if (!type) return fail(where, "unknown component type '" + typeName + "'");
    // A template's component may be tuned by the scene: the copy's first one of that type is reused.
    Component* c = nullptr;
    auto reuse = std::find_if(fromTemplate.begin(), fromTemplate.end(), [type](Component* t) { return t->Type() == type; });
    if (reuse != fromTemplate.end()) {
      c = *reuse;
      fromTemplate.erase(reuse);
    }
    if (!c) c = go->Attach(ctx.engine.registry().Create(*type));
    for (auto& [key, value] : fields.items()) {
      if (key == "type" || key == "comment") continue;
      const FieldInfo* f = type->FindField(key);
      if (!f) return fail(where + "." + key, "unknown field of " + typeName);
      std::string ferr;
      const std::size_t before = ctx.load.fixups.size();
      if (!f->apply(*c, value, ctx.load, &ferr)) return fail(where + "." + key, ferr);
      // Fixups added by this field report against it.
      for (std::size_t i = before; i < ctx.load.fixups.size(); ++i) {
        auto inner = std::move(ctx.load.fixups[i]);
        std::string file = ctx.file, at = where + "." + key;
        ctx.load.fixups[i] = [inner, file, at](std::string* e) {
          std::string m;
          if (inner(&m)) return true;
          *e = file + ": " + at + ": " + m;
          return false;
        };
      }
    }
    return true;
  };

  if (j.contains("rect") && !addComponent("RectTransform", j["rect"], path + "/RectTransform")) return false;
  if (j.contains("visual") && !addComponent("Visual", j["visual"], path + "/Visual")) return false;
  if (j.contains("collider") && !addComponent("Collider", j["collider"], path + "/Collider")) return false;
  if (j.contains("body")) {
    if (!j["body"].is_boolean()) return fail(path + ".body", "expected true or false");
    if (j["body"].get<bool>() && !go->GetComponent<Rigidbody>() && !addComponent("Rigidbody", nlohmann::json::object(), path + "/Rigidbody"))
      return false;
  }
  if (j.contains("components")) {
    if (!j["components"].is_array()) return fail(path + ".components", "expected a list");
    for (auto& cj : j["components"]) {
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        return fail(path + ".components", "every component needs a \"type\"");
      const std::string typeName = cj["type"].get<std::string>();
      if (!addComponent(typeName, cj, path + "/" + typeName)) return false;
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) return fail(path + ".children", "expected a list");
    for (auto& child : j["children"]) {
      GameObject* c = nullptr;
      if (!BuildObject(child, path, ctx, c)) return false;
      c->transform().SetParent(&go->transform(), false);
    }
  }
  return true;
}

namespace {
GameObject* ResolvePath(const std::vector<GameObject*>& roots, const std::vector<GameObject*>& all,
                        const std::string& path, std::string* error) {
  const auto parts = SplitPath(path.substr(1));
  if (parts.empty()) {
    *error = "empty object path";
    return nullptr;
  }
  for (GameObject* root : roots) {
    if (root->name != parts[0]) continue;
    GameObject* at = root;
    for (std::size_t i = 1; i < parts.size() && at; ++i) {
      Transform* t = at->transform().Find(parts[i]);
      at = t ? &t->gameObject() : nullptr;
    }
    if (at) return at;
  }
  if (parts.size() == 1) {
    GameObject* found = nullptr;
    for (GameObject* go : all) {
      if (go->name != parts[0]) continue;
      if (found) {
        *error = "object name '" + parts[0] + "' is not unique: use its path";
        return nullptr;
      }
      found = go;
    }
    if (found) return found;
  }
  *error = "no object at '" + path + "'";
  return nullptr;
}
}  // namespace

bool JsonSceneSource::Build(const SceneData& data, Engine& engine, std::vector<GameObject*>& roots,
                            std::string* error) const {
  const auto& scene = static_cast<const JsonScene&>(data);
  Context ctx{engine, scene.file, LoadContext{engine, {}, {}, {}}, {}, {}, {}, {}};
  ctx.load.resolveObject = [&ctx](const std::string& p, std::string* e) { return ResolvePath(ctx.roots, ctx.all, p, e); };
  ctx.load.templateExists = [this](const std::string& n) {
    std::string e;
    return TemplateJson(n, &e) != nullptr;
  };
  bool ok = true;
  for (auto& oj : scene.doc["objects"]) {
    GameObject* go = nullptr;
    if (!BuildObject(oj, "", ctx, go)) {
      ok = false;
      break;
    }
    ctx.roots.push_back(go);
  }
  if (ok)
    for (auto& fix : ctx.load.fixups)
      if (!fix(&ctx.error)) {
        ok = false;
        break;
      }
  if (ok && !checks_.empty()) {
    const SceneTree tree(ctx.roots);
    for (auto& check : checks_) {
      std::string e;
      if (!check(engine, tree, &e)) {
        ctx.error = scene.file + ": " + e;
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    *error = ctx.error;
    // Detached objects never joined: free them quietly.
    for (GameObject* go : ctx.all)
      if (!go->transform().Parent()) engine.Destroy(go);
    roots.clear();
    return false;
  }
  roots = ctx.roots;
  return true;
}

GameObject* JsonSceneSource::BuildTemplateTree(const std::string& name, Engine& engine,
                                               const std::vector<std::string>& outer, std::vector<GameObject*>& made,
                                               std::string* error) const {
  if (std::find(outer.begin(), outer.end(), name) != outer.end()) {
    *error = "template '" + name + "' contains itself";
    return nullptr;
  }
  const nlohmann::json* tj = TemplateJson(name, error);
  if (!tj) return nullptr;
  Context ctx{engine, name + ".json", LoadContext{engine, {}, {}, {}}, {}, {}, {}, outer};
  ctx.templates.push_back(name);
  ctx.load.resolveObject = [&ctx](const std::string& p, std::string* e) { return ResolvePath(ctx.roots, ctx.all, p, e); };
  ctx.load.templateExists = [this](const std::string& n) {
    std::string e;
    return TemplateJson(n, &e) != nullptr;
  };
  GameObject* go = nullptr;
  bool ok = BuildObject(*tj, "", ctx, go);
  if (go) ctx.roots.push_back(go);
  if (ok)
    for (auto& fix : ctx.load.fixups)
      if (!fix(&ctx.error)) {
        ok = false;
        break;
      }
  made.insert(made.end(), ctx.all.begin(), ctx.all.end());
  if (!ok) {
    *error = ctx.error;
    return nullptr;
  }
  return go;
}

GameObject* JsonSceneSource::BuildTemplate(const std::string& templateName, Engine& engine, std::string* error) const {
  std::vector<GameObject*> made;
  GameObject* go = BuildTemplateTree(templateName, engine, {}, made, error);
  if (!go)
    for (GameObject* g : made)
      if (!g->transform().Parent()) engine.Destroy(g);  // detached: freed at the end of the frame
  return go;
}

}  // namespace eng
