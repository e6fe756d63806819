/*
 * Turns scene and template JSON files into trees of detached game objects. Read parses a scene and
 * loads the templates it names into a cache; Build then walks the parsed document with
 * BuildObject, which calls itself for children and goes through BuildTemplateTree for template
 * copies. Fields that refer to other objects leave fixups in the Context, and these run once the
 * whole tree exists. Objects are listed in Context::all as they are made, so a failed build can
 * still find and destroy them. The template cache is shared between threads under templateMutex_.
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "engine/engine.h"
#include "engine/json_read.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace eng {

namespace {
// What Read hands out as SceneData. Build casts back to this type without a check, so it must be
// given only data that came from Read.
struct JsonScene : SceneData {
  std::string file;
  nlohmann::json doc;
};

// Empty parts are dropped, so "desk//lamp/" gives "desk" and "lamp", and "/" gives nothing. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find('/'), path.size());
    if (end > 0) parts.push_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return parts;
}

/// The entries an object may have, found in one pass over it.
struct ObjectEntries {
  const nlohmann::json *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr, *position = nullptr,
                       *rotation = nullptr, *scale = nullptr, *visual = nullptr, *collider = nullptr, *body = nullptr,
                       *rect = nullptr, *components = nullptr, *children = nullptr, *templateName = nullptr;
  const std::string* unknown = nullptr;  // the first key, in the object's order, that is none of them

  // The entries point into j, which must outlive this object; a key that is absent stays null. A
  // "comment" key is let through without being recorded.
  explicit ObjectEntries(const nlohmann::json& j) {
    static constexpr std::pair<std::string_view, const nlohmann::json* ObjectEntries::*> kKeys[] = {
        {"name", &ObjectEntries::name},         {"tag", &ObjectEntries::tag},
        {"layer", &ObjectEntries::layer},       {"active", &ObjectEntries::active},
        {"position", &ObjectEntries::position}, {"rotation", &ObjectEntries::rotation},
        {"scale", &ObjectEntries::scale},       {"visual", &ObjectEntries::visual},
        {"collider", &ObjectEntries::collider}, {"body", &ObjectEntries::body},
        {"rect", &ObjectEntries::rect},         {"components", &ObjectEntries::components},
        {"children", &ObjectEntries::children}, {"template", &ObjectEntries::templateName},
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto known = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) { return k.first == key; });
      if (known != std::end(kKeys)) this->*known->second = &*it;
      else if (key != "comment" && !unknown) unknown = &key;
    }
  }
};
}  // namespace

// State of one build: a scene has one, and each template copy gets its own, so names and fixups
// inside a copy are resolved among that copy's objects.
struct JsonSceneSource::Context {
  Engine& engine;
  std::string file;
  LoadContext load;
  std::vector<GameObject*> roots;
  std::vector<GameObject*> all;
  std::string error;
  std::vector<std::string> templates;  // the templates being built, outermost first
  // Which field each run of fixups came from, for their messages: fixups from `first` on, up to
  // the next entry's, were added by the field at `at` ("/desk/BillingDesk.packageBoxPos").
  struct FixupSource {
    std::size_t first;
    std::string at;
  };
  std::vector<FixupSource> fixupSources;
  /// Runs the fixups; false with the message of the first that fails.
  bool RunFixups() {
    // Moves forward together with i, which works because entries are added in rising order of
    // `first`. With entries starting at 0 and 3, fixups 0 to 2 report against the first field and
    // fixup 3 onwards against the second.
    std::size_t source = 0;
    for (std::size_t i = 0; i < load.fixups.size(); ++i) {
      while (source + 1 < fixupSources.size() && fixupSources[source + 1].first <= i) ++source;
      std::string m;
      if (load.fixups[i](&m)) continue;
      error = source < fixupSources.size() && fixupSources[source].first <= i
                  ? file + ": " + fixupSources[source].at + ": " + m
                  : m;
      return false;
    }
    return true;
  }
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
  // The caller's list is left alone until the document has the right shape.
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

// Only parses and checks the outer shape; the objects themselves are checked in Build. The
// returned data is const and holds no engine objects, since no Engine is involved yet.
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
  // Fills the template cache now, so that Build normally finds its templates in memory. A bad
  // template does not fail the read.
  ReadTemplatesOf(sceneName, scene->doc);
  return scene;
}

namespace {
/// Every template a tree names: its copies ("template": "NAME") and its template fields ("template:NAME").
void CollectTemplateNames(const nlohmann::json& j, std::set<std::string>& out) {
  // A "template" key with a text value names a template directly; other values are searched at
  // every depth, so names inside children and component fields are found too. The set removes
  // repeats.
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "template" && it->is_string()) out.insert(it->get<std::string>());
      else CollectTemplateNames(*it, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) CollectTemplateNames(v, out);
  } else if (j.is_string()) {
    static constexpr std::string_view kPrefix = "template:";
    if (const auto& text = j.get_ref<const std::string&>(); text.rfind(kPrefix, 0) == 0)
      out.insert(text.substr(kPrefix.size()));
  }
}
}  // namespace

// Works through a list of names that grows as templates turn out to name others. If A names B and
// B names A, `seen` drops the second A and the loop ends.
void JsonSceneSource::ReadTemplatesOf(const std::string& sceneName, const nlohmann::json& doc) const {
  {
    // The scene is marked before its templates are read, so a second call for it returns at once,
    // even while the first is still reading. The lock ends with this block because TemplateJson
    // takes the same mutex.
    std::lock_guard lock(templateMutex_);
    if (!templatesReadFor_.insert(sceneName).second) return;
  }
  std::set<std::string> named, seen;
  CollectTemplateNames(doc, named);
  while (!named.empty()) {
    const std::string name = *named.begin();
    named.erase(named.begin());
    if (!seen.insert(name).second) continue;
    std::string ignored;  // a template that does not read is reported where the scene uses it
    if (const nlohmann::json* t = TemplateJson(name, &ignored)) CollectTemplateNames(*t, named);
  }
}

// Returns the cached document, reading it on first use. The pointer is owned by the entry in
// templates_, so callers must not free it. Failures are not cached: a later call tries the file
// again.
const nlohmann::json* JsonSceneSource::TemplateJson(const std::string& name, std::string* error) const {
  {
    std::lock_guard lock(templateMutex_);
    if (auto it = templates_.find(name); it != templates_.end()) return it->second.get();
  }
  // Read without the lock: a scene read in the background must not hold up the loop's copies.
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
  // Another thread may have stored the same name in the meantime. try_emplace then leaves that
  // entry in place and this copy is dropped, so pointers already handed out stay valid.
  std::lock_guard lock(templateMutex_);
  return templates_.try_emplace(name, std::move(doc)).first->second.get();  // the first read kept
}

bool JsonSceneSource::BuildObject(const nlohmann::json& j, const std::string& parentPath, Context& ctx,
                                  GameObject*& out) const {
  out = nullptr;
  auto fail = [&](const std::string& where, const std::string& what) {
    ctx.error = ctx.file + ": " + where + ": " + what;
    return false;
  };
  if (!j.is_object()) return fail(parentPath + "/?", "expected an object");
  // Only pointers into j are gathered here, so the steps below run in a fixed order whatever the
  // order of keys in the file.
  const ObjectEntries e(j);
  if (!e.name || !e.name->is_string()) return fail(parentPath + "/?", "every object needs a \"name\"");
  const std::string& name = e.name->get_ref<const std::string&>();
  const std::string path = parentPath + "/" + name;

  GameObject* go = nullptr;
  std::vector<Component*> fromTemplate;  // the copy's root components the scene may tune
  if (e.templateName) {
    if (!e.templateName->is_string()) return fail(path + ".template", "expected a template name");
    std::string err;
    // Passing ctx.all makes the copy's objects part of this build, for name lookup and for
    // cleanup. The copy's own fixups have run by the time this returns, so values the scene sets
    // below come later and win.
    go = BuildTemplateTree(e.templateName->get_ref<const std::string&>(), ctx.engine, ctx.templates, ctx.all, &err);
    if (!go) return fail(path + ".template", err);
    go->name = name;
    for (auto& c : go->Components()) fromTemplate.push_back(c.get());
  } else {
    go = ctx.engine.NewDetached(name);
    ctx.all.push_back(go);
  }
  // Set before the remaining checks, so the caller receives the object even when a later step
  // fails.
  out = go;

  if (e.unknown) return fail(path + "." + *e.unknown, "unknown key");

  std::string err;
  if (e.tag) {
    if (!e.tag->is_string()) return fail(path + ".tag", "expected a text");
    go->tag = e.tag->get_ref<const std::string&>();
  }
  if (e.layer) {
    // Layers run from 0 to 31; anything else is refused with the reader's message.
    int layer = -1;
    if (!ReadJsonInt(*e.layer, 0, 31, layer, &err)) return fail(path + ".layer", err);
    go->layer = layer;
  }
  if (e.active) {
    if (!e.active->is_boolean()) return fail(path + ".active", "expected true or false");
    go->SetActive(e.active->get<bool>());
  }
  glm::vec3 v;
  // Each of the three is applied only when present, so a template copy keeps its own position,
  // rotation or scale where the scene gives none.
  if (e.position) {
    if (!ReadVec<3>(*e.position, &v.x, &err)) return fail(path + ".position", err);
    go->transform().localPosition = v;
  }
  if (e.rotation) {
    if (!ReadVec<3>(*e.rotation, &v.x, &err)) return fail(path + ".rotation", err);
    go->transform().localRotation = QuatFromEuler(v);
  }
  if (e.scale) {
    if (!ReadVec<3>(*e.scale, &v.x, &err)) return fail(path + ".scale", err);
    go->transform().localScale = v;
  }

  // A component's place in messages: "/desk/BillingDesk".
  auto addComponent = [&](const std::string& typeName, const nlohmann::json& fields) {
    const TypeInfo* type = ctx.engine.registry().Find(typeName);
    if (!type) return fail(path + "/" + typeName, "unknown component type '" + typeName + "'");
    // A template's component may be tuned by the scene: the copy's first one of that type is reused.
    Component* c = nullptr;
    // Each copied component is reused at most once. If the template root has two components of a
    // type and the scene lists three, the first two entries tune the existing ones in order and
    // the third attaches a new one.
    auto reuse = std::find_if(fromTemplate.begin(), fromTemplate.end(), [type](Component* t) { return t->Type() == type; });
    if (reuse != fromTemplate.end()) {
      c = *reuse;
      fromTemplate.erase(reuse);
    }
    if (!c) c = go->Attach(ctx.engine.registry().Create(*type));
    // Fields are applied in turn, and the first bad one ends the build. Fields not listed keep the
    // value they had, from the template or from the component's creation.
    for (auto& [key, value] : fields.items()) {
      if (key == "type" || key == "comment") continue;
      const FieldInfo* f = type->FindField(key);
      if (!f) return fail(path + "/" + typeName + "." + key, "unknown field of " + typeName);
      std::string ferr;
      // The count before apply shows whether the field added fixups, and where they start. If it
      // was 4 and is now 6, the entry begins at 4 and covers fixups 4 and 5.
      const std::size_t before = ctx.load.fixups.size();
      if (!f->apply(*c, value, ctx.load, &ferr)) return fail(path + "/" + typeName + "." + key, ferr);
      // Fixups added by this field report against it.
      if (ctx.load.fixups.size() > before) ctx.fixupSources.push_back({before, path + "/" + typeName + "." + key});
    }
    return true;
  };

  if (e.rect && !addComponent("RectTransform", *e.rect)) return false;
  if (e.visual && !addComponent("Visual", *e.visual)) return false;
  if (e.collider && !addComponent("Collider", *e.collider)) return false;
  if (e.body) {
    if (!e.body->is_boolean()) return fail(path + ".body", "expected true or false");
    // A Rigidbody that came with the template is kept rather than doubled. False only means that
    // none is added here; it does not remove the template's.
    if (e.body->get<bool>() && !go->GetComponent<Rigidbody>() && !addComponent("Rigidbody", nlohmann::json::object()))
      return false;
  }
  if (e.components) {
    if (!e.components->is_array()) return fail(path + ".components", "expected a list");
    for (auto& cj : *e.components) {
      const auto type = cj.is_object() ? cj.find("type") : cj.end();
      if (!cj.is_object() || type == cj.end() || !type->is_string())
        return fail(path + ".components", "every component needs a \"type\"");
      if (!addComponent(type->get_ref<const std::string&>(), cj)) return false;
    }
  }
  if (e.children) {
    if (!e.children->is_array()) return fail(path + ".children", "expected a list");
    for (auto& child : *e.children) {
      GameObject* c = nullptr;
      // The child is finished before it gets a parent. If it fails, both it and this object are
      // still without one, which is how the cleanup in Build and BuildTemplate recognises what to
      // destroy.
      if (!BuildObject(child, path, ctx, c)) return false;
      c->transform().SetParent(&go->transform(), false);
    }
  }
  return true;
}

namespace {
// Walks the path from the roots first; a single name that matches no root may then stand for any
// object, provided it is unique. "/desk/lamp" needs a root "desk", while "/lamp" also finds a lamp
// deep in the tree.
GameObject* ResolvePath(const std::vector<GameObject*>& roots, const std::vector<GameObject*>& all,
                        const std::string& path, std::string* error) {
  // The first character is dropped without a look, so path must not be empty and should start with
  // '/'.
  const auto parts = SplitPath(std::string_view(path).substr(1));
  if (parts.empty()) {
    *error = "empty object path";
    return nullptr;
  }
  // Roots may share a name: if the rest of the path is not found under one, the next is tried, and
  // the first full match wins.
  for (GameObject* root : roots) {
    if (root->name != parts[0]) continue;
    GameObject* at = root;
    for (std::size_t i = 1; i < parts.size() && at; ++i) {
      Transform* t = at->transform().Find(parts[i]);
      at = t ? &t->gameObject() : nullptr;
    }
    if (at) return at;
  }
  // Reached only when no root has this name, so a root hides deeper objects of the same name and
  // no clash is reported for it.
  if (parts.size() == 1) {
    GameObject* found = nullptr;
    for (GameObject* go : all) {
      if (go->name != parts[0]) continue;
      if (found) {
        *error = "object name '" + std::string(parts[0]) + "' is not unique: use its path";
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

// On success roots receives the top objects in file order; on failure it is emptied, *error is set
// and the objects made are destroyed.
bool JsonSceneSource::Build(const SceneData& data, Engine& engine, std::vector<GameObject*>& roots,
                            std::string* error) const {
  const auto& scene = static_cast<const JsonScene&>(data);
  Context ctx{engine, scene.file, LoadContext{engine, {}, {}, {}}, {}, {}, {}, {}, {}};
  // Both callbacks are used while ctx is alive: this one holds a reference to the local ctx and
  // must not be kept beyond this call.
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
  // Runs after the last root is in place, so a field may refer to an object that appears later in
  // the file.
  if (ok) ok = ctx.RunFixups();
  // The checks come last because they look at the finished tree, with references already filled
  // in. The first that fails rejects the whole scene.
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

// Builds one copy of a template in a Context of its own. `outer` lists the templates now being
// built around it, and `made` collects the objects for the caller, who must clean up on failure.
GameObject* JsonSceneSource::BuildTemplateTree(const std::string& name, Engine& engine,
                                               const std::vector<std::string>& outer, std::vector<GameObject*>& made,
                                               std::string* error) const {
  // Only enclosing templates count. A template used twice side by side is fine, but A holding B
  // holding A stops here, where the recursion would otherwise not end.
  if (std::find(outer.begin(), outer.end(), name) != outer.end()) {
    *error = "template '" + name + "' contains itself";
    return nullptr;
  }
  const nlohmann::json* tj = TemplateJson(name, error);
  if (!tj) return nullptr;
  Context ctx{engine, name + ".json", LoadContext{engine, {}, {}, {}}, {}, {}, {}, outer, {}};
  ctx.templates.push_back(name);
  ctx.load.resolveObject = [&ctx](const std::string& p, std::string* e) { return ResolvePath(ctx.roots, ctx.all, p, e); };
  ctx.load.templateExists = [this](const std::string& n) {
    std::string e;
    return TemplateJson(n, &e) != nullptr;
  };
  GameObject* go = nullptr;
  bool ok = BuildObject(*tj, "", ctx, go);
  // The root must be listed before the fixups run, since paths inside the template start from it.
  if (go) ctx.roots.push_back(go);
  if (ok) ok = ctx.RunFixups();
  // Done before the result is looked at, so the caller can also free a half-built copy.
  made.insert(made.end(), ctx.all.begin(), ctx.all.end());
  if (!ok) {
    *error = ctx.error;
    return nullptr;
  }
  return go;
}

// Entry point for a single copy outside a scene build, so there are no enclosing templates. The
// checks in checks_ are not run here. On success the caller gets the root, still without a parent.
GameObject* JsonSceneSource::BuildTemplate(const std::string& templateName, Engine& engine, std::string* error) const {
  std::vector<GameObject*> made;
  GameObject* go = BuildTemplateTree(templateName, engine, {}, made, error);
  if (!go)
    for (GameObject* g : made)
      if (!g->transform().Parent()) engine.Destroy(g);  // detached: freed at the end of the frame
  return go;
}

}  // namespace eng
