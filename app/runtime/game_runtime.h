#pragma once
// Puts the game together: engine, scene files, game components, saved progress, and the systems
// that run every frame. The headless runner, the driver, the window and the tests all start here.
#include <engine/engine.h>
#include <engine/log.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/options.h"

namespace app {

class GameRuntime {
 public:
  /// Opens the save, reads the build list and loads the first scene; nullptr and a message on failure.
  /// `onSaveOpened` runs on the save once it is open, before anything reads it (the web build
  /// replays its journal there).
  static std::unique_ptr<GameRuntime> Create(const Options& options, std::string* error,
                                             const std::function<void(eng::Prefs&)>& onSaveOpened = {});
  ~GameRuntime();

  eng::Engine& engine() { return *engine_; }
  /// The log lines kept for the driver's "log" command; null unless the driver is on.
  eng::LogCapture* log() { return log_.get(); }
  /// One frame of `seconds` (headless runs use 1/60).
  void Frame(float seconds) { engine_->Tick(seconds); }
  /// Advances simulated time in frames of 1/60 s.
  void Advance(double seconds);
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

 private:
  GameRuntime() = default;
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<eng::LogCapture> log_;
};

/// Where the game's data folder is when none is given.
std::filesystem::path DefaultDataDir();

}  // namespace app
