// The frame clock: fixed steps per frame, the frame-time cap, pausing with time scale 0, and
// what deltaTime reads in each phase.
#include <gmock/gmock.h>

#include <limits>
#include <map>

#include "scene_test_context.h"

namespace core_test {
namespace {

/// Counts fixed steps per frame.
struct FixedCounter {
  // Keyed by frameCount as read inside the callback. A frame that ran no step has no entry, and In
  // turns that into 0.
  std::map<std::uint64_t, int> perFrame;
  int total = 0;
  // Takes over the recorder's onFixedUpdate slot, so a test must not assign that slot again. The
  // callback holds this object's address, so the counter has to stay where it was built for as
  // long as frames run.
  explicit FixedCounter(Recorder& r) {
    r.recordFixed = false;
    r.onFixedUpdate = [this](Recorder& self) {
      ++perFrame[self.engine().time().frameCount];
      ++total;
    };
  }
  int In(std::uint64_t frame) const {
    auto it = perFrame.find(frame);
    return it == perFrame.end() ? 0 : it->second;
  }
};

// Each rate's window is the shortest run of frames that holds a whole number of 0.02 s steps. At
// 60 fps, 6 frames last 0.1 s, which is 5 steps; at 30 fps, 3 frames do the same.
TEST(CoreTime, FixedStepsFollowTheFrameRate) {
  struct Case {
    int fps;
    int minPerFrame, maxPerFrame;
    int window, stepsPerWindow;  // every run of `window` frames holds this many steps
  } cases[] = {
      {60, 0, 1, 6, 5},    // steps in 5 of every 6 frames
      {30, 1, 2, 3, 5},    // one or two a frame, alternating
      {50, 1, 1, 1, 1},    // exactly one a frame
      {120, 0, 1, 12, 5},  // mostly none
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fps);
    SceneTestContext c;
    FixedCounter counter(*c.MakeRecorder("clock"));
    // Two seconds of frames, so 60 fps gives 120 frames and every rate must end on 2 x 50 = 100
    // steps.
    const int frames = k.fps * 2;
    c.Frames(frames, 1.0f / float(k.fps));
    EXPECT_EQ(counter.total, 100) << "50 steps a second whatever the frame rate";
    // Frames are looked up from 1, so the first simulated frame has to report frameCount 1.
    for (int f = 1; f <= frames; ++f) {
      EXPECT_GE(counter.In(f), k.minPerFrame) << "frame " << f;
      EXPECT_LE(counter.In(f), k.maxPerFrame) << "frame " << f;
    }
    // The windows overlap, starting at each frame in turn, so a missed step made up later still
    // fails even when the total is right. At 60 fps the last window is frames 115 to 120.
    for (int f = 1; f + k.window - 1 <= frames; ++f) {
      int sum = 0;
      for (int i = 0; i < k.window; ++i) sum += counter.In(f + i);
      EXPECT_EQ(sum, k.stepsPerWindow) << "frames " << f << ".." << f + k.window - 1;
    }
  }
}

// A frame of 1/30 s is worth 1.67 steps. Two double-step frames in a row are allowed, since five
// steps in three frames take one single and two doubles.
TEST(CoreTime, ThirtyFramesASecondAlternateOneAndTwoSteps) {
  SceneTestContext c;
  FixedCounter counter(*c.MakeRecorder("clock"));
  c.Frames(30, 1.0f / 30.0f);
  for (int f = 1; f < 30; ++f)
    EXPECT_FALSE(counter.In(f) == 1 && counter.In(f + 1) == 1) << "two single-step frames in a row at " << f;
}

TEST(CoreTime, FrameTimeIsCappedAtAThirdOfASecond) {
  SceneTestContext c;
  FixedCounter counter(*c.MakeRecorder("clock"));
  // One direct Tick, so the whole stall arrives as a single frame.
  c.engine().Tick(2.0f);  // a long stall
  const eng::Time& t = c.engine().time();
  EXPECT_NEAR(t.deltaTime, 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(t.time, 1.0 / 3.0, 1e-6);
  // The cap touches only game time; the unscaled delta still reports the full 2 s.
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 2.0f);
  EXPECT_EQ(counter.total, 16);  // 0.333 s holds sixteen 0.02 s steps
}

TEST(CoreTime, DeltaTimeReadsTheFixedStepInsideFixedUpdate) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("clock");
  std::vector<float> fixedDeltas, frameDeltas;
  // Both flags start opposite to the expected result, so a callback that never runs fails the
  // test.
  bool inFixed = false, inFrame = true;
  r->onFixedUpdate = [&](Recorder& self) {
    fixedDeltas.push_back(self.engine().time().deltaTime);
    inFixed = self.engine().time().inFixedStep;
  };
  r->onUpdate = [&](Recorder& self) {
    frameDeltas.push_back(self.engine().time().deltaTime);
    inFrame = self.engine().time().inFixedStep;
  };
  c.Frames(10, 1.0f / 30.0f);
  // Without this check an empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(fixedDeltas.empty());
  for (float d : fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
  for (float d : frameDeltas) EXPECT_FLOAT_EQ(d, 1.0f / 30.0f);
  EXPECT_TRUE(inFixed);
  EXPECT_FALSE(inFrame);
}

// The flag is held by reference across the suspension, so it must outlive the routine.
eng::Routine WaitThenSet(double seconds, bool realtime, bool& done) {
  if (realtime) co_await eng::WaitRealtime(seconds);
  else co_await eng::Wait(seconds);
  done = true;
}

TEST(CoreTime, TimeScaleZeroPausesGameTimeButNotFramesOrRealtimeWaits) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("clock");
  FixedCounter counter(*r);
  int updates = 0, lates = 0;
  r->onUpdate = [&](Recorder&) { ++updates; };
  r->onLateUpdate = [&](Recorder&) { ++lates; };
  bool scaledDone = false, realDone = false, invoked = false, repeated = false;
  r->StartCoroutine(WaitThenSet(0.5, false, scaledDone));
  r->StartCoroutine(WaitThenSet(0.5, true, realDone));
  r->Invoke("once", 0.5, [&] { invoked = true; });
  r->InvokeRepeating("again", 0.5, 0.1, [&] { repeated = true; });
  // Lets one frame pass at normal speed before the pause; the 0.5 s delays are still far from due.
  c.Frames(1);

  c.engine().time().timeScale = 0;
  const double pausedAt = c.engine().time().time;
  // Drops what the first frame counted, so the totals below cover the paused frames alone.
  counter.total = updates = lates = 0;
  c.Simulate(2);
  EXPECT_EQ(counter.total, 0) << "no fixed steps while paused";
  EXPECT_EQ(updates, 120);
  EXPECT_EQ(lates, 120);
  EXPECT_EQ(c.engine().time().deltaTime, 0.0f);
  EXPECT_DOUBLE_EQ(c.engine().time().time, pausedAt);
  EXPECT_FALSE(scaledDone);
  EXPECT_FALSE(invoked);
  EXPECT_FALSE(repeated);
  EXPECT_TRUE(realDone) << "real-time waits run during the pause";

  c.engine().time().timeScale = 1;
  // Longer than the 0.5 s delays, so all three scaled timers come due once time moves again.
  c.Simulate(0.6);
  EXPECT_TRUE(scaledDone);
  EXPECT_TRUE(invoked);
  EXPECT_TRUE(repeated);
}

TEST(CoreTime, ATimeScaleChangeAppliesFromTheNextFrame) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("clock");
  std::vector<float> deltas;
  r->onUpdate = [&](Recorder& self) {
    deltas.push_back(self.engine().time().deltaTime);
    // Runs during the second frame, after its delta was stored, so the third entry is the first
    // that can show the new scale.
    if (deltas.size() == 2) self.engine().time().timeScale = 0;
  };
  c.Frames(3);
  // Stops the test before deltas[2] could be read past the end. It also shows that the paused
  // third frame still got its update.
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_FLOAT_EQ(deltas[1], kFrame);
  EXPECT_EQ(deltas[2], 0.0f);
}

TEST(CoreTime, BadFrameTimesAndTimeScalesNeverRunTheClockBackwards) {
  struct Case {
    float realDelta;
    float timeScale;
    double maxTime;  // game time after one frame is at most this
  } cases[] = {
      {-1.0f, 1.0f, 0.0},                                         // negative frame time
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0},       // NaN frame time
      {std::numeric_limits<float>::infinity(), 1.0f, 1.0 / 3.0},  // endless stall: capped
      {kFrame, -2.0f, 0.0},                                       // negative scale: paused
      {kFrame, std::numeric_limits<float>::quiet_NaN(), 0.0},     // NaN scale: paused
      {kFrame, 1e9f, 100.0 / 60.0},                               // absurd scale: at most 100x
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.realDelta << " x " << k.timeScale);
    SceneTestContext c;
    // Set before the Tick, because a scale change counts from the next frame.
    c.engine().time().timeScale = k.timeScale;
    c.engine().Tick(k.realDelta);
    const eng::Time& t = c.engine().time();
    // A NaN clock fails here too, since comparisons with NaN are false.
    EXPECT_GE(t.time, 0.0);
    EXPECT_LE(t.time, k.maxTime + 1e-6);
    EXPECT_GE(t.deltaTime, 0.0f);
    // The unscaled clock is not held to the third-of-a-second cap, so the infinite frame time
    // needs its own check.
    EXPECT_TRUE(std::isfinite(t.unscaledTime));
  }
}

}  // namespace
}  // namespace core_test
