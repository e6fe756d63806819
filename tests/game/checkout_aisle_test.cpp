// Customers on their way to the counter get past others standing in the grocer's aisles.
#include <engine/navigation.h>

#include <string>

#include <glm/geometric.hpp>

#include "game_test_context.h"

namespace testing_game {
namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class CheckoutAisle : public GameTest {};

TEST_F(CheckoutAisle, ACustomerLeavingTheMilkShelfGetsPastOneStandingAtTheNextPoint) {
  // The grocer with every shelf open. One customer stands at a milk shelf point; another, just
  // beside it on the shelf side, is sent to the counter's first queue spot. Avoidance used to
  // keep steering it between its neighbour and the shelf, and it never got anywhere.
  LaunchIntoStore();
  std::string error;
  ASSERT_TRUE(engine().LoadSceneImmediate("Game", &error)) << error;
  for (const char* shelf : {"EggShelf", "BananaShelf", "MilkShelf"}) {
    eng::GameObject* go = engine().FindIncludingInactive(shelf);
    ASSERT_NE(go, nullptr) << shelf;
    go->SetActive(true);
  }
  eng::NavigationSystem* nav = eng::Navigation(engine());
  ASSERT_TRUE(nav && nav->World());
  eng::nav::NavWorld& world = *nav->World();
  constexpr float kFrame = 1.0f / 60.0f;
  world.Update(kFrame);

  eng::nav::AgentParams customer;  // as the customer templates set it
  customer.radius = 0.4f;
  customer.speed = 5.5f;
  customer.acceleration = 24.0f;
  customer.stoppingDistance = 0.3f;
  struct Case {
    glm::vec3 standing, walker;
  };
  const Case cases[] = {
      {{0.26f, 0, 16.05f}, {-0.91f, 0, 16.34f}},  // where the jam was met
      {{0.0f, 0, 16.2f}, {-2.5f, 0, 16.2f}},      // from the next point along
      {{0.0f, 0, 16.2f}, {1.0f, 0, 16.4f}},
  };
  const eng::GameObject* spot = engine().Find("QueueSpot0");
  ASSERT_NE(spot, nullptr);
  const glm::vec3 counter = spot->transform().Position();
  for (const Case& c : cases) {
    const eng::nav::AgentId standing = world.AddAgent(c.standing, customer);
    const eng::nav::AgentId walker = world.AddAgent(c.walker, customer);
    ASSERT_TRUE(world.SetDestination(standing, c.standing));
    for (int i = 0; i < 30; ++i) world.Update(kFrame);
    ASSERT_TRUE(world.SetDestination(walker, counter));
    for (float t = 0; t < 30.0f && !world.GetAgent(walker).HasArrived(); t += kFrame) world.Update(kFrame);
    const glm::vec3 at = world.GetAgent(walker).position;
    EXPECT_LT(Flat(at, counter), 0.35f) << "from " << c.walker.x << "," << c.walker.z << " it stands at " << at.x
                                        << "," << at.z;
    world.RemoveAgent(standing);
    world.RemoveAgent(walker);
  }
}

}  // namespace
}  // namespace testing_game
