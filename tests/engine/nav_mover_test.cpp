// The character mover on the scene's walkable surface: a mover standing still reads its floor
// again once the tiles under it were rebuilt.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/navigation.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(NavMover, AStandingMoverFollowsTheSurfaceOnceTheTilesUnderItAreRebuilt) {
  eng::Engine engine;
  auto nav = std::make_shared<eng::NavigationSystem>();
  engine.AddSystem(nav);
  eng::GameObject* floor = engine.CreateObject("floor");
  floor->transform().localPosition = {0, -0.5f, 0};
  floor->AddComponent<eng::NavSurface>()->size = {20, 1, 20};
  nav->AfterSceneLoad(engine);
  ASSERT_NE(nav->World(), nullptr);

  // A crate dropped after the bake takes the ground from under the spot (and a radius round it).
  eng::GameObject* crate = engine.CreateObject("crate");
  crate->SetActive(false);  // it joins the surface with its size when switched on
  crate->transform().localPosition = {0, 1, 0};
  crate->AddComponent<eng::NavObstacle>()->size = {6, 2, 6};
  crate->SetActive(true);
  engine.Tick(kFrame);  // the tiles are rebuilt in the frame's navigation step

  eng::GameObject* keeper = engine.CreateObject("keeper");
  keeper->transform().localPosition = {0, 0.5f, 0};
  auto* mover = keeper->AddComponent<eng::CharacterMover>();
  const glm::vec3 gravity{0, -0.1f, 0};
  for (int i = 0; i < 3; ++i) {
    engine.Tick(kFrame);
    mover->Move(gravity);
  }
  // No ground below: it keeps its height, as off the surface it has nothing to land on.
  EXPECT_FLOAT_EQ(keeper->transform().Position().y, 0.5f);

  crate->SetActive(false);
  for (int i = 0; i < 10; ++i) {
    engine.Tick(kFrame);
    mover->Move(gravity);
  }
  EXPECT_FLOAT_EQ(keeper->transform().Position().y, 0.0f) << "lands on the floor that came back";
  EXPECT_TRUE(mover->IsGrounded());
}

}  // namespace
