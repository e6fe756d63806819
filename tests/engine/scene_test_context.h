#pragma once
// A tiny world for engine tests: an Engine with in-memory preferences and a silent sound backend,
// optionally reading the fixture data folder (tests/fixtures/data) or a scratch folder, stepped at
// 60 frames a second. Recorder components write every lifecycle step and trigger callback to one
// journal, so a test can read back the order things happened in.
#include <gtest/gtest.h>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/physics.h>
#include <engine/prefs.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace core_test {

inline constexpr float kFrame = 1.0f / 60.0f;

/// One recorded step: the frame it ran in and "object.Step" (or "object.Step(other)").
struct Entry {
  std::uint64_t frame;
  std::string what;
};

/// Everything Recorders saw, in order. One per process: the engine runs on one thread.
class Journal {
 public:
  static Journal& Get() {
    static Journal journal;
    return journal;
  }
  void Add(std::uint64_t frame, std::string what) { entries_.push_back({frame, std::move(what)}); }
  void Clear() { entries_.clear(); }
  /// The steps in order, without frames.
  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.what);
    return out;
  }
  /// The steps that ran in one frame.
  std::vector<std::string> StepsIn(std::uint64_t frame) const {
    std::vector<std::string> out;
    for (auto& e : entries_)
      if (e.frame == frame) out.push_back(e.what);
    return out;
  }
  int Count(const std::string& what) const {
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.what == what; }));
  }
  /// Index of the first step with that text, or -1.
  int IndexOf(const std::string& what) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].what == what) return int(i);
    return -1;
  }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

/// Writes each step of its object to the journal as "name.Step"; hooks let a test act inside a step.
class Recorder : public eng::Component {
 public:
  std::function<void(Recorder&)> onStart, onFixedUpdate, onUpdate, onLateUpdate;
  bool recordFixed = true;  ///< FixedUpdate is frequent; tests that do not care switch it off

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (onStart) onStart(*this);
  }
  void FixedUpdate() override {
    if (recordFixed) Note("FixedUpdate");
    if (onFixedUpdate) onFixedUpdate(*this);
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Note("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnTriggerEnter(eng::Collider& other) override { Note("Enter(" + other.gameObject().name + ")"); }
  void OnTriggerStay(eng::Collider& other) override { Note("Stay(" + other.gameObject().name + ")"); }
  void OnTriggerExit(eng::Collider& other) override { Note("Exit(" + other.gameObject().name + ")"); }

  void Note(const std::string& step) {
    Journal::Get().Add(engine().time().frameCount, gameObject().name + "." + step);
  }
};

/// A component with one editor-set field of each kind and two button operations.
class Probe : public eng::Component {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string title;
  glm::vec3 offset{0.0f};
  glm::vec4 tint{1.0f};
  eng::Ref<eng::GameObject> target;
  eng::Ref<Probe> partner;
  std::vector<eng::Ref<eng::GameObject>> spots;
  eng::TemplateRef prefab;

  int pings = 0;
  std::vector<int> added;
  void Ping() { ++pings; }
  void Add(int amount) { added.push_back(amount); }
};

inline void RegisterTestComponents(eng::ComponentRegistry& registry) {
  registry.Register<Recorder>("Recorder");
  registry.Register<Probe>("Probe")
      .Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("flag", &Probe::flag)
      .Field("title", &Probe::title)
      .Field("offset", &Probe::offset)
      .Field("tint", &Probe::tint)
      .Field("target", &Probe::target)
      .Field("partner", &Probe::partner)
      .Field("spots", &Probe::spots)
      .Field("prefab", &Probe::prefab)
      .Op("Ping", &Probe::Ping)
      .Op("Add", &Probe::Add);
}

/// The checked-in fixture data (scenes, templates, build list).
inline std::filesystem::path FixtureData() { return std::filesystem::path(SHOPGAME_TEST_DATA) / "data"; }

/// A scratch data folder, removed with the object; tests write broken scene files into it.
class ScratchData {
 public:
  ScratchData() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("shopgame-core-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
  }
  ~ScratchData() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(root_ / relative) << text;
  }
  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

class SceneTestContext {
 public:
  SceneTestContext() {
    engine_.SetPrefs(std::make_unique<eng::MemoryPrefs>());
    engine_.SetAudio(std::make_unique<eng::SilentAudio>());
    RegisterTestComponents(engine_.registry());
    Journal::Get().Clear();
  }
  ~SceneTestContext() { Journal::Get().Clear(); }
  SceneTestContext(const SceneTestContext&) = delete;
  SceneTestContext& operator=(const SceneTestContext&) = delete;

  /// Reads scenes and templates from `dataDir`, with its build list if it has one.
  void UseData(const std::filesystem::path& dataDir) {
    engine_.SetSceneSource(std::make_unique<eng::JsonSceneSource>(dataDir));
    std::vector<std::string> scenes;
    std::string error;
    if (eng::JsonSceneSource::ReadBuildList(dataDir, scenes, &error)) engine_.SetBuildList(scenes);
  }
  void UseFixtureData() { UseData(FixtureData()); }

  /// Runs n frames of `dt` real seconds.
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine_.Tick(dt);
  }
  /// Runs as many 60 fps frames as fit in `seconds`.
  void Simulate(double seconds) { Frames(int(std::lround(seconds * 60.0))); }

  eng::Engine& engine() { return engine_; }
  Journal& journal() { return Journal::Get(); }
  eng::SilentAudio& audio() { return static_cast<eng::SilentAudio&>(engine_.audio()); }
  std::uint64_t frame() const { return engine_.time().frameCount; }

  /// A new active object, optionally under a parent.
  eng::GameObject* Make(const std::string& name, eng::GameObject* parent = nullptr) {
    return engine_.CreateObject(name, parent ? &parent->transform() : nullptr);
  }
  /// A new active object with a Recorder on it.
  Recorder* MakeRecorder(const std::string& name, eng::GameObject* parent = nullptr) {
    return Make(name, parent)->AddComponent<Recorder>();
  }

 private:
  eng::Engine engine_;
};

}  // namespace core_test
