// NavWorld's private half, shared by the files that build it: the tuning constants, the small
// helpers and the Impl every part works on. Only engine/src/nav includes it.
//
// Bake. The world is cut into square tiles. Each tile is voxelised on its own (with a border so
// that neighbouring tiles agree): every box becomes solid voxel columns, floors walkable on top,
// obstacles not, and the walkable ground is eroded by the agent radius. The result is kept as
// compressed height layers in a tile cache, from which the navigation mesh tiles are built.
// Obstacles added later are marked into the cached layers of the tiles they touch, and only
// those tiles are rebuilt (at the next Update). Rebuilt tiles get a new revision; the crowd
// notices the stale polygons under its agents and re-plans them.
//
// Crowd. Detour's crowd does the path following, avoidance and pushing. On top of it each agent
// has a small state machine (Motion) that gives the navigation-agent contract: a pending flag per
// request, braking at the acceleration to stop exactly at the path end, a real arrival with
// velocity exactly zero, halting that keeps the path, and standing agents that are not pushed.
// Walkers take turns to be steered by the crowd; between their turns they coast on its last
// answer (see PickCoasters and Coast in nav_mover.cpp).
//
// The parts: nav_bake.cpp (voxelising the tiles), nav_tile_cache.cpp (obstacles after the bake),
// nav_queries.cpp (points, paths and the debug views), nav_crowd.cpp (agent slots, parking,
// crowd growth), nav_mover.cpp (the per-step state machine and jams), nav_world.cpp (the public
// agent calls and Update), nav_store.cpp (bakes written out and read back per tile column).
#pragma once

#include "engine/nav/nav_world.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include "engine/log.h"

namespace eng::nav::detail {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kMaxLayersPerTile = 4;  // a single-floor world has one layer per tile
constexpr int kMaxPathPolys = 256;
constexpr int kMaxStraightPath = 256;
constexpr unsigned short kWalkFlag = 1;   // any non-zero flag: the default filter needs one
constexpr float kArriveEpsilon = 0.02f;   // closer than this to the end counts as there
constexpr float kStallProgress = 0.005f;  // less progress than this ...
constexpr float kStallSeconds = 1.0f;     // ... for this long near the end: give up
constexpr float kJamProgress = 0.25f;  // a walker that gets no nearer its next corner than this ...
constexpr float kJamSeconds = 2.0f;    // ... in this long is jammed (someone stands in the way)
constexpr float kDetourSeconds = 2.0f;         // longest step aside round the one in the way
constexpr float kDetourClearance = 0.15f;      // room kept between the two bodies stepping aside
constexpr float kStandingQueryRange = 0.001f;  // standing agents see no neighbours: never pushed
constexpr float kMaxStep = 0.1f;               // longest crowd step; longer frames are split
// A walker looks for a straighter way along its path (a ray to its next corner but one) in one
// step of this many, the walkers taking turns: at 60 steps a second a shortcut is still taken
// within a few centimetres of where it opens.
constexpr std::uint32_t kShortcutEvery = 4;
// A walker following its path has the crowd steer it (neighbours, corners, avoidance) in one
// step of this many, the walkers taking turns; in the steps between it coasts on the crowd's
// last answer, still accelerating towards it, kept out of its neighbours and on the surface.
// Steering a walker at 30 Hz is plenty at walking speed, and halves the crowd's work. One in a
// thick crowd (as many neighbours as the crowd keeps) walks slowly and is steered at 20 Hz:
// there each steering costs the most, and the ones round it keep it from drifting.
constexpr std::uint32_t kSteerEvery = 2;
constexpr std::uint32_t kSteerEveryInCrowd = 3;
constexpr int kMaxCrowd = 65000;      // agent slots the crowd may grow to (ids hold 16 bits)
constexpr int kSpotRings = 40;        // how far from its spot a new agent may stand, in bodies
constexpr float kSpotSpacing = 1.3f;  // new agents' distance apart, in sums of radii
// Revisions are unique across worlds, so a cached state never matches another world's.
inline std::atomic<std::uint64_t> nextRevision{1};
constexpr float kParkOffset = 20000.0f;  // where parked agents stand for the crowd, along x
inline const glm::vec3 kSearchExtents{2.0f, 4.0f, 2.0f};

inline bool Finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const NavBox& b) {
  return Finite(b.center) && Finite(b.halfExtents) && std::isfinite(b.yawDegrees);
}

inline float Distance2D(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

inline glm::vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

// A box prepared for footprint tests: the inverse turn and its world bounds.
struct Footprint {
  NavBox box;
  float cosYaw = 1.0f;
  float sinYaw = 0.0f;
  glm::vec3 bmin{0.0f};
  glm::vec3 bmax{0.0f};

  explicit Footprint(const NavBox& b) : box(b) {
    const float yaw = glm::radians(b.yawDegrees);
    cosYaw = std::cos(yaw);
    sinYaw = std::sin(yaw);
    const float ex = std::abs(cosYaw) * b.halfExtents.x + std::abs(sinYaw) * b.halfExtents.z;
    const float ez = std::abs(sinYaw) * b.halfExtents.x + std::abs(cosYaw) * b.halfExtents.z;
    bmin = b.center - glm::vec3(ex, b.halfExtents.y, ez);
    bmax = b.center + glm::vec3(ex, b.halfExtents.y, ez);
  }

  // world = center + R_y(yaw) * local, so local = R_y(-yaw) * (world - center).
  bool Contains(float x, float z, float margin = 0.0f) const {
    const float dx = x - box.center.x;
    const float dz = z - box.center.z;
    const float lx = dx * cosYaw - dz * sinYaw;
    const float lz = dx * sinYaw + dz * cosYaw;
    return std::abs(lx) <= box.halfExtents.x + margin && std::abs(lz) <= box.halfExtents.z + margin;
  }
  float Top() const { return box.center.y + box.halfExtents.y; }
  float Bottom() const { return box.center.y - box.halfExtents.y; }
};

// Cached layers are small and rebuilt rarely: stored as they are, no compression.
struct PlainCompressor final : dtTileCacheCompressor {
  int maxCompressedSize(const int bufferSize) override { return bufferSize; }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxSize, int* compressedSize) override {
    if (bufferSize > maxSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
  }
  dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                      unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
  }
};

// Every polygon the tile cache builds is plain walkable ground.
struct WalkableMeshProcess final : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
               unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) {
      polyAreas[i] = 0;
      polyFlags[i] = kWalkFlag;
    }
  }
};

// Recast reports problems through its context; pass its errors on to the game's log.
struct LoggingContext final : rcContext {
  LoggingContext() : rcContext(true) { enableTimer(false); }
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR)
      Log::Warning("nav: recast: {}", std::string_view(msg, static_cast<size_t>(len)));
  }
};

struct CrowdDeleter {
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct TileCacheDeleter {
  void operator()(dtTileCache* t) const { dtFreeTileCache(t); }
};
struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct HeightfieldDeleter {
  void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* h) const { rcFreeCompactHeightfield(h); }
};
struct LayerSetDeleter {
  void operator()(rcHeightfieldLayerSet* l) const { rcFreeHeightfieldLayerSet(l); }
};

inline int NextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
inline int Log2(int v) {
  int r = 0;
  while ((1 << r) < v) ++r;
  return r;
}

inline std::string CheckBox(const NavBox& b, const char* kind, size_t index, bool needArea) {
  if (!Finite(b)) return fmt::format("{} {} has a non-finite value", kind, index);
  if (b.halfExtents.x < 0 || b.halfExtents.y < 0 || b.halfExtents.z < 0)
    return fmt::format("{} {} has a negative half extent", kind, index);
  if (needArea && (b.halfExtents.x <= 0 || b.halfExtents.z <= 0))
    return fmt::format("{} {} has no area", kind, index);
  return {};
}

inline std::string CheckSettings(const NavBuildSettings& s) {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
  if (!positive(s.cellSize)) return "cellSize must be positive";
  if (!positive(s.cellHeight)) return "cellHeight must be positive";
  if (!nonNegative(s.agentRadius)) return "agentRadius must not be negative";
  if (!positive(s.agentHeight)) return "agentHeight must be positive";
  if (!nonNegative(s.agentMaxClimb)) return "agentMaxClimb must not be negative";
  if (!std::isfinite(s.agentMaxSlope) || s.agentMaxSlope < 0 || s.agentMaxSlope >= 90)
    return "agentMaxSlope must be within [0, 90)";
  if (s.tileSizeCells < 8 || s.tileSizeCells > 255) return "tileSizeCells must be within [8, 255]";
  if (s.maxAgents < 1 || s.maxAgents > 65000) return "maxAgents must be within [1, 65000]";
  if (s.maxObstacles < 1 || s.maxObstacles > 65000) return "maxObstacles must be within [1, 65000]";
  return {};
}

// Sanitised agent tuning: negative or non-finite values fall back to the defaults.
inline AgentParams CleanParams(const AgentParams& in) {
  const AgentParams def;
  AgentParams p = in;
  auto fix = [](float& v, float fallback, float least) {
    if (!std::isfinite(v) || v < least) v = fallback;
  };
  fix(p.radius, def.radius, 0.01f);
  fix(p.height, def.height, 0.01f);
  fix(p.speed, def.speed, 0.0f);
  fix(p.acceleration, def.acceleration, 0.0f);
  fix(p.stoppingDistance, def.stoppingDistance, 0.0f);
  return p;
}

}  // namespace eng::nav::detail

namespace eng::nav {
using namespace detail;

// ---------------------------------------------------------------------------------------------
struct NavWorld::Impl {
  // How an agent is moving; decides which crowd settings it runs with.
  enum class Motion : std::uint8_t {
    Idle,       // no path; standing
    Following,  // the crowd follows the path (its request may still be pending)
    Braking,    // path end straight ahead: we steer by velocity to stop exactly there
    Arrived,    // at the end (or gave up near it); standing, the path is kept
    Driven,     // moved from outside (a CharacterMover); others avoid it
  };

  struct Agent {
    std::uint16_t generation = 1;
    bool live = false;
    AgentParams params;
    Motion motion = Motion::Idle;
    bool stopped = false;
    bool pending = false;
    bool hasPath = false;
    bool partial = false;
    glm::vec3 destination{0.0f};
    glm::vec3 pathEnd{0.0f};
    float bestDistance = kInfinity;
    float stallTime = 0.0f;
    // Following: the next corner, the nearest it got to it and how long ago; while detourTime
    // runs it steps aside to detourTo, round an agent standing in its way, then re-plans.
    glm::vec3 jamCorner{0.0f};
    float jamBest = kInfinity;
    float jamTime = 0.0f;
    glm::vec3 detourTo{0.0f};
    float detourTime = 0.0f;
    glm::vec3 drivePosition{0.0f};
    glm::vec3 driveVelocity{0.0f};
    bool parked = false;  // idle and out of the crowd's way (see Park)
    glm::vec3 parkedAt{0.0f};
    bool standing = false;  // arrived and left out of the crowd's own steps (see Stand)
    bool avoiding = true;   // a walker steers round others only while it has one near
    bool shortcutting = true;  // this step looks for a straighter way along its path
    bool coasting = false;     // this step it coasts on its last steering (see Coast)
    bool walkedLast = false;   // the last step steered it or let it coast along its path
    bool changed = false;   // its state changed inside this Update
    std::uint64_t revision = 0;  // see NavWorld::AgentRevision
    // The floor under the destination and the path end, as last worked out: both change
    // rarely and are read every frame.
    struct FloorMemo {
      bool known = false;
      glm::vec3 from{0.0f};
      glm::vec3 onFloor{0.0f};
    };
    FloorMemo destinationFloor, pathEndFloor;
  };

  NavBuildSettings settings;
  glm::vec3 worldMin{0.0f};
  glm::vec3 worldMax{0.0f};
  float tileWorld = 0.0f;
  int tilesX = 0;
  int tilesZ = 0;
  int walkableHeight = 0;  // voxels
  int walkableClimb = 0;   // voxels
  int walkableRadius = 0;  // voxels
  std::vector<Footprint> floors;
  std::vector<Footprint> bakedObstacles;

  LoggingContext ctx;
  PlainCompressor compressor;
  WalkableMeshProcess meshProcess;
  dtTileCacheAlloc tileAlloc;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh;
  std::unique_ptr<dtTileCache, TileCacheDeleter> tileCache;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  dtQueryFilter filter;

  std::vector<Agent> agents;  // indexed like the crowd's agent slots
  std::size_t agentsEnd = 0;  // one past the highest slot ever used: loops stop there
  bool obstaclesChanged = false;
  bool tilesPending = false;          // obstacles were added or removed since the last flush
  std::uint64_t surfaceRevision = 1;  // see NavWorld::SurfaceRevision
  std::uint64_t revision = 0;         // see NavWorld::Revision
  std::uint32_t steps = 0;            // crowd steps taken, for the walkers' staggered shortcuts
  void NewRevision() { revision = nextRevision.fetch_add(1) + 1; }
  // Something may have changed an agent: the crowd is no longer known to be at rest.
  void Touch() {
    NewRevision();
    restingUpdates = 0;
  }
  // Updates in a row after which every agent stood still (see AtRest).
  int restingUpdates = 0;
  bool AllStanding() const;
  bool AtRest() const { return restingUpdates >= 2; }
  struct Obstacle {
    std::uint16_t generation = 1;
    std::vector<dtObstacleRef> pieces;  // empty: a free slot
  };
  std::vector<Obstacle> obstacles;  // indexed by the low half of ObstacleId
  std::vector<std::uint32_t> freeObstacleSlots;

  // ---- bake -----------------------------------------------------------------------------------
  std::string Setup(std::span<const NavBox> floorBoxes, std::span<const NavBox> obstacleBoxes, NavStore* store);
  bool RasterizeTile(int tx, int tz, std::vector<std::pair<unsigned char*, int>>& layersOut);
  // The area a tile's bake reads: the tile and a border round it.
  void TileBounds(int tx, int tz, float* bmin, float* bmax) const;

  // ---- stored bakes (nav_store.cpp) -----------------------------------------------------------
  struct StoredColumn {
    bool present = false;
    std::uint64_t key = 0;
    std::vector<std::span<const std::uint8_t>> layers, meshes;  // views into the store's bytes
  };
  std::vector<std::uint64_t> tileKeys;  // per tile column, z-major: what its bake read
  std::vector<StoredColumn> stored;     // while a Build reads a store
  std::uint64_t GridKey() const;
  std::uint64_t TileKey(int tx, int tz) const;
  std::string ReadStore(std::span<const std::uint8_t> bytes);
  bool LoadColumn(int tx, int tz, const StoredColumn& column, std::string* error);

  // ---- queries --------------------------------------------------------------------------------
  dtPolyRef Nearest(glm::vec3 p, glm::vec3 extents, glm::vec3* out) const;
  float FloorHeight(float x, float z, float detourY) const;
  glm::vec3 OnFloor(glm::vec3 p) const { return {p.x, FloorHeight(p.x, p.z, p.y), p.z}; }
  glm::vec3 OnFloor(glm::vec3 p, Agent::FloorMemo& memo) const {
    if (!memo.known || std::memcmp(&memo.from, &p, sizeof p) != 0) {
      memo.onFloor = OnFloor(p);
      memo.from = p;
      memo.known = true;
    }
    return memo.onFloor;
  }

  // ---- crowd ----------------------------------------------------------------------------------
  Agent* Find(AgentId id, int* index);
  dtCrowdAgentParams CrowdParams(const Agent& a) const;
  void ApplyParams(int index);
  void ZeroVelocity(dtCrowdAgent* ag) const;
  bool StartDetour(int index);
  bool Closing(const dtCrowdAgent& ag) const;  // a neighbour it is getting nearer to
  bool RequestPath(int index, glm::vec3 target);
  void Place(int index, dtPolyRef ref, glm::vec3 pos);
  void Arrive(int index, bool gaveUp);
  void Step(float dt);
  void BeforeStep(float dt);
  void AfterStep(float dt);
  // Walkers between their steered steps sit out the crowd's step and are moved by Coast.
  void PickCoasters();
  void Coast(float dt);
  // With `lowerBound`, a path ending beyond the kept corners is not pulled along its whole
  // corridor: the straight line to its end is given, and it is set.
  float RemainingDistance(const Agent& a, const dtCrowdAgent& ag, bool* lowerBound = nullptr) const;
  bool GrowCrowd();
  void Park(int index);
  void Unpark(int index);
  void Stand(int index);
  void Unstand(int index);
  // A public call on an agent: the world changes, and so does the agent's revision.
  Agent* TouchAgent(AgentId id, int* index) {
    Touch();
    Agent* a = Find(id, index);
    if (a) a->revision = revision;
    return a;
  }
  // After an Update: the agents the crowd moved, and those that changed, get its revision.
  void StampAgents();
  // Lets the crowd take a free slot without taking a parked agent's (parked ones are
  // inactive in the crowd, and the crowd fills the first inactive slot).
  int AddCrowdAgent(const float* pos, const dtCrowdAgentParams* params);
  glm::vec3 PositionOf(int index) const;
  glm::vec3 FreeSpot(glm::vec3 at, float radius) const;
  bool AddObstaclePiece(const NavBox& piece, dtObstacleRef* ref);
  void FlushTileCache();
};

}  // namespace eng::nav
