// The screenshot key in the window: the capture size, the file, and full screen afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/game_screenshot.h"

namespace {

// A window that takes a requested size (or the display's, full screen) on the next frame.
class FakeWindow : public app::ScreenshotWindow {
 public:
  glm::ivec2 size{540, 960};
  glm::ivec2 display{1080, 2340};
  bool fullScreen = false;
  std::vector<std::string> calls;
  void SetWindowSize(int w, int h) override {
    calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    // The new size only waits here until NextFrame, so a picture saved in the same frame as the
    // request would still be logged at the old size.
    pendingSize_ = {w, h};
  }
  void SetFullScreen(bool on) override {
    calls.push_back(on ? "full screen" : "windowed");
    fullScreen = on;
    // Going full screen queues the display's size. Leaving it queues nothing, so after "windowed"
    // the size stays as it was until SetWindowSize is called.
    if (on) pendingSize_ = display;
  }
  bool SaveScreenshot(const std::string& path) override {
    // The size in force at this moment goes into the log, so comparing the calls also proves that
    // the save waited for the resize.
    calls.push_back("save " + path + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
    return true;
  }
  void NextFrame() {
    // A width of 0 means nothing is pending. Clearing the request afterwards makes each one apply
    // once.
    if (pendingSize_.x > 0) size = pendingSize_;
    pendingSize_ = {0, 0};
  }

 private:
  glm::ivec2 pendingSize_{0, 0};
};

TEST(GameScreenshot, SavesAtTheCaptureSizeThenGoesFullScreenAtTheDisplaysResolution) {
  FakeWindow window;
  eng::Screen screen;
  app::GameScreenshot shot;
  // What the space key asks for (ScreenshotCapture with 1080 x 1920).
  screen.requestedWidth = 1080;
  screen.requestedHeight = 1920;
  screen.pendingScreenshot = "screenshot.png";
  screen.requestFullScreen = true;
  // The whole sequence must end within these frames, and the spare ones must add no call, since
  // the full list is compared below.
  for (int frame = 0; frame < 20; ++frame) {
    shot.AfterDraw(window, screen, window.size);
    window.NextFrame();
  }
  EXPECT_FALSE(shot.Busy());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"windowed", "size 1080x1920",
                                                    "save screenshot.png at 1080x1920", "full screen"}));
  EXPECT_TRUE(window.fullScreen);
  EXPECT_EQ(window.size, window.display);
  EXPECT_TRUE(screen.pendingScreenshot.empty()) << "one request, one picture";
}

TEST(GameScreenshot, AWindowThatKeepsItsSizeStillSavesOnceAndGoesFullScreen) {
  FakeWindow window;
  eng::Screen screen;
  app::GameScreenshot shot;
  screen.requestedWidth = 1080;
  screen.requestedHeight = 1920;
  screen.pendingScreenshot = "screenshot.png";
  screen.requestFullScreen = true;
  // NextFrame is not called, so the size stays 540x960 and the wait for 1080x1920 has to give up
  // within these 30 frames.
  for (int frame = 0; frame < 30; ++frame) shot.AfterDraw(window, screen, window.size);  // never resizes
  EXPECT_EQ(window.calls, (std::vector<std::string>{"windowed", "size 1080x1920",
                                                    "save screenshot.png at 540x960", "full screen"}));
}

}  // namespace
