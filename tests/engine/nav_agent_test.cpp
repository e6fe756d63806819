// Crowd agents: walking to a destination, arriving for real, halting, queues that settle,
// unreachable and impossible destinations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/nav/nav_world.h"

namespace eng::nav {
namespace {

// Drives agents through the nav world's public calls in simulated time: a test adds agents, gives
// them destinations, steps frames of 1/60 s and checks the states it reads back. The fixture
// builds a fresh walled floor for each of its tests, while the NavCrowd tests build their own
// world and step it by hand. Frames pass when a test calls Update, directly or through RunUntil,
// so a check straight after Warp or SetStopped demands an effect without a frame. An AgentState
// held in a local is a snapshot and must be read again after stepping. Many limits assume a body
// radius of 0.5 m and a speed of 3.5 m/s.
constexpr float kFrame = 1.0f / 60.0f;

// Compares exactly, with no tolerance: a settled or halted agent must report a true zero, not a
// small leftover drift.
bool Still(const AgentState& s) { return s.velocity == glm::vec3(0.0f); }
// Distance on the ground plane. Height is dropped, so a target given slightly above the floor does
// not count as a miss.
float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec3(a.x - b.x, 0, a.z - b.z)); }

// 30x40 floor at y = 0 with walls, a shelf in the middle and a closed room in the north-east
// corner (x 8..14.6, z 12..19.6, walls 0.4 thick all round).
class NavAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each box is a centre and half extents: -0.25 + 0.25 puts the floor's top at y = 0, and 15
    // and 20 give the 30x40 size.
    const std::vector<NavBox> floors{{{0, -0.25f, 0}, {15, 0.25f, 20}}};
    // The last two boxes close the room together with the outer walls. Their outer faces are at x
    // = 7.8 - 0.2 = 7.6 and z = 11.8 - 0.2 = 11.6, the numbers the unreachable-destination test
    // relies on.
    const std::vector<NavBox> obstacles{
        {{14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},  {{-14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},
        {{0, 1.5f, 19.8f}, {15, 1.5f, 0.2f}},  {{0, 1.5f, -19.8f}, {15, 1.5f, 0.2f}},
        {{0, 1.0f, 0}, {1, 1.0f, 3}},                                           // shelf
        {{7.8f, 1.5f, 15.8f}, {0.2f, 1.5f, 4}}, {{11.2f, 1.5f, 11.8f}, {3.6f, 1.5f, 0.2f}},  // room
    };
    std::string error;
    world = NavWorld::Build(floors, obstacles, {}, &error);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use world without
    // checking it.
    ASSERT_TRUE(world) << error;
  }

  // Steps frames until `done` holds or `seconds` run out; returns the seconds it took.
  float RunUntil(float seconds, const std::function<bool()>& done) {
    float t = 0;
    // `done` is asked before each step, so a condition that already holds costs no frame and
    // returns 0. It is not asked again once time is up, so a result below `seconds` means it held,
    // and callers that need certainty check the state afterwards.
    while (t < seconds && !done()) {
      world->Update(kFrame);
      t += kFrame;
    }
    return t;
  }
  // A condition that stays false turns RunUntil into a plain wait.
  void Run(float seconds) { RunUntil(seconds, [] { return false; }); }

  std::unique_ptr<NavWorld> world;
};

// An agent without an errand counts as arrived with zero distance left, so code that waits for
// arrival does not hang on it. The requested height of 1.0 is dropped to the floor, and a spot
// with no floor near it yields an invalid id.
TEST_F(NavAgentTest, NewAgentStandsOnTheFloorAndAlreadyPassesTheArrivalTest) {
  const AgentId id = world->AddAgent({-5, 1.0f, -5}, {});
  ASSERT_TRUE(id.IsValid());
  const AgentState s = world->GetAgent(id);
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.position, glm::vec3(-5, 0, -5));
  EXPECT_FALSE(s.hasPath);
  EXPECT_EQ(s.remainingDistance, 0.0f);
  EXPECT_TRUE(s.HasArrived());
  EXPECT_FALSE(world->AddAgent({100, 0, 100}, {}).IsValid()) << "nowhere near the floor";
}

TEST_F(NavAgentTest, WalksRoundTheShelfAndArrivesWithVelocityExactlyZero) {
  // Both cases share one world, so the agent is removed at the end of each pass to keep it out of
  // the next one's way.
  for (float stopping : {0.0f, 1.5f}) {
    AgentParams params;
    params.stoppingDistance = stopping;
    const AgentId id = world->AddAgent({0, 0, -8}, params);
    const glm::vec3 target{0, 0, 8};
    ASSERT_TRUE(world->SetDestination(id, target));
    AgentState s = world->GetAgent(id);
    // No frame has run yet, so the request is still waiting. The distance has to read infinite
    // here: a zero would look like an arrival before the walk began.
    EXPECT_TRUE(s.pathPending);
    EXPECT_FALSE(s.HasArrived());
    EXPECT_TRUE(std::isinf(s.remainingDistance)) << "unknown while pending";

    RunUntil(1.0f, [&] { return !world->GetAgent(id).pathPending; });
    s = world->GetAgent(id);
    ASSERT_FALSE(s.pathPending) << "path ready within a few frames";
    EXPECT_TRUE(s.hasPath);
    EXPECT_FALSE(s.pathPartial);
    // With the shelf's corners kept 0.5 m away, the route is (0,-8), (1.5,-3), (1.5,3), (0,8):
    // 5.22 + 6 + 5.22 = 16.44 m, against 16 m straight through the shelf.
    EXPECT_GT(s.remainingDistance, 16.3f) << "measured round the shelf, not straight";
    EXPECT_LT(s.remainingDistance, 18.0f);

    const float took = RunUntil(15.0f, [&] { return world->GetAgent(id).HasArrived(); });
    s = world->GetAgent(id);
    ASSERT_TRUE(s.HasArrived()) << "stopping " << stopping;
    EXPECT_TRUE(Still(s));
    EXPECT_LE(s.remainingDistance, stopping);
    // The last leg is straight and longer than 1.5 m, so the distance left along the path equals
    // the flat distance, and the agent should stand `stopping` metres short of the target.
    EXPECT_NEAR(Flat(s.position, target), stopping, 0.03f);
    EXPECT_EQ(s.position.y, 0.0f);
    // 17 m at 3.5 m/s is about 4.9 s; the extra 2 s cover planning, speeding up and braking.
    EXPECT_LT(took, 17.0f / 3.5f + 2.0f) << "walks at about its speed";

    // Stays put and keeps reading arrived.
    const glm::vec3 at = s.position;
    Run(1.0f);
    s = world->GetAgent(id);
    EXPECT_TRUE(s.HasArrived());
    EXPECT_EQ(s.position, at);
    world->RemoveAgent(id);
  }
}

TEST_F(NavAgentTest, UnreachableDestinationWalksToTheNearestPointAndGivesUp) {
  const AgentId id = world->AddAgent({5, 0, 5}, {});
  const glm::vec3 insideRoom{11, 0, 16};
  // The call succeeds because the point itself lies on walkable floor. That no route leads there
  // shows up later, as pathPartial.
  ASSERT_TRUE(world->SetDestination(id, insideRoom)) << "walkable, just not reachable";
  RunUntil(20.0f, [&] { return world->GetAgent(id).HasArrived(); });
  const AgentState s = world->GetAgent(id);
  ASSERT_TRUE(s.HasArrived());
  EXPECT_TRUE(s.pathPartial);
  EXPECT_TRUE(Still(s));
  // Outside means west of the room's west wall or south of its south wall; either one is enough.
  EXPECT_TRUE(s.position.x < 7.6f || s.position.z < 11.6f) << "outside the room";
  // Standing 0.5 m off the west wall puts the agent at x = 7.1, 3.9 m from the target; off the
  // south wall it is z = 11.1, 4.9 m away. Both fit under 5.3.
  EXPECT_LT(Flat(s.position, insideRoom), 5.3f) << "as near as it gets, right outside the room";
  // The state goes on reporting the point that was asked for, not the end of the partial path.
  EXPECT_NEAR(s.destination.x, insideRoom.x, 0.05f);
}

TEST_F(NavAgentTest, SpotsAtTheSurfaceEdgeAreReachedAtFullPace) {
  // A pick spot beside the shelf lies on the edge of the walkable surface.
  const AgentId id = world->AddAgent({6, 0, 0}, {});
  ASSERT_TRUE(world->SetDestination(id, {1.0f, 0, 0}));
  float took = RunUntil(5.0f, [&] { return world->GetAgent(id).HasArrived(); });
  EXPECT_TRUE(world->GetAgent(id).HasArrived());
  // The limit is about 1.26 s of walking plus 0.8 s, or 2.06 s. An agent that slowed down early to
  // home in on an edge point would overrun it.
  EXPECT_LT(took, 4.4f / 3.5f + 0.8f) << "no crawl near the shelf";

  // The way is shut while it walks: it re-plans, walks up to the new wall and stops there.
  ASSERT_TRUE(world->SetDestination(id, {6, 0, 16}));
  // Half a second covers at most 1.75 m, so the agent is under way but still far south of the wall
  // about to appear at z = 9.
  Run(0.5f);
  // The box spans x from -15 to 15, the whole width of the floor, so there is no way round and the
  // new plan can only be partial.
  world->AddObstacle({{0, 1.5f, 9}, {15, 1.5f, 0.2f}});
  RunUntil(6.0f, [&] { return world->GetAgent(id).HasArrived(); });
  const AgentState s = world->GetAgent(id);
  EXPECT_TRUE(s.HasArrived());
  EXPECT_TRUE(s.pathPartial);
  // The wall's near face is at 9 - 0.2 = 8.8, and a body radius of 0.5 leaves the centre at 8.3.
  EXPECT_NEAR(s.position.z, 9 - 0.2f - 0.5f, 0.15f);
}

TEST_F(NavAgentTest, DestinationOffTheSurfaceIsRefusedAndKeepsTheOldPath) {
  const AgentId id = world->AddAgent({-5, 0, -5}, {});
  ASSERT_TRUE(world->SetDestination(id, {-5, 0, 5}));
  Run(0.5f);
  // Three kinds of refusal: beyond the floor, too high above it, and a default id that names no
  // agent. None of them may disturb the plan already being walked.
  EXPECT_FALSE(world->SetDestination(id, {100, 0, 100}));
  EXPECT_FALSE(world->SetDestination(id, {0, 30, 0})) << "far above the store";
  EXPECT_FALSE(world->SetDestination(AgentId{}, {0, 0, 0}));
  const AgentState s = world->GetAgent(id);
  // A refused request must not leave the agent waiting for a path that will not come.
  EXPECT_FALSE(s.pathPending);
  EXPECT_NEAR(s.destination.z, 5, 0.05f) << "the earlier request still stands";
  RunUntil(10.0f, [&] { return world->GetAgent(id).HasArrived(); });
  EXPECT_NEAR(world->GetAgent(id).position.z, 5, 0.05f);
}

TEST_F(NavAgentTest, HaltStopsAtOnceKeepsThePathAndResumes) {
  const AgentId id = world->AddAgent({-10, 0, -10}, {});
  ASSERT_TRUE(world->SetDestination(id, {-10, 0, 10}));
  Run(1.0f);
  world->SetStopped(id, true);
  // Read before any Update: halting has to zero the velocity in the call itself, while the path is
  // kept for resuming.
  AgentState s = world->GetAgent(id);
  EXPECT_TRUE(s.isStopped);
  EXPECT_TRUE(Still(s)) << "zero at once";
  EXPECT_TRUE(s.hasPath);
  const glm::vec3 at = s.position;
  Run(1.0f);
  s = world->GetAgent(id);
  // Compared exactly, since a halted agent may not creep at all.
  EXPECT_EQ(s.position, at);
  EXPECT_TRUE(Still(s));
  // The route is 20 m and one second covers at most 3.5 m, so well over 10 m must remain. Standing
  // still with distance left is not an arrival.
  EXPECT_GT(s.remainingDistance, 10.0f);
  EXPECT_FALSE(s.HasArrived());

  // A new destination while halted is planned but not walked; halt stays on.
  ASSERT_TRUE(world->SetDestination(id, {-10, 0, 12}));
  Run(0.5f);
  s = world->GetAgent(id);
  EXPECT_FALSE(s.pathPending);
  EXPECT_TRUE(s.isStopped);
  EXPECT_EQ(s.position, at);

  // Clearing the halt is enough to set off: the path planned meanwhile is used, and no new
  // SetDestination is needed.
  world->SetStopped(id, false);
  RunUntil(10.0f, [&] { return world->GetAgent(id).HasArrived(); });
  EXPECT_NEAR(world->GetAgent(id).position.z, 12, 0.05f);
}

TEST_F(NavAgentTest, QueueSpotsSideBySideAllSettle) {
  // Five customers from scattered places to a queue along x with spots 1.2 apart, the kind of
  // line that forms at a counter; then the line moves up one spot.
  std::vector<AgentId> ids;
  std::vector<glm::vec3> spots;
  const glm::vec3 starts[] = {{-12, 0, -15}, {10, 0, -15}, {-12, 0, 15}, {3, 0, 8}, {-6, 0, -3}};
  for (int i = 0; i < 5; ++i) {
    ids.push_back(world->AddAgent(starts[i], {}));
    // Spots run from x = -6 to -1.2. At 1.2 m apart, bodies 1 m wide have just 0.2 m between them,
    // so settling must work with close neighbours.
    spots.push_back({-6.0f + 1.2f * static_cast<float>(i), 0, -10});
  }
  for (int round = 0; round < 2; ++round) {
    // Everyone gets a destination before the next frame runs. In the second round each agent but
    // the first is sent to the spot its neighbour is just leaving.
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(world->SetDestination(ids[i], spots[i]));
    auto allArrived = [&] {
      for (AgentId id : ids)
        if (!world->GetAgent(id).HasArrived()) return false;
      return true;
    };
    RunUntil(20.0f, allArrived);
    ASSERT_TRUE(allArrived()) << "round " << round;
    for (size_t i = 0; i < ids.size(); ++i) {
      const AgentState s = world->GetAgent(ids[i]);
      EXPECT_LT(Flat(s.position, spots[i]), 0.05f) << "agent " << i << " round " << round;
      EXPECT_TRUE(Still(s));
    }
    // Arrival must hold: neighbours nudging each other out of place afterwards would fail the
    // check below.
    Run(1.0f);
    EXPECT_TRUE(allArrived()) << "still settled a second later";
    // Moves the line up for the next round: -6 becomes -7.2, -4.8 becomes -6, and so on.
    for (glm::vec3& spot : spots) spot.x -= 1.2f;
  }
}

// The spots are 0.5 m apart while two bodies need 1 m, so both agents cannot stand on their marks.
// Arrival must still be reported rather than having them shove each other for ever, and the 0.8 m
// limit allows a slight overlap.
TEST_F(NavAgentTest, AgentsSentToOverlappingSpotsStillSettle) {
  const AgentId a = world->AddAgent({-8, 0, -8}, {});
  const AgentId b = world->AddAgent({8, 0, -8}, {});
  ASSERT_TRUE(world->SetDestination(a, {0, 0, -8}));
  ASSERT_TRUE(world->SetDestination(b, {0.5f, 0, -8}));
  RunUntil(15.0f, [&] { return world->GetAgent(a).HasArrived() && world->GetAgent(b).HasArrived(); });
  const AgentState sa = world->GetAgent(a), sb = world->GetAgent(b);
  EXPECT_TRUE(sa.HasArrived());
  EXPECT_TRUE(sb.HasArrived());
  EXPECT_GT(Flat(sa.position, sb.position), 0.8f) << "they do not end up inside each other";
}

TEST_F(NavAgentTest, WarpMovesAtOnceAndClearsThePath) {
  const AgentId id = world->AddAgent({-10, 0, -10}, {});
  ASSERT_TRUE(world->SetDestination(id, {10, 0, -10}));
  Run(0.5f);
  world->Warp(id, {5, 0.2f, 5});
  // Read before any frame: the warp itself must snap the height of 0.2 to the floor, drop the path
  // and zero the velocity.
  AgentState s = world->GetAgent(id);
  EXPECT_NEAR(Flat(s.position, {5, 0, 5}), 0, 1e-3f);
  EXPECT_EQ(s.position.y, 0.0f);
  EXPECT_FALSE(s.hasPath);
  EXPECT_TRUE(Still(s));
  // If anything of the old errand survived the warp, the agent would start walking towards x = 10
  // during this half second.
  Run(0.5f);
  EXPECT_NEAR(Flat(world->GetAgent(id).position, {5, 0, 5}), 0, 1e-3f);
  world->Warp(id, {100, 0, 100});  // nowhere: ignored
  EXPECT_NEAR(Flat(world->GetAgent(id).position, {5, 0, 5}), 0, 1e-3f);
}

TEST_F(NavAgentTest, RemovedIdsStayDeadWhenTheSlotIsReused) {
  const AgentId first = world->AddAgent({0, 0, -10}, {});
  world->RemoveAgent(first);
  const AgentId second = world->AddAgent({0, 0, -12}, {});
  ASSERT_TRUE(second.IsValid());
  // A stale id must not match the agent added after it, or a late call from an old owner would
  // steer or remove a stranger.
  EXPECT_NE(first, second);
  EXPECT_FALSE(world->GetAgent(first).valid);
  EXPECT_FALSE(world->SetDestination(first, {0, 0, -5}));
  world->RemoveAgent(first);  // no effect on the new one
  EXPECT_TRUE(world->GetAgent(second).valid);
  EXPECT_EQ(world->AgentCount(), 1);
}

TEST_F(NavAgentTest, ObstacleDroppedOnAnAgentPutsItBackOnTheGround) {
  const AgentId id = world->AddAgent({-8, 0, 8}, {});
  // The box reaches 0.6 m from its centre and a body needs 0.5 m more, so the nearest standing
  // place is 1.1 m away. That is why the check below asks for more than 1 m.
  world->AddObstacle({{-8, 1, 8}, {0.6f, 1, 0.6f}});
  Run(0.2f);
  const AgentState s = world->GetAgent(id);
  ASSERT_TRUE(s.valid);
  EXPECT_GT(Flat(s.position, {-8, 0, 8}), 1.0f) << "moved off the new shelf";
  // The agent must also be usable after being moved: a new errand has to plan from its new place.
  ASSERT_TRUE(world->SetDestination(id, {-8, 0, 12}));
  RunUntil(10.0f, [&] { return world->GetAgent(id).HasArrived(); });
  EXPECT_NEAR(world->GetAgent(id).position.z, 12, 0.05f);
}

TEST_F(NavAgentTest, AStandingCrowdWakesForAnObstacleAndForANewErrand) {
  // Both arrived long ago and a shopkeeper stands still beside them: nothing in the crowd moves.
  const AgentId first = world->AddAgent({-8, 0, 4}, {});
  const AgentId second = world->AddAgent({-8, 0, 8}, {});
  const AgentId keeper = world->AddAgent({-4, 0, 6}, {});
  ASSERT_TRUE(world->SetDestination(first, {-10, 0, 4}));
  ASSERT_TRUE(world->SetDestination(second, {-10, 0, 8}));
  RunUntil(10.0f, [&] { return world->GetAgent(first).HasArrived() && world->GetAgent(second).HasArrived(); });
  for (int i = 0; i < 120; ++i) {
    // Drive is repeated before each Update, holding the keeper in place with zero velocity. The
    // 120 frames give two seconds in which nothing in the crowd moves.
    world->Drive(keeper, {-4, 0, 6}, {0, 0, 0});
    world->Update(kFrame);
  }
  const glm::vec3 stood = world->GetAgent(first).position;
  EXPECT_NEAR(stood.x, -10, 0.05f);

  // Lands on the second agent alone. The first stands 4 m away and must keep its exact position,
  // so the change may not stir agents it does not touch.
  world->AddObstacle({{-10, 1, 8}, {0.6f, 1, 0.6f}});
  Run(0.2f);
  EXPECT_GT(Flat(world->GetAgent(second).position, {-10, 0, 8}), 1.0f) << "moved off the new shelf";
  EXPECT_EQ(world->GetAgent(first).position, stood);

  // A new errand must wake an agent that has been standing still, just as the obstacle did.
  ASSERT_TRUE(world->SetDestination(first, {-10, 0, 0}));
  RunUntil(10.0f, [&] { return world->GetAgent(first).HasArrived(); });
  EXPECT_NEAR(world->GetAgent(first).position.z, 0, 0.05f);
}

TEST_F(NavAgentTest, DrivenShopkeeperIsAvoidedButNeverPushed) {
  // The shopkeeper stands in a corridor-wide path of a customer walking past.
  const AgentId keeper = world->AddAgent({-5, 0, -12}, {});
  const AgentId customer = world->AddAgent({-12, 0, -12}, {});
  ASSERT_TRUE(world->SetDestination(customer, {2, 0, -12}));
  float closest = 100;
  // Eight seconds for a 14 m walk that takes about 4 s at full speed, leaving time for the detour.
  for (int i = 0; i < 60 * 8; ++i) {
    world->Drive(keeper, {-5, 0, -12}, {0, 0, 0});
    world->Update(kFrame);
    // The customer's straight line runs through the keeper, so without avoidance this would fall
    // to nearly 0.
    closest = std::min(closest, Flat(world->GetAgent(customer).position, {-5, 0, -12}));
    // Checked after each frame and exactly: the driven agent stays where Drive puts it, even with
    // a walker pressing past.
    EXPECT_EQ(world->GetAgent(keeper).position, glm::vec3(-5, 0, -12));
  }
  EXPECT_GT(closest, 0.7f) << "went round the shopkeeper";
  EXPECT_TRUE(world->GetAgent(customer).HasArrived());
}

TEST(NavCrowd, AFullCrowdGrowsAndAgentsWalkOnThroughIt) {
  // Room for four at first; walkers added before the crowd grows keep their errand and slot.
  const std::vector<NavBox> floors{{{0, -0.25f, 0}, {40, 0.25f, 40}}};
  NavBuildSettings settings;
  // Set far below the 1001 agents added, so the crowd has to grow while the walker is on its way.
  settings.maxAgents = 4;
  std::string error;
  auto world = NavWorld::Build(floors, {}, settings, &error);
  ASSERT_TRUE(world) << error;
  const AgentId walker = world->AddAgent({5, 0, -30}, {});
  ASSERT_TRUE(world->SetDestination(walker, {30, 0, -5}));
  for (int i = 0; i < 10; ++i) world->Update(kFrame);
  const AgentState before = world->GetAgent(walker);
  // Makes sure the walker is really moving before the growth; an idle one would prove little.
  ASSERT_GT(glm::length(before.velocity), 0.5f);
  std::vector<AgentId> crowd;
  for (int i = 0; i < 1000; ++i) {
    // 32 agents to a row fill x from -39 to -1.8 and z from 1 to 38.2. That fits on the floor and
    // stays clear of the walker, which crosses the corner with x above 5 and z below 0.
    crowd.push_back(world->AddAgent({-39.0f + 1.2f * static_cast<float>(i % 32), 0, 1.0f + 1.2f * static_cast<float>(i / 32)}, {}));
    ASSERT_TRUE(crowd.back().IsValid()) << "agent " << i;
    if (i == 500) world->Update(kFrame);  // a frame between two growths
  }
  EXPECT_EQ(world->AgentCount(), 1001);
  const AgentState after = world->GetAgent(walker);
  EXPECT_TRUE(after.valid && after.hasPath && !after.pathPending);
  // One Update at most has run since `before`, about 0.06 m of walking, so a larger jump means
  // that growing the crowd moved the walker.
  EXPECT_LT(Flat(after.position, before.position), 0.2f);
  // Removing one agent after the growth checks that ids still find their own agent: this one must
  // read dead later and its neighbour alive.
  world->RemoveAgent(crowd[0]);
  float t = 0;
  while (t < 30 && !world->GetAgent(walker).HasArrived()) {
    world->Update(kFrame);
    t += kFrame;
  }
  EXPECT_LT(Flat(world->GetAgent(walker).position, {30, 0, -5}), 0.1f);
  EXPECT_FALSE(world->GetAgent(crowd[0]).valid);
  EXPECT_TRUE(world->GetAgent(crowd[1]).valid);
}

TEST_F(NavAgentTest, AgentsMadeOnOneSpotStandSideBySide) {
  std::vector<AgentId> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(world->AddAgent({-8, 0, -8}, {}));
  EXPECT_LT(Flat(world->GetAgent(ids[0]).position, {-8, 0, -8}), 0.01f) << "the first takes the spot itself";
  // Each pair is checked before any frame runs, so it is AddAgent that must spread them out, by at
  // least the width of a body.
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j)
      EXPECT_GE(Flat(world->GetAgent(ids[i]).position, world->GetAgent(ids[j]).position), 1.0f) << i << " " << j;
  Run(1.0f);
  for (AgentId id : ids) EXPECT_LT(Flat(world->GetAgent(id).position, {-8, 0, -8}), 4.0f) << "close by";
}

TEST_F(NavAgentTest, AWalkerPassesThroughACrowdWaitingWithoutErrandsWhichStaysPut) {
  // A block of agents with no path across the way; the walker's destination is beyond it.
  std::vector<AgentId> waiting;
  std::vector<glm::vec3> where;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 12; ++col) {
      // At 1.05 m apart, bodies 1 m wide leave gaps of 5 cm. The block spans x from -7 to 4.55
      // across the walker's line at x = -1, so it cannot slip between them.
      waiting.push_back(world->AddAgent({-7.0f + 1.05f * static_cast<float>(col), 0, -9.0f + 1.05f * static_cast<float>(row)}, {}));
      where.push_back(world->GetAgent(waiting.back()).position);
    }
  const AgentId walker = world->AddAgent({-1, 0, -15}, {});
  ASSERT_TRUE(world->SetDestination(walker, {-1, 0, -4}));
  const float took = RunUntil(10.0f, [&] { return world->GetAgent(walker).HasArrived(); });
  EXPECT_LT(Flat(world->GetAgent(walker).position, {-1, 0, -4}), 0.1f) << "after " << took << " s";
  for (size_t i = 0; i < waiting.size(); ++i) {
    const AgentState s = world->GetAgent(waiting[i]);
    // Measured against the positions read back after adding, not the requested ones, so any shift
    // made on placement is not mistaken for being pushed.
    EXPECT_LT(Flat(s.position, where[i]), 1e-3f) << i;
    EXPECT_TRUE(Still(s) && s.HasArrived());
  }
  // Given an errand, one of them walks off from where it stood.
  ASSERT_TRUE(world->SetDestination(waiting[5], {10, 0, -15}));
  RunUntil(10.0f, [&] { return world->GetAgent(waiting[5]).HasArrived(); });
  EXPECT_LT(Flat(world->GetAgent(waiting[5]).position, {10, 0, -15}), 0.1f);
}

TEST_F(NavAgentTest, StandingAndParkedAgentsKeepTheirStateButWalkersStillGoRoundTheStanding) {
  const AgentId parked = world->AddAgent({-10, 0, -14}, {});  // no errand: parked
  const AgentId stander = world->AddAgent({-12, 0, -8}, {});
  ASSERT_TRUE(world->SetDestination(stander, {-6, 0, -8}));
  RunUntil(10.0f, [&] { return world->GetAgent(stander).HasArrived(); });
  Run(0.1f);
  const glm::vec3 stood = world->GetAgent(stander).position;
  const glm::vec3 waits = world->GetAgent(parked).position;
  // From here on neither revision may change until that agent gets a new errand, so a reader can
  // skip agents whose revision it has already seen.
  const std::uint64_t standRev = world->AgentRevision(stander), parkRev = world->AgentRevision(parked);

  // A walker whose straight line runs through the standing agent.
  const AgentId walker = world->AddAgent({-12, 0, -8}, {});
  ASSERT_TRUE(world->SetDestination(walker, {-1, 0, -8}));
  float closest = 100;
  std::uint64_t walkerRev = world->AgentRevision(walker);
  // The loop ends on arrival because the check inside demands a new revision after each frame,
  // which holds for walking agents and not for standing ones.
  for (int i = 0; i < 60 * 6 && !world->GetAgent(walker).HasArrived(); ++i) {
    world->Update(kFrame);
    EXPECT_NE(world->AgentRevision(walker), walkerRev) << "a walker's state changes every frame";
    walkerRev = world->AgentRevision(walker);
    closest = std::min(closest, Flat(world->GetAgent(walker).position, stood));
  }
  EXPECT_TRUE(world->GetAgent(walker).HasArrived());
  // The line along z = -8 passes through the standing agent near x = -6, so keeping this distance
  // takes a real detour.
  EXPECT_GT(closest, 0.6f) << "went round the one standing";
  EXPECT_EQ(world->AgentRevision(stander), standRev);
  EXPECT_EQ(world->AgentRevision(parked), parkRev);
  EXPECT_EQ(world->GetAgent(stander).position, stood);

  // A newcomer does not take the parked agent's place, and the parked one walks off on request.
  const AgentId newcomer = world->AddAgent({8, 0, -14}, {});
  EXPECT_EQ(world->GetAgent(parked).position, waits);
  EXPECT_GT(Flat(world->GetAgent(newcomer).position, waits), 10.0f);
  ASSERT_TRUE(world->SetDestination(parked, {-10, 0, -4}));
  // The request alone must change the revision, before any frame, or a reader relying on it would
  // miss the new errand.
  EXPECT_NE(world->AgentRevision(parked), parkRev);
  RunUntil(10.0f, [&] { return world->GetAgent(parked).HasArrived(); });
  EXPECT_LT(Flat(world->GetAgent(parked).position, {-10, 0, -4}), 0.1f);
  EXPECT_EQ(world->AgentCount(), 4);
  // An id that names no agent reads as revision 0.
  EXPECT_EQ(world->AgentRevision(AgentId{}), 0u);
}

TEST_F(NavAgentTest, WalkersMeetingHeadOnSteerRoundEachOther) {
  // On one line, each walking at the other: avoidance must come on as they near.
  const AgentId a = world->AddAgent({-8, 0, -15}, {});
  const AgentId b = world->AddAgent({-8, 0, 15}, {});
  ASSERT_TRUE(world->SetDestination(a, {-8, 0, 15}));
  ASSERT_TRUE(world->SetDestination(b, {-8, 0, -15}));
  float closest = 1e9f;
  const float took = RunUntil(20.0f, [&] {
    // The condition also samples the gap between the two before each step, so the closest moment
    // is caught to within a frame.
    closest = std::min(closest, Flat(world->GetAgent(a).position, world->GetAgent(b).position));
    return world->GetAgent(a).HasArrived() && world->GetAgent(b).HasArrived();
  });
  // RunUntil returns at least 20 on a timeout, so a smaller value proves that both arrived.
  EXPECT_LT(took, 20.0f) << "both got past";
  const float radius = AgentParams{}.radius;
  EXPECT_GT(closest, 1.9f * radius) << "they passed without walking into each other";
}

// Walkers are steered in turns and coast on their last steering between: they must still speed
// up at their own acceleration, get through a thick crowd, and keep their bodies off the walls.
TEST_F(NavAgentTest, AWalkerSpeedsUpAtItsAccelerationToItsTopSpeed) {
  struct Case {
    float speed, acceleration;
  };
  for (const Case c : {Case{3.5f, 8.0f}, Case{5.5f, 24.0f}}) {
    AgentParams params;
    params.speed = c.speed;
    params.acceleration = c.acceleration;
    const AgentId id = world->AddAgent({-10, 0, -16}, params);
    ASSERT_TRUE(world->SetDestination(id, {-10, 0, 16}));
    auto speed = [&] { return glm::length(world->GetAgent(id).velocity); };
    // Planning takes a few frames, so the clock starts at the first movement. That speed is
    // subtracted below because it is already above zero.
    RunUntil(1.0f, [&] { return speed() > 0.0f; });
    const float started = speed();
    const int frames = 6;  // a tenth of a second, well short of the top speed
    for (int f = 0; f < frames; ++f) world->Update(kFrame);
    // Six frames are 0.1 s: 0.8 m/s gained at 8 m/s², 2.4 m/s at 24, each within 15 percent.
    // Coasting frames that added no speed would fall short.
    EXPECT_NEAR(speed() - started, c.acceleration * frames * kFrame, 0.15f * c.acceleration * frames * kFrame)
        << "top speed " << c.speed;
    // The time a full run-up from rest needs, about 0.44 s or 0.23 s, on top of the frames already
    // run. The 32 m route keeps braking for the goal out of the measurement.
    Run(c.speed / c.acceleration);
    EXPECT_NEAR(speed(), c.speed, 0.02f * c.speed);
    world->RemoveAgent(id);
  }
}

TEST_F(NavAgentTest, TwoThickFilesCrossingEachOtherAllGetThroughWithoutPilingUp) {
  // 2 x 15 walkers, each file walking through the other to spots 2.2 m apart (room to walk in
  // between those already there); the shelf narrows the way for some. At 1.1 m apart every one
  // has a full neighbour list from the start.
  for (const float spacing : {1.5f, 1.1f}) {
    std::vector<AgentId> ids;
    std::vector<glm::vec3> targets;
    for (int file = 0; file < 2; ++file) {
      const float from = file == 0 ? -14.0f : 10.0f, to = file == 0 ? 8.0f : -16.0f;
      for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 5; ++k) {
          // The second file is shifted by half a spacing, so its walkers face the gaps of the
          // first instead of meeting head-on.
          const float x = -7.0f + spacing * (float(k) + 0.5f * float(file));
          ids.push_back(world->AddAgent({x, 0, from + spacing * float(row)}, {}));
          // In both files the row in front gets the farthest spots, so walkers behind need not
          // pass those who have already arrived. For file 0 the front row starts at z = -14 + 2 *
          // spacing and ends at 8 + 4.4 = 12.4.
          targets.push_back({-9.0f + 2.2f * float(k) + 1.1f * float(file), 0, to + 2.2f * float(row)});
          ASSERT_TRUE(world->SetDestination(ids.back(), targets.back()));
        }
    }
    const float radius = AgentParams{}.radius;
    float closest = 1e9f;
    const float took = RunUntil(30.0f, [&] {
      bool all = true;
      for (size_t i = 0; i < ids.size(); ++i) {
        const AgentState s = world->GetAgent(ids[i]);
        all = all && s.HasArrived();
        // Taking j below i visits each pair once per frame.
        for (size_t j = 0; j < i; ++j) closest = std::min(closest, Flat(s.position, world->GetAgent(ids[j]).position));
      }
      return all;
    });
    EXPECT_LT(took, 20.0f) << spacing << " m apart; a free walk takes under 8 s, most are there by 10 s";
    for (size_t i = 0; i < ids.size(); ++i)
      EXPECT_LT(Flat(world->GetAgent(ids[i]).position, targets[i]), 1.0f) << spacing << " m apart, " << i;
    EXPECT_GT(closest, 1.5f * radius) << spacing << " m apart: bodies pushed into each other";
    // The next spacing starts on an empty floor.
    for (const AgentId id : ids) world->RemoveAgent(id);
  }
}

TEST_F(NavAgentTest, WalkersSqueezedAgainstAWallKeepTheirBodiesOffIt) {
  // A file walks north along the west wall while a wider one walks south beside it and crowds
  // it against the wall. The wall's inner face is at x = -14.6.
  std::vector<AgentId> ids;
  for (int k = 0; k < 10; ++k) {
    const float z = -15.0f + 1.2f * float(k);
    ids.push_back(world->AddAgent({-13.9f, 0, z}, {}));
    ASSERT_TRUE(world->SetDestination(ids.back(), {-13.9f, 0, z + 18.0f}));
    // Both columns head for the same spots at x = -13.9, where the northbound file started, which
    // presses them into that file and towards the wall.
    for (float x : {-12.7f, -11.5f}) {
      ids.push_back(world->AddAgent({x, 0, z + 18.0f}, {}));
      ASSERT_TRUE(world->SetDestination(ids.back(), {-13.9f, 0, z}));
    }
  }
  // Quick walkers cutting round the shelf's corners (x -1..1, z -3..3), both ways.
  AgentParams quick;
  quick.speed = 5.5f;
  quick.acceleration = 24.0f;
  for (int k = 0; k < 6; ++k) {
    // Even walkers start east of the shelf and aim for its west side, odd ones the other way, so
    // their paths cut across its corners.
    const float side = k % 2 == 0 ? 1.0f : -1.0f;
    ids.push_back(world->AddAgent({side * (1.5f + 0.3f * float(k)), 0, -6.0f - float(k)}, quick));
    ASSERT_TRUE(world->SetDestination(ids.back(), {-side * 1.6f, 0, 4.0f + float(k)}));
  }
  const float radius = AgentParams{}.radius;
  float nearestWall = 1e9f, nearestShelf = 1e9f, offSurface = 0.0f;
  // Nothing below requires arrival. The run ends early if all settle, and what matters are the
  // worst values gathered on the way.
  RunUntil(20.0f, [&] {
    bool all = true;
    for (const AgentId id : ids) {
      const AgentState s = world->GetAgent(id);
      all = all && s.HasArrived();
      // If no surface is found near the agent, the far fallback point makes the offset huge and
      // fails the check instead of hiding the case.
      offSurface = std::max(offSurface, Flat(s.position, world->NearestPoint(s.position).value_or(glm::vec3(1e9f))));
      // Signed gap between body and wall face: a centre at x = -13.9 gives 0.2, one at -14.1 gives
      // 0, and a negative value means the body is inside the wall.
      nearestWall = std::min(nearestWall, s.position.x - radius - (-14.6f));
      // Distance to a box centred on the origin: abs folds the four quadrants into one, and max
      // drops an axis on which the point lies within the box. For example (1.6, 2) gives (0.6, 0),
      // which leaves 0.1 after the radius.
      const glm::vec2 out = glm::max(glm::abs(glm::vec2(s.position.x, s.position.z)) - glm::vec2(1, 3), 0.0f);
      nearestShelf = std::min(nearestShelf, glm::length(out) - radius);
    }
    return all;
  });
  EXPECT_GT(nearestWall, -0.02f) << "a body went into the wall";
  EXPECT_GT(nearestShelf, -0.02f) << "a body went into the shelf";
  EXPECT_LT(offSurface, 1e-3f) << "walked off the walkable surface";
}

// A walk through four staggered gaps: its path has more corners than the crowd keeps.
TEST(NavCrowd, AQuickReadOfALongPathGivesALowerBoundAndTheExactDistanceOnAsking) {
  std::vector<NavBox> obstacles;
  for (int k = 0; k < 4; ++k) {
    const float z = -6.0f + 4.0f * float(k);
    // Even walls span x from -6 to 10 and odd ones from -10 to 6, leaving a 4 m gap in turn on the
    // west and the east, so the route has to cross the floor between them.
    const float x = k % 2 == 0 ? 2.0f : -2.0f;  // a wall 16 m long, the gap at the other side
    obstacles.push_back({{x, 1.0f, z}, {8.0f, 1.0f, 0.2f}});
  }
  std::string error;
  const std::vector<NavBox> floors{{{0, -0.25f, 0}, {10, 0.25f, 10}}};
  const auto world = NavWorld::Build(floors, obstacles, {}, &error);
  ASSERT_TRUE(world) << error;
  const AgentId id = world->AddAgent({0, 0, -9}, {});
  ASSERT_TRUE(world->SetDestination(id, {0, 0, 9}));
  // Half a second is enough to have the path planned and the walk begun, with nearly all of the
  // route still ahead.
  for (int i = 0; i < 30; ++i) world->Update(kFrame);

  const AgentState exact = world->GetAgent(id);
  // Passing false asks for the quick read, which may give a lower bound instead of measuring the
  // whole path.
  const AgentState quick = world->GetAgent(id, false);
  ASSERT_TRUE(exact.hasPath && !exact.pathPending);
  EXPECT_FALSE(exact.remainingIsLowerBound);
  EXPECT_GT(exact.remainingDistance, 30.0f) << "zigzags: far longer than the 18 m straight line";
  EXPECT_TRUE(quick.remainingIsLowerBound);
  EXPECT_LE(quick.remainingDistance, exact.remainingDistance);
  // The bound is the straight line from the agent to the path's end. No route can be shorter, so
  // it does not overstate the distance left.
  EXPECT_NEAR(quick.remainingDistance, glm::distance(quick.position, quick.pathEnd), 0.01f);
  EXPECT_FLOAT_EQ(world->RemainingDistance(id), exact.remainingDistance);
  // A lower bound must not be taken for an arrival while the walker still has a long way to go.
  EXPECT_FALSE(quick.HasArrived());
}

}  // namespace
}  // namespace eng::nav
