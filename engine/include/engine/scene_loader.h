#pragma once
// Scene and template files (JSON). A scene lists objects:
//   { "name": "desk", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "visual": {Visual fields}, "collider": {Collider fields}, "body": true, "rect": {RectTransform fields},
//     "components": [ {"type": "BillingDesk", "field": value, ...} ],
//     "children": [ ... ],
//     "template": "name"  (start from a template's tree, then apply the rest) }
// Object references are id paths from the scene's roots ("#desk/packageBoxPos"; a lone name that is
// not a root matches the one object of that name); templates are "template:NAME". A template's own
// references resolve inside the template (its root by the template's name), wherever a copy
// stands and whatever the scene calls it; the scene's entries on a copy tune the template's
// components of the same type rather than adding new ones. Everything is checked at load, and a
// failure names the file, the object path and the field:
//   "Game.json: /level/door/Door.openAngle: expected a number"
//   "Game.json: /HUD.template: hud.json: /HUD/Panel/Text.fontSize: expected a number"
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/scene_source.h"
#include "engine/scene_tree.h"

namespace eng {

class JsonSceneSource : public SceneSource {
 public:
  /// `dataDir` holds scenes/NAME.json and templates/NAME.json.
  explicit JsonSceneSource(std::filesystem::path dataDir);

  std::shared_ptr<const SceneData> Read(const std::string& sceneName, std::string* error) const override;
  bool Build(const SceneData& data, Engine& engine, std::vector<GameObject*>& roots, std::string* error) const override;
  GameObject* BuildTemplate(const std::string& templateName, Engine& engine, std::string* error) const override;

  /// A check over a freshly built scene (unique serial numbers, value ranges...); a failure aborts the load
  /// and keeps the running scene. It sees the new scene's tree, not yet joined to the engine, indexed
  /// once for all the checks.
  using SceneCheck = std::function<bool(Engine&, const SceneTree& scene, std::string* error)>;
  void AddSceneCheck(SceneCheck check) { checks_.push_back(std::move(check)); }

  /// Reads the build list (data/build.json: {"scenes": [...]}).
  static bool ReadBuildList(const std::filesystem::path& dataDir, std::vector<std::string>& scenes, std::string* error);

 private:
  struct Context;
  bool BuildObject(const nlohmann::json& j, const std::string& parentPath, Context& ctx, GameObject*& out) const;
  /// Builds a template's tree with its references resolved inside it; every object made, even on
  /// failure, is added to `made` so the caller can free it.
  /// `outer` lists the templates being built around this one, to refuse a template inside itself.
  GameObject* BuildTemplateTree(const std::string& name, Engine& engine, const std::vector<std::string>& outer,
                                std::vector<GameObject*>& made, std::string* error) const;
  const nlohmann::json* TemplateJson(const std::string& name, std::string* error) const;
  /// Reads the templates a scene names, and those they name, into the cache once per scene: a
  /// scene read in the background is then built without parsing any.
  void ReadTemplatesOf(const std::string& sceneName, const nlohmann::json& doc) const;

  std::filesystem::path dataDir_;
  std::vector<SceneCheck> checks_;
  mutable std::mutex templateMutex_;
  mutable std::map<std::string, std::shared_ptr<nlohmann::json>> templates_;  // parsed once, kept: data files do not change while running
  mutable std::set<std::string> templatesReadFor_;  // scenes whose templates are in the cache
};

}  // namespace eng
