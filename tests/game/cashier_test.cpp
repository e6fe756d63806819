// The cashiers of the four store sections, the sliding doors, the fridge door and the event hub,
// on a small floor built in code (real navigation, triggers and tweens).
#include <gtest/gtest.h>

#include <engine/animator.h>
#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/navigation.h>
#include <engine/prefs.h>
#include <engine/random.h>
#include <engine/tween.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "customers/CashierFamily.h"
#include "customers/CustomerFamily.h"
#include "core/GameEvents.h"
#include "fixtures/Doors.h"
#include "register.h"
#include "store_floor.h"

namespace {

using namespace game;

// Runs cashiers, sliding doors, fridge doors and the event hub on a floor built in code. Floor
// opens the scene and makes tagged people; CashierTest adds a desk and a switched-off cashier for
// each section, and FixturesTest adds doors. Tests move bodies by hand or switch the cashier on,
// then advance a few frames for triggers to report or longer for walks and tweens to end. The last
// test builds small broken hierarchies and passes them to the scene checks instead of running
// them.
const glm::vec3 kDeskAt{0, 0, -10};
const glm::vec3 kCashierPos{-1.5f, 0, -10};
const glm::vec3 kCashierStart{-8, 0, 6};

// Final facing of each section's cashier about the vertical axis, degrees; store 3's is 100.
template <class S> struct Facing;
// The primary template has no body, so a new section without its own facing fails to compile here
// instead of silently getting 0.
template <> struct Facing<Section1> { static constexpr float degrees = 0; };
template <> struct Facing<Section2A> { static constexpr float degrees = 0; };
template <> struct Facing<Section2B> { static constexpr float degrees = 0; };
template <> struct Facing<Section3> { static constexpr float degrees = 100; };

class Floor : public testing_game::StoreFloor {
 protected:
  // Each test gets a newly opened floor, so bodies and obstacles from one test cannot disturb the
  // next.
  void SetUp() override { OpenFloor(5); }
  /// Somebody with a body and the given tag, moved by hand.
  eng::GameObject* Person(const std::string& tag, glm::vec3 at) {
    // The running number keeps names apart when a test makes several people with the same tag.
    eng::GameObject* go = Make(tag + std::to_string(++people_), at);
    go->tag = tag;
    Volume(go, {0, 1, 0}, {0.8f, 2, 0.8f});
    go->AddComponent<eng::Rigidbody>();
    return go;
  }

  // Counts the people made in this test; it feeds their names and nothing else.
  int people_ = 0;
};

// ---- cashiers --------------------------------------------------------------------------------

template <class S>
class CashierTest : public Floor {
 protected:
  using DeskType = typename S::DeskT;
  using CashierType = std::conditional_t<std::is_same_v<S, Section1>, Cashier_Store1,
                      std::conditional_t<std::is_same_v<S, Section2A>, Cashier,
                      std::conditional_t<std::is_same_v<S, Section2B>, Cashier_Shopwick_Part2, Cashier_Shopwick_Part3>>>;

  /// The desk with its volume covering the cashier's spot behind it.
  DeskType* AddDesk() {
    eng::GameObject* go = Make("Desk", kDeskAt);
    // The volume reaches 2.3 to each side of the desk, so the spot at x -1.5 lies inside it; a
    // cashier on its spot would otherwise not be noticed by the desk.
    Volume(go, {0, 1, 0}, {4.6f, 2.4f, 1.6f});
    auto* desk = go->AddComponent<DeskType>();
    desk->cashierPos = eng::Ref<eng::GameObject>(Make("CashierPos", kCashierPos, go));
    // The spot is turned 90 degrees, which matches no section's facing (0 or 100), so a cashier
    // that merely copied its spot's rotation would fail the facing checks.
    desk->cashierPos->transform().SetEulerAngles({0, 90, 0});
    return desk;
  }
  /// A cashier as the scenes hold it: switched off until its unlock point opens it.
  CashierType* AddCashier() {
    eng::GameObject* go = Make("Cashier", kCashierStart);
    // Cashiers carry the shopkeeper's tag; the scene check at the end of the file refuses one
    // without it.
    go->tag = "Player";
    Volume(go, {0, 1, 0}, {0.8f, 2, 0.8f});
    go->AddComponent<eng::Rigidbody>();
    auto* agent = go->AddComponent<eng::NavMeshAgent>();
    agent->speed = 5;
    agent->acceleration = 30;
    // The agent may stop 0.3 short of its target, so a cashier that walked there is compared with
    // a loose tolerance.
    agent->stoppingDistance = 0.3f;
    agent->radius = 0.4f;
    auto* anim = go->AddComponent<eng::Animator>();
    auto* cashier = go->AddComponent<CashierType>();
    cashier->anim = eng::Ref<eng::Animator>(anim);
    // Switched off last, once all components are in place; the test decides when the walk begins.
    go->SetActive(false);
    return cashier;
  }
  // Turns the yaw into a direction on the floor: 0 degrees gives (0, 0, 1), and 100 degrees gives
  // about (0.98, 0, -0.17).
  static glm::vec3 FacingForward() {
    const float r = glm::radians(Facing<S>::degrees);
    return {std::sin(r), 0, std::cos(r)};
  }
};

using Sections = ::testing::Types<Section1, Section2A, Section2B, Section3>;
TYPED_TEST_SUITE(CashierTest, Sections);

TYPED_TEST(CashierTest, WalksOnceToTheDeskOnceSwitchedOnTurnsToItsFacingAndServes) {
  auto* desk = this->AddDesk();
  auto* cashier = this->AddCashier();
  // Two seconds would be enough to cover much of the way at speed 5, so standing still proves that
  // an inactive cashier does not walk.
  this->Simulate(2);
  EXPECT_LT(glm::distance(cashier->transform().Position(), kCashierStart), 1e-3f) << "switched off: it waits";
  EXPECT_FALSE(desk->player);

  cashier->gameObject().SetActive(true);
  this->Frames(10);
  EXPECT_TRUE(cashier->anim->GetBool("Run"));
  EXPECT_FALSE(cashier->AtDesk());
  // From (-8, 6) to (-1.5, -10) is about 17.3 units, roughly 3.5 s at full speed, so the limit of
  // 10 s leaves room for the path and for speeding up.
  ASSERT_TRUE(this->RunUntil([&] { return cashier->AtDesk(); }, 10)) << "a 17-unit walk at speed 5";
  // The test never sets the cashier's own cashierPos, so it must have found the spot through the
  // desk.
  EXPECT_EQ(cashier->cashierPos.get(), desk->cashierPos.get());
  glm::vec3 p = cashier->transform().Position();
  // Height is left out, because only the place on the floor matters for reaching the spot.
  EXPECT_LT(glm::distance(glm::vec3(p.x, 0, p.z), kCashierPos), 0.9f);
  EXPECT_FALSE(cashier->anim->GetBool("Run"));
  EXPECT_LT(glm::distance(cashier->transform().Forward(), this->FacingForward()), 1e-3f);
  // Arriving and being noticed are separate: the desk learns of its server from its volume, which
  // needs a few frames to report.
  this->Frames(3);
  EXPECT_TRUE(desk->player) << "standing in the desk's volume, the cashier is its server";
  // Five more seconds show that the cashier neither drifts out of the volume nor turns away again.
  this->Simulate(5);
  EXPECT_TRUE(desk->player);
  EXPECT_LT(glm::distance(cashier->transform().Forward(), this->FacingForward()), 1e-3f);
}

// A cashier whose spot is walled in would walk for ever; after 20 s it is put on its spot.
TYPED_TEST(CashierTest, ACashierThatCannotReachItsSpotIsPutThereAfterTwentySeconds) {
  auto* desk = this->AddDesk();
  eng::GameObject* wall = this->Make("Wall", kCashierPos);
  // The block reaches 1.5 to each side of the spot, so the nearest reachable floor is more than 1
  // unit away.
  wall->AddComponent<eng::NavObstacle>()->size = {3, 2, 3};
  // The obstacle was added after the floor was opened, so navigation is set up again to take it
  // in, before the cashier looks for a path.
  this->nav_->AfterSceneLoad(this->engine_);
  auto* cashier = this->AddCashier();
  cashier->gameObject().SetActive(true);
  // 19 s is just under the limit and the next 1.5 s pass it, at 20.5 s, so the test pins the
  // moment between the two.
  this->Simulate(19);
  EXPECT_FALSE(cashier->AtDesk());
  EXPECT_FALSE(desk->player);
  glm::vec3 p = cashier->transform().Position();
  EXPECT_GT(glm::distance(glm::vec3(p.x, 0, p.z), kCashierPos), 1.0f) << "its path ends short of the spot";
  this->Simulate(1.5);
  ASSERT_TRUE(cashier->AtDesk());
  p = cashier->transform().Position();
  // Placed, not walked, so the tolerance is 0.001 here instead of the 0.9 allowed after a walk.
  EXPECT_LT(glm::distance(glm::vec3(p.x, 0, p.z), kCashierPos), 1e-3f);
  EXPECT_FALSE(cashier->anim->GetBool("Run"));
  EXPECT_LT(glm::distance(cashier->transform().Forward(), this->FacingForward()), 1e-3f);
  // The agent must not pull the cashier back towards the end of its old path, and the desk still
  // has to notice a server that never walked into its volume.
  this->Simulate(3);
  EXPECT_TRUE(desk->player);
  p = cashier->transform().Position();
  EXPECT_LT(glm::distance(glm::vec3(p.x, 0, p.z), kCashierPos), 1e-3f) << "and it stays there";
}

// ---- doors and the fridge ------------------------------------------------------------------

class FixturesTest : public Floor {
 protected:
  /// A door pair at the origin whose right leaf's closed local X is 0.5, and its volume.
  DoorSliding* AddDoors(float duration = 0.5f) {
    eng::GameObject* go = Make("Doors", {0, 0, 0});
    Volume(go, {0, 1, 0}, {4, 2, 4});
    auto* door = go->AddComponent<DoorSliding>();
    // The leaves mirror each other about the door's centre, so a single distance describes both:
    // the right leaf at +x, the left at -x.
    door->doorR = eng::Ref<eng::GameObject>(Make("DoorR", {0.5f, 1, 0}, go));
    door->doorL = eng::Ref<eng::GameObject>(Make("DoorL", {-0.5f, 1, 0}, go));
    door->duration = duration;
    return door;
  }
  static float X(const eng::Ref<eng::GameObject>& leaf) { return leaf->transform().localPosition.x; }
};

TEST_F(FixturesTest, DoorsOpenToTwiceTheClosedPositionAndCloseBack) {
  auto* door = AddDoors();
  eng::GameObject* shopper = Person("Customer", {0, 0, 8});
  // Gives the door a moment to start and record the closed position before anybody walks in.
  Frames(2);
  EXPECT_FLOAT_EQ(door->initialXPos, 0.5f);
  EXPECT_FALSE(door->IsOpen());

  shopper->transform().SetPosition({0, 0, 0});
  // Enough for the trigger to report but far less than the 0.5 s slide, so the leaf must be caught
  // between 0.5 and 1.
  Frames(3);
  EXPECT_TRUE(door->IsOpen());
  EXPECT_GT(X(door->doorR), 0.5f);
  EXPECT_LT(X(door->doorR), 1.0f) << "the move takes its duration";
  // 0.6 s outlasts the 0.5 s slide; the leaf stops at 2 x 0.5 = 1.
  Simulate(0.6);
  EXPECT_NEAR(X(door->doorR), 1.0f, 1e-4f);
  EXPECT_NEAR(X(door->doorL), -1.0f, 1e-4f);
  Simulate(2);
  EXPECT_NEAR(X(door->doorR), 1.0f, 1e-4f) << "stays open while somebody is inside";

  shopper->transform().SetPosition({0, 0, 8});
  Frames(3);
  EXPECT_FALSE(door->IsOpen());
  Simulate(0.6);
  EXPECT_NEAR(X(door->doorR), 0.5f, 1e-4f);
  EXPECT_NEAR(X(door->doorL), -0.5f, 1e-4f);

  // Nobody else opens it: not an untagged body, not an item.
  eng::GameObject* crate = Person("Untagged", {0, 0, 0});
  Simulate(1);
  EXPECT_FALSE(door->IsOpen());
  EXPECT_NEAR(X(door->doorR), 0.5f, 1e-4f);
  // Taken out again, so that the opening that follows can be caused only by the shopkeeper.
  crate->transform().SetPosition({0, 0, 8});

  // The shopkeeper opens it too.
  Person("Player", {0, 0, 0});
  Simulate(1);
  EXPECT_NEAR(X(door->doorR), 1.0f, 1e-4f);
}

TEST_F(FixturesTest, TheSecondOfTwoCustomersOpensTheDoorsAgainWithinOnePhysicsStep) {
  auto* door = AddDoors();
  eng::GameObject* first = Person("Customer", {0, 0, 0});
  // At (1, 1) the second customer is well inside the volume, which reaches 2 units each way, and
  // it stays there when the first leaves.
  eng::GameObject* second = Person("Customer", {1, 0, 1});
  Simulate(1);
  ASSERT_NEAR(X(door->doorR), 1.0f, 1e-4f);
  first->transform().SetPosition({0, 0, 8});
  // The leave starts a close; the next physics step (0.02 s) sees the second one and reopens.
  Frames(3);
  EXPECT_TRUE(door->IsOpen());
  // The interrupted close must not win: after a second both leaves have to be fully open again,
  // not stuck partway.
  Simulate(1);
  EXPECT_NEAR(X(door->doorR), 1.0f, 1e-4f);
  EXPECT_NEAR(X(door->doorL), -1.0f, 1e-4f);
  // With the last customer gone the doors close normally, so the reopening has not left them held
  // open.
  second->transform().SetPosition({0, 0, 8});
  Simulate(1);
  EXPECT_NEAR(X(door->doorR), 0.5f, 1e-4f);
}

// A customer leaving through an exit inside the volume is destroyed there: no leave is reported.
TEST_F(FixturesTest, DoorsAndFridgeDoorCloseWhenTheLastOneInsideIsDestroyedThere) {
  auto* door = AddDoors();
  // The fridge door sits on the same object as the sliding doors and so shares their volume: one
  // destroyed customer tests both.
  auto* fridge = door->gameObject().AddComponent<FridgeDoorAnimation>();
  auto* anim = door->gameObject().AddComponent<eng::Animator>();
  fridge->anim = eng::Ref<eng::Animator>(anim);
  eng::GameObject* shopper = Person("Customer", {0, 0, 0});
  Simulate(1);
  ASSERT_NEAR(X(door->doorR), 1.0f, 1e-4f);
  ASSERT_TRUE(anim->GetBool("Open"));
  // The body vanishes while inside, so both doors have to notice its absence themselves; waiting
  // for a leave would keep them open for ever.
  engine_.Destroy(shopper);
  Simulate(1);
  EXPECT_FALSE(door->IsOpen());
  EXPECT_NEAR(X(door->doorR), 0.5f, 1e-4f);
  EXPECT_NEAR(X(door->doorL), -0.5f, 1e-4f);
  EXPECT_FALSE(anim->GetBool("Open"));
}

TEST_F(FixturesTest, TheFridgeDoorIsOpenWhileSomebodyIsNear) {
  eng::GameObject* go = Make("Fridge", {0, 0, 0});
  Volume(go, {0, 1, 0}, {3, 2, 3});
  auto* fridge = go->AddComponent<FridgeDoorAnimation>();
  auto* anim = go->AddComponent<eng::Animator>();
  fridge->anim = eng::Ref<eng::Animator>(anim);
  // Ten units from the first fridge, so that the two volumes do not overlap.
  eng::GameObject* bare = Make("BareFridge", {10, 0, 0});
  Volume(bare, {0, 1, 0}, {3, 2, 3});
  bare->AddComponent<FridgeDoorAnimation>();  // no animation: nothing to open, nothing breaks

  eng::GameObject* shopper = Person("Customer", {0, 0, 8});
  Frames(3);
  EXPECT_FALSE(anim->GetBool("Open"));
  shopper->transform().SetPosition({0, 0, 0});
  Frames(3);
  EXPECT_TRUE(anim->GetBool("Open"));
  shopper->transform().SetPosition({0, 0, 8});
  Frames(3);
  EXPECT_FALSE(anim->GetBool("Open"));
  // The shopkeeper starts inside the fridge without an animation, which runs its opening and
  // closing with nothing to drive, and only then walks to the real one.
  eng::GameObject* keeper = Person("Player", {10, 0, 0});
  Frames(3);
  keeper->transform().SetPosition({0, 0, 0});
  Frames(3);
  EXPECT_TRUE(anim->GetBool("Open"));

  // On screen the door leaf swings with the parameter: open to 100 degrees, then shut again.
  eng::GameObject* hinge = Make("Hinge", {-1, 0, -0.6f}, go);
  auto* swing = hinge->AddComponent<DoorSwing>();
  swing->anim = eng::Ref<eng::Animator>(anim);
  swing->openYaw = 100;
  // The parameter flips at once but the leaf takes time to swing, so the yaw is read after a
  // second, when it has reached 100.
  Simulate(1);
  EXPECT_FLOAT_EQ(swing->Yaw(), 100);
  EXPECT_NEAR(hinge->transform().EulerAngles().y, 100, 0.5f);
  keeper->transform().SetPosition({0, 0, 8});
  Simulate(1);
  EXPECT_FLOAT_EQ(swing->Yaw(), 0);
  // Compares directions instead of angles, since a closed leaf could read as 0 or as 360 degrees.
  EXPECT_NEAR(glm::distance(hinge->transform().Forward(), glm::vec3(0, 0, 1)), 0, 1e-4f);
}

TEST_F(FixturesTest, FoodDeliveredCallsItsHandlersInOrderAndNothingWithoutThem) {
  eng::GameObject* go = Make("Events", {0, 0, 0});
  auto* events = go->AddComponent<GameEvents>();
  // The hub is expected to be available as soon as the component is added, without a frame in
  // between.
  EXPECT_EQ(GameEvents::current(engine_), events);
  events->FoodDelivered();  // no subscriber: nothing happens
  std::vector<int> calls;
  // The returned value identifies this subscription and is needed to remove it; the second handler
  // is never removed, so its value is dropped.
  const auto a = events->SubscribeFoodDelivered([&] { calls.push_back(1); });
  events->SubscribeFoodDelivered([&] { calls.push_back(2); });
  events->FoodDelivered();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  // Removing the first handler must leave the second in place: the next call adds a single 2,
  // turning {1, 2} into {1, 2, 2}.
  events->UnsubscribeFoodDelivered(a);
  events->FoodDelivered();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

// ---- the scene check -----------------------------------------------------------------------

TEST_F(FixturesTest, TheSceneCheckRefusesCashiersThatCouldNotServeAndDoorsWithoutBothLeaves) {
  struct Case {
    const char* what;
    // A builder instead of a finished object, so each hierarchy is made only when its row runs.
    std::function<eng::GameObject*()> build;
    const char* says;  ///< part of the error, or nullptr when the check passes
  };
  auto cashier = [this](const char* tag, bool agent) {
    eng::GameObject* go = Make("Cashier", {0, 0, 0});
    go->tag = tag;
    if (agent) go->AddComponent<eng::NavMeshAgent>();
    go->AddComponent<Cashier_Shopwick_Part3>();
    // Left inactive, as scenes keep their cashiers; the check therefore has to look at inactive
    // objects too, or the faulty rows would pass.
    go->SetActive(false);
    return go;
  };
  auto doors = [this](bool right, bool left, bool same) {
    eng::GameObject* go = Make("Doors", {0, 0, 0});
    auto* d = go->AddComponent<DoorSliding>();
    eng::GameObject* r = Make("R", {0.5f, 0, 0}, go);
    if (right) d->doorR = eng::Ref<eng::GameObject>(r);
    // With same set, both references name the right leaf, a pair that is complete but could not
    // slide apart.
    if (left) d->doorL = eng::Ref<eng::GameObject>(same ? r : Make("L", {-0.5f, 0, 0}, go));
    go->SetActive(false);
    return go;
  };
  const Case cases[] = {
      {"a cashier as the scenes hold it", [&] { return cashier("Player", true); }, nullptr},
      {"an untagged cashier", [&] { return cashier("Untagged", true); }, "tagged \"Player\""},
      {"a cashier without an agent", [&] { return cashier("Player", false); }, "NavMeshAgent"},
      {"a door with both leaves", [&] { return doors(true, true, false); }, nullptr},
      {"a door without its left leaf", [&] { return doors(true, false, false); }, "doorR and doorL must both be set"},
      {"a door without its right leaf", [&] { return doors(false, true, false); }, "doorR and doorL must both be set"},
      {"a door whose leaves are one object", [&] { return doors(true, true, true); }, "the same object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The checks receive only this row's root, so objects left over from earlier rows do not
    // affect the result.
    eng::GameObject* root = Make("Root", {0, 0, 0});
    c.build()->transform().SetParent(&root->transform(), false);
    std::string error;
    // Each row holds either a cashier or a door, so the other check finds nothing to refuse. If
    // the cashier check fails, the door check is skipped and error keeps the cashier's message.
    const bool ok = CheckCashiers(engine_, {root}, &error) && CheckDoors(engine_, {root}, &error);
    if (c.says) {
      EXPECT_FALSE(ok);
      // Looks for a fragment, so the rest of the message can change without breaking the row.
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    } else {
      EXPECT_TRUE(ok) << error;
    }
  }
}

}  // namespace
