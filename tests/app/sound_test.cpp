// Sound on the dummy and disk audio drivers: the clip set, playback per source, muting and
// running muted when no device opens. The synthesized clips are checked without a device.

#include "audio/clip_synth.h"
#include "audio/sound_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace fe {
namespace {

using namespace std::chrono_literals;

const char* const kGameClips[] = {"FoodCollect", "FoodPlace", "PlaceFood",  "MoneyCollect",
                                  "MoneyCollect1", "Upgrade", "BuyPoint",   "BuyPonit3",
                                  "Unlock",      "Music"};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (hadOld_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    player_ = SoundPlayer::Open(&error);
    ASSERT_NE(player_, nullptr) << error;
  }
  // Waits up to `limit` for the source to stop; false if it never does.
  bool WaitUntilStopped(int source, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (player_->IsPlaying(source)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<SoundPlayer> player_;
};

TEST(ClipSynth, EveryClipIsShortAudibleUnclippedAndDistinct) {
  const std::vector<SynthClip> clips = SynthesizeClips();
  for (const char* name : kGameClips) {
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [&](auto& c) { return c.name == name; }))
        << name;
  }
  for (const SynthClip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const float seconds = float(clip.samples.size()) / float(kSynthSampleRate);
    EXPECT_LT(seconds, clip.music ? 30.0f : 3.5f);
    EXPECT_GT(seconds, 0.02f);
    int peak = 0;
    for (int16_t s : clip.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32767 / 6);     // audible
    EXPECT_LT(peak, 32767 * 8 / 10);  // headroom: several effects may overlap
    // Ends at silence, so neither a one-shot nor the looping tune clicks.
    EXPECT_LT(std::abs(int(clip.samples.back())), 300);
    if (clip.music) {
      EXPECT_LT(std::abs(int(clip.samples.back()) - int(clip.samples.front())), 300);
    }
  }
  for (size_t i = 0; i < clips.size(); ++i) {
    for (size_t j = i + 1; j < clips.size(); ++j) {
      EXPECT_NE(clips[i].samples, clips[j].samples) << clips[i].name << " " << clips[j].name;
    }
  }
  const std::vector<uint8_t> wav = EncodeWav(clips[0].samples, kSynthSampleRate);
  EXPECT_EQ(wav.size(), 44 + clips[0].samples.size() * 2);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

TEST_F(SoundTest, EveryGameClipLoads) {
  for (const char* name : kGameClips) EXPECT_TRUE(player_->HasClip(name)) << name;
  EXPECT_FALSE(player_->HasClip("foodcollect"));  // names match exactly
  EXPECT_EQ(player_->ClipNames().size(), SynthesizeClips().size());
  EXPECT_GT(player_->ClipSeconds("Music"), 5.0f);
}

TEST_F(SoundTest, PlayStopAndLoopPerSource) {
  EXPECT_FALSE(player_->IsPlaying(1));
  player_->Play(1, "FoodCollect", false);
  player_->Play(2, "Music", true);
  EXPECT_TRUE(player_->IsPlaying(1));
  EXPECT_TRUE(player_->IsPlaying(2));
  // The one-shot ends by itself; the looping tune carries on.
  EXPECT_TRUE(WaitUntilStopped(1, 2s));
  EXPECT_TRUE(player_->IsPlaying(2));
  player_->Stop(2);
  EXPECT_FALSE(player_->IsPlaying(2));

  // An unknown clip silences the source and plays nothing.
  player_->Play(3, "Music", true);
  player_->Play(3, "NoSuchClip", false);
  EXPECT_FALSE(player_->IsPlaying(3));
  player_->Stop(99);  // never used: nothing happens
}

TEST_F(SoundTest, ReleasedSourcesGiveTheirChannelsBackSoNewSourcesStillPlay) {
  // Every scene load makes new sources; a long session makes far more than the 256 channels.
  for (int id = 1000; id < 1600; ++id) {
    player_->Play(id, "Music", true);
    ASSERT_TRUE(player_->IsPlaying(id)) << "source " << id << " got no channel";
    player_->Release(id);
    EXPECT_FALSE(player_->IsPlaying(id));
  }
  // A released source that plays again is a new source with a fresh state.
  player_->SetMuted(7, true);
  player_->Release(7);
  player_->Play(7, "Music", true);
  EXPECT_FALSE(player_->IsMuted(7));
  player_->Release(7);
}

TEST_F(SoundTest, SecondPlayOnASourceRestartsTheClip) {
  const float length = player_->ClipSeconds("Unlock");
  ASSERT_GT(length, 0.8f);
  using Clock = std::chrono::steady_clock;
  const auto clip = std::chrono::duration<double>(length);
  const auto first = Clock::now();
  player_->Play(5, "Unlock", false);
  std::this_thread::sleep_for(clip * 0.6);
  const auto second = Clock::now();
  player_->Play(5, "Unlock", false);
  while (Clock::now() - first < clip * 1.2) std::this_thread::sleep_for(5ms);
  // 1.2 lengths after the first start only a restarted clip still plays; judged only while the
  // restart is surely not over (a busy machine may have slept far longer than asked).
  if (Clock::now() - second > clip * 0.9) GTEST_SKIP() << "the machine slept too long to tell";
  EXPECT_TRUE(player_->IsPlaying(5));
  EXPECT_TRUE(WaitUntilStopped(5, 3s));
}

TEST_F(SoundTest, MutingASourceKeepsItPlayingAndLeavesOthersAlone) {
  player_->Play(1, "Music", true);
  player_->Play(2, "Music", true);
  player_->SetMuted(1, true);
  EXPECT_TRUE(player_->IsMuted(1));
  EXPECT_FALSE(player_->IsMuted(2));
  EXPECT_TRUE(player_->IsPlaying(1));
  player_->SetMuted(1, false);
  EXPECT_FALSE(player_->IsMuted(1));
  // Muted before its first Play: the source remembers.
  player_->SetMuted(7, true);
  player_->Play(7, "BuyPoint", false);
  EXPECT_TRUE(player_->IsMuted(7));
}

// Reads the PCM the disk driver wrote while `play` ran, and says whether any of it is loud.
bool HeardOnDisk(const std::function<void(SoundPlayer&)>& play) {
  const std::string path = ::testing::TempDir() + "sound_test_out.raw";
  std::remove(path.c_str());
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
    std::string error;
    auto player = SoundPlayer::Open(&error);
    if (!player) {
      ADD_FAILURE() << error;
      return false;
    }
    play(*player);
    std::this_thread::sleep_for(400ms);
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_GT(bytes.size(), 1000u);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1]) << 8));
    if (std::abs(int(sample)) > 1000) return true;
  }
  return false;
}

TEST(SoundOutput, AMutedSourceIsSilentInTheMix) {
  struct Case {
    const char* what;
    std::function<void(SoundPlayer&)> play;
    bool heard;
  };
  const Case cases[] = {
      {"plain effect", [](SoundPlayer& p) { p.Play(1, "Unlock", false); }, true},
      {"muted while playing",
       [](SoundPlayer& p) {
         p.Play(1, "Unlock", false);
         p.SetMuted(1, true);
       },
       false},
      {"muted before playing",
       [](SoundPlayer& p) {
         p.SetMuted(1, true);
         p.Play(1, "Unlock", false);
       },
       false},
      {"another source muted",
       [](SoundPlayer& p) {
         p.SetMuted(2, true);
         p.Play(1, "Unlock", false);
       },
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(HeardOnDisk(c.play), c.heard) << c.what;
}

TEST(SoundOpen, FailsCleanlyWithoutADevice) {
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
    std::string error;
    EXPECT_EQ(SoundPlayer::Open(&error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // The mixer is process-wide: a second player is refused while one is open.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::string error;
  auto first = SoundPlayer::Open(&error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(SoundPlayer::Open(&error), nullptr);
  EXPECT_NE(error.find("already open"), std::string::npos) << error;
  first.reset();
  EXPECT_NE(SoundPlayer::Open(&error), nullptr) << error;
}

}  // namespace
}  // namespace fe
