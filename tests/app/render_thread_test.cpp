// The window's render thread: a frame handed over is drawn and read back as it was handed over
// while the game refills its list, the thread ends when the window closes with a frame still in
// flight, and what fails on it (the renderer's set-up, a frame) reaches the caller as an error.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "game/game_test_context.h"
#include "render/window.h"
#include "window/scene_render.h"

namespace testing_game {
namespace {

// Pixels of two pictures that differ by more than rounding.
int PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int apart = 0;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
        ++apart;
        break;
      }
    }
  }
  return apart;
}

class RenderThreadStoreTest : public GameTest {
 protected:
  void SetUp() override {
    std::string error;
    window_ = app_test::OpenOffscreenWindow("render thread test", 270, 480, &error);
    if (!window_) GTEST_SKIP() << error;
    // Each picture from its own list: last frame's shadow map would tie one to the other.
    window_->SetReuseShadows(false);
    LaunchIntoStore();
  }
  std::vector<uint8_t> Picture(const fe::RenderList& list) {
    window_->Draw(list);
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(window_->ReadPixels(rgb));
    window_->Present();
    return rgb;
  }
  std::unique_ptr<fe::Window> window_;
};

TEST_F(RenderThreadStoreTest, EachFrameHandedOverIsTheOneReadBackWhileTheGameFillsTheNext) {
  // The loop's way: hand the list over, refill what comes back with a later moment of the store
  // while the frame is drawn, read the frame, present, hand the next over.
  fe::RenderList list, first, second;
  std::vector<uint8_t> firstRead, secondRead;
  app::FillRenderList(engine(), list);
  first = list;
  window_->Submit(list);
  Simulate(2.0);  // customers walk in, the shopkeeper's clip plays on
  app::FillRenderList(engine(), list);
  second = list;
  ASSERT_TRUE(window_->ReadPixels(firstRead));
  window_->Present();
  window_->Submit(list);
  ASSERT_TRUE(window_->ReadPixels(secondRead));
  window_->Present();

  const int moved = PixelsApart(firstRead, secondRead);
  ASSERT_GT(moved, 50) << "the store looks the same two seconds later: nothing to tell the frames apart by";
  // Drawn again on their own, each list gives the picture that was read for it.
  EXPECT_EQ(PixelsApart(Picture(first), firstRead), 0) << "the first read was not the first frame";
  EXPECT_EQ(PixelsApart(Picture(second), secondRead), 0) << "the second read was not the second frame";
}

fe::RenderList OnePanel(glm::vec4 color) {
  fe::RenderList list;
  list.clearColor = {0.1f, 0.2f, 0.6f, 1};
  fe::HudRect panel;
  panel.rect = {20, 20, 100, 100};
  panel.color = color;
  list.hud.push_back({panel});
  return list;
}

TEST(RenderThread, TheWindowClosesWithAFrameInFlightAndOpensAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::string error;
    auto window = app_test::OpenOffscreenWindow("closing", 320, 240, &error);
    if (!window) GTEST_SKIP() << error;
    fe::RenderList list = OnePanel({1, 0, 0, 1});
    for (int frame = 0; frame < 3; ++frame) {
      window->Submit(list);
      window->Present();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    fe::InputEvents events;
    EXPECT_FALSE(window->PollEvents(events));
    window->Submit(list);  // drawn while the window goes
    window.reset();        // joins the thread; a second window could not open while it lived
  }
}

TEST(RenderThread, ARendererThatCannotStartIsTheWindowsErrorAndLeavesNoThreadBehind) {
  std::string error;
  auto broken = app_test::OpenOffscreenWindow("no fonts", 320, 240, &error, "/nonexistent/fonts");
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(error.rfind("renderer set-up failed: cannot open the HUD font /nonexistent/fonts/", 0), 0u) << error;

  auto window = app_test::OpenOffscreenWindow("fonts", 320, 240, &error);
  ASSERT_NE(window, nullptr) << error;
  std::vector<uint8_t> rgb;
  window->Draw(OnePanel({1, 0, 0, 1}));
  EXPECT_TRUE(window->ReadPixels(rgb));
}

TEST(RenderThread, AFailureWhileDrawingStopsTheGameWithItsReason) {
  std::string error;
  auto window = app_test::OpenOffscreenWindow("failing", 320, 240, &error);
  if (!window) GTEST_SKIP() << error;
  fe::InputEvents events;
  EXPECT_TRUE(window->PollEvents(events));
  EXPECT_EQ(window->Failure(), "");
  window->RunOnRenderThread([] { throw std::runtime_error("out of texture memory"); });
  EXPECT_EQ(window->Failure(), "drawing failed: out of texture memory");
  EXPECT_FALSE(window->PollEvents(events)) << "the loop goes on with nothing drawn";
  // Nothing more is drawn, nothing waits for it.
  std::vector<uint8_t> rgb;
  window->Draw(OnePanel({1, 0, 0, 1}));
  EXPECT_FALSE(window->ReadPixels(rgb));
  window->Present();
  window.reset();
}

}  // namespace
}  // namespace testing_game
