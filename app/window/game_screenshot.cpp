#include "window/game_screenshot.h"

#include <engine/log.h>

namespace app {

void GameScreenshot::AfterDraw(ScreenshotWindow& window, eng::Screen& screen, glm::ivec2 drawnSize) {
  const glm::ivec2 requested(screen.requestedWidth, screen.requestedHeight);
  const bool anyRequest = requested.x > 0 || requested.y > 0 || !screen.pendingScreenshot.empty();
  if (anyRequest && file_.empty()) {
    file_ = screen.pendingScreenshot;
    fullScreenAfter_ = screen.requestFullScreen;
    screen.pendingScreenshot.clear();
    screen.requestedWidth = screen.requestedHeight = 0;
    screen.requestFullScreen = false;
    previousSize_ = drawnSize;
    wanted_ = (requested.x > 0 && requested.y > 0) ? requested : drawnSize;
    if (file_.empty()) {
      // A resolution change alone.
      if (wanted_ != drawnSize) window.SetWindowSize(wanted_.x, wanted_.y);
      if (fullScreenAfter_) window.SetFullScreen(true);
      return;
    }
    if (wanted_ != drawnSize) {
      window.SetFullScreen(false);  // a full-screen window keeps the display's size
      window.SetWindowSize(wanted_.x, wanted_.y);
      waitFrames_ = kResizeWaitFrames;
      settled_ = 0;
      return;  // this frame was drawn at the old size
    }
    settled_ = kSettleFrames;
  }
  if (file_.empty()) return;
  // The window system may report the new size a frame before the back buffer has it.
  settled_ = drawnSize == wanted_ ? settled_ + 1 : 0;
  if (settled_ < kSettleFrames && waitFrames_-- > 0) return;
  if (drawnSize != wanted_) {
    eng::Log::Warning("screenshot {}: the window stayed at {}x{} instead of {}x{}", file_, drawnSize.x,
                      drawnSize.y, wanted_.x, wanted_.y);
  }
  if (window.SaveScreenshot(file_)) eng::Log::Info("screenshot saved to {}", file_);
  if (fullScreenAfter_) window.SetFullScreen(true);
  else if (drawnSize != previousSize_) window.SetWindowSize(previousSize_.x, previousSize_.y);
  file_.clear();
}

}  // namespace app
