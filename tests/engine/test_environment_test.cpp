// Every suite runs without a sound card or a display; ctest hands each test both settings.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(TestEnvironment, EverySettingReachesTheTest) {
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  const char* video = std::getenv("SDL_VIDEODRIVER");
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_STREQ(audio, "dummy");
  EXPECT_STREQ(video, "offscreen");
}
