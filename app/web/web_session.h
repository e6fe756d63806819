#pragma once
// The browser side of the window game (web build only): the page's loop, the save folder kept
// in the browser's storage, and the page's state hook.
#if defined(__EMSCRIPTEN__)
#include <functional>

#include "runtime/game_runtime.h"

namespace app {

/// Where the web build keeps its save; the page mounts the browser's storage there.
inline constexpr const char* kWebSaveDir = "/save";
/// Where the page's packed data and fonts are.
inline constexpr const char* kWebDataDir = "/data";

/// The page's safe-area insets (the notch) as this frame's safe area of a `size` drawable.
void ApplyWebSafeArea(eng::Screen& screen, glm::ivec2 size);
/// One buzz of `ms` through navigator.vibrate (nothing where the browser has none).
void WebVibrate(int ms);

/// Replays the page's save journal into the save just opened (GameRuntime::Create's hook).
void ReplayWebSaveJournal(eng::Prefs& prefs);

class WebSession {
 public:
  /// `frame` runs one frame and returns false when the game ends.
  WebSession(GameRuntime& runtime, std::function<bool()> frame);
  /// Hands the loop to the browser; does not return while the game runs.
  void Run();
  GameRuntime& runtimeForHook() { return runtime_; }

 private:
  GameRuntime& runtime_;
  std::function<bool()> frame_;
};

}  // namespace app
#endif
