// Timed routines: the first pass, when each kind of wait resumes, stopping, a routine that
// restarts itself, and starting one on an inactive object.
#include <gmock/gmock.h>

#include "scene_test_context.h"

namespace core_test {
namespace {

/// Sets a flag when its routine's frame is freed, so a test sees a stopped routine is gone.
struct FreedFlag {
  // Must point at a bool that still exists when the routine's frame is freed, because the
  // destructor writes through it at that moment.
  bool* freed;
  ~FreedFlag() { *freed = true; }
};

// The count goes up after the wait, so the first pass inside StartCoroutine adds nothing. The loop
// has no exit, and the frame keeps a reference to the caller's int, which must outlive the
// routine.
eng::Routine Loop(double seconds, int& passes) {
  for (;;) {
    co_await eng::Wait(seconds);
    ++passes;
  }
}

eng::Routine WaitOnce(double seconds, double& resumedAt, eng::Engine& e) {
  co_await eng::Wait(seconds);
  resumedAt = e.time().time;
}

TEST(CoreRoutine, FirstPassRunsInsideStartCoroutine) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  std::vector<int> log;
  // The lambda captures nothing and takes the log as a parameter. Parameters are kept in the
  // coroutine frame, while captures would stay in the closure object and could dangle after a
  // suspension.
  auto body = [](std::vector<int>& out) -> eng::Routine {
    out.push_back(1);
    co_await eng::NextFrame();
    out.push_back(2);
  };
  const eng::RoutineId id = r->StartCoroutine(body(log));
  EXPECT_TRUE(id);
  EXPECT_EQ(log, (std::vector<int>{1}));
  c.Frames(1);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(CoreRoutine, WaitZeroResumesInTheNextFrameBetweenUpdateAndLateUpdate) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  // The journal lists below are matched exactly, so a fixed-step entry would break them.
  r->recordFixed = false;
  auto body = [](Recorder& self) -> eng::Routine {
    self.Note("routine.before");
    co_await eng::Wait(0);
    self.Note("routine.after");
  };
  r->onUpdate = [&](Recorder& self) {
    // The frame check starts a single routine. Without it frame 2 would start another and add a
    // second "routine.before".
    if (self.engine().time().frameCount == 1) self.StartCoroutine(body(self));
  };
  c.Frames(2);
  EXPECT_THAT(c.journal().StepsIn(1), ::testing::ElementsAre("r.Start", "r.Update", "r.routine.before", "r.LateUpdate"));
  EXPECT_THAT(c.journal().StepsIn(2), ::testing::ElementsAre("r.Update", "r.routine.after", "r.LateUpdate"));
}

TEST(CoreRoutine, AWaitShorterThanAFramePassesOncePerFrame) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  int passes = 0;
  // Each new wait begins after the previous one resumes, so a short wait does not catch up within
  // a frame: 60 frames give 60 passes.
  r->StartCoroutine(Loop(0.008, passes));
  c.Frames(60);
  EXPECT_EQ(passes, 60);
}

TEST(CoreRoutine, LongWaitsResumeWithinAFrameOfTheirTime) {
  for (double seconds : {0.5, 1.0, 60.0}) {
    SCOPED_TRACE(seconds);
    SceneTestContext c;
    Recorder* r = c.MakeRecorder("r");
    c.Frames(7);  // start mid-second
    const double startedAt = c.engine().time().time;
    // Simulated time does not go below zero here, so -1 means the routine has not resumed yet.
    double resumedAt = -1;
    r->StartCoroutine(WaitOnce(seconds, resumedAt, c.engine()));
    c.Simulate(seconds + 0.1);
    ASSERT_GE(resumedAt, 0) << "never resumed";
    EXPECT_GE(resumedAt, startedAt + seconds - 1e-6);
    EXPECT_LE(resumedAt, startedAt + seconds + kFrame + 1e-6);
  }
}

TEST(CoreRoutine, StopCoroutineEndsOneRoutineAndFreesIt) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  Recorder* neighbour = c.MakeRecorder("neighbour");
  int stopped = 0, kept = 0, neighbours = 0;
  const eng::RoutineId id = r->StartCoroutine(Loop(0.1, stopped));
  r->StartCoroutine(Loop(0.1, kept));
  neighbour->StartCoroutine(Loop(0.1, neighbours));
  // Each stretch ends about halfway between two passes, so resuming a little late cannot change a
  // count. Passes near 0.1, 0.2 and 0.3 give 3 by 0.35 s, 8 by 0.85 s and 13 by 1.35 s.
  c.Simulate(0.35);
  r->StopCoroutine(id);
  c.Simulate(0.5);
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(kept, 8);

  r->StopAllCoroutines();
  c.Simulate(0.5);
  EXPECT_EQ(kept, 8);
  EXPECT_EQ(neighbours, 13) << "another component's routines are not touched";
}

TEST(CoreRoutine, StoppedAndDestroyedRoutinesReleaseTheirLocals) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  auto guarded = [](bool& freed) -> eng::Routine {
    FreedFlag guard{&freed};
    // The loop never ends by itself, so the guard's destructor can run only when the suspended
    // frame is destroyed.
    for (;;) co_await eng::NextFrame();
  };
  bool freedByStop = false, freedByDestroy = false, freedByDeactivate = false;
  const eng::RoutineId id = r->StartCoroutine(guarded(freedByStop));
  Recorder* doomed = c.MakeRecorder("doomed");
  doomed->StartCoroutine(guarded(freedByDestroy));
  Recorder* sleeper = c.MakeRecorder("sleeper");
  sleeper->StartCoroutine(guarded(freedByDeactivate));
  c.Frames(2);
  r->StopCoroutine(id);
  c.engine().Destroy(&doomed->gameObject());
  sleeper->gameObject().SetActive(false);
  c.Frames(1);
  EXPECT_TRUE(freedByStop);
  EXPECT_TRUE(freedByDestroy);
  EXPECT_TRUE(freedByDeactivate);
}

// clang takes the call below for endless recursion; it only builds a new suspended routine.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
// The new copy runs inside StartCoroutine just up to its own one-second wait, then control returns
// here and this copy finishes. Copies therefore follow one another instead of nesting deeper.
eng::Routine Cycle(Recorder& owner, int& cycles) {
  co_await eng::Wait(1);
  ++cycles;
  owner.StartCoroutine(Cycle(owner, cycles));  // a fresh copy takes over; this one ends
}
#ifdef __clang__
#pragma clang diagnostic pop
#endif

TEST(CoreRoutine, ARoutineThatRestartsItselfKeepsCycling) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  int cycles = 0;
  r->StartCoroutine(Cycle(*r, cycles));
  c.Simulate(5.5);
  EXPECT_EQ(cycles, 5);
  // Each cycle is a new routine, so the id from the first start would name one that has already
  // ended. Stopping them all catches the current copy.
  r->StopAllCoroutines();
  c.Simulate(2);
  EXPECT_EQ(cycles, 5);
}

TEST(CoreRoutine, StartingOnAnInactiveObjectWarnsAndDoesNothing) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("sleepy");
  r->gameObject().SetActive(false);
  eng::LogCapture log;
  bool ran = false;
  auto body = [](bool& flag) -> eng::Routine {
    flag = true;
    // This makes the lambda a coroutine. The flag staying false also shows that building a routine
    // does not run its body.
    co_return;
  };
  const eng::RoutineId id = r->StartCoroutine(body(ran));
  EXPECT_FALSE(id);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "'sleepy' is inactive"));
  c.Frames(2);
  EXPECT_FALSE(ran);
}

TEST(CoreRoutine, DisablingTheComponentKeepsItsRoutinesRunning) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  int passes = 0;
  // A zero wait passes once per frame, so five frames give five passes. Deactivating the whole
  // object, by contrast, frees its routines.
  r->StartCoroutine(Loop(0, passes));
  r->SetEnabled(false);
  c.Frames(5);
  EXPECT_EQ(passes, 5);
}

}  // namespace
}  // namespace core_test
