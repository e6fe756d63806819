// Scene and template files: what a good scene builds, what a broken one reports, and when loads
// take effect.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include <engine/hud.h>

#include "scene_test_context.h"

namespace core_test {
namespace {

using ::testing::HasSubstr;

// A null parent or a name that is not found gives null, so calls can be nested: Child(Child(shelf,
// "slots"), "slot2") yields null when either level is missing, and the caller needs a single check
// at the end.
eng::GameObject* Child(eng::GameObject* go, const std::string& name) {
  eng::Transform* t = go ? go->transform().Find(name) : nullptr;
  return t ? &t->gameObject() : nullptr;
}

TEST(CoreSceneFile, FixtureSceneBuildsItsTreeFieldsReferencesTemplatesAndBindings) {
  SceneTestContext c;
  // The data folder has to be chosen before the load, which finds "Main" by its bare name.
  c.UseFixtureData();
  std::string error;
  // ASSERT rather than EXPECT, since the lines below dereference objects that exist only if the
  // load succeeded.
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main", &error)) << error;
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
  eng::Engine& e = c.engine();

  eng::GameObject* shelf = e.Find("shelf");
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(shelf->tag, "Shelf");
  EXPECT_EQ(shelf->layer, 3);
  EXPECT_EQ(shelf->transform().Position(), glm::vec3(1, 2, 3));
  EXPECT_NEAR(shelf->transform().EulerAngles().y, 90, 1e-3);
  eng::GameObject* slot2 = Child(Child(shelf, "slots"), "slot2");
  ASSERT_NE(slot2, nullptr);
  // Children sit in their parent's space: turned 90 degrees and doubled.
  const glm::vec3 p = slot2->transform().Position();
  // The shelf stands at (1, 2, 3). A local distance of 2 along z, doubled by the shelf's scale and
  // turned 90 degrees about y, adds 4 to x and leaves z at 3. A turn that was ignored would show
  // up in z instead, and a scale that was ignored would give x = 3.
  EXPECT_NEAR(p.x, 1 + 4, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);

  auto* probe = shelf->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 7);
  EXPECT_FLOAT_EQ(probe->speed, 1.5f);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->title, "eggs");
  EXPECT_EQ(probe->offset, glm::vec3(0, 1, 0));
  // The alpha is a byte fraction: 128 of 255 is about 0.502, not exactly one half.
  EXPECT_NEAR(probe->tint.a, 128 / 255.0f, 1e-6);
  // References are compared by address, so another object that merely has the same name would not
  // pass.
  EXPECT_EQ(probe->target.get(), slot2);
  // partner refers to a component, not an object: the reference leads to counter and then to the
  // Probe on it.
  EXPECT_EQ(probe->partner.get(), e.Find("counter")->GetComponent<Probe>());
  // The size is asserted first because the next lines index both entries.
  ASSERT_EQ(probe->spots.size(), 2u);
  EXPECT_EQ(probe->spots[0]->name, "slot1");
  EXPECT_EQ(probe->spots[1].get(), slot2) << "a lone name finds the one object called so";
  // A template field carries the template's name; the check needs no built object behind it.
  EXPECT_EQ(probe->prefab.name, "crate");

  // The template copy: renamed, placed, tuned by the scene, its own reference kept inside it.
  eng::GameObject* big = e.Find("bigCrate");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->transform().Position(), glm::vec3(4, 0, 0));
  auto* bigProbe = big->GetComponent<Probe>();
  ASSERT_NE(bigProbe, nullptr);
  // The template's own count is 1, as the copies made in a later test show; 9 comes from the
  // scene, laid over the template's value.
  EXPECT_EQ(bigProbe->count, 9);
  EXPECT_EQ(big->Components().size(), 2u) << "the scene tunes the template's Probe, it does not add one";
  EXPECT_EQ(bigProbe->target.get(), Child(big, "lid")) << "not the decoy crate/lid of the scene";
  // Here an object of the scene points at a child that came out of a template. That works only if
  // references are resolved after the copy and its children exist.
  EXPECT_EQ(e.Find("counter")->GetComponent<Probe>()->target.get(), Child(big, "lid"));

  auto* button = e.Find("buyButton")->GetComponent<eng::Button>();
  ASSERT_NE(button, nullptr);
  // No frame runs between the click and the checks, so the bound operations must run inside
  // Click() itself.
  button->Click();
  auto* counter = e.Find("counter")->GetComponent<Probe>();
  // Comparing the whole list checks the bound argument, 5, and also that the operation ran just
  // once.
  EXPECT_EQ(counter->added, (std::vector<int>{5}));
  EXPECT_EQ(counter->pings, 1);
}

TEST(CoreSceneFile, InstantiatedTemplateWakesInsideTheCall) {
  SceneTestContext c;
  c.UseFixtureData();
  // No scene is loaded and no frame is run before this call, so whatever the journal holds next
  // happened within Instantiate.
  eng::GameObject* copy = c.engine().Instantiate("crate", {1, 0, 2}, eng::QuatFromEuler({0, 180, 0}));
  ASSERT_NE(copy, nullptr);
  // ElementsAre matches the complete list in order: Awake, then OnEnable, and no Start yet,
  // because no frame has run.
  EXPECT_THAT(c.journal().Steps(), ::testing::ElementsAre("crate.Awake", "crate.OnEnable"));
  EXPECT_EQ(copy->transform().Position(), glm::vec3(1, 0, 2));
  EXPECT_EQ(copy->GetComponent<Probe>()->target.get(), Child(copy, "lid"));

  // The capture begins after the good call, so the error it finds belongs to the unknown name
  // below.
  eng::LogCapture log;
  EXPECT_EQ(c.engine().Instantiate("no_such", {}, {1, 0, 0, 0}), nullptr);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "no_such"));
}

TEST(CoreSceneFile, TemplateCopiesShareNothingAndASceneLoadedAgainBuildsTheSame) {
  SceneTestContext c;
  c.UseFixtureData();
  eng::Engine& e = c.engine();
  // The second pass is what catches leaks into a template kept between loads. Had the first pass's
  // rename of "lid" reached it, bigCrate would have no "lid" to find this time.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(e.LoadSceneImmediate("Main"));
    eng::GameObject* big = e.Find("bigCrate");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetComponent<Probe>()->count, 9);
    EXPECT_EQ(big->Components().size(), 2u);
    EXPECT_EQ(big->GetComponent<Probe>()->target.get(), Child(big, "lid"));
    // The scene's tuning of its copy reaches no other copy, and copies change apart.
    eng::GameObject* a = e.Instantiate("crate", {1, 0, 0}, {1, 0, 0, 0});
    eng::GameObject* b = e.Instantiate("crate", {2, 0, 0}, {1, 0, 0, 0});
    ASSERT_TRUE(a && b);
    // Copy a is changed before b is examined. With shared state b's count would read 50; 9 would
    // mean the scene's tuning of bigCrate had leaked into the template; 1 is the template's own
    // value.
    a->GetComponent<Probe>()->count = 50;
    // The rename tests that b's reference leads to b's own child and is not disturbed by what
    // happens to the child of a.
    Child(a, "lid")->name = "taken";
    EXPECT_EQ(b->GetComponent<Probe>()->count, 1);
    EXPECT_EQ(b->GetComponent<Probe>()->target.get(), Child(b, "lid"));
    EXPECT_NE(Child(a, "taken"), Child(b, "lid"));
    // A frame runs so that the next load replaces a scene that has been running, along with the
    // two extra copies.
    c.Frames(1);
  }
}

// Messages read as file, object path with component and field, then the reason, as in "Bad.json:
// /a/Probe.count: ". A fault inside a template puts the template's own message after the place
// that used it: "Bad.json: /a.template: loop.json: /loop/inner.template: ". Some numbers are
// picked to slip past careless casts: 4294967296 is 2 to the 32nd, which becomes 0 when cut to 32
// bits and would then pass as a valid layer.
TEST(CoreSceneFile, BrokenFilesNameTheFileObjectPathAndField) {
  struct Case {
    // Used only as the trace label, so a failure says which row it came from.
    const char* what;
    const char* scene;                   // scenes/Bad.json
    std::vector<std::string> fragments;  // all must appear in the message
  } cases[] = {
      {"unknown component type",
       R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Nope"}]}]}]})",
       {"Bad.json: /a/b/Nope: ", "unknown component type 'Nope'"}},
      {"unknown field", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "cuont": 1}]}]})",
       {"Bad.json: /a/Probe.cuont: ", "unknown field"}},
      {"wrong field type", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "count": "seven"}]}]})",
       {"Bad.json: /a/Probe.count: ", "expected an integer"}},
      {"integer too large", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "count": 4294967296}]}]})",
       {"Bad.json: /a/Probe.count: ", "out of range"}},
      {"short vector", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "offset": [1, 2]}]}]})",
       {"Bad.json: /a/Probe.offset: ", "expected 3 numbers"}},
      {"bad list entry", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "spots": ["#a", 4]}]}]})",
       {"Bad.json: /a/Probe.spots: ", "entry 1"}},
      {"missing reference", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "target": "#nowhere"}]}]})",
       {"Bad.json: /a/Probe.target: ", "no object at '#nowhere'"}},
      {"reference without the component",
       R"({"objects": [{"name": "a", "components": [{"type": "Probe", "partner": "#b"}]}, {"name": "b"}]})",
       {"Bad.json: /a/Probe.partner: ", "no component"}},
      {"ambiguous name",
       R"({"objects": [{"name": "a", "components": [{"type": "Probe", "target": "#x"}]},
                       {"name": "p", "children": [{"name": "x"}]}, {"name": "q", "children": [{"name": "x"}]}]})",
       {"Bad.json: /a/Probe.target: ", "'x' is not unique"}},
      {"missing template", R"({"objects": [{"name": "a", "template": "missing"}]})",
       {"Bad.json: /a.template: ", "missing.json"}},
      {"broken template", R"({"objects": [{"name": "p", "children": [{"name": "a", "template": "broken"}]}]})",
       {"Bad.json: /p/a.template: ", "broken.json: /broken/Nope: ", "unknown component type 'Nope'"}},
      {"template field naming no template",
       R"({"objects": [{"name": "a", "components": [{"type": "Probe", "prefab": "template:missing"}]}]})",
       {"Bad.json: /a/Probe.prefab: ", "no template named 'missing'"}},
      {"look part of no known shape",
       R"({"objects": [{"name": "a", "visual": {"parts": [{"shape": "box"}, {"shape": "star"}]}}]})",
       {"Bad.json: /a/Visual.parts: ", "part 1: shape: ", "roundedbox", "cone"}},
      {"look part with a misspelt field",
       R"({"objects": [{"name": "a", "visual": {"parts": [{"ofset": [0, 1, 0]}]}}]})",
       {"Bad.json: /a/Visual.parts: ", "part 0: unknown field 'ofset'"}},
      {"unknown object key", R"({"objects": [{"name": "a", "positon": [0, 0, 0]}]})",
       {"Bad.json: /a.positon: ", "unknown key"}},
      {"layer out of range", R"({"objects": [{"name": "a", "layer": 40}]})", {"Bad.json: /a.layer: "}},
      {"layer that wraps to 0", R"({"objects": [{"name": "a", "layer": 4294967296}]})", {"Bad.json: /a.layer: "}},
      {"template containing itself", R"({"objects": [{"name": "a", "template": "loop"}]})",
       {"Bad.json: /a.template: loop.json: /loop/inner.template: ", "template 'loop' contains itself"}},
      {"binding to no operation",
       R"({"objects": [{"name": "a", "components": [{"type": "Probe"}]},
                       {"name": "b", "components": [{"type": "Button", "onClick": [{"object": "#a", "type": "Probe", "op": "Fly"}]}]}]})",
       {"Bad.json: /b/Button.onClick: ", "no operation 'Fly'"}},
      {"binding to an object without the type",
       R"({"objects": [{"name": "a"},
                       {"name": "b", "components": [{"type": "Button", "onClick": [{"object": "#a", "type": "Probe", "op": "Ping"}]}]}]})",
       {"Bad.json: /b/Button.onClick: ", "has no Probe"}},
      {"object without a name", R"({"objects": [{"name": "a", "children": [{"tag": "x"}]}]})",
       {"Bad.json: /a/?: ", "name"}},
      {"malformed JSON", R"({"objects": [{"name": "a",)", {"Bad.json: ", "not valid JSON"}},
      // Numbers the JSON library cannot hold, or that do not fit the field.
      {"layer past a double", R"({"objects": [{"name": "a", "layer": 5e400}]})", {"Bad.json: ", "number out of range"}},
      {"layer past an int", R"({"objects": [{"name": "a", "layer": 1e300}]})", {"Bad.json: /a.layer: ", "from 0 to 31"}},
      {"int field past an int", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "count": 1e300}]}]})",
       {"Bad.json: /a/Probe.count: ", "out of range"}},
      {"float field past a float", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "speed": 1e300}]}]})",
       {"Bad.json: /a/Probe.speed: ", "out of range"}},
      {"vector past a float", R"({"objects": [{"name": "a", "position": [0, -1e39, 0]}]})",
       {"Bad.json: /a.position: ", "expected 3 numbers"}},
      {"template with a number past a double", R"({"objects": [{"name": "a", "template": "huge"}]})",
       {"Bad.json: /a.template: huge.json: ", "number out of range"}},
      {"no object list", R"({"things": []})", {"Bad.json: ", "objects"}},
  };
  // Each row gets its own folder and its own engine, so no template or error from an earlier row
  // can affect it.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchData data;
    // The Recorder is there so that tearing down this scene would leave "good.OnDestroy" in the
    // journal, which the last check looks for.
    data.Write("scenes/Good.json", R"({"objects": [{"name": "good", "components": [{"type": "Recorder"}]}]})");
    // The child is called "Nope" too, giving it the same path as the bad component. A child may
    // have any such name; the unknown component type is what has to be reported.
    data.Write("templates/broken.json", R"({"name": "broken", "children": [{"name": "Nope"}], "components": [{"type": "Nope"}]})");
    // The template names itself through a child, so expanding it without a check would never end.
    data.Write("templates/loop.json", R"({"name": "loop", "children": [{"name": "inner", "template": "loop"}]})");
    // 5e400 is beyond the largest double, about 1.8e308, so the file fails while being parsed and
    // the message has no object path. By contrast 1e300 fits a double, gets through parsing and is
    // refused by the check on the field, which can name it.
    data.Write("templates/huge.json", R"({"name": "huge", "layer": 5e400})");
    data.Write("scenes/Bad.json", k.scene);
    SceneTestContext c;
    c.UseData(data.path());
    ASSERT_TRUE(c.engine().LoadSceneImmediate("Good"));
    c.Frames(1);
    // Counted once the good scene has run a frame, to compare with the count after the failed load
    // and one more frame.
    const std::size_t objects = c.engine().Objects().size();

    std::string error;
    EXPECT_FALSE(c.engine().LoadSceneImmediate("Bad", &error));
    // Fragments are searched for separately, so their order in the message is not checked here;
    // the next test compares whole messages.
    for (const std::string& f : k.fragments) EXPECT_THAT(error, HasSubstr(f));
    // The reason is kept by the engine as well as returned, and both must be the same text.
    EXPECT_EQ(c.engine().LastLoadError(), error);
    // The failed load leaves the running scene as it was, with nothing half-built left over.
    c.Frames(1);
    EXPECT_EQ(c.engine().ActiveSceneName(), "Good");
    EXPECT_NE(c.engine().Find("good"), nullptr);
    EXPECT_EQ(c.engine().Objects().size(), objects);
    // A scene that was destroyed and then built again would pass the name and count checks; the
    // journal would give it away.
    EXPECT_EQ(c.journal().Count("good.OnDestroy"), 0);
  }
}

// Equality on the whole message is needed to show that the blame falls on the failing field and
// not on a neighbour that resolved. In the second case '#b' does exist, but b itself has no Probe;
// the one on its child c does not count, so partner fails.
TEST(CoreSceneFile, AReferenceThatFailsNamesItsOwnFieldWhenOthersResolvedBeforeIt) {
  // Each pair is the scene text and the exact message expected for it.
  const std::pair<const char*, const char*> cases[] = {
      // Fields are read in key order: partner and the first spot resolve, the second spot does not.
      {R"({"objects": [{"name": "a", "components": [{"type": "Probe", "partner": "#a", "spots": ["#a", "#nowhere"],
                                                     "target": "#a"}]}]})",
       "Bad.json: /a/Probe.spots: no object at '#nowhere'"},
      {R"({"objects": [{"name": "a", "components": [{"type": "Probe", "target": "#a"}]},
                       {"name": "b", "children": [{"name": "c", "components": [{"type": "Probe", "target": "#a",
                                                                                "partner": "#b"}]}]}]})",
       "Bad.json: /b/c/Probe.partner: object '#b' has no component of the field's type"},
  };
  for (const auto& [scene, message] : cases) {
    SCOPED_TRACE(message);
    ScratchData data;
    data.Write("scenes/Bad.json", scene);
    SceneTestContext c;
    c.UseData(data.path());
    std::string error;
    EXPECT_FALSE(c.engine().LoadSceneImmediate("Bad", &error));
    EXPECT_EQ(error, message);
  }
}

TEST(CoreSceneFile, SceneNamesThatLeaveTheSceneFolderAreRefused) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  // "../scenes/Main" would lead back to a file that exists, so it can be refused only by looking
  // at the name, not by failing to open it. Subfolders are refused too, and backslashes are
  // treated like slashes.
  for (const char* name : {"../scenes/Main", "..", "sub/Main", "..\\Main", ""}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(c.engine().LoadSceneImmediate(name, &error));
    EXPECT_THAT(error, HasSubstr("not a scene name"));
    // LoadScene is given no error string, so its refusal has to be read from the log. The capture
    // starts after the immediate load, which keeps the two reports apart.
    eng::LogCapture log;
    c.engine().LoadScene(name);
    c.Frames(1);
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "not a scene name"));
    EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
    EXPECT_NE(c.engine().Find("shelf"), nullptr);
  }
}

TEST(CoreSceneFile, LoadSceneTakesEffectAtTheStartOfTheNextFrame) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  c.Frames(1);
  // This only asks for the change: the two checks after it still find the old scene, and the
  // switch comes with the next frame.
  c.engine().LoadScene("Second");
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
  EXPECT_NE(c.engine().Find("shelf"), nullptr);
  // Cleared so that the journal holds nothing but the steps of the switch.
  c.journal().Clear();
  c.Frames(1);
  EXPECT_EQ(c.engine().ActiveSceneName(), "Second");
  EXPECT_EQ(c.engine().Find("shelf"), nullptr);
  // The old scene is torn down, the new one woken and started, all in that frame.
  const auto steps = c.journal().Steps();
  EXPECT_LT(c.journal().IndexOf("shelf.OnDestroy"), c.journal().IndexOf("second_only.Awake"));
  // The steps of the current frame are as many as all steps since the clear, so none was recorded
  // outside that frame.
  EXPECT_EQ(c.journal().StepsIn(c.frame()).size(), steps.size());
  EXPECT_EQ(c.journal().Count("second_only.Start"), 1);

  // By build index.
  EXPECT_EQ(c.engine().BuildIndexOf("Main"), 0);
  c.engine().LoadScene(0);
  c.Frames(1);
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
  eng::LogCapture log;
  // A bad index is not an exception: it is logged and the running scene stays.
  c.engine().LoadScene(7);
  c.Frames(1);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "build index 7"));
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
}

TEST(CoreSceneFile, AsyncLoadHeldBackWaitsAtNinetyPercentUntilAllowed) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  auto op = c.engine().LoadSceneAsync("Second");
  // Set before any frame runs, because a frame is where the new scene could take over.
  op->allowSceneActivation = false;
  // The worker thread reads the file; frames go on meanwhile.
  for (int i = 0; i < 500 && op->progress < 0.9f; ++i) {
    c.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // 0.9 means the read is finished and just the activation remains.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  // Further frames must change nothing: the wait ends by permission, not by time.
  c.Frames(30);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
  EXPECT_NE(c.engine().Find("shelf"), nullptr);

  op->allowSceneActivation = true;
  // The data is already in memory, so a single frame is enough to switch scenes and bring progress
  // to 1.
  c.Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(c.engine().ActiveSceneName(), "Second");
  EXPECT_NE(c.engine().Find("second_only"), nullptr);
}

// The scene reaches its templates in three ways: "outer" directly on an object, "inner" through a
// child of "outer", and "spare" merely as the value of a Probe field. A background read has to
// follow all three.
TEST(CoreSceneFile, ABackgroundReadAlsoReadsEveryTemplateTheSceneNames) {
  ScratchData data;
  data.Write("scenes/Good.json", R"({"objects": [{"name": "good"}]})");
  data.Write("scenes/Shop.json", R"({"objects": [{"name": "stand", "template": "outer",
                                                  "components": [{"type": "Probe", "prefab": "template:spare"}]}]})");
  data.Write("templates/outer.json", R"({"name": "outer", "components": [{"type": "Probe"}],
                                         "children": [{"name": "box", "template": "inner"}]})");
  // "#inner" is the template's own root by its original name. The copy is renamed "box", and the
  // reference must still lead to it.
  data.Write("templates/inner.json", R"({"name": "inner", "components": [{"type": "Probe", "target": "#inner"}]})");
  data.Write("templates/spare.json", R"({"name": "spare"})");
  SceneTestContext c;
  c.UseData(data.path());
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Good"));
  auto op = c.engine().LoadSceneAsync("Shop");
  op->allowSceneActivation = false;
  for (int i = 0; i < 500 && op->progress < 0.9f; ++i) {
    c.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // ASSERT, because removing the files before the read is complete would make the rest of the test
  // meaningless.
  ASSERT_FLOAT_EQ(op->progress, 0.9f);
  // Whatever the loop needs to build the scene was read with it: no template file is opened now.
  for (const char* t : {"outer", "inner", "spare"}) std::filesystem::remove(data.path() / "templates" / (std::string(t) + ".json"));
  op->allowSceneActivation = true;
  c.Frames(1);
  // A template that had to be opened only now would fail the load and leave its reason here.
  EXPECT_EQ(c.engine().LastLoadError(), "");
  ASSERT_EQ(c.engine().ActiveSceneName(), "Shop");
  eng::GameObject* box = Child(c.engine().Find("stand"), "box");
  ASSERT_NE(box, nullptr);
  // The target was written as "#inner", yet it leads to the renamed copy: a template's inner
  // references do not depend on the name its copy is given.
  EXPECT_EQ(box->GetComponent<Probe>()->target.get(), box);
  // Building the scene made no copy of "spare", so this shows the template itself was kept, since
  // its file is gone.
  EXPECT_NE(c.engine().Instantiate("spare", {}, {1, 0, 0, 0}), nullptr);
}

TEST(CoreSceneFile, AsyncLoadOfAMissingSceneReportsAndKeepsTheScene) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  eng::LogCapture log;
  // allowSceneActivation is left alone here, and one frame must then be enough to settle the load,
  // without the polling used for loads that are held back.
  auto op = c.engine().LoadSceneAsync("Nowhere");
  c.Frames(1);
  // isDone means finished, not succeeded: it is true after a failure too, so the active scene's
  // name has to be checked as well.
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "Nowhere"));
  EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
}

// A window game learns of a scene that cannot be read as soon as the worker has tried; a repeatable
// (headless) run only once activation is allowed, so the report's frame never depends on the worker.
TEST(CoreSceneFile, ARepeatableRunTakesABackgroundReadOnlyWhenActivationIsAllowed) {
  for (const bool repeatable : {false, true}) {
    SceneTestContext c;
    c.UseFixtureData();
    // The mode is set before the load begins, so the whole background read falls under it.
    c.engine().SetRepeatable(repeatable);
    ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
    eng::LogCapture log;
    auto op = c.engine().LoadSceneAsync("Nowhere");
    op->allowSceneActivation = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the worker is done by now
    // Activation is still held back during these frames. The window run must report the failure in
    // them anyway, while the repeatable run must show neither isDone nor the error.
    c.Frames(3);
    EXPECT_EQ(op->isDone, !repeatable) << "repeatable " << repeatable;
    EXPECT_EQ(log.ContainsFragment(eng::LogLevel::Error, "Nowhere"), !repeatable) << "repeatable " << repeatable;
    // From here both modes must end alike: done, reported, and with Main still running.
    op->allowSceneActivation = true;
    c.Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Error, "Nowhere"));
    EXPECT_EQ(c.engine().ActiveSceneName(), "Main");
  }
}

TEST(CoreSceneFile, BuildListIsRead) {
  std::vector<std::string> scenes;
  std::string error;
  ASSERT_TRUE(eng::JsonSceneSource::ReadBuildList(FixtureData(), scenes, &error)) << error;
  // The order matters as well as the names, since a scene's place in this list is its build index.
  EXPECT_EQ(scenes, (std::vector<std::string>{"Main", "Second"}));
  ScratchData data;
  // A number where a scene name belongs; the list must be refused, with the file named in the
  // message.
  data.Write("build.json", R"({"scenes": [1]})");
  EXPECT_FALSE(eng::JsonSceneSource::ReadBuildList(data.path(), scenes, &error));
  EXPECT_THAT(error, HasSubstr("build.json"));
  // The scene list is fine this time, but 7E2222 is too large for a double, so the whole file is
  // refused, even though the number is not part of the list.
  data.Write("build.json", R"({"scenes": ["Main"], "version": 7E2222})");
  EXPECT_FALSE(eng::JsonSceneSource::ReadBuildList(data.path(), scenes, &error));
  EXPECT_THAT(error, HasSubstr("build.json: number out of range"));
}

}  // namespace
}  // namespace core_test
