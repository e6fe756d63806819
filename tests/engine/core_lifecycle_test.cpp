// Object lifecycle: the order of a component's steps, objects made mid-frame, activation,
// destruction at the end of the frame, safe references, finding objects and surviving a load.
#include <gmock/gmock.h>

#include "scene_test_context.h"

namespace core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first pass runs as soon as the routine is started, and each later frame adds one. The
// coroutine keeps the reference, not a copy, so the counter must live as long as the routine can
// be resumed.
eng::Routine CountFrames(int& frames) {
  for (;;) {
    ++frames;
    co_await eng::NextFrame();
  }
}

TEST(CoreLifecycle, StepsRunInFrameOrderFromCreationToDestruction) {
  SceneTestContext c;
  Recorder* a = c.MakeRecorder("A");
  // Creation and enable steps run inside the create call, before any frame.
  EXPECT_THAT(c.journal().StepsIn(0), ElementsAre("A.Awake", "A.OnEnable"));

  // The hook acts on frame 3 only, so the first two frames show the normal order of steps and the
  // third shows what destruction cuts off.
  a->onUpdate = [](Recorder& r) {
    if (r.engine().time().frameCount == 3) r.engine().Destroy(&r.gameObject());
  };
  c.Frames(3);
  // 1/60 s is short of the first 0.02 s fixed step; the second frame crosses it.
  EXPECT_THAT(c.journal().StepsIn(1), ElementsAre("A.Start", "A.Update", "A.LateUpdate"));
  // After two frames 0.033 s have passed, which is beyond the fixed step at 0.02 s. The third
  // frame reaches 0.05 s and crosses 0.04 s, so it has a fixed step as well.
  EXPECT_THAT(c.journal().StepsIn(2), ElementsAre("A.FixedUpdate", "A.Update", "A.LateUpdate"));
  // Marked in its Update: no later steps that frame, then disable and destroy at its end.
  EXPECT_THAT(c.journal().StepsIn(3), ElementsAre("A.FixedUpdate", "A.Update", "A.OnDisable", "A.OnDestroy"));
}

// The new object wakes inside the create call, in the middle of the spawner's Update. Its Start
// comes before the late walk, so it never takes a late step unstarted, but the Update walk under
// way does not pick it up.
TEST(CoreLifecycle, ObjectMadeDuringUpdateStartsBeforeItsLateStepAndUpdatesNextFrame) {
  SceneTestContext c;
  Recorder* spawner = c.MakeRecorder("spawner");
  spawner->onUpdate = [&c](Recorder& r) {
    if (r.engine().time().frameCount == 2) c.MakeRecorder("spawned");
  };
  c.Frames(3);
  EXPECT_THAT(c.journal().StepsIn(2),
              ElementsAre("spawner.FixedUpdate", "spawner.Update", "spawned.Awake", "spawned.OnEnable",
                          "spawned.Start", "spawner.LateUpdate", "spawned.LateUpdate"));
  EXPECT_THAT(c.journal().StepsIn(3), ElementsAre("spawner.FixedUpdate", "spawned.FixedUpdate", "spawner.Update",
                                                  "spawned.Update", "spawner.LateUpdate", "spawned.LateUpdate"));
}

/// A component that takes none of the steps.
class Quiet : public eng::Component {};

TEST(CoreLifecycle, AnObjectLeftOutOfTheStepsJoinsThemInCreationOrderOnceItGetsAStepper) {
  // "quiet" has nothing that steps, so the walks learn to pass it by; a recorder added later
  // must still get every step, before "later" as the objects were made.
  SceneTestContext c;
  eng::GameObject* quiet = c.Make("quiet");
  quiet->AddComponent<Quiet>();
  // Leaving the fixed steps out of the journal keeps the expected lists free of the 0.02 s rhythm,
  // which does not line up with the frames.
  c.MakeRecorder("later")->recordFixed = false;
  c.Frames(3);
  c.journal().Clear();
  // Added between frames, so the wake steps are recorded under frame 3, the last one run, while
  // Start waits for frame 4. The journal was cleared just before, which is why frame 3 shows
  // nothing else.
  quiet->AddComponent<Recorder>()->recordFixed = false;
  c.Frames(1);
  EXPECT_THAT(c.journal().StepsIn(3), ElementsAre("quiet.Awake", "quiet.OnEnable"));
  EXPECT_THAT(c.journal().StepsIn(4), ElementsAre("quiet.Start", "quiet.Update", "later.Update",
                                                  "quiet.LateUpdate", "later.LateUpdate"));
}

/// A recorder whose steps run at a given update order.
class OrderedRecorder : public Recorder {
 public:
  // Lower orders run earlier. A plain Recorder falls between -1 and 5 in the test below, and
  // components of equal order keep the order in which their objects were made.
  explicit OrderedRecorder(int order) : order_(order) {}
  int UpdateOrder() const override { return order_; }

 private:
  int order_;
};

TEST(CoreLifecycle, AnUpdateOrderRunsAComponentBeforeOrAfterTheObjectOrderInEveryStep) {
  SceneTestContext c;
  c.MakeRecorder("reader");
  // The ordered objects are made in a sequence that contradicts their orders, so creation order
  // alone cannot produce the expected list.
  c.Make("after")->AddComponent<OrderedRecorder>(5);
  c.Make("second")->AddComponent<OrderedRecorder>(-1);
  c.Make("first")->AddComponent<OrderedRecorder>(-10);
  c.MakeRecorder("plain");
  // The second frame is the one examined because it is the first with a fixed step, so all three
  // walks can be checked at once.
  c.Frames(2);
  EXPECT_THAT(c.journal().StepsIn(2),
              ElementsAre("first.FixedUpdate", "second.FixedUpdate", "reader.FixedUpdate", "plain.FixedUpdate",
                          "after.FixedUpdate", "first.Update", "second.Update", "reader.Update", "plain.Update",
                          "after.Update", "first.LateUpdate", "second.LateUpdate", "reader.LateUpdate",
                          "plain.LateUpdate", "after.LateUpdate"));

  // An ordered component switched off by an earlier step gets no step in that walk.
  auto* early = c.Make("early")->AddComponent<OrderedRecorder>(-20);
  early->recordFixed = false;
  // Order -20 puts this ahead of "first" at -10 in the same walk. Find passes over inactive
  // objects, so the hook suits a single Update: once "first" is off, a second run would not find
  // it. The test therefore runs just one frame after setting it.
  early->onUpdate = [&c](Recorder&) { c.engine().Find("first")->SetActive(false); };
  c.Frames(1);
  const auto steps = c.journal().StepsIn(3);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "first.Update"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "first.LateUpdate"), 0);
}

TEST(CoreLifecycle, AnObjectSwitchedOnDuringAWalkTakesItsStepOnlyWhenItComesLater) {
  // "before" and "after" were switched off long enough for the walks to leave them out; the
  // switcher's Update brings both back: "after" still gets that frame's Update, "before" only
  // the late step, and from the next frame both take every step again.
  SceneTestContext c;
  Recorder* before = c.MakeRecorder("before");
  Recorder* switcher = c.MakeRecorder("switcher");
  Recorder* after = c.MakeRecorder("after");
  for (Recorder* r : {before, switcher, after}) r->recordFixed = false;
  // Two frames get every Start out of the way, so none turns up in the lists checked below.
  c.Frames(2);
  before->gameObject().SetActive(false);
  after->gameObject().SetActive(false);
  c.Frames(2);
  switcher->onUpdate = [&](Recorder&) {
    // Frames 3 and 4 pass with both objects off; the switch happens in frame 5 alone, and frame 6
    // shows the settled order.
    if (c.engine().time().frameCount != 5) return;
    before->gameObject().SetActive(true);
    after->gameObject().SetActive(true);
  };
  c.Frames(2);
  EXPECT_THAT(c.journal().StepsIn(4), ElementsAre("switcher.Update", "switcher.LateUpdate"));
  // The Update walk has already passed the place of "before" when it is switched on, but has yet
  // to reach "after". The late walk begins once both are back, so there they take their usual
  // places.
  EXPECT_THAT(c.journal().StepsIn(5), ElementsAre("switcher.Update", "before.OnEnable", "after.OnEnable",
                                                  "after.Update", "before.LateUpdate", "switcher.LateUpdate",
                                                  "after.LateUpdate"));
  EXPECT_THAT(c.journal().StepsIn(6), ElementsAre("before.Update", "switcher.Update", "after.Update",
                                                  "before.LateUpdate", "switcher.LateUpdate", "after.LateUpdate"));
}

TEST(CoreLifecycle, ObjectMadeDuringLateUpdateStartsNextFrame) {
  SceneTestContext c;
  Recorder* spawner = c.MakeRecorder("spawner");
  spawner->recordFixed = false;
  // The object is made during the late walk of frame 1, too late for any step but its wake. Its
  // Start opens frame 2, ahead of every Update, including that of the older spawner.
  spawner->onLateUpdate = [&c](Recorder& r) {
    if (r.engine().time().frameCount == 1) c.MakeRecorder("late")->recordFixed = false;
  };
  c.Frames(2);
  EXPECT_THAT(c.journal().StepsIn(2),
              ElementsAre("late.Start", "spawner.Update", "late.Update", "spawner.LateUpdate", "late.LateUpdate"));
}

TEST(CoreLifecycle, LoadedSceneWakesEveryObjectBeforeAnyStarts) {
  SceneTestContext c;
  c.UseFixtureData();
  std::string error;
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main", &error)) << error;
  c.Frames(1);
  // Both start values are out of reach of real indices: -1 means nothing woke, and 1 << 30 is
  // larger than any index the journal will hold, so the first Start found replaces it.
  int lastWake = -1, firstStart = 1 << 30, starts = 0;
  const auto& entries = c.journal().Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& w = entries[i].what;
    if (w.ends_with(".Awake") || w.ends_with(".OnEnable")) lastWake = int(i);
    if (w.ends_with(".Start")) firstStart = std::min(firstStart, int(i)), ++starts;
  }
  // Without this check a scene in which nothing started would pass the comparison below, since
  // firstStart would keep its huge start value.
  EXPECT_GE(starts, 3);
  EXPECT_LT(lastWake, firstStart);
  // The inactive object of the scene has not even woken.
  EXPECT_EQ(c.journal().IndexOf("sleeper.Awake"), -1);
}

TEST(CoreLifecycle, DeactivationStopsRoutinesForGoodButDelayedCallsKeepRunning) {
  SceneTestContext c;
  Recorder* r = c.MakeRecorder("worker");
  r->recordFixed = false;
  int frames = 0, calls = 0;
  r->StartCoroutine(CountFrames(frames));
  // Ten frames take about 0.17 s, so the call is still pending when the object is switched off and
  // falls due during the Simulate below.
  r->Invoke("later", 0.5, [&] { ++calls; });
  c.Frames(10);
  EXPECT_EQ(frames, 11);  // the first pass ran inside StartCoroutine

  r->gameObject().SetActive(false);  // immediate: the disable step runs inside the call
  EXPECT_EQ(c.journal().Steps().back(), "worker.OnDisable");
  c.Simulate(1);
  EXPECT_EQ(calls, 1) << "a delayed call runs on an inactive object";
  EXPECT_EQ(frames, 11);

  r->gameObject().SetActive(true);
  EXPECT_EQ(c.journal().Steps().back(), "worker.OnEnable");
  c.Frames(10);
  EXPECT_EQ(frames, 11) << "a stopped routine never comes back";
  // Coming back on repeats OnEnable but not Awake or Start: those run once in a component's life.
  EXPECT_EQ(c.journal().Count("worker.Start"), 1);
  EXPECT_EQ(c.journal().Count("worker.Awake"), 1);
}

TEST(CoreLifecycle, DeactivatingAParentDisablesItsChildrenAndStopsTheirRoutines) {
  SceneTestContext c;
  Recorder* parent = c.MakeRecorder("parent");
  Recorder* child = c.MakeRecorder("child", &parent->gameObject());
  int frames = 0;
  child->StartCoroutine(CountFrames(frames));
  c.Frames(1);
  parent->gameObject().SetActive(false);
  // The child's own flag is left alone, and only its state in the hierarchy changes.
  EXPECT_TRUE(child->gameObject().ActiveSelf());
  EXPECT_FALSE(child->gameObject().ActiveInHierarchy());
  EXPECT_EQ(c.journal().Steps().back(), "child.OnDisable");
  c.Frames(5);
  // One count comes from the start of the routine and one from the single frame before the parent
  // went off. The five frames afterwards add none.
  EXPECT_EQ(frames, 2);
}

TEST(CoreLifecycle, ComponentAddedWhileInactiveWakesOnReactivation) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("box");
  c.Frames(1);
  go->SetActive(false);
  // On an active object AddComponent would run Awake and OnEnable before it returned. Here both
  // are put off until the object is switched on, and Start until the next frame.
  go->AddComponent<Recorder>()->recordFixed = false;
  EXPECT_THAT(c.journal().Steps(), IsEmpty()) << "no steps while the object is inactive";
  go->SetActive(true);
  EXPECT_THAT(c.journal().Steps(), ElementsAre("box.Awake", "box.OnEnable"));
  c.Frames(1);
  EXPECT_EQ(c.journal().Count("box.Start"), 1);
}

TEST(CoreLifecycle, DisabledComponentStartsOnlyOnceEnabled) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("box");
  Recorder* r = go->AddComponent<Recorder>();
  r->recordFixed = false;
  // OnEnable has already run inside AddComponent, so disabling the component adds an OnDisable.
  // Start is still owed: it does not run in the three frames below, and comes together with the
  // first Update once the component is enabled.
  r->SetEnabled(false);
  c.Frames(3);
  EXPECT_THAT(c.journal().Steps(), ElementsAre("box.Awake", "box.OnEnable", "box.OnDisable"));
  r->SetEnabled(true);
  c.Frames(1);
  EXPECT_EQ(c.journal().Count("box.Start"), 1);
  EXPECT_EQ(c.journal().Count("box.Update"), 1);
}

TEST(CoreLifecycle, DestroyMarksNowAndRemovesAtTheEndOfTheFrame) {
  SceneTestContext c;
  Recorder* killer = c.MakeRecorder("killer");
  Recorder* victim = c.MakeRecorder("victim");
  Recorder* child = c.MakeRecorder("victimChild", &victim->gameObject());
  killer->recordFixed = victim->recordFixed = child->recordFixed = false;
  // Refs are taken as well as raw pointers because the pointers are no use after the objects are
  // gone, whereas a Ref can still be asked whether its object lives.
  eng::Ref<eng::GameObject> victimRef(&victim->gameObject());
  eng::Ref<Recorder> childRef(child);
  bool foundAfterMark = false;
  killer->onUpdate = [&](Recorder& r) {
    if (r.engine().time().frameCount != 2) return;
    r.engine().Destroy(victimRef.get());
    foundAfterMark = r.engine().Find("victim") != nullptr && victimRef->IsMarkedForDestroy();
  };
  c.Frames(1);
  // Clearing after the first frame drops the wake, start and first update steps, leaving only the
  // frame in which the destruction happens.
  c.journal().Clear();
  c.Frames(1);
  EXPECT_TRUE(foundAfterMark) << "a marked object stays alive and findable until the frame ends";
  // The victim's steps after the mark are skipped; its tree is disabled, then destroyed.
  EXPECT_THAT(c.journal().Steps(), ElementsAre("killer.Update", "killer.LateUpdate", "victim.OnDisable",
                                               "victimChild.OnDisable", "victim.OnDestroy", "victimChild.OnDestroy"));
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(c.engine().FindIncludingInactive("victimChild"), nullptr);
  // Only the killer is left: destroying the victim took its child along, though the child was
  // never marked by name.
  EXPECT_EQ(c.engine().Objects().size(), 1u);
}

TEST(CoreLifecycle, DestroyingAComponentLeavesItsObject) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("box");
  Recorder* r = go->AddComponent<Recorder>();
  r->recordFixed = false;
  auto* probe = go->AddComponent<Probe>();
  c.Frames(1);
  c.engine().Destroy(r);
  c.engine().Destroy(r);  // twice is harmless
  c.Frames(1);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  // The same pointer as before must come back: taking one component out leaves the others where
  // they were.
  EXPECT_EQ(go->GetComponent<Probe>(), probe);
  EXPECT_EQ(c.journal().Count("box.OnDestroy"), 1);
}

// The lookups are repeated after each change, so an answer remembered from before a component came
// or went would show up. That includes the answer "none", which is asked for first.
TEST(CoreLifecycle, GetComponentAnswersFollowComponentsComingAndGoing) {
  SceneTestContext c;
  eng::GameObject* go = c.Make("box");
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  auto* first = go->AddComponent<Probe>();
  EXPECT_EQ(go->GetComponent<Probe>(), first);
  EXPECT_EQ(go->GetComponent<eng::Component>(), first) << "found as any of its bases";
  auto* second = go->AddComponent<Probe>();
  EXPECT_EQ(go->GetComponent<Probe>(), first) << "the first of its kind";
  c.engine().Destroy(first);
  EXPECT_EQ(go->GetComponent<Probe>(), first) << "still there until the end of the frame";
  c.Frames(1);
  // Once the first Probe is really gone, the second takes over as the one found.
  EXPECT_EQ(go->GetComponent<Probe>(), second);
  c.engine().Destroy(second);
  c.Frames(1);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(go->GetComponent<eng::Component>(), nullptr);
}

TEST(CoreLifecycle, RefDoesNotMistakeAReusedSlotForItsObject) {
  SceneTestContext c;
  eng::GameObject* first = c.Make("first");
  eng::Ref<eng::GameObject> ref(first);
  // The id is copied before the destruction, since the object can no longer be asked for it
  // afterwards.
  const eng::ObjectId oldId = first->Id();
  c.engine().Destroy(first);
  c.Frames(1);
  eng::GameObject* second = c.Make("second");
  // An ASSERT rather than an EXPECT, because with a fresh slot the checks below would pass without
  // testing anything. With the slot shared, a Ref that compared slots alone would wrongly find the
  // second object.
  ASSERT_EQ(second->Id().slot, oldId.slot) << "the test needs the freed slot to be reused";
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_FALSE(ref == eng::Ref<eng::GameObject>(second));
  EXPECT_FALSE(eng::Ref<eng::GameObject>());
}

TEST(CoreLifecycle, FindersSkipInactiveObjects) {
  SceneTestContext c;
  eng::GameObject* parent = c.Make("parent");
  eng::GameObject* child = c.Make("child", parent);
  child->tag = "Shelf";
  child->AddComponent<Probe>();
  eng::Engine& e = c.engine();
  // These checks show that each finder can see the child while it is active, so the empty answers
  // further down can only come from the switch-off.
  ASSERT_EQ(e.Find("child"), child);
  ASSERT_EQ(e.FindWithTag("Shelf"), child);
  ASSERT_NE(e.FindObjectOfType<Probe>(), nullptr);

  parent->SetActive(false);  // the child is inactive through its parent
  EXPECT_EQ(e.Find("child"), nullptr);
  EXPECT_EQ(e.FindWithTag("Shelf"), nullptr);
  EXPECT_THAT(e.FindGameObjectsWithTag("Shelf"), IsEmpty());
  EXPECT_EQ(e.FindObjectOfType<Probe>(), nullptr);
  EXPECT_THAT(e.FindObjectsOfType<Probe>(), IsEmpty());
  EXPECT_EQ(e.FindIncludingInactive("child"), child);
  EXPECT_NE(e.FindObjectOfType<Probe>(true), nullptr);
}

TEST(CoreLifecycle, FindingByTagFollowsRetaggingInCreationOrderUntilDestruction) {
  SceneTestContext c;
  eng::Engine& e = c.engine();
  eng::GameObject* first = c.Make("first");
  eng::GameObject* second = c.Make("second");
  eng::GameObject* third = c.Make("third");
  first->tag = "Shelf";
  // Assigning a std::string must update the lookup by tag just as a literal does.
  third->tag = std::string("Shelf");
  second->tag = "Shelf";  // tagged last, still found in the order the objects were made
  EXPECT_THAT(e.FindGameObjectsWithTag("Shelf"), ElementsAre(first, second, third));

  // Retagging has to take the object out of its old tag's list and put it in the new one;
  // "Untagged" can be searched for like any other tag.
  first->tag = "Crate";
  third->tag = "Untagged";
  EXPECT_THAT(e.FindGameObjectsWithTag("Shelf"), ElementsAre(second));
  EXPECT_EQ(e.FindWithTag("Crate"), first);
  EXPECT_THAT(e.FindGameObjectsWithTag("Untagged"), ElementsAre(third));

  eng::Tag copy = second->tag;  // a copy is only a string
  copy = "Crate";
  // Changing the copy must neither move the second object to "Crate" nor add a new entry there.
  EXPECT_EQ(e.FindWithTag("Shelf"), second);
  EXPECT_THAT(e.FindGameObjectsWithTag("Crate"), ElementsAre(first));

  // Tagged before it joins the scene (as a template copy is): found once it has joined.
  eng::GameObject* built = e.NewDetached("built");
  built->tag = "Crate";
  EXPECT_THAT(e.FindGameObjectsWithTag("Crate"), ElementsAre(first));
  e.Join(built);
  EXPECT_THAT(e.FindGameObjectsWithTag("Crate"), ElementsAre(first, built));

  e.Destroy(first);
  EXPECT_EQ(e.FindWithTag("Crate"), first) << "alive and findable until the end of the frame";
  c.Frames(1);
  EXPECT_THAT(e.FindGameObjectsWithTag("Crate"), ElementsAre(built));
  EXPECT_EQ(e.FindWithTag("Nothing"), nullptr);
}

TEST(CoreLifecycle, ComponentsAreFoundInParentsAndChildren) {
  SceneTestContext c;
  eng::GameObject* root = c.Make("root");
  eng::GameObject* mid = c.Make("mid", root);
  eng::GameObject* leaf = c.Make("leaf", mid);
  auto* rootProbe = root->AddComponent<Probe>();
  auto* leafProbe = leaf->AddComponent<Probe>();

  EXPECT_EQ(leaf->GetComponentInParent<Probe>(), leafProbe) << "the object itself comes first";
  EXPECT_EQ(mid->GetComponentInParent<Probe>(), rootProbe);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), rootProbe);
  // "mid" has no Probe of its own, so the search goes down to the leaf, just as the one two lines
  // up went up to the root.
  EXPECT_EQ(mid->GetComponentInChildren<Probe>(), leafProbe);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 2u);

  leaf->SetActive(false);
  // An inactive child is passed over unless the caller passes true, and the same holds for the
  // lists below.
  EXPECT_EQ(mid->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<Probe>(true), leafProbe);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
}

TEST(CoreLifecycle, ParentingUnderOwnDescendantIsRefused) {
  SceneTestContext c;
  eng::GameObject* root = c.Make("root");
  eng::GameObject* leaf = c.Make("leaf", c.Make("mid", root));
  eng::LogCapture log;
  // Accepting this would close a loop of root, mid and leaf, and a walk along parents or children
  // would never end. The call is refused with an error that names the object, and the root stays
  // without a parent.
  root->transform().SetParent(&leaf->transform());
  EXPECT_EQ(root->transform().Parent(), nullptr);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "root"));
  c.Frames(1);  // still a tree: the frame walks it without looping
}

TEST(CoreLifecycle, DontDestroyOnLoadSurvivesALoadAndTimeScaleIsKept) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  // The keeper is made after "Main" is loaded and belongs to no scene file, so it can only be
  // found later if it survived the load.
  eng::GameObject* keeper = c.Make("keeper");
  eng::GameObject* keeperChild = c.Make("keeperChild", keeper);
  c.engine().DontDestroyOnLoad(keeperChild);  // takes its whole root along
  eng::Ref<eng::GameObject> sceneObject(c.engine().Find("shelf"));
  ASSERT_TRUE(sceneObject);
  // A value other than the usual 1 makes a reset by the load visible.
  c.engine().time().timeScale = 0.5f;

  // The new scene is looked at only after a frame has run, unlike with LoadSceneImmediate, whose
  // objects are searched straight after the call.
  c.engine().LoadScene("Second");
  c.Frames(1);
  EXPECT_EQ(c.engine().ActiveSceneName(), "Second");
  EXPECT_FALSE(sceneObject);
  EXPECT_EQ(c.engine().Find("keeper"), keeper);
  EXPECT_EQ(c.engine().Find("keeperChild"), keeperChild);
  EXPECT_NE(c.engine().Find("second_only"), nullptr);
  EXPECT_FLOAT_EQ(c.engine().time().timeScale, 0.5f);
}

// Looks round the scene from its destroy step.
class Onlooker : public eng::Component {
 public:
  std::function<void()> onDestroy;
  void OnDestroy() override {
    if (onDestroy) onDestroy();
  }
};

// The second tree looks for the first from inside its own destroy step, the one moment at which a
// half-finished load can be observed. By then the first must have left both the name and the tag
// lookups.
TEST(CoreLifecycle, ALoadTakesTheOldTreesDownOneByOneAndNoneIsFoundOnceGone) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  eng::GameObject* a = &c.MakeRecorder("a")->gameObject();
  c.MakeRecorder("aChild", a);
  eng::GameObject* b = &c.MakeRecorder("b")->gameObject();
  a->tag = "Crate";
  b->tag = "Crate";
  // Starts as true so that the test fails if the destroy step never runs; the callback has to turn
  // it to false.
  bool aFound = true;
  // The object in this list is gone by the time the list is checked, so the pointers may be
  // compared but not followed.
  std::vector<eng::GameObject*> cratesFound;
  b->AddComponent<Onlooker>()->onDestroy = [&] {
    aFound = c.engine().FindIncludingInactive("a") != nullptr;
    cratesFound = c.engine().FindGameObjectsWithTag("Crate");
  };
  c.Frames(1);
  c.journal().Clear();

  c.engine().LoadScene("Second");
  c.Frames(1);
  std::vector<std::string> steps;
  // The prefix "a" takes in both "a" and "aChild", while "b." with its dot matches that one name.
  // An object of the fixture scenes whose name began with "a" would slip into the list too.
  for (const auto& e : c.journal().Entries())
    if (e.what.starts_with("a") || e.what.starts_with("b.")) steps.push_back(e.what);
  // Each tree is switched off and destroyed before the next one is touched.
  EXPECT_THAT(steps, ElementsAre("a.OnDisable", "aChild.OnDisable", "a.OnDestroy", "aChild.OnDestroy",
                                 "b.OnDisable", "b.OnDestroy"));
  EXPECT_FALSE(aFound) << "a tree already destroyed is not found from the next one's destroy step";
  EXPECT_THAT(cratesFound, ElementsAre(b)) << "only the one being destroyed, still in its step";
  EXPECT_EQ(c.engine().FindIncludingInactive("a"), nullptr);
  EXPECT_EQ(c.engine().FindIncludingInactive("aChild"), nullptr);
  // The tag list must be empty as well: an entry left behind would point to a destroyed object.
  EXPECT_THAT(c.engine().FindGameObjectsWithTag("Crate"), IsEmpty());
}

}  // namespace
}  // namespace core_test
