// Joystick, walking and camera in the real store scenes.
#include <engine/animator.h>
#include <engine/navigation.h>

#include "core/StoreMenus.h"
#include "game_test_context.h"
#include "movement/Joystick.h"
#include "movement/PlayerController.h"

namespace testing_game {
namespace {

using game::Joystick;
using game::PlayerControllerBase;

class WalkTest : public GameTest {
 protected:
  void SetUp() override { LaunchIntoStore(); }
  PlayerControllerBase* Player() { return Find<PlayerControllerBase>(); }
  glm::vec3 PlayerPos() { return Player()->transform().Position(); }
  glm::vec2 Middle() { return {engine().screen().width / 2.0f, engine().screen().height / 2.0f}; }
  void Drag(glm::vec2 by, double seconds) {
    engine().input().PointerDown(Middle());
    Frames(1);
    engine().input().PointerMove(Middle() + by);
    Simulate(seconds);
  }
  void Release() {
    engine().input().PointerUp(engine().input().PointerPosition());
    Frames(1);
  }
};

TEST_F(WalkTest, ADragWalksAtFullSpeedWhateverTheKnobDistanceAndFacesTheWay) {
  const glm::vec3 start = PlayerPos();
  Drag({10, 0}, 0.5);  // a short drag walks as fast as a long one
  EXPECT_NEAR(PlayerPos().x - start.x, 17 * 0.5, 0.5);
  EXPECT_NEAR(PlayerPos().z, start.z, 1e-3);
  EXPECT_NEAR(Player()->FacingDegrees(), 90, 0.01);
  EXPECT_TRUE(Player()->anim->GetBool("Run"));
  Release();
  Frames(1);
  const glm::vec3 stopped = PlayerPos();
  Simulate(0.5);
  EXPECT_NEAR(glm::distance(PlayerPos(), stopped), 0, 1e-4) << "released: stands still";
  EXPECT_NEAR(Player()->FacingDegrees(), 90, 0.01) << "keeps its last facing";
  EXPECT_FALSE(Player()->anim->GetBool("Run"));
}

TEST_F(WalkTest, AOneSecondHoldWalksSeventeenUnitsAndTheReleaseFrameStops) {
  // The controller reads the stick in the frame the finger moved it: 60 frames held walk 60
  // frames' worth, and the frame the finger lifts already stands.
  const glm::vec3 start = PlayerPos();
  engine().input().PointerDown(Middle());
  Frames(1);  // the stick shows under the finger; the knob has not moved yet
  engine().input().PointerMove(Middle() + glm::vec2(100, 0));
  Frames(60);
  EXPECT_NEAR(PlayerPos().x - start.x, 17.0f, 1e-3);
  EXPECT_TRUE(Player()->anim->GetBool("Run"));
  engine().input().PointerUp(engine().input().PointerPosition());
  Frames(1);
  EXPECT_FALSE(Player()->anim->GetBool("Run")) << "false on the release frame";
  EXPECT_NEAR(PlayerPos().x - start.x, 17.0f, 1e-3) << "no step on the release frame";
}

TEST_F(WalkTest, WallsStopTheShopkeeperAndItSlidesAlongThem) {
  Drag({-100, 0}, 2.0);  // west wall at x = -15
  EXPECT_GT(PlayerPos().x, -15.0f);
  EXPECT_LT(PlayerPos().x, -13.5f);
  Release();
  const float z = PlayerPos().z;
  Drag({-100, 100}, 0.5);  // diagonal into the wall: slides north
  EXPECT_GT(PlayerPos().z, z + 4);
  EXPECT_GT(PlayerPos().x, -15.0f);
  Release();
}

TEST_F(WalkTest, ShelvesAreSolid) {
  Player()->transform().SetPosition({0, 0, 2});
  Drag({0, 100}, 1.0);  // ShelfRowA spans z 5.25..6.75
  EXPECT_LT(PlayerPos().z, 5.25f);
  Release();
}

TEST_F(WalkTest, JoystickShowsOnOpenScreenOnlyAndHidesOnRelease) {
  auto* joy = Find<Joystick>();
  ASSERT_NE(joy, nullptr);
  EXPECT_FALSE(joy->center->gameObject().ActiveSelf()) << "hidden until the first touch";
  // A touch on a HUD control (layer 5) does not show the stick.
  auto* store = engine().Find("MoneyPanel")->GetComponent<eng::RectTransform>();
  const glm::vec4 r = store->ScreenRect();
  engine().input().PointerDown({r.x + r.z / 2, r.y + r.w / 2});
  Frames(1);
  EXPECT_FALSE(joy->center->gameObject().ActiveSelf());
  engine().input().PointerUp({r.x + r.z / 2, r.y + r.w / 2});
  Frames(2);

  engine().input().PointerDown(Middle());
  Frames(1);
  EXPECT_TRUE(joy->center->gameObject().ActiveSelf());
  EXPECT_EQ(joy->center->Position(), Middle());
  // Far beyond the reach: the base trails so the knob is at the rim under the finger.
  engine().input().PointerMove(Middle() + glm::vec2(0, 300));
  Frames(1);
  const float reach = joy->center->ScreenRect().z * joy->range;  // the drawn width, in pixels
  EXPECT_NEAR(glm::distance(joy->knob->Position(), Middle() + glm::vec2(0, 300)), 0, 1e-3);
  EXPECT_NEAR(glm::distance(joy->knob->Position(), joy->center->Position()), reach, 1e-3);
  EXPECT_NEAR(joy->direction.y, 1, 1e-5);
  // Knob back exactly on the base: no direction.
  engine().input().PointerMove(joy->center->Position());
  Frames(1);
  EXPECT_EQ(joy->direction, glm::vec2(0));
  engine().input().PointerUp(Middle());
  Frames(1);
  EXPECT_FALSE(joy->center->gameObject().ActiveSelf());
  EXPECT_EQ(joy->direction, glm::vec2(0));
}

TEST_F(WalkTest, AFixedJoystickKeepsItsBase) {
  auto* joy = Find<Joystick>();
  joy->fixedJoystick = true;
  engine().input().PointerDown(Middle());
  Frames(1);
  engine().input().PointerMove(Middle() + glm::vec2(300, 0));
  Frames(1);
  EXPECT_EQ(joy->center->Position(), Middle());
  EXPECT_NEAR(joy->knob->Position().x - Middle().x, joy->center->ScreenRect().z * joy->range, 1e-3);
}

// The reach is the base's drawn width x range in screen pixels, whatever the HUD scale: the
// 260-unit base at range 0.5 reaches 65 px at 540x960 (scale 0.5) and 130 px at 1080x1920.
// 100 px right then 100 px up: at 65 px the base trails the first move and the knob is pulled
// back on the second (33.0 deg); at 130 px both moves stay inside the reach (45 deg).
TEST_F(WalkTest, JoystickReachIsTheDrawnWidthInScreenPixels) {
  struct Case {
    int width, height;
    float reach, facing;
  };
  for (const Case& c : {Case{540, 960, 65, 33.0f}, Case{1080, 1920, 130, 45.0f}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine().screen().SetSize(c.width, c.height);
    auto* joy = Find<Joystick>();
    engine().input().PointerDown(Middle());
    Frames(1);
    engine().input().PointerMove(Middle() + glm::vec2(100, 0));
    Frames(1);
    engine().input().PointerMove(Middle() + glm::vec2(100, 100));
    Frames(2);
    EXPECT_NEAR(glm::distance(joy->knob->Position(), joy->center->Position()),
                std::min(c.reach, std::sqrt(2.0f) * 100), 1e-3);
    EXPECT_NEAR(glm::degrees(std::atan2(joy->direction.x, joy->direction.y)), c.facing, 0.05);
    EXPECT_NEAR(Player()->FacingDegrees(), c.facing, 0.05);
    Release();
  }
}

// On a desktop the walking keys are a second way into the same movement: full speed, diagonals
// not faster, and the joystick wins while it is in use.
TEST_F(WalkTest, WalkingKeysMoveTheShopkeeperLikeTheStick) {
  const char kArrowUp = eng::Input::kUp, kArrowLeft = eng::Input::kLeft;
  struct Case {
    std::vector<char> keys;
    glm::vec2 way;  // expected unit direction on the ground (x, z)
  };
  const Case cases[] = {{{'D'}, {1, 0}},
                        {{kArrowLeft}, {-1, 0}},
                        {{'W', 'D'}, glm::normalize(glm::vec2(1, 1))},
                        {{kArrowUp, 'S'}, {0, 0}}};  // opposite keys cancel
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.keys.front()));
    Player()->transform().SetPosition({0, 0, -4});
    Frames(1);
    const glm::vec3 start = PlayerPos();
    engine().input().SetKeysHeld(c.keys);
    Simulate(0.25);
    engine().input().SetKeysHeld(std::vector<char>{});
    Frames(1);
    const glm::vec3 moved = PlayerPos() - start;
    EXPECT_NEAR(moved.x, 17 * 0.25 * c.way.x, 0.35);
    EXPECT_NEAR(moved.z, 17 * 0.25 * c.way.y, 0.35);
  }
  // Keys held while the stick is pushed: the stick's direction counts.
  Player()->transform().SetPosition({0, 0, -4});
  engine().input().SetKeysHeld(std::vector<char>{'A'});
  Drag({0, 100}, 0.25);
  EXPECT_NEAR(Player()->FacingDegrees(), 0, 0.01) << "north, as the stick says";
  Release();
  engine().input().SetKeysHeld(std::vector<char>{});
}

TEST_F(WalkTest, EachStoreKeepsItsOwnSpeedKey) {
  EXPECT_FLOAT_EQ(prefs().GetFloat("speed1", 0), 17);
  // The speed boost on the HUD writes every store's key at 17 when the store starts.
  EXPECT_FLOAT_EQ(prefs().GetFloat("speed2", 0), 17);
  Find<game::PlayerController_Store1>()->SetAndSaveSpeed(19);
  EXPECT_FLOAT_EQ(prefs().GetFloat("speed1", 0), 19);
  engine().LoadScene("Store_2");
  Frames(2);
  EXPECT_FLOAT_EQ(prefs().GetFloat("speed2", 0), 17) << "store 1's 19 is not store 2's";
  EXPECT_FLOAT_EQ(Find<PlayerControllerBase>()->speed, 17);
  engine().LoadScene("Game");
  Frames(2);
  EXPECT_FLOAT_EQ(Find<PlayerControllerBase>()->speed, 19);
}

TEST_F(WalkTest, SidePosPushesThroughTheMoverTwiceFiveUnits) {
  const glm::vec3 start = PlayerPos();
  Player()->SidePos();
  Player()->SidePos();
  EXPECT_NEAR(PlayerPos().x - start.x, 5, 1e-3);
  Player()->transform().SetPosition({13, 0, -8});
  Player()->SidePos();
  EXPECT_LT(PlayerPos().x, 15.0f) << "never through the wall";
}

TEST_F(WalkTest, TheCameraFollowsWithSmoothing) {
  auto* cam = Find<game::CameraFollow>();
  ASSERT_NE(cam, nullptr);
  Simulate(2);
  const glm::vec3 goal = PlayerPos() + glm::vec3(0, cam->height, -cam->distance);
  EXPECT_NEAR(glm::distance(cam->transform().Position(), goal), 0, 0.05);
  const glm::quat rot = cam->transform().Rotation();
  Drag({100, 0}, 0.05);
  EXPECT_LT(cam->transform().Position().x, PlayerPos().x) << "lags behind";
  EXPECT_EQ(cam->transform().Rotation(), rot) << "rotation never changes";
  Release();
}

}  // namespace
}  // namespace testing_game

namespace testing_game {
namespace {

TEST_F(GameTest, CustomersSeeTheShopkeeperAsAnAgentToWalkAround) {
  LaunchIntoStore();
  Simulate(4);  // the first customers are out
  auto* nav = eng::Navigation(engine());
  ASSERT_TRUE(nav && nav->World());
  const int customers = int(engine().FindObjectsOfType<eng::NavMeshAgent>().size());
  EXPECT_EQ(nav->World()->AgentCount(), customers + 1);
  // A reload bakes a new surface: the shopkeeper joins it again, once.
  engine().LoadScene(engine().ActiveSceneName());
  Frames(2);
  EXPECT_EQ(eng::Navigation(engine())->World()->AgentCount(),
            int(engine().FindObjectsOfType<eng::NavMeshAgent>().size()) + 1);
}

}  // namespace
}  // namespace testing_game
