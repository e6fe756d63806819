// Trigger volumes on scene objects: enter, stay and exit callbacks as a shopper walks through a
// volume, what happens when a side vanishes, and which pairs report at all.
#include <gmock/gmock.h>

#include <functional>

#include "scene_test_context.h"

namespace core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A 2 m trigger volume at the origin and a 1 m walker with a body, 5 m away.
class TriggerScene {
 public:
  TriggerScene() {
    volume = c.MakeRecorder("volume");
    volumeCollider = volume->gameObject().AddComponent<eng::Collider>();
    volumeCollider->isTrigger = true;
    volumeCollider->size = {2, 2, 2};
    walker = c.MakeRecorder("walker");
    walkerCollider = walker->gameObject().AddComponent<eng::Collider>();
    walker->gameObject().AddComponent<eng::Rigidbody>();
    PlaceWalker(5);
    volume->recordFixed = walker->recordFixed = false;
  }
  /// One frame of exactly one fixed step.
  void Step(int n = 1) { c.Frames(n, 0.02f); }
  void PlaceWalker(float x) { walker->transform().localPosition = {x, 0, 0}; }
  /// Trigger callbacks `object` got in the last frame.
  std::vector<std::string> Heard(const std::string& object) {
    std::vector<std::string> out;
    for (const std::string& s : c.journal().StepsIn(c.engine().time().frameCount))
      if (s.starts_with(object + ".") && s.find('(') != std::string::npos) out.push_back(s.substr(object.size() + 1));
    return out;
  }
  int CountAll(const std::string& what) {
    int n = 0;
    for (const std::string& s : c.journal().Steps()) n += s.find(what) != std::string::npos;
    return n;
  }

  SceneTestContext c;
  Recorder* volume;
  Recorder* walker;
  eng::Collider* volumeCollider;
  eng::Collider* walkerCollider;
};

TEST(CoreTrigger, EnterThenStayInTheSameStepStayEveryStepExitWhenApart) {
  TriggerScene s;
  s.Step();
  EXPECT_THAT(s.Heard("volume"), IsEmpty());
  s.PlaceWalker(0.5f);
  s.Step();
  EXPECT_THAT(s.Heard("volume"), ElementsAre("Enter(walker)", "Stay(walker)"));
  EXPECT_THAT(s.Heard("walker"), ElementsAre("Enter(volume)", "Stay(volume)"));
  s.Step();
  EXPECT_THAT(s.Heard("volume"), ElementsAre("Stay(walker)"));
  EXPECT_THAT(s.Heard("walker"), ElementsAre("Stay(volume)"));
  s.PlaceWalker(-5);
  s.Step();
  EXPECT_THAT(s.Heard("volume"), ElementsAre("Exit(walker)"));
  EXPECT_THAT(s.Heard("walker"), ElementsAre("Exit(volume)"));
  s.Step();
  EXPECT_THAT(s.Heard("volume"), IsEmpty());
}

TEST(CoreTrigger, AVanishingSideGetsNoExitAndComesBackWithAFreshEnter) {
  struct Case {
    const char* how;
    std::function<void(TriggerScene&, bool on)> set;  // on = false makes the side vanish
  } cases[] = {
      {"walker deactivated", [](TriggerScene& s, bool on) { s.walker->gameObject().SetActive(on); }},
      {"volume deactivated", [](TriggerScene& s, bool on) { s.volume->gameObject().SetActive(on); }},
      {"walker collider off", [](TriggerScene& s, bool on) { s.walkerCollider->SetEnabled(on); }},
      {"volume switched off", [](TriggerScene& s, bool on) { s.volumeCollider->SetEnabled(on); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    // Gone for a few steps.
    {
      TriggerScene s;
      s.PlaceWalker(0);
      s.Step(2);
      k.set(s, false);
      s.Step(3);
      EXPECT_EQ(s.CountAll("Exit("), 0);
      k.set(s, true);
      s.Step();
      EXPECT_THAT(s.Heard("volume"), ElementsAre("Enter(walker)", "Stay(walker)"));
      EXPECT_THAT(s.Heard("walker"), ElementsAre("Enter(volume)", "Stay(volume)"));
    }
    // Off and on again between two steps.
    {
      TriggerScene s;
      s.PlaceWalker(0);
      s.Step(2);
      k.set(s, false);
      k.set(s, true);
      s.Step();
      EXPECT_EQ(s.CountAll("Exit("), 0);
      EXPECT_THAT(s.Heard("volume"), ElementsAre("Enter(walker)", "Stay(walker)"));
    }
  }
}

TEST(CoreTrigger, ADestroyedSideGetsNoExit) {
  TriggerScene s;
  s.PlaceWalker(0);
  s.Step(2);
  s.c.engine().Destroy(&s.walker->gameObject());
  s.Step(3);
  EXPECT_EQ(s.CountAll("Exit("), 0);
  EXPECT_EQ(s.c.engine().physics().PairCount(), 0u);
}

TEST(CoreTrigger, APairReportsOnlyWithABodyOnOneSide) {
  struct Case {
    const char* where;
    bool walkerBody, volumeBody, walkerParentBody;
    bool reports;
  } cases[] = {
      {"no body", false, false, false, false},
      {"body on the walker", true, false, false, true},
      {"body on the volume", false, true, false, true},
      {"body on the walker's parent", false, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    SceneTestContext c;
    Recorder* volume = c.MakeRecorder("volume");
    auto* vc = volume->gameObject().AddComponent<eng::Collider>();
    vc->isTrigger = true;
    if (k.volumeBody) volume->gameObject().AddComponent<eng::Rigidbody>();
    eng::GameObject* carrier = c.Make("carrier");
    if (k.walkerParentBody) carrier->AddComponent<eng::Rigidbody>();
    Recorder* walker = c.MakeRecorder("walker", carrier);
    walker->gameObject().AddComponent<eng::Collider>();
    if (k.walkerBody) walker->gameObject().AddComponent<eng::Rigidbody>();
    c.Frames(2, 0.02f);
    EXPECT_EQ(c.journal().Count("volume.Enter(walker)"), k.reports ? 1 : 0);
    EXPECT_EQ(c.journal().Count("walker.Enter(volume)"), k.reports ? 1 : 0);
  }
}

TEST(CoreTrigger, AColliderFollowsItsBodyThroughParentChangesAndBodiesComingAndGoing) {
  // A bodiless collider carried into the volume reports only while a body sits above it.
  SceneTestContext c;
  Recorder* volume = c.MakeRecorder("volume");
  volume->gameObject().AddComponent<eng::Collider>()->isTrigger = true;
  eng::GameObject* cart = c.Make("cart");
  cart->AddComponent<eng::Rigidbody>();
  eng::GameObject* shelf = c.Make("shelf");
  Recorder* item = c.MakeRecorder("item", cart);
  item->gameObject().AddComponent<eng::Collider>();
  item->recordFixed = volume->recordFixed = false;
  c.Frames(2, 0.02f);
  EXPECT_EQ(c.journal().Count("volume.Enter(item)"), 1);
  EXPECT_EQ(c.journal().Count("item.Enter(volume)"), 1);

  item->transform().SetParent(&shelf->transform());  // onto a shelf without a body
  c.Frames(1, 0.02f);
  EXPECT_EQ(c.journal().Count("volume.Exit(item)"), 1);
  shelf->AddComponent<eng::Rigidbody>();  // the shelf becomes a body
  c.Frames(1, 0.02f);
  EXPECT_EQ(c.journal().Count("volume.Enter(item)"), 2);
  c.engine().Destroy(shelf->GetComponent<eng::Rigidbody>());
  c.Frames(1, 0.02f);
  c.Frames(1, 0.02f);
  EXPECT_EQ(c.journal().Count("volume.Exit(item)"), 2);
}

TEST(CoreTrigger, AVolumeUnderATurnedAndScaledParentCoversItsWorldBox) {
  // The rack stands at x 10, turned a quarter to the left and scaled 2; the volume sits 1 m along
  // the rack's x with its box centred 0.5 m further, 1 x 1 x 0.5. In the world that box spans
  // x 9.5..10.5 and z -4..-2 (the rack's x points along -z, its z along +x).
  struct Case {
    glm::vec3 walker;  // a 1 m box with a body
    bool inside;
  };
  const Case cases[] = {
      {{10, 0, -3}, true},      {{10, 0, -4.4f}, true},  {{10.9f, 0, -3}, true},
      {{11.2f, 0, -3}, false},  {{10, 0, -4.7f}, false}, {{10, 0, -1.3f}, false},
      {{13, 0, 0}, false},  // where the box would be if the turn were lost
  };
  for (const Case& k : cases) {
    SceneTestContext c;
    eng::GameObject* rack = c.Make("rack");
    rack->transform().localPosition = {10, 0, 0};
    rack->transform().localRotation = eng::QuatFromEuler({0, 90, 0});
    rack->transform().localScale = glm::vec3(2);
    Recorder* volume = c.MakeRecorder("volume", rack);
    volume->transform().localPosition = {1, 0, 0};
    auto* box = volume->gameObject().AddComponent<eng::Collider>();
    box->isTrigger = true;
    box->center = {0.5f, 0, 0};
    box->size = {1, 1, 0.5f};
    Recorder* walker = c.MakeRecorder("walker");
    walker->gameObject().AddComponent<eng::Collider>();
    walker->gameObject().AddComponent<eng::Rigidbody>();
    walker->transform().localPosition = k.walker;
    c.Frames(2, 0.02f);
    EXPECT_EQ(c.journal().Count("volume.Enter(walker)"), k.inside ? 1 : 0)
        << "walker at " << k.walker.x << ", " << k.walker.z;
  }
}

TEST(CoreTrigger, AStillVolumeFollowsEveryLaterChangeOfItsOwnOrItsParentsNumbers) {
  // A still 1 m volume under a grandparent and a parent, 3 m from a still walker: after a few
  // steps at rest, one change anywhere up its chain brings it onto the walker.
  struct Case {
    const char* name;
    std::function<void(eng::GameObject& grand, eng::GameObject& parent, eng::Collider& box, eng::GameObject& elsewhere)> change;
  };
  const Case cases[] = {
      {"grandparent moved", [](auto& g, auto&, auto&, auto&) { g.transform().localPosition.x = 3; }},
      {"parent moved", [](auto&, auto& p, auto&, auto&) { p.transform().localPosition.x = 4.5f; }},
      {"parent turned", [](auto&, auto& p, auto&, auto&) { p.transform().localRotation = eng::QuatFromEuler({0, 180, 0}); }},
      {"grandparent scaled", [](auto& g, auto&, auto&, auto&) { g.transform().localScale = glm::vec3(6); }},
      {"centre moved", [](auto&, auto&, auto& b, auto&) { b.center = {3, 0, 0}; }},
      {"box grown", [](auto&, auto&, auto& b, auto&) { b.size = {8, 1, 1}; }},
      {"made a sphere", [](auto&, auto&, auto& b, auto&) { b.shape = eng::Collider::Shape::Sphere, b.radius = 3; }},
      {"moved to another parent", [](auto&, auto& p, auto&, auto& e) { p.transform().SetParent(&e.transform(), false); }},
  };
  for (const Case& k : cases) {
    SceneTestContext c;
    eng::GameObject* grand = c.Make("grand");
    eng::GameObject* parent = c.Make("parent", grand);
    eng::GameObject* elsewhere = c.Make("elsewhere");
    elsewhere->transform().localPosition = {3, 0, 0};
    parent->transform().localPosition = {1.5f, 0, 0};
    Recorder* volume = c.MakeRecorder("volume", parent);
    volume->transform().localPosition = {-1.5f, 0, 0};  // world x 0
    auto* box = volume->gameObject().AddComponent<eng::Collider>();
    box->isTrigger = true;
    box->size = {1, 1, 1};
    Recorder* walker = c.MakeRecorder("walker");
    walker->gameObject().AddComponent<eng::Collider>()->size = {1, 1, 1};
    walker->gameObject().AddComponent<eng::Rigidbody>();
    walker->transform().localPosition = {3, 0, 0};
    c.Frames(3, 0.02f);
    ASSERT_EQ(c.journal().Count("volume.Enter(walker)"), 0) << k.name;
    k.change(*grand, *parent, *box, *elsewhere);
    c.Frames(1, 0.02f);
    EXPECT_EQ(c.journal().Count("volume.Enter(walker)"), 1) << k.name;
  }
}

TEST(CoreTrigger, CollidersJoinTheWorldWhileEnabledOnAnActiveObject) {
  SceneTestContext c;
  eng::PhysicsWorld& world = c.engine().physics();
  const std::size_t before = world.ColliderCount();
  eng::GameObject* a = c.Make("a");
  auto* col = a->AddComponent<eng::Collider>();
  eng::GameObject* child = c.Make("child", a);
  child->AddComponent<eng::Collider>();
  EXPECT_EQ(world.ColliderCount(), before + 2);
  col->SetEnabled(false);
  EXPECT_EQ(world.ColliderCount(), before + 1);
  a->SetActive(false);  // takes the child along
  EXPECT_EQ(world.ColliderCount(), before);
  col->SetEnabled(true);  // enabled, but its object is off
  EXPECT_EQ(world.ColliderCount(), before);
  a->SetActive(true);
  EXPECT_EQ(world.ColliderCount(), before + 2);
  c.engine().Destroy(child);
  c.Frames(1, 0.02f);
  EXPECT_EQ(world.ColliderCount(), before + 1);
}

TEST(CoreTrigger, TwoSolidCollidersDoNotReport) {
  TriggerScene s;
  s.volumeCollider->isTrigger = false;
  s.volume->gameObject().AddComponent<eng::Rigidbody>();
  s.PlaceWalker(0);
  s.Step(2);
  EXPECT_EQ(s.CountAll("Enter("), 0);
}

TEST(CoreTrigger, EveryComponentOfBothObjectsHearsDisabledOnesToo) {
  TriggerScene s;
  s.walker->SetEnabled(false);
  Recorder* second = s.volume->gameObject().AddComponent<Recorder>();
  second->recordFixed = false;
  s.PlaceWalker(0);
  s.Step();
  EXPECT_THAT(s.Heard("walker"), ElementsAre("Enter(volume)", "Stay(volume)"));
  EXPECT_EQ(s.c.journal().Count("volume.Enter(walker)"), 2) << "both of the volume's components";
}

TEST(CoreTrigger, ACallbackThatDeactivatesItsPartnerStopsThatSidesCallbacks) {
  TriggerScene s;
  // The volume takes the walker away on entry, like a shelf swallowing a delivered box.
  struct Swallow : eng::Component {
    void OnTriggerEnter(eng::Collider& other) override { other.gameObject().SetActive(false); }
  };
  s.volume->gameObject().AddComponent<Swallow>();
  s.PlaceWalker(0);
  s.Step();
  EXPECT_FALSE(s.walker->gameObject().ActiveSelf());
  s.Step(2);
  EXPECT_EQ(s.CountAll("Exit("), 0);
  EXPECT_EQ(s.c.journal().Count("walker.Stay(volume)"), 0);
  EXPECT_EQ(s.c.journal().Count("volume.Stay(walker)"), 0) << "no stay from a partner that just left";
}

}  // namespace
}  // namespace core_test
