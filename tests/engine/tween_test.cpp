// Tweens in a running engine: the jump arc the items and notes fly, moves, one-axis moves and the
// unlock punch, with the frame rules the game leans on (when the start is read, when completions
// run, what a kill, a pause or a destroyed target does).
#include <gtest/gtest.h>

#include <engine/tween.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene_test_context.h"

namespace {

using core_test::kFrame;
using eng::Ease;
using eng::Transform;
namespace tween = eng::tween;

// Gives each test a fresh engine with a tween system attached. The test keeps its own pointer to
// the system so it can count live tweens and trigger the scene-unload hook directly.
class TweenTest : public ::testing::Test {
 protected:
  TweenTest() : system(std::make_shared<eng::TweenSystem>()) { ctx.engine().AddSystem(system); }

  Transform& Make(const std::string& name, Transform* parent = nullptr) {
    return ctx.engine().CreateObject(name, parent)->transform();
  }
  void Frames(int n) { ctx.Frames(n); }

  core_test::SceneTestContext ctx;
  std::shared_ptr<eng::TweenSystem> system;
};

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// ---- jump ----------------------------------------------------------------------------------------

TEST_F(TweenTest, JumpFollowsTheWorkedArcForEachEase) {
  // S = 0, E = (10, 0, 0), height 4, one jump, 0.4 s (24 frames); t 0.1 is frame 6, t 0.2 frame 12.
  struct Row {
    const char* name;
    Ease ease;
    glm::vec3 end;
    int frames;
    float x, y;
  };
  // With u the share of time passed, the default rows fit e = 1 - (1 - u)^2, x = 10e and y = 4 * 4
  // * e * (1 - e). At 0.1 s, u is 0.25 and e is 0.4375, giving x 4.375 and y 3.938. In the last
  // row e is 0.75, and the drop to the end height is eased once more: 1 - 0.25^2 = 0.9375.
  const Row rows[] = {
      {"default t0.1", eng::kDefaultEase, {10, 0, 0}, 6, 4.375f, 3.938f},
      {"default t0.2", eng::kDefaultEase, {10, 0, 0}, 12, 7.5f, 3.0f},
      {"linear t0.1", Ease::Linear, {10, 0, 0}, 6, 2.5f, 3.0f},
      {"linear t0.2", Ease::Linear, {10, 0, 0}, 12, 5.0f, 4.0f},
      {"sine t0.1", Ease::OutSine, {10, 0, 0}, 6, 3.827f, 3.780f},
      {"sine t0.2", Ease::OutSine, {10, 0, 0}, 12, 7.071f, 3.314f},
      {"end below t0.2", eng::kDefaultEase, {10, -2, 0}, 12, 7.5f, 1.125f},  // 3.0 - 2 * 0.9375
  };
  for (const Row& row : rows) {
    Transform& item = Make(row.name);
    tween::Jump(item, row.end, 4, 1, 0.4f).SetEase(row.ease);
    Frames(row.frames);
    ExpectNear(item.Position(), {row.x, row.y, 0}, 2e-3f, row.name);
    // Stops the tween partway so it does not keep running during the frames of the following rows.
    tween::Kill(item);
  }
}

TEST_F(TweenTest, JumpLandsExactlyOnItsEndAndCompletesOnceOnThatFrame) {
  Transform& note = Make("note");
  note.SetPosition({0.1f, 0.2f, 0.3f});
  // Most of these decimals have no exact float form, so the equality checks below pass only if the
  // end is written as given and not reached by adding up steps.
  const glm::vec3 end{10.3f, 0.7f, -3.1f};
  int completions = 0;
  glm::vec3 seenAtCompletion{0.0f};
  auto ref = tween::Jump(note, end, 4, 2, 0.4f).OnComplete([&] {
    ++completions;
    seenAtCompletion = note.Position();
  });

  Frames(23);  // one frame short of 0.4 s
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(ref.IsActive());
  Frames(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(note.Position(), end);
  EXPECT_EQ(seenAtCompletion, end);  // the final value is written before the callback
  EXPECT_FALSE(ref.IsActive());
  // Runs well past the end to show that the callback does not fire again.
  Frames(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(system->ActiveCount(), 0u);
}

TEST_F(TweenTest, LocalJumpAndWorldMoveWorkInTheirOwnSpaces) {
  Transform& holder = Make("holder");
  // The parent is moved, turned and scaled, so local and world coordinates differ and a tween
  // working in the wrong space would miss its end.
  holder.SetPosition({5, 1, 0});
  holder.SetEulerAngles({0, 90, 0});
  holder.localScale = glm::vec3(2.0f);
  Transform& item = Make("item", &holder);
  Transform& coin = Make("coin", &holder);

  tween::LocalJump(item, {0, 1.5f, 0.25f}, 2, 1, 0.2f);
  tween::Move(coin, {1, 2, 3}, 0.2f);
  Frames(12);
  // Compared exactly because the local end is stored directly; the world position below goes
  // through the parent's transform and gets a tolerance.
  EXPECT_EQ(item.localPosition, glm::vec3(0, 1.5f, 0.25f));
  ExpectNear(coin.Position(), {1, 2, 3}, 1e-4f, "world move under a turned, scaled parent");
}

// ---- frame rules -----------------------------------------------------------------------------

TEST_F(TweenTest, StartIsReadAtTheFirstAdvanceNotAtCreation) {
  Transform& box = Make("box");
  // Ten frames with linear ease: from x = 4, five frames give 4 + 6 / 2 = 7. A start read at
  // creation would give 5 instead.
  tween::Move(box, {10, 0, 0}, 10 * kFrame).SetEase(Ease::Linear);
  box.SetPosition({4, 0, 0});  // moved after creation, before the first frame
  Frames(5);
  ExpectNear(box.Position(), {7, 0, 0}, 1e-4f, "halfway from where it was at the first advance");
}

TEST_F(TweenTest, CompletionsRunInCreationOrderWithinAFrame) {
  std::vector<std::string> order;
  Transform& a = Make("a");
  Transform& b = Make("b");
  Transform& c = Make("c");
  // Created first but a frame longer, so it finishes last. Creation order only decides between a
  // and b, which end in the same frame.
  tween::LocalMove(c, {1, 0, 0}, 3 * kFrame).OnComplete([&] { order.push_back("c"); });
  tween::LocalMove(a, {1, 0, 0}, 2 * kFrame).OnComplete([&] { order.push_back("a"); });
  tween::LocalMove(b, {1, 0, 0}, 2 * kFrame).OnComplete([&] { order.push_back("b"); });
  Frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  Frames(5);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TweenTest, ZeroOrBadDurationCompletesAtTheFirstAdvanceWithTheEndValue) {
  eng::LogCapture log;
  // NaN is listed on its own because it compares false with everything, so a plain "duration <= 0"
  // test would not catch it.
  for (float duration : {0.0f, -1.0f, std::nanf("")}) {
    Transform& box = Make("box");
    int completions = 0;
    tween::LocalMove(box, {3, 4, 5}, duration).OnComplete([&] { ++completions; });
    EXPECT_EQ(box.localPosition, glm::vec3(0.0f)) << "nothing moves before the first advance";
    Frames(1);
    EXPECT_EQ(box.localPosition, glm::vec3(3, 4, 5)) << duration;
    EXPECT_EQ(completions, 1) << duration;
  }
  // Checks only that a warning mentioning the duration was logged, not that each of the three
  // values produced one.
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "duration"));
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweensAndTheyResumeWhereTheyStopped) {
  Transform& box = Make("box");
  int completions = 0;
  tween::LocalMove(box, {12, 0, 0}, 12 * kFrame).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Transform& late = Make("late");
  Frames(3);
  ExpectNear(box.localPosition, {3, 0, 0}, 1e-4f, "three frames in");

  ctx.engine().time().timeScale = 0;
  // A zero duration ends at the first advance, so a single advance during the pause would put this
  // object at x = 1.
  tween::LocalMove(late, {1, 0, 0}, 0);  // made during the pause: does not even start
  late.localPosition = {-1, 0, 0};
  Frames(20);
  ExpectNear(box.localPosition, {3, 0, 0}, 1e-4f, "paused");
  EXPECT_EQ(late.localPosition, glm::vec3(-1, 0, 0));
  EXPECT_EQ(completions, 0);

  ctx.engine().time().timeScale = 1;
  // Three frames before the pause and nine after make the full twelve; the twenty paused frames
  // count for nothing.
  Frames(9);
  EXPECT_EQ(box.localPosition, glm::vec3(12, 0, 0));
  EXPECT_EQ(late.localPosition, glm::vec3(1, 0, 0));
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, LastTweenMadeWinsOnASharedValue) {
  Transform& box = Make("box");
  tween::LocalMove(box, {0, 10, 10}, 10 * kFrame).SetEase(Ease::Linear);  // writes x = 0 each frame
  // Both tweens write x each frame in creation order, so this one overwrites the 0 with -5 at
  // halfway. Swapping the two calls would leave x at 0.
  tween::LocalMoveAxis(box, 0, -10, 10 * kFrame).SetEase(Ease::Linear);
  Frames(5);
  ExpectNear(box.localPosition, {-5, 5, 5}, 1e-4f, "x from the later tween, y and z from the first");
}

TEST_F(TweenTest, InactiveTargetsKeepTweening) {
  Transform& box = Make("box");
  // Deactivated before the tween is made, so the whole run, completion included, happens on an
  // inactive object.
  box.gameObject().SetActive(false);
  int completions = 0;
  tween::LocalMove(box, {2, 0, 0}, 4 * kFrame).OnComplete([&] { ++completions; });
  Frames(4);
  EXPECT_EQ(box.localPosition, glm::vec3(2, 0, 0));
  EXPECT_EQ(completions, 1);
}

// ---- kills and lifetimes ---------------------------------------------------------------------

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweensWithoutCompletion) {
  Transform& point = Make("point");
  Transform& child = Make("child", &point);
  Transform& other = Make("other");
  int completions = 0;
  auto count = [&] { ++completions; };
  // This tween writes the scale and the next one the position, yet both belong to the same target,
  // which is why Kill reports 2.
  tween::PunchScale(point, {0.1f, 1, 0.1f}, 0.5f, 7, 1).OnComplete(count);
  tween::LocalMoveAxis(point, 1, 3, 0.5f).OnComplete(count);
  tween::LocalMove(child, {1, 0, 0}, 0.5f).OnComplete(count);
  tween::LocalMove(other, {1, 0, 0}, 0.5f).OnComplete(count);
  Frames(3);
  // Taken three frames in, while both values are on their way, so a kill that jumped to the end or
  // back to the start would show up below.
  const glm::vec3 scaleThen = point.localScale, positionThen = point.localPosition;

  EXPECT_EQ(tween::Kill(point), 2);
  EXPECT_EQ(tween::CountOn(point), 0);
  EXPECT_EQ(tween::CountOn(child), 1);  // exactly that target, not its children
  EXPECT_EQ(tween::Kill(point), 0);
  // A full second, twice the longest duration, so the child and the other object certainly finish.
  Frames(60);
  EXPECT_EQ(point.localScale, scaleThen);  // left where it was, no end value
  EXPECT_EQ(point.localPosition, positionThen);
  EXPECT_EQ(completions, 2);  // child and other only
}

TEST_F(TweenTest, KilledRefIsInertAndOutlivesItsSystem) {
  std::vector<std::string> calls;
  // A separate world on the heap, so that it can be destroyed while the test still holds handles
  // to its tweens.
  auto world = std::make_unique<core_test::SceneTestContext>();
  world->engine().AddSystem(std::make_shared<eng::TweenSystem>());
  Transform& box = world->engine().CreateObject("box")->transform();
  auto ref = tween::LocalMove(box, {1, 0, 0}, 0.1f).OnComplete([&] { calls.push_back("done"); });
  // Copies of a handle refer to the same tween: killing it through ref also ends it for kept.
  auto kept = ref;
  ref.Kill();
  EXPECT_FALSE(kept.IsActive());
  // Each call on a dead handle still returns something to chain on but has no effect, so "late" is
  // never recorded.
  kept.SetEase(Ease::Linear).OnComplete([&] { calls.push_back("late"); }).Kill();
  world->Frames(10);
  EXPECT_EQ(box.localPosition, glm::vec3(0.0f));
  EXPECT_TRUE(calls.empty());

  auto running = tween::LocalMove(box, {1, 0, 0}, 1.0f);
  world.reset();  // the engine and its system go; the handle stays usable
  EXPECT_FALSE(running.IsActive());
  running.SetEase(Ease::OutSine).Kill();
  // A default-made handle refers to no tween and reports inactive.
  EXPECT_FALSE(eng::TweenRef().IsActive());
}

TEST_F(TweenTest, DestroyedTargetDropsItsTweensSilently) {
  Transform& item = Make("item");
  int completions = 0;
  auto ref = tween::Jump(item, {1, 0, 0}, 4, 1, 0.1f).OnComplete([&] { ++completions; });
  Frames(2);
  // Two frames into a six-frame jump, so the tween is live when its target goes.
  ctx.engine().Destroy(&item.gameObject());
  EXPECT_FALSE(ref.IsActive());  // marked: its tweens die with it
  Frames(20);
  EXPECT_FALSE(ref.IsActive());
  EXPECT_EQ(completions, 0);
  // Later frames also remove the dead entry from the system, not just hide it behind the handle.
  EXPECT_EQ(system->ActiveCount(), 0u);
}

TEST_F(TweenTest, SceneUnloadDropsEveryTweenSilently) {
  Transform& a = Make("a");
  int completions = 0;
  tween::LocalMove(a, {1, 0, 0}, 0.1f).OnComplete([&] { ++completions; });
  // Calls the hook directly, without loading or unloading a scene. The object itself survives, so
  // its unchanged position shows that the tween was dropped.
  system->BeforeSceneUnload(ctx.engine());
  EXPECT_EQ(system->ActiveCount(), 0u);
  Frames(10);
  EXPECT_EQ(a.localPosition, glm::vec3(0.0f));
  EXPECT_EQ(completions, 0);
}

// ---- completions that change the tween list -----------------------------------------------------

TEST_F(TweenTest, TweenMadeInACompletionFirstAdvancesNextFrame) {
  Transform& item = Make("item");
  // Holds the handle that the completion creates, so the test can look at the second tween from
  // outside the callback.
  auto second = std::make_shared<eng::TweenRef>();
  tween::LocalMove(item, {4, 0, 0}, 2 * kFrame).OnComplete([&] {
    *second = tween::LocalMove(item, {8, 0, 0}, 2 * kFrame).SetEase(Ease::Linear);
  });
  Frames(2);
  EXPECT_EQ(item.localPosition, glm::vec3(4, 0, 0));  // the new tween has not moved it yet
  EXPECT_TRUE(second->IsActive());
  // Changed between the two tweens: starting from y = 1 and heading for 0 over two frames, one
  // frame gives y = 0.5. A start taken inside the completion would leave y at 0.
  item.localPosition.y = 1;  // its start is read at that first advance
  Frames(1);
  ExpectNear(item.localPosition, {6, 0.5f, 0}, 1e-4f, "one frame of the second move, from (4, 1, 0)");
  Frames(1);
  EXPECT_EQ(item.localPosition, glm::vec3(8, 0, 0));
}

TEST_F(TweenTest, TweenMadeInAnUpdateAdvancesThatSameFrame) {
  Transform& box = Make("box");
  auto* driver = ctx.MakeRecorder("driver");
  bool made = false;
  driver->onUpdate = [&](core_test::Recorder&) {
    // Update runs every frame, so without this guard each further frame would add another tween.
    if (made) return;
    made = true;
    tween::LocalMove(box, {2, 0, 0}, 2 * kFrame).SetEase(Ease::Linear);
  };
  Frames(1);  // the recorder starts and updates in the first frame
  ASSERT_TRUE(made);
  // Half of a two-frame move is already done, so tweens advance after the updates of the same
  // frame.
  ExpectNear(box.localPosition, {1, 0, 0}, 1e-4f, "advanced in the frame whose update made it");
}

TEST_F(TweenTest, CompletionMayKillDestroyAndUnloadMidPass) {
  Transform& first = Make("first");
  Transform& victim = Make("victim");
  Transform& doomed = Make("doomed");
  Transform& bystander = Make("bystander");
  int victimDone = 0, doomedDone = 0, bystanderDone = 0, laterDone = 0;
  // All of this runs while the system is still walking its list: the callback ends a tween whose
  // turn has not come, destroys another's target and adds new tweens.
  tween::LocalMove(first, {1, 0, 0}, 2 * kFrame).OnComplete([&] {
    EXPECT_EQ(tween::Kill(victim), 1);
    ctx.engine().Destroy(&doomed.gameObject());
    tween::Kill(first);  // its own tween has already ended: nothing to do
    // Enough additions to make a growing container move its storage, which would leave references
    // into the old storage dangling. They must also wait: the checks below find all 64 alive and z
    // still 0.
    for (int i = 0; i < 64; ++i) tween::LocalMoveAxis(first, 2, 1.0f, kFrame);  // grows the list
  });
  // Made after `first`, so they come later in the same pass.
  tween::LocalMove(victim, {1, 0, 0}, 2 * kFrame).OnComplete([&] { ++victimDone; });
  tween::LocalMove(doomed, {1, 0, 0}, 2 * kFrame).OnComplete([&] { ++doomedDone; });
  tween::LocalMove(bystander, {1, 0, 0}, 2 * kFrame).OnComplete([&] { ++bystanderDone; });
  // One frame brings the four tweens halfway; their completions come due in the next one.
  Frames(1);
  const float victimX = victim.localPosition.x;
  Frames(1);
  EXPECT_EQ(victim.localPosition.x, victimX);  // killed before its turn: no final write
  EXPECT_EQ(victimDone, 0);
  EXPECT_EQ(doomedDone, 0);
  // The tween after the killed and destroyed ones still gets its turn, so the pass carries on past
  // them.
  EXPECT_EQ(bystanderDone, 1);
  EXPECT_EQ(tween::CountOn(first), 64);
  EXPECT_EQ(first.localPosition.z, 0.0f);

  // A scene unload from inside a completion drops the rest of the pass; what the callback
  // makes afterwards runs next frame.
  Transform& after = Make("after");
  Transform& skipped = Make("skipped");
  // Zero duration makes this complete at its first advance. The unload then clears the list, and
  // the tween made right after it must survive that clearing.
  tween::LocalMove(after, {1, 0, 0}, 0).OnComplete([&] {
    system->BeforeSceneUnload(ctx.engine());
    tween::LocalMove(after, {5, 0, 0}, 0).OnComplete([&] { ++laterDone; });
  });
  tween::LocalMove(skipped, {1, 0, 0}, 0);
  Frames(1);
  // Made after the unloading tween, so its turn had not come when the list was cleared, and its
  // end value is never written.
  EXPECT_EQ(skipped.localPosition, glm::vec3(0.0f));
  EXPECT_EQ(after.localPosition, glm::vec3(1, 0, 0));
  Frames(1);
  EXPECT_EQ(after.localPosition, glm::vec3(5, 0, 0));
  EXPECT_EQ(laterDone, 1);
}

// ---- one axis, snapping, punch ----------------------------------------------------------------------

TEST_F(TweenTest, LocalMoveAxisWritesOnlyItsAxis) {
  Transform& box = Make("box");
  box.localPosition = {1, 2, 3};
  // Only y is tweened, from 2 to 8. The x and z set from outside after one frame must still be
  // there at the end, which a tween writing the whole vector would undo.
  tween::LocalMoveAxis(box, 1, 8, 4 * kFrame);
  Frames(1);
  box.localPosition.x = 5;  // moved by someone else mid-tween
  box.localPosition.z = -5;
  Frames(3);
  EXPECT_EQ(box.localPosition, glm::vec3(5, 8, -5));
}

TEST_F(TweenTest, SnappingRoundsEachWrittenComponentTiesToEven) {
  Transform& box = Make("box");
  tween::LocalMove(box, {5, 7, -5}, 1.0f, true).SetEase(Ease::Linear);
  // Steps of 0.25 s are exact in binary, so the values land precisely on the ties. To even, they
  // give 2, 4 and -2; rounding away from zero would give 3, 4 and -3.
  ctx.Frames(2, 0.25f);  // exactly halfway: (2.5, 3.5, -2.5)
  EXPECT_EQ(box.localPosition, glm::vec3(2, 4, -2));
}

TEST_F(TweenTest, PunchScaleSwingsByTheScheduleAndReturnsToTheStartScale) {
  // Punch (0.1, 1, 0.1), 0.5 s, vibrato 7, elasticity 1: three segments of 0.083, 0.167 and
  // 0.25 s, reaching +P, then -2/3 P, then rest.
  Transform& shelf = Make("shelf");
  shelf.localScale = glm::vec3(2.0f);
  const glm::vec3 punch{0.1f, 1, 0.1f};
  int completions = 0;
  // The three segments split the 0.5 s in the ratio 1 : 2 : 3, which puts their ends at frames 5,
  // 15 and 30. On y the scale goes from 2 to 3, then to about 1.333, then back to 2.
  tween::PunchScale(shelf, punch, 0.5f, 7, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Frames(5);  // 0.083 s
  ExpectNear(shelf.localScale, glm::vec3(2.0f) + punch, 1e-4f, "end of segment 0");
  Frames(10);  // 0.25 s
  ExpectNear(shelf.localScale, glm::vec3(2.0f) - punch * (2.0f / 3.0f), 1e-4f, "end of segment 1");
  Frames(14);
  EXPECT_EQ(completions, 0);
  Frames(1);  // 0.5 s
  // Exact equality: the start scale itself is restored, without rounding left over from the
  // swings.
  EXPECT_EQ(shelf.localScale, glm::vec3(2.0f));
  EXPECT_EQ(completions, 1);
}

// ---- bad input -------------------------------------------------------------------------------------

TEST_F(TweenTest, BadArgumentsGiveAnInactiveTweenAndAnError) {
  eng::LogCapture log;
  Transform& box = Make("box");
  const float nan = std::nanf("");
  // Valid axes are 0 to 2, so 3 and -1 fall just outside on each side. The other rows place a NaN
  // in an end value, a jump height and a punch.
  const eng::TweenRef refs[] = {
      tween::LocalMoveAxis(box, 3, 1, 0.1f),
      tween::LocalMoveAxis(box, -1, 1, 0.1f),
      tween::LocalMoveAxis(box, 0, nan, 0.1f),
      tween::Move(box, {nan, 0, 0}, 0.1f),
      tween::Jump(box, {0, 0, 0}, nan, 1, 0.1f),
      tween::PunchScale(box, {0, nan, 0}, 0.1f),
  };
  for (const auto& ref : refs) EXPECT_FALSE(ref.IsActive());
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "axis"));
  // Longer than the 0.1 s durations, so a refused tween that was running after all would have
  // written something by now.
  Frames(10);
  EXPECT_EQ(box.localPosition, glm::vec3(0.0f));
  EXPECT_EQ(box.localScale, glm::vec3(1.0f));

  // Fewer than one jump is read as one.
  tween::Jump(box, {1, 0, 0}, 1, 0, 0.1f);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "jumps"));
  // Six frames are the full 0.1 s, so the corrected jump has landed.
  Frames(6);
  EXPECT_EQ(box.localPosition, glm::vec3(1, 0, 0));
}

TEST(TweenWithoutSystem, TweensAreRefusedWithOneError) {
  eng::LogCapture log;
  // The plain context adds no tween system, unlike the fixture used by the other tests.
  core_test::SceneTestContext ctx;
  Transform& box = ctx.engine().CreateObject("box")->transform();
  // With zero duration a registered tween would finish in the first frame, so a box still at the
  // origin after two frames shows that nothing was queued.
  auto ref = tween::LocalMove(box, {1, 0, 0}, 0);
  tween::Jump(box, {1, 0, 0}, 1, 1, 0);
  EXPECT_FALSE(ref.IsActive());
  EXPECT_EQ(tween::CountOn(box), 0);
  EXPECT_EQ(tween::Kill(box), 0);
  ctx.Frames(2);
  EXPECT_EQ(box.localPosition, glm::vec3(0.0f));
  // Logged once per run: a later test in the same run may see none.
  int errors = 0;
  for (const auto& line : log.TakeLines())
    if (line.text.find("TweenSystem") != std::string::npos) ++errors;
  // An upper bound, not an exact count: both refused tweens together may add one line at most.
  EXPECT_LE(errors, 1);
}

}  // namespace
