#pragma once
// An empty 40 by 40 store floor built in code, with the game's components, real navigation,
// triggers and tweens, stepped at 60 frames a second: what the desk, cashier and customer tests
// build their counters, shelves and people on.
#include <gtest/gtest.h>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/navigation.h>
#include <engine/prefs.h>
#include <engine/random.h>
#include <engine/scene_source.h>
#include <engine/tween.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "register.h"

namespace testing_game {

class StoreFloor : public ::testing::Test {
 protected:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  /// Sets the engine up and bakes the floor; `seed` fixes the game's random numbers, `scenes`
  /// (if any) is where templates and scenes load from.
  void OpenFloor(std::uint32_t seed, std::unique_ptr<eng::SceneSource> scenes = nullptr) {
    engine_.SetPrefs(std::make_unique<eng::MemoryPrefs>());
    engine_.SetAudio(std::make_unique<eng::SilentAudio>());
    if (scenes) engine_.SetSceneSource(std::move(scenes));
    eng::RegisterNavigationComponents(engine_.registry());
    game::RegisterGameComponents(engine_.registry());
    engine_.AddSystem(std::make_shared<eng::TweenSystem>());
    nav_ = std::make_shared<eng::NavigationSystem>();
    engine_.AddSystem(nav_);
    eng::Random::InitState(seed);
    eng::GameObject* floor = engine_.CreateObject("Floor");
    floor->transform().localPosition = {0, -0.25f, 0};
    floor->AddComponent<eng::NavSurface>()->size = {40, 0.5f, 40};
    nav_->AfterSceneLoad(engine_);
  }

  eng::GameObject* Make(const std::string& name, glm::vec3 at, eng::GameObject* parent = nullptr) {
    eng::GameObject* go = engine_.CreateObject(name, parent ? &parent->transform() : nullptr);
    go->transform().SetPosition(at);
    return go;
  }
  /// A trigger volume on `go`.
  static eng::Collider* Volume(eng::GameObject* go, glm::vec3 center, glm::vec3 size) {
    auto* c = go->AddComponent<eng::Collider>();
    c->isTrigger = true;
    c->center = center;
    c->size = size;
    return c;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Tick(kFrameSeconds);
  }
  void Simulate(double seconds) { Frames(int(std::lround(seconds * 60))); }
  /// Runs frames until `done` holds (true) or `seconds` pass (false).
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    for (long i = std::lround(seconds * 60); i > 0; --i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  eng::LogCapture log_;  // before the engine: it hears the engine's last words
  eng::Engine engine_;
  std::shared_ptr<eng::NavigationSystem> nav_;
};

}  // namespace testing_game
