// Pointer and key flags as the game reads them each frame, and sound sources over the silent
// backend.
#include <gmock/gmock.h>

#include "scene_test_context.h"

namespace core_test {
namespace {

/// What the game saw of the pointer in each frame's Update: "d" down, "h" held, "u" up.
class PointerWatch {
 public:
  // The recorder's callback holds this, so the watch must not move or go away while frames run.
  // One frame is spent here and its entry cleared, so that seen[0] is the first frame a test runs
  // itself.
  explicit PointerWatch(SceneTestContext& c) {
    Recorder* r = c.MakeRecorder("watch");
    r->recordFixed = false;
    r->onUpdate = [this](Recorder& self) {
      const eng::Input& in = self.engine().input();
      std::string s;
      if (in.PointerWentDown()) s += "d";
      if (in.PointerHeld()) s += "h";
      if (in.PointerWentUp()) s += "u";
      // A frame without any flag adds an empty string, which keeps the index in step with the
      // frame count.
      seen.push_back(s);
    };
    c.Frames(1);
    seen.clear();
  }
  std::vector<std::string> seen;
};

// Three frames after the press give dh, h, h, the move adds one h, and the release gives u and
// then nothing. Held is already false in the frame that reports up, and the position is the one
// sent with the release.
TEST(CoreInput, DownAndUpLastOneFrameAndHeldLastsBetween) {
  SceneTestContext c;
  PointerWatch w(c);
  eng::Input& in = c.engine().input();
  in.PointerDown({10, 20});
  c.Frames(3);
  in.PointerMove({30, 40});
  c.Frames(1);
  in.PointerUp({50, 60});
  c.Frames(2);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"dh", "h", "h", "h", "u", ""}));
  EXPECT_EQ(in.PointerPosition(), glm::vec2(50, 60));
}

// Both events arrive before a frame runs. The release is held back one frame, so a game that polls
// once per frame still sees a quick tap begin and end.
TEST(CoreInput, APressAndReleaseInsideOneFrameAreSeenInTwoFrames) {
  SceneTestContext c;
  PointerWatch w(c);
  eng::Input& in = c.engine().input();
  in.PointerDown({10, 20});
  in.PointerUp({10, 20});
  c.Frames(3);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"dh", "u", ""}));
}

TEST(CoreInput, AReleaseWithoutAPressIsIgnored) {
  SceneTestContext c;
  PointerWatch w(c);
  c.engine().input().PointerUp({1, 1});
  c.Frames(2);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"", ""}));
}

TEST(CoreInput, KeysAreDownForOneFrameWhateverTheirCase) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("keys");
  std::vector<bool> upper, lower;
  r->onUpdate = [&](Recorder& self) {
    upper.push_back(self.engine().input().KeyDown('P'));
    lower.push_back(self.engine().input().KeyDown('p'));
  };
  // One press of the lower-case key must answer both queries, and only in the first of the two
  // frames.
  c.engine().input().PressKey('p');
  c.Frames(2);
  EXPECT_EQ(upper, (std::vector<bool>{true, false}));
  EXPECT_EQ(lower, (std::vector<bool>{true, false}));
}

TEST(CoreAudio, SourcePlaysStopsAndMutesThroughTheBackend) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("speaker");
  auto* source = go->AddComponent<eng::AudioSource>();
  source->clip = "Coin";
  EXPECT_FALSE(source->IsPlaying());
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());

  source->SetMute(true);
  // A muted source still plays and is still recorded, just flagged as muted.
  source->Play();
  source->mute = false;  // the field alone, as a scene or a component would set it
  source->Play();
  const auto& played = c.audio().History();
  // Three plays were asked for; Stop leaves no entry in the history.
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].clip, "Coin");
  EXPECT_EQ(played[0].source, source->SourceId());
  EXPECT_FALSE(played[0].muted);
  EXPECT_TRUE(played[1].muted);
  EXPECT_FALSE(played[2].muted);

  go->SetActive(false);  // a disabled source stops
  EXPECT_FALSE(source->IsPlaying());
}

TEST(CoreAudio, PlayOnAwakeStartsWithItsObjectAndAnEmptyClipPlaysNothing) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("music");
  // The object is switched off before the source is added, so the fields can be filled in before
  // it wakes. On an active object it would wake inside AddComponent, with no clip set yet.
  go->SetActive(false);
  auto* music = go->AddComponent<eng::AudioSource>();
  music->clip = "Music";
  music->loop = true;
  music->playOnAwake = true;
  music->mute = true;
  EXPECT_TRUE(c.audio().History().empty());
  go->SetActive(true);
  ASSERT_EQ(c.audio().History().size(), 1u);
  EXPECT_TRUE(c.audio().History()[0].muted);
  EXPECT_TRUE(music->IsPlaying());

  auto* silent = c.Make("silent")->AddComponent<eng::AudioSource>();
  // No clip was set, so nothing starts and the history keeps its single entry.
  silent->Play();
  EXPECT_FALSE(silent->IsPlaying());
  EXPECT_EQ(c.audio().History().size(), 1u);
}

TEST(CoreAudio, TheSilentRecorderStaysTheSameSizeOverALongRun) {
  // Headless runs play for hours: the recorder keeps the last 1024 plays and forgets the
  // sources of destroyed objects (customers and items come and go all day).
  SceneTestContext c;
  auto* keeper = c.Make("keeper")->AddComponent<eng::AudioSource>();
  keeper->clip = "Coin";
  // With the one play after the loop this makes 1501, so 477 old entries drop out. What remains is
  // 1023 coins followed by Last.
  for (int i = 0; i < 1500; ++i) keeper->Play();
  keeper->clip = "Last";
  keeper->Play();
  ASSERT_EQ(c.audio().History().size(), 1024u);
  EXPECT_EQ(c.audio().History().back().clip, "Last");
  EXPECT_EQ(c.audio().History().front().clip, "Coin");

  const std::size_t before = c.audio().SourceCount();
  for (int i = 0; i < 100; ++i) {
    eng::GameObject* go = c.Make("customer");
    auto* voice = go->AddComponent<eng::AudioSource>();
    voice->clip = "Hello";
    voice->SetMute(true);
    voice->Play();
    // Destroy marks the object and the next frame removes it, so a source still remembered after
    // that would raise the count by one per pass.
    c.engine().Destroy(go);
    c.Frames(1);
  }
  EXPECT_EQ(c.audio().SourceCount(), before);
  // Forgetting destroyed sources must leave the state of the living ones alone.
  EXPECT_TRUE(keeper->IsPlaying());
}

}  // namespace
}  // namespace core_test
