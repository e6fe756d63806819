#pragma once
// The game's screenshot aid (ScreenshotCapture) in the window: the game asks for a resolution, a
// file and a return to full screen; the window leaves full screen, takes that size, saves the frame
// once it is drawn at that size, then goes full screen at the display's own resolution.
#include <engine/engine.h>

#include <glm/glm.hpp>

#include <string>

namespace app {

/// What the screenshot aid needs of the window.
class ScreenshotWindow {
 public:
  virtual ~ScreenshotWindow() = default;
  virtual void SetWindowSize(int width, int height) = 0;
  /// true: full screen at the display's current resolution; false: back to a window.
  virtual void SetFullScreen(bool on) = 0;
  virtual bool SaveScreenshot(const std::string& path) = 0;
};

class GameScreenshot {
 public:
  /// Called after a frame `drawnSize` pixels big was drawn, and before it is presented.
  void AfterDraw(ScreenshotWindow& window, eng::Screen& screen, glm::ivec2 drawnSize);
  bool Busy() const { return !file_.empty(); }

 private:
  static constexpr int kSettleFrames = 2;      // frames drawn at the wanted size before saving
  static constexpr int kResizeWaitFrames = 10;  // frames a requested size may take to arrive
  std::string file_;
  glm::ivec2 previousSize_{0}, wanted_{0};
  bool fullScreenAfter_ = false;
  int waitFrames_ = 0;
  int settled_ = 0;
};

}  // namespace app
