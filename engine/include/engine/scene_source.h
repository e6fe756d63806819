#pragma once
// Where scenes and templates come from. The engine only knows this interface; the JSON scene
// files implement it (scene_loader.h). Read may run on a worker thread; Build and Instantiate
// run on the loop.
#include <memory>
#include <string>

namespace eng {

class Engine;
class GameObject;
class Transform;

/// A parsed scene, ready to be built.
struct SceneData {
  virtual ~SceneData() = default;
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// Reads and checks a scene; nullptr and a message on failure. Thread-safe.
  virtual std::shared_ptr<const SceneData> Read(const std::string& sceneName, std::string* error) const = 0;
  /// Creates the scene's objects, detached (not yet awake); returns their roots in scene order.
  virtual bool Build(const SceneData& data, Engine& engine, std::vector<GameObject*>& roots,
                     std::string* error) const = 0;
  /// Creates a detached copy of a template; nullptr and a message on failure.
  virtual GameObject* BuildTemplate(const std::string& templateName, Engine& engine, std::string* error) const = 0;
};

}  // namespace eng
