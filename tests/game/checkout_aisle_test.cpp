// Customers on their way to the counter get past others standing in the grocer's aisles.
#include <engine/navigation.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game_test_context.h"

namespace testing_game {
namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

constexpr float kFrame = 1.0f / 60.0f;

class CheckoutAisle : public GameTest {
 protected:
  // Opens `scene` from the loading screen; the store's walking surface, ready.
  eng::nav::NavWorld* OpenStore(const char* scene, const std::vector<const char*>& shown = {}) {
    LaunchIntoStore();
    std::string error;
    EXPECT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    for (const char* name : shown) {
      eng::GameObject* go = engine().FindIncludingInactive(name);
      EXPECT_NE(go, nullptr) << name;
      if (go) go->SetActive(true);
    }
    eng::NavigationSystem* nav = eng::Navigation(engine());
    if (!nav || !nav->World()) return nullptr;
    nav->World()->Update(kFrame);
    return nav->World();
  }
  // Walks `walker` towards `to` for at most 30 s; where it ends.
  static glm::vec3 WalkTo(eng::nav::NavWorld& world, eng::nav::AgentId walker, glm::vec3 to) {
    EXPECT_TRUE(world.SetDestination(walker, to));
    for (float t = 0; t < 30.0f && !world.GetAgent(walker).HasArrived(); t += kFrame) world.Update(kFrame);
    return world.GetAgent(walker).position;
  }
  static eng::nav::AgentParams Customer() {  // as the customer templates set it
    eng::nav::AgentParams customer;
    customer.radius = 0.4f;
    customer.speed = 5.5f;
    customer.acceleration = 24.0f;
    customer.stoppingDistance = 0.3f;
    return customer;
  }
};

TEST_F(CheckoutAisle, ACustomerLeavingTheMilkShelfGetsPastOneStandingAtTheNextPoint) {
  // The grocer with every shelf open. One customer stands at a milk shelf point; another, just
  // beside it on the shelf side, is sent to the counter's first queue spot. Avoidance used to
  // keep steering it between its neighbour and the shelf, and it never got anywhere.
  eng::nav::NavWorld* opened = OpenStore("Game", {"EggShelf", "BananaShelf", "MilkShelf"});
  ASSERT_NE(opened, nullptr);
  eng::nav::NavWorld& world = *opened;
  const eng::nav::AgentParams customer = Customer();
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
    const glm::vec3 at = WalkTo(world, walker, counter);
    EXPECT_LT(Flat(at, counter), 0.35f) << "from " << c.walker.x << "," << c.walker.z << " it stands at " << at.x
                                        << "," << at.z;
    world.RemoveAgent(standing);
    world.RemoveAgent(walker);
  }
}

TEST_F(CheckoutAisle, InTheThirdStoreTheWayToTheCounterPassesThoseQueuedAtTheLaterSpots) {
  // Customers stand at queue spots 1 to 3 while the front one comes round the desk's far end to
  // spot 0. With the later spots in a line along the desk there was no room between them and
  // the desk: it stood at the corner for good, and nobody was ever served.
  eng::nav::NavWorld* opened = OpenStore("Store_3");
  ASSERT_NE(opened, nullptr);
  eng::nav::NavWorld& world = *opened;
  const eng::nav::AgentParams customer = Customer();
  glm::vec3 spots[4];
  for (int i = 0; i < 4; ++i) {
    const eng::GameObject* spot = engine().Find("QueueSpot" + std::to_string(i));
    ASSERT_NE(spot, nullptr) << i;
    spots[i] = spot->transform().Position();
  }
  std::vector<eng::nav::AgentId> queued;
  for (int i = 1; i < 4; ++i) {
    queued.push_back(world.AddAgent(spots[i], customer));
    ASSERT_TRUE(world.SetDestination(queued.back(), spots[i]));
  }
  for (int i = 0; i < 60; ++i) world.Update(kFrame);
  for (const glm::vec3 from : {glm::vec3(-5.5f, 0, -6.9f), glm::vec3(-4.5f, 0, -3.0f), glm::vec3(2.0f, 0, -6.0f)}) {
    const eng::nav::AgentId walker = world.AddAgent(from, customer);
    const glm::vec3 at = WalkTo(world, walker, spots[0]);
    EXPECT_LT(Flat(at, spots[0]), 0.5f) << "from " << from.x << "," << from.z << " it stands at " << at.x << ","
                                         << at.z;
    world.RemoveAgent(walker);
  }
}

}  // namespace
}  // namespace testing_game
