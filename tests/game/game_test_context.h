#pragma once
// Runs the real game (real scene files, a real save file in a temporary folder) at 60 frames a
// second, the way the headless program does, and offers a few shortcuts to what a player sees.
#include <gtest/gtest.h>

#include <engine/hud.h>
#include <engine/log.h>
#include <engine/prefs.h>

#include <filesystem>
#include <memory>
#include <random>

#include "runtime/game_runtime.h"

namespace testing_game {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("shopgame-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class GameTest : public ::testing::Test {
 protected:
  eng::LogCapture log_;
  /// Starts (or restarts, keeping the save folder) the game at its loading scene.
  void Launch() {
    runtime_.reset();
    app::Options options;
    options.headless = true;
    options.saveDir = save_.path();
    options.seed = 1;
    if (!adsUrl_.empty()) options.adsUrl = adsUrl_;
    if (!dataDir_.empty()) options.dataDir = dataDir_;
    std::string error;
    runtime_ = app::GameRuntime::Create(options, &error);
    ASSERT_TRUE(runtime_) << error;
  }
  /// Where the ad id document is read; empty for the one shipped with the game.
  std::string adsUrl_;
  std::string dataDir_;  ///< a data folder other than the shipped one, when set
  /// Launches and waits out the loading screen, up to the frame the store starts in.
  void LaunchIntoStore() {
    Launch();
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) Frames(1);
    ASSERT_NE(engine().ActiveSceneName(), "Loading");
  }
  void Simulate(double seconds) { runtime_->Advance(seconds); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->Frame(app::GameRuntime::kFrameSeconds);
  }
  eng::Engine& engine() { return runtime_->engine(); }
  /// Every log line since the fixture was made (a plain headless run keeps no capture of its own).
  eng::LogCapture& log() { return log_; }
  eng::Prefs& prefs() { return engine().prefs(); }
  template <class T>
  T* Find() {
    return engine().FindObjectOfType<T>();
  }
  eng::GameObject* Object(const std::string& name) { return engine().FindIncludingInactive(name); }
  std::string TextOf(const std::string& name) {
    auto* go = Object(name);
    auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
    return t ? t->text : "<no text>";
  }
  /// Presses and releases the pointer over a HUD object, as a finger would.
  void Tap(const std::string& name) {
    auto* go = engine().Find(name);
    ASSERT_NE(go, nullptr) << name << " is not active";
    auto* rect = go->GetComponent<eng::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const glm::vec4 r = rect->ScreenRect();
    const glm::vec2 c(r.x + r.z / 2, r.y + r.w / 2);
    engine().input().PointerDown(c);
    Frames(1);
    engine().input().PointerUp(c);
    Frames(1);
  }
  void PressKey(char key) {
    engine().input().PressKey(key);
    Frames(1);
  }

  TempDir save_;
  std::unique_ptr<app::GameRuntime> runtime_;
};

}  // namespace testing_game
