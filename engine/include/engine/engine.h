#pragma once
// The frame loop and the scene. One Engine runs one game on one thread. Frame order (Tick):
//   1 a scene load requested earlier takes effect; input was sampled before Tick
//   2 pending Start steps
//   3 k fixed steps of 0.02 s scaled time: FixedUpdate, fixed systems, trigger callbacks
//   4 work posted to the main-thread queue, then Update of every active, enabled component
//     (in object order, except components with an UpdateOrder: negative ones before, positive
//     ones after, lowest first; the same for FixedUpdate and LateUpdate)
//     (an object marked for destruction gets no further steps, routines or delayed calls)
//   5 due routines, then due delayed calls
//   6 frame systems (tweens, navigation agents)
//   7 pending Start steps of objects made this frame, then LateUpdate
//   8 render callback; objects marked for destruction are destroyed; preferences commit
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/main_thread_queue.h"
#include "engine/object.h"
#include "engine/services.h"
#include "engine/time.h"

namespace eng {

class Prefs;
class LocalClock;
class AudioBackend;
class ComponentRegistry;
class SceneSource;
class PhysicsWorld;
struct SceneData;

/// The display the game runs on (HUD pixels, safe area). Headless sets it from flags.
struct Screen {
  int width = 540;
  int height = 960;
  glm::vec4 safeArea{0, 0, 540, 960};  ///< x, y, w, h in pixels
  void SetSize(int w, int h) {
    width = w;
    height = h;
    safeArea = {0, 0, w, h};
  }
  // Resolution requests (the screenshot aid); the front end applies them.
  int requestedWidth = 0, requestedHeight = 0;
  bool requestFullScreen = false;
  std::string pendingScreenshot;  ///< file the front end should save after this frame, if any
};

/// A part of the engine that runs each frame or fixed step (tweens, navigation, physics).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FixedStep(Engine&) {}
  virtual void FrameStep(Engine&) {}
  virtual void BeforeSceneUnload(Engine&) {}
  virtual void AfterSceneLoad(Engine&) {}
};

/// A background scene load whose activation can be held back (the loading screen).
struct AsyncSceneLoad {
  std::string sceneName;
  bool allowSceneActivation = true;
  bool isDone = false;
  float progress = 0;  ///< 0.9 while held back once prepared, 1 when done
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Services ---------------------------------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  Prefs& prefs() { return *prefs_; }
  void SetPrefs(std::unique_ptr<Prefs> prefs);
  LocalClock& clock() { return *clock_; }
  /// Replaces the clock; answers the one it replaced (a clock that wraps it may keep it).
  std::unique_ptr<LocalClock> SetClock(std::unique_ptr<LocalClock> clock);
  AudioBackend& audio() { return *audio_; }
  void SetAudio(std::unique_ptr<AudioBackend> audio);
  ComponentRegistry& registry() { return *registry_; }
  /// Per-engine service state (see services.h); kept across scene loads, gone with the engine.
  Services& services() { return services_; }
  PhysicsWorld& physics() { return *physics_; }
  /// Work posted from other threads; drained at the start of the per-frame phase (step 4).
  MainThreadQueue& mainThread() { return *mainThread_; }
  /// The same queue, for a worker thread that may outlive a frame (it keeps the queue alive).
  std::shared_ptr<MainThreadQueue> mainThreadShared() const { return mainThread_; }
  void AddSystem(std::shared_ptr<EngineSystem> system);
  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  /// Called in phase 8, before destruction; the front end draws here.
  void SetRenderCallback(std::function<void()> render) { render_ = std::move(render); }

  // Objects ----------------------------------------------------------------------------------
  /// A new, active, empty object; its components wake as they are added.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  /// A copy of a named template (data/templates); Awake/OnEnable run inside this call.
  GameObject* Instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr);
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);
  /// For scene and template builders: an object that is not yet part of the scene (no steps run).
  GameObject* NewDetached(std::string name);
  /// Joins a detached tree to the scene: creation and enable steps run now.
  void Join(GameObject* root);
  const std::vector<GameObject*>& Objects() const { return objects_; }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* go : objects_) {
      if (!includeInactive && !go->ActiveInHierarchy()) continue;
      if (auto* t = go->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* go : objects_) {
      if (!includeInactive && !go->ActiveInHierarchy()) continue;
      for (auto& c : go->Components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // By tag: looked up in an index the engine keeps as objects come, go and are retagged, so a
  // search costs the objects wearing the tag, not the whole scene.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  /// First active object with that name.
  GameObject* Find(std::string_view name) const;
  /// First object with that name, active or not.
  GameObject* FindIncludingInactive(std::string_view name) const;

  // Scenes -----------------------------------------------------------------------------------
  void SetSceneSource(std::unique_ptr<SceneSource> source);
  SceneSource& sceneSource() { return *sceneSource_; }
  void SetBuildList(std::vector<std::string> sceneNames) { buildList_ = std::move(sceneNames); }
  const std::vector<std::string>& BuildList() const { return buildList_; }
  int BuildIndexOf(const std::string& sceneName) const;
  /// Loads now, outside the frame (program start, tests). Returns false with a message on failure;
  /// a scene that fails to build leaves the running one untouched (as do the deferred loads).
  bool LoadSceneImmediate(const std::string& sceneName, std::string* error = nullptr);
  /// Load by name or build index: takes effect at the start of the next frame.
  void LoadScene(const std::string& sceneName);
  void LoadScene(int buildIndex);
  /// Prepares a scene in the background; it replaces the active one once prepared and allowed.
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& sceneName);
  /// A repeatable run (headless) takes what other threads prepare only at fixed frames, never when
  /// they happen to finish; a window game takes it as soon as it is there.
  void SetRepeatable(bool on) { repeatable_ = on; }
  bool Repeatable() const { return repeatable_; }
  const std::string& ActiveSceneName() const { return activeScene_; }
  int ActiveSceneBuildIndex() const { return BuildIndexOf(activeScene_); }
  /// Last scene-load failure, for the driver and tests ("" when none).
  const std::string& LastLoadError() const { return lastLoadError_; }

  // Loop -------------------------------------------------------------------------------------
  /// Runs one frame of `realDelta` seconds.
  void Tick(float realDelta);

  // Used by components (routines, delayed calls) -----------------------------------------------
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(Component& owner, RoutineId id);
  void StopRoutinesOf(const Component& owner);
  void AddDelayedCall(Component& owner, const std::string& name, double delay, double period,
                      std::function<void()> call);
  void CancelDelayedCalls(const Component& owner, const std::string* name);
  bool HasDelayedCall(const Component& owner, const std::string& name) const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Tag;
  struct RoutineEntry;
  struct DelayedCall;
  struct PendingAsync;

  void Register(GameObject* go);
  void AddToScene(GameObject* go);  // joins the object list and the tag index
  void Retag(GameObject& go, const std::string& from, const std::string& to);
  const std::vector<GameObject*>* Tagged(std::string_view tag) const;
  void ObjectDeactivated(GameObject& go);
  void RunPendingStarts();
  void RunStep(void (Component::*step)());
  void AddOrdered(Component& component);
  void RunFixedStep();
  void RunRoutines();
  void RunDelayedCalls();
  void DestroyMarked();
  void DestroyNow(GameObject* go);
  void DestroyNow(const std::vector<GameObject*>& roots);
  void ApplySceneLoad();
  bool SwapToScene(const std::string& sceneName, std::shared_ptr<const SceneData> data, std::string* error);

  Time time_;
  Input input_;
  Screen screen_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<LocalClock> clock_;
  std::unique_ptr<AudioBackend> audio_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<SceneSource> sceneSource_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::shared_ptr<MainThreadQueue> mainThread_ = std::make_shared<MainThreadQueue>();
  std::vector<std::shared_ptr<EngineSystem>> systems_;
  std::function<void()> render_;

  std::vector<std::unique_ptr<GameObject>> owned_;  // roots and children alike
  std::vector<GameObject*> objects_;                // creation order
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<GameObject>> destroyQueue_;  // Refs: a queued object may go with its parent first
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<DelayedCall>> delayed_;
  std::uint64_t nextRoutineId_ = 1;

  std::vector<std::string> buildList_;
  std::string activeScene_;
  std::string requestedScene_;
  std::string lastLoadError_;
  bool repeatable_ = false;
  std::unique_ptr<PendingAsync> async_;
  int sceneHandle_ = 1;
  // Components with an UpdateOrder, lowest first (in the order they were added among equals).
  std::vector<std::pair<int, Ref<Component>>> ordered_;
  std::vector<std::pair<int, Component*>> orderedScratch_;  // this walk's live ones
  // Per step (fixed, frame, late): the objects, in creation order, that were active and may still
  // take it when the list was built, so a walk visits neither the many objects none of whose
  // components ever step nor the switched-off ones. Rebuilt before a walk once objects came,
  // went or were switched on, or a component was added.
  std::vector<GameObject*> stepObjects_[3];
  bool stepObjectsStale_[3] = {true, true, true};
  std::uint64_t destroyedCount_ = 0;  // objects freed so far: a walk stops if any go under it
  std::uint64_t nextObjectOrder_ = 1;  // GameObject::order_ of the next object to join
  // Objects in the scene by tag, each list in creation order; the many "Untagged" ones are left
  // out (a search for that tag walks the scene).
  struct TagHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> tagIndex_;
  bool walking_ = false;               // a step walk is running
  bool activatedInWalk_ = false;       // an object was switched on during it
  // Last, away from the frame loop's own members; cleared in the destructor after the objects.
  Services services_;
  void MarkStepListsStale() { stepObjectsStale_[0] = stepObjectsStale_[1] = stepObjectsStale_[2] = true; }
  void ObjectActivated() {
    MarkStepListsStale();
    if (walking_) activatedInWalk_ = true;
  }
};

}  // namespace eng
