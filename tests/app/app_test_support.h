#pragma once
// What the app tests share: an offscreen window, and a headless game on a save folder of its
// own that is removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "render/window.h"
#include "runtime/game_runtime.h"

namespace app_test {

/// A window drawn off screen (no display needed), without vsync, its HUD fonts from `fontDir`
/// (empty: the usual folder); nullptr and `error` if none opens.
inline std::unique_ptr<fe::Window> OpenOffscreenWindow(const std::string& title, int width, int height,
                                                      std::string* error, const std::string& fontDir = "") {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  fe::WindowOptions options;
  options.title = title;
  options.width = width;
  options.height = height;
  options.vsync = false;
  options.fontDir = fontDir;
  return fe::Window::Create(options, error);
}

/// A suite whose tests share one offscreen window, opened once for the suite. `Suite` is the
/// deriving fixture (each suite has its own window); its SetUpTestSuite calls OpenWindow, and its
/// SetUp skips when `window_` is null.
template <class Suite>
class SharedWindowSuite : public ::testing::Test {
 protected:
  static void OpenWindow(const std::string& title, int width, int height) {
    std::string error;
    window_ = OpenOffscreenWindow(title, width, height, &error).release();
    ASSERT_NE(window_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  static inline fe::Window* window_ = nullptr;
};

/// A headless game with seed 1 on a fresh save folder, which goes when this does.
class HeadlessGame {
 public:
  explicit HeadlessGame(const std::string& name) {
    std::random_device rd;
    save_ = std::filesystem::temp_directory_path() / ("shopgame-" + name + "-" + std::to_string(rd()));
  }
  ~HeadlessGame() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(save_, ec);
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  /// Starts the game on the folder, or starts it again on what it saved; false and `error` if
  /// it cannot start.
  bool Start(std::string* error) {
    runtime_.reset();
    app::Options options;
    options.headless = true;
    options.saveDir = save_;
    options.seed = 1;
    runtime_ = app::GameRuntime::Create(options, error);
    return runtime_ != nullptr;
  }
  app::GameRuntime& runtime() { return *runtime_; }
  bool started() const { return runtime_ != nullptr; }

 private:
  std::filesystem::path save_;
  std::unique_ptr<app::GameRuntime> runtime_;
};

}  // namespace app_test
