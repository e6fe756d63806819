// The baked surface: what is walkable, the shopkeeper's collide-and-slide, path queries, and
// obstacles that join after the bake.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/nav/nav_world.h"

namespace eng::nav {
namespace {

// A 30x40 store: floor top at y = 0, walls 0.4 thick standing on its edges, a shelf in the middle.
struct Store {
  std::vector<NavBox> floors{{{0, -0.25f, 0}, {15, 0.25f, 20}}};
  std::vector<NavBox> obstacles{
      {{14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},   // east wall, inner face x = 14.6
      {{-14.8f, 1.5f, 0}, {0.2f, 1.5f, 20}},  // west wall
      {{0, 1.5f, 19.8f}, {15, 1.5f, 0.2f}},   // north wall, inner face z = 19.6
      {{0, 1.5f, -19.8f}, {15, 1.5f, 0.2f}},  // south wall
      {{0, 1.0f, 0}, {1, 1.0f, 3}},           // shelf
  };

  std::unique_ptr<NavWorld> Build(const NavBuildSettings& settings = {}) const {
    std::string error;
    auto world = NavWorld::Build(floors, obstacles, settings, &error);
    EXPECT_TRUE(world) << error;
    return world;
  }
};

// A wall across the store at z = 10 with a 3-wide door in the middle.
Store StoreWithDoor() {
  Store s;
  s.obstacles.push_back({{-8.25f, 1.5f, 10}, {6.75f, 1.5f, 0.2f}});  // x -15 .. -1.5
  s.obstacles.push_back({{8.25f, 1.5f, 10}, {6.75f, 1.5f, 0.2f}});   // x 1.5 .. 15
  return s;
}

TEST(NavBake, BadInputIsRefusedWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const NavBox floor{{0, 0, 0}, {5, 0.1f, 5}};
  struct Case {
    const char* name;
    std::vector<NavBox> floors;
    std::vector<NavBox> obstacles;
    NavBuildSettings settings;
  };
  NavBuildSettings zeroCell;
  zeroCell.cellSize = 0;
  NavBuildSettings hugeTile;
  hugeTile.tileSizeCells = 1000;
  NavBuildSettings noAgents;
  noAgents.maxAgents = 0;
  const Case cases[] = {
      {"no floors", {}, {}, {}},
      {"nan floor", {{{nan, 0, 0}, {5, 0.1f, 5}}}, {}, {}},
      {"flat floor", {{{0, 0, 0}, {5, 0.1f, 0}}}, {}, {}},
      {"negative obstacle", {floor}, {{{0, 0, 0}, {-1, 1, 1}}}, {}},
      {"infinite yaw", {floor}, {{{0, 0, 0}, {1, 1, 1}, std::numeric_limits<float>::infinity()}}, {}},
      {"zero cell size", {floor}, {}, zeroCell},
      {"tile too big", {floor}, {}, hugeTile},
      {"no crowd room", {floor}, {}, noAgents},
      {"store too big", {{{0, 0, 0}, {1e5f, 0.1f, 1e5f}}}, {}, {}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(NavWorld::Build(c.floors, c.obstacles, c.settings, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  EXPECT_EQ(NavWorld::Build({}, {}, {}, nullptr), nullptr);  // no error string wanted: still fine
}

NavStore StoreOf(std::span<const std::uint8_t> bytes) {
  NavStore store;
  store.bytes = bytes;
  return store;
}

TEST(NavStore, AStoredBakeLoadsAsTheSameSurfaceAndOnlyChangedTilesBakeAgain) {
  const Store store;
  NavBuildSettings small;
  small.tileSizeCells = 32;  // 6.4 m tiles: a 5 x 7 grid over the store
  std::string error;
  const auto baked = NavWorld::Build(store.floors, store.obstacles, small, &error);
  ASSERT_TRUE(baked) << error;
  const std::vector<std::uint8_t> bytes = baked->StoredTiles();
  ASSERT_FALSE(bytes.empty());
  auto sameSurface = [](const NavWorld& a, const NavWorld& b) {
    return a.DebugTriangles() == b.DebugTriangles() && a.StoredTiles() == b.StoredTiles();
  };

  // Unchanged: every column is loaded, and the world is the baked one to the byte.
  NavStore kept = StoreOf(bytes);
  auto loaded = NavWorld::Build(store.floors, store.obstacles, small, &error, &kept);
  ASSERT_TRUE(loaded) << error;
  EXPECT_TRUE(kept.problem.empty()) << kept.problem;
  EXPECT_EQ(kept.loadedTiles, 35);
  EXPECT_EQ(kept.bakedTiles, 0);
  EXPECT_TRUE(sameSurface(*loaded, *baked));
  const NavPath round = loaded->FindPath({-5, 0, -10}, {5, 0, 10});
  EXPECT_TRUE(round.complete);
  EXPECT_NEAR(round.length, baked->FindPath({-5, 0, -10}, {5, 0, 10}).length, 1e-4f);

  // The shelf moved 2 m: only the columns its old or new footprint reaches bake again, and the
  // result is what a full bake of the new layout gives.
  Store moved = store;
  moved.obstacles.back().center.x = 2;
  NavStore stale = StoreOf(bytes);
  loaded = NavWorld::Build(moved.floors, moved.obstacles, small, &error, &stale);
  ASSERT_TRUE(loaded) << error;
  EXPECT_GT(stale.bakedTiles, 0);
  EXPECT_LT(stale.bakedTiles, 12);
  EXPECT_EQ(stale.loadedTiles + stale.bakedTiles, 35);
  EXPECT_TRUE(sameSurface(*loaded, *NavWorld::Build(moved.floors, moved.obstacles, small, &error)));

  // Other settings: nothing of the store fits.
  NavBuildSettings wider = small;
  wider.agentRadius = 0.6f;
  NavStore other = StoreOf(bytes);
  ASSERT_TRUE(NavWorld::Build(store.floors, store.obstacles, wider, &error, &other));
  EXPECT_EQ(other.loadedTiles, 0);
  EXPECT_EQ(other.bakedTiles, 35);

  // Damaged stores are ignored with a reason, and the surface is baked.
  std::vector<std::uint8_t> flipped = bytes, cut(bytes.begin(), bytes.begin() + bytes.size() / 2),
                            foreign(bytes.size(), 0x5a);
  flipped[bytes.size() / 3] ^= 0x10;
  for (const auto* damaged : {&flipped, &cut, &foreign}) {
    NavStore bad = StoreOf(*damaged);
    loaded = NavWorld::Build(store.floors, store.obstacles, small, &error, &bad);
    ASSERT_TRUE(loaded) << error;
    EXPECT_FALSE(bad.problem.empty());
    EXPECT_TRUE(sameSurface(*loaded, *baked));
  }

  // Once an obstacle joined later, the mesh tiles are no longer the bake's: nothing to store.
  loaded->AddObstacle({{-8, 1, 8}, {1, 1, 1}});
  loaded->Update(0);
  EXPECT_TRUE(loaded->StoredTiles().empty());
}

TEST(NavSurface, ShelfAndWallsAreNotWalkableButTheFloorIsAtItsOwnHeight) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  const glm::vec3 tight{0.1f, 4, 0.1f};
  EXPECT_FALSE(world->NearestPoint({0, 0, 0}, tight)) << "inside the shelf";
  EXPECT_FALSE(world->NearestPoint({0, 2, 0}, tight)) << "on top of the shelf";
  EXPECT_FALSE(world->NearestPoint({1.3f, 0, 0}, tight)) << "within agent radius of the shelf";
  EXPECT_FALSE(world->NearestPoint({14.8f, 0, 5}, tight)) << "inside a wall";

  const auto open = world->NearestPoint({5, 0.3f, 5}, tight);
  ASSERT_TRUE(open);
  EXPECT_NEAR(open->x, 5, 0.01f);
  EXPECT_NEAR(open->z, 5, 0.01f);
  EXPECT_EQ(open->y, 0.0f) << "the floor's own top, not Detour's rounded height";

  // From inside the shelf the nearest walkable point is just outside its footprint plus radius.
  const auto out = world->NearestPoint({0.8f, 0, 0});
  ASSERT_TRUE(out);
  EXPECT_GE(std::abs(out->x), 1.0f + 0.5f - 0.01f);
}

TEST(NavSurface, TurnedFloorsAndLowStepsKeepTheirOwnHeights) {
  // A floor turned 30 degrees, with a 0.2-high stage on it (a step) and a 0.6-high dais (not).
  const std::vector<NavBox> floors{
      {{0, -0.1f, 0}, {8, 0.1f, 8}, 30},
      {{2, 0.1f, 0}, {1.5f, 0.1f, 1.5f}, 30},  // stage, top 0.2
      {{-3, 0.3f, 0}, {1.5f, 0.3f, 1.5f}, 30},  // dais, top 0.6
  };
  std::string error;
  auto world = NavWorld::Build(floors, {}, {}, &error);
  ASSERT_TRUE(world) << error;
  const glm::vec3 tight{0.1f, 1, 0.1f};
  EXPECT_TRUE(world->NearestPoint({0, 0, 7.5f}, tight)) << "inside the turned floor";
  EXPECT_FALSE(world->NearestPoint({7.5f, 0, 7.5f}, tight)) << "past its turned corner";

  // Walking onto the stage climbs it; the dais is a wall to walk along.
  const glm::vec3 onStage = world->MoveAlongSurface({2, 0, 4}, {0, 0, -4});
  EXPECT_NEAR(onStage.z, 0, 0.01f);
  EXPECT_EQ(onStage.y, 0.2f);
  const glm::vec3 atDais = world->MoveAlongSurface({-3, 0, 5}, {0, 0, -5});
  EXPECT_GT(atDais.z, 1.5f) << "stopped short of the dais";
  EXPECT_EQ(atDais.y, 0.0f);
  const auto top = world->NearestPoint({-3, 0.6f, 0}, tight);
  ASSERT_TRUE(top) << "the dais top is walkable ground of its own";
  EXPECT_EQ(top->y, 0.6f);
}

TEST(NavSurface, TrianglesCoverTheFloorAndFaceUp) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  const std::vector<glm::vec3> tris = world->DebugTriangles();
  ASSERT_FALSE(tris.empty());
  ASSERT_EQ(tris.size() % 3, 0u);
  float area = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const glm::vec3 n = glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]);
    EXPECT_GE(n.y, 0.0f);
    area += n.y * 0.5f;
    for (int k = 0; k < 3; ++k) {
      const glm::vec3& v = tris[i + static_cast<size_t>(k)];
      EXPECT_LE(std::abs(v.y), 0.25f);
      EXPECT_LT(std::abs(v.x), 14.6f);
      EXPECT_LT(std::abs(v.z), 19.6f);
    }
  }
  // Inside the walls, less the radius band and the shelf with its band.
  const float expected = (29.2f - 1.0f) * (39.2f - 1.0f) - 3.0f * 7.0f;
  EXPECT_NEAR(area, expected, expected * 0.05f);
}

TEST(NavMover, StopsAtWallsAndSlidesAlongThem) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  const float wallStop = 14.6f - 0.5f;  // inner face less the agent radius
  struct Case {
    const char* name;
    glm::vec3 delta;  // total move
    int frames;       // in this many equal moves
    float expectZ;
  };
  const Case cases[] = {
      {"straight, one move", {10, 0, 0}, 1, 0},
      {"straight, frame by frame", {10, 0, 0}, 120, 0},
      {"diagonal, one move", {10, 0, 6}, 1, 6},
      {"diagonal, frame by frame", {10, 0, 6}, 120, 6},
  };
  for (const Case& c : cases) {
    glm::vec3 p{10, 0, 0};
    for (int i = 0; i < c.frames; ++i) p = world->MoveAlongSurface(p, c.delta / static_cast<float>(c.frames));
    EXPECT_LE(p.x, wallStop + 0.01f) << c.name;
    EXPECT_GE(p.x, wallStop - 0.25f) << c.name;
    EXPECT_NEAR(p.z, c.expectZ, 0.1f) << c.name << ": slides the full way along the wall";
    EXPECT_EQ(p.y, 0.0f) << c.name;
  }
  // Into the shelf's corner band: never ends up inside the shelf.
  const glm::vec3 p = world->MoveAlongSurface({-4, 0, 0}, {8, 0, 0.5f});
  EXPECT_LE(p.x, -1.5f + 0.01f);
}

TEST(NavMover, BadOrOffSurfaceStartsStayPut) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const glm::vec3 far{100, 0, 100};
  EXPECT_EQ(world->MoveAlongSurface(far, {1, 0, 0}), far);
  const glm::vec3 bad = world->MoveAlongSurface({5, 0, 5}, {nan, 0, 0});
  EXPECT_EQ(bad.x, 5.0f);
  // Zero move on the floor keeps the point (on the floor height).
  const glm::vec3 still = world->MoveAlongSurface({5, 0.05f, 5}, {0, 0, 0});
  EXPECT_NEAR(still.x, 5, 1e-4f);
  EXPECT_EQ(still.y, 0.0f);
}

TEST(NavPath, MeasuresAroundTheShelfAndReportsUnreachableEnds) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  const NavPath around = world->FindPath({0, 0, -6}, {0, 0, 6});
  ASSERT_GE(around.corners.size(), 3u);
  EXPECT_TRUE(around.complete);
  EXPECT_GT(around.length, 12.0f) << "goes round the shelf, longer than the straight 12";
  EXPECT_LT(around.length, 14.0f);

  EXPECT_TRUE(world->FindPath({0, 0, -6}, {100, 0, 0}).corners.empty()) << "end off the surface";
}

TEST(NavObstacle, BlocksADoorAfterUpdateAndRemovingReopensIt) {
  auto world = StoreWithDoor().Build();
  ASSERT_TRUE(world);
  const glm::vec3 a{0, 0, 6}, b{0, 0, 14};
  ASSERT_TRUE(world->FindPath(a, b).complete);

  const ObstacleId door = world->AddObstacle({{0, 1, 10}, {1.5f, 1, 0.3f}});
  ASSERT_TRUE(door.IsValid());
  EXPECT_TRUE(world->FindPath(a, b).complete) << "takes effect at the next update";
  world->Update(1.0f / 60);
  const NavPath blocked = world->FindPath(a, b);
  EXPECT_FALSE(blocked.complete);
  ASSERT_FALSE(blocked.corners.empty());
  EXPECT_LT(blocked.corners.back().z, 10.0f) << "ends on this side of the door";
  EXPECT_FALSE(world->NearestPoint({0, 0, 10}, {0.1f, 4, 0.1f}));

  world->RemoveObstacle(door);
  world->RemoveObstacle(door);  // twice: ignored
  world->Update(1.0f / 60);
  EXPECT_TRUE(world->FindPath(a, b).complete);
}

TEST(NavObstacle, RebakesOnlyTheTilesItTouches) {
  auto world = Store().Build();
  ASSERT_TRUE(world);
  auto revisions = [&] {
    std::map<std::pair<int, int>, std::uint64_t> r;
    for (const NavTileInfo& t : world->DebugTiles()) r[{t.x, t.z}] = t.revision;
    return r;
  };
  const auto before = revisions();
  ASSERT_GE(before.size(), 9u) << "several tiles, so there is something to leave alone";

  // A crate well inside one tile; its bounds with the radius stay clear of the tile edges.
  const glm::vec3 crate{4.2f, 0.5f, -1.0f};
  const std::pair<int, int> home = world->TileAt(crate);
  const ObstacleId id = world->AddObstacle({crate, {0.4f, 0.5f, 0.4f}});
  ASSERT_TRUE(id.IsValid());
  world->Update(1.0f / 60);
  const auto after = revisions();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [tile, rev] : before) {
    if (tile == home) EXPECT_NE(after.at(tile), rev) << "the crate's tile is rebuilt";
    else EXPECT_EQ(after.at(tile), rev) << "tile " << tile.first << "," << tile.second << " untouched";
  }
  EXPECT_FALSE(world->NearestPoint(crate - glm::vec3(0, 0.5f, 0), {0.1f, 4, 0.1f}));

  // A wall longer than several tiles is cut into pieces and still blocks along its whole length.
  const ObstacleId wall = world->AddObstacle({{-8, 1, 12}, {6.5f, 1, 0.2f}, 0});
  ASSERT_TRUE(wall.IsValid());
  world->Update(1.0f / 60);
  for (float x = -14; x <= -2; x += 1.0f) EXPECT_FALSE(world->NearestPoint({x, 0, 12}, {0.1f, 4, 0.1f})) << x;
}

TEST(NavObstacle, TurnedBoxesBlockTheirTurnedFootprint) {
  // The same turned box baked in and added later: both leave the same ground walkable.
  Store s;
  const NavBox turned{{-6, 0.5f, -10}, {2.5f, 0.5f, 0.4f}, 45};
  Store baked = s;
  baked.obstacles.push_back(turned);
  auto bakedWorld = baked.Build();
  auto laterWorld = s.Build();
  ASSERT_TRUE(bakedWorld && laterWorld);
  ASSERT_TRUE(laterWorld->AddObstacle(turned).IsValid());
  laterWorld->Update(1.0f / 60);
  // Along its long axis (x' = (cos, -sin)), both block; across it, 1.5 out, both are open.
  const glm::vec3 axis{std::cos(glm::radians(45.0f)), 0, -std::sin(glm::radians(45.0f))};
  const glm::vec3 across{axis.z * -1.0f, 0, axis.x};
  for (NavWorld* w : {bakedWorld.get(), laterWorld.get()}) {
    for (float t : {-2.0f, 0.0f, 2.0f})
      EXPECT_FALSE(w->NearestPoint(turned.center + axis * t - glm::vec3(0, 0.5f, 0), {0.05f, 4, 0.05f})) << t;
    EXPECT_TRUE(w->NearestPoint(turned.center + across * 1.5f - glm::vec3(0, 0.5f, 0), {0.05f, 4, 0.05f}));
  }
}

TEST(NavObstacle, BadBoxesAndFullCapacityGiveInvalidIds) {
  NavBuildSettings small;
  small.maxObstacles = 2;
  auto world = Store().Build(small);
  ASSERT_TRUE(world);
  EXPECT_FALSE(world->AddObstacle({{0, 0, 0}, {0, 1, 1}}).IsValid());
  EXPECT_FALSE(world->AddObstacle({{0, std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1, 1}}).IsValid());
  EXPECT_TRUE(world->AddObstacle({{5, 0.5f, 5}, {0.5f, 0.5f, 0.5f}}).IsValid());
  EXPECT_TRUE(world->AddObstacle({{-5, 0.5f, 5}, {0.5f, 0.5f, 0.5f}}).IsValid());
  EXPECT_FALSE(world->AddObstacle({{5, 0.5f, -5}, {0.5f, 0.5f, 0.5f}}).IsValid()) << "capacity 2";
  world->RemoveObstacle(ObstacleId{12345});  // unknown: ignored
  world->Update(1.0f / 60);
}

}  // namespace
}  // namespace eng::nav
