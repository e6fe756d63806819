// Delayed calls by name: once and repeating, cancelling, pending checks, pause, inactive and
// destroyed owners.
#include <gmock/gmock.h>

#include "scene_test_context.h"

namespace core_test {
namespace {

// A one-second run leaves room for a second call, so comparing the whole list shows both the right
// frame and that the call ran once.
TEST(CoreInvoke, OnceRunsInTheFirstFrameItsDelayHasPassed) {
  struct Case {
    double delay;
    std::uint64_t frame;  // frame the call runs in, scheduled before frame 1
  } cases[] = {
      {0.5, 30},  // 30 frames of 1/60 s
      {0.01, 1},  // shorter than a frame: the next frame
      {0, 1},     // next frame, never inside the scheduling call
      {-3, 1},    // a negative delay is no delay
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.delay);
    SceneTestContext c;
    Recorder* r = c.MakeRecorder("r");
    std::vector<std::uint64_t> ranIn;
    r->Invoke("go", k.delay, [&] { ranIn.push_back(c.frame()); });
    EXPECT_TRUE(ranIn.empty());
    c.Simulate(1);
    EXPECT_EQ(ranIn, (std::vector<std::uint64_t>{k.frame}));
  }
}

TEST(CoreInvoke, ScheduledDuringAFrameRunsNoEarlierThanTheNext) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  std::uint64_t ranIn = 0;
  r->onUpdate = [&](Recorder& self) {
    // Even with zero delay, a call scheduled in frame 3 waits for frame 4, so a callback that
    // schedules itself cannot loop inside one frame.
    if (self.engine().time().frameCount == 3) self.Invoke("go", 0, [&] { ranIn = c.frame(); });
  };
  c.Frames(5);
  EXPECT_EQ(ranIn, 4u);
}

TEST(CoreInvoke, RepeatingRunsFirstAtItsDelayThenEveryPeriod) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  std::vector<double> times;
  r->InvokeRepeating("tick", 1.0, 0.5, [&] { times.push_back(c.engine().time().time); });
  c.Simulate(3.1);
  ASSERT_EQ(times.size(), 5u);
  // Calls are due at 1.0, 1.5, 2.0, 2.5 and 3.0, which makes five within 3.1 seconds. Each may run
  // up to a frame late, but the allowance does not grow with i, so lateness must not add up.
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 1.0 + 0.5 * double(i), kFrame) << i;
  EXPECT_TRUE(r->IsInvoking("tick")) << "a repeating call stays pending until cancelled";
}

TEST(CoreInvoke, CancelByNameAndCancelAllTouchOnlyThisComponent) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("shop");
  auto* mine = go->AddComponent<Probe>();
  auto* neighbour = go->AddComponent<Probe>();  // same object, other component
  int a = 0, b = 0, n = 0;
  mine->Invoke("a", 0.5, [&] { ++a; });
  mine->Invoke("a", 0.7, [&] { ++a; });
  mine->Invoke("b", 0.5, [&] { ++b; });
  neighbour->Invoke("a", 0.5, [&] { ++n; });
  mine->CancelInvoke("a");  // every pending call of that name
  EXPECT_FALSE(mine->IsInvoking("a"));
  EXPECT_TRUE(mine->IsInvoking("b"));
  EXPECT_TRUE(neighbour->IsInvoking("a"));
  c.Simulate(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(n, 1);

  mine->InvokeRepeating("r", 0.1, 0.1, [&] { ++a; });
  neighbour->InvokeRepeating("r", 0.1, 0.1, [&] { ++n; });
  // Without a name this drops all pending calls of this component. The counter a is still 0 from
  // the first half, while the neighbour's n has to climb past its earlier 1.
  mine->CancelInvoke();
  c.Simulate(0.5);
  EXPECT_EQ(a, 0);
  EXPECT_GT(n, 1);
}

TEST(CoreInvoke, IsInvokingIsTrueUntilAOnceCallHasRun) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  bool pendingInside = true;
  // A once call leaves the pending list before its function runs. The flag starts as true, so it
  // ends up false only if the call really ran and found itself gone.
  r->Invoke("go", 0.2, [&] { pendingInside = r->IsInvoking("go"); });
  EXPECT_TRUE(r->IsInvoking("go"));
  EXPECT_FALSE(r->IsInvoking("other"));
  c.Simulate(0.1);
  EXPECT_TRUE(r->IsInvoking("go"));
  c.Simulate(0.2);
  EXPECT_FALSE(r->IsInvoking("go"));
  EXPECT_FALSE(pendingInside);
}

TEST(CoreInvoke, ACallCanRescheduleItself) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  int calls = 0;
  // The function captures itself by reference, so it must outlive the simulated second. Runs fall
  // near 0.1, 0.2 and 0.3, and the third does not schedule another.
  std::function<void()> again = [&] {
    if (++calls < 3) r->Invoke("again", 0.1, again);
  };
  r->Invoke("again", 0.1, again);
  c.Simulate(1);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(r->IsInvoking("again"));
}

TEST(CoreInvoke, PausedGameFreezesDelayedCalls) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("r");
  int once = 0, repeating = 0;
  r->Invoke("once", 0.3, [&] { ++once; });
  r->InvokeRepeating("rep", 0.1, 0.1, [&] { ++repeating; });
  c.Simulate(0.15);
  EXPECT_EQ(repeating, 1);
  c.engine().time().timeScale = 0;
  c.Frames(1);  // the frame the pause applies in
  // Counted after the frame above, so a repeat that was still due in it does not spoil the
  // comparison.
  const int before = repeating;
  c.Simulate(3);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeating, before);
  c.engine().time().timeScale = 1;
  // About half of the 0.3 second delay was used up before the pause, so the remainder fits well
  // within this run. Had the pause counted as time, the call would have run during it.
  c.Simulate(0.3);
  EXPECT_EQ(once, 1);
  EXPECT_GT(repeating, before);
}

TEST(CoreInvoke, InactiveObjectKeepsItsCallsAndADestroyedComponentDropsThem) {
  SceneTestContext c;
  Recorder* sleeper = c.MakeRecorder("sleeper");
  eng::GameObject* host = c.Make("host");
  auto* doomed = host->AddComponent<Probe>();
  int slept = 0, dropped = 0;
  sleeper->InvokeRepeating("tick", 0.1, 0.1, [&] { ++slept; });
  doomed->InvokeRepeating("tick", 0.1, 0.1, [&] { ++dropped; });
  sleeper->gameObject().SetActive(false);
  // The component is gone at the end of the first frame, long before its first call at 0.1
  // seconds.
  c.engine().Destroy(doomed);
  c.Simulate(1);
  // Ten repeats fit into a second on paper, but the tenth is due right at the end, where rounding
  // may push it out.
  EXPECT_GE(slept, 9);
  EXPECT_EQ(dropped, 0);
}

TEST(CoreInvoke, DestroyingTheObjectDropsItsCallsTheSameFrame) {
  SceneTestContext c;
  Recorder* killer = c.MakeRecorder("killer");
  Recorder* victim = c.MakeRecorder("victim");
  int calls = 0;
  // Due in frame 1, the same frame in which the killer's Update marks the victim. Delayed calls
  // come after Update, so the mark is already there when this one is looked at.
  victim->Invoke("go", 0, [&] { ++calls; });
  eng::Ref<Recorder> victimRef(victim);
  killer->onUpdate = [&](Recorder& self) {
    // The killer goes on updating after the victim is gone. The reference turns false then, where
    // a plain pointer would dangle.
    if (victimRef) self.engine().Destroy(&victimRef->gameObject());
  };
  c.Frames(3);
  EXPECT_EQ(calls, 0) << "a call due in the frame its object was marked is skipped";
}

}  // namespace
}  // namespace core_test
