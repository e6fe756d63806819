// NavWorld: the baked walkable surface, surface queries and the customers' crowd.
//
// Bake. The store is cut into square tiles. Each tile is voxelised on its own (with a border so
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

namespace eng::nav {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kMaxLayersPerTile = 4;      // a one-storey store has one layer per tile
constexpr int kMaxPathPolys = 256;
constexpr int kMaxStraightPath = 256;
constexpr unsigned short kWalkFlag = 1;   // any non-zero flag: the default filter needs one
constexpr float kArriveEpsilon = 0.02f;   // closer than this to the end counts as there
constexpr float kStallProgress = 0.005f;  // less progress than this ...
constexpr float kStallSeconds = 1.0f;     // ... for this long near the end: give up
constexpr float kJamProgress = 0.25f;     // a walker that gets no nearer its next corner than this ...
constexpr float kJamSeconds = 2.0f;       // ... in this long is jammed (someone stands in the way)
constexpr float kDetourSeconds = 2.0f;    // longest step aside round the one in the way
constexpr float kDetourClearance = 0.15f; // room kept between the two bodies stepping aside
constexpr float kStandingQueryRange = 0.001f;  // standing agents see no neighbours: never pushed
constexpr float kMaxStep = 0.1f;          // longest crowd step; longer frames are split
constexpr int kMaxCrowd = 65000;          // agent slots the crowd may grow to (ids hold 16 bits)
constexpr int kSpotRings = 40;
constexpr float kSpotSpacing = 1.3f;      // new agents' distance apart, in sums of radii
// Revisions are unique across worlds, so a cached state never matches another world's.
std::atomic<std::uint64_t> nextRevision{1};
constexpr float kParkOffset = 20000.0f;  // where parked agents stand for the crowd, along x            // how far from its spot a new agent may stand, in bodies
const glm::vec3 kSearchExtents{2.0f, 4.0f, 2.0f};

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const NavBox& b) { return Finite(b.center) && Finite(b.halfExtents) && std::isfinite(b.yawDegrees); }

float Distance2D(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

glm::vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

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
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
  }
};

// Every polygon the tile cache builds is plain walkable ground.
struct WalkableMeshProcess final : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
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
    if (category == RC_LOG_ERROR) Log::Warning("nav: recast: {}", std::string_view(msg, static_cast<size_t>(len)));
  }
};

struct CrowdDeleter { void operator()(dtCrowd* c) const { dtFreeCrowd(c); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); } };
struct TileCacheDeleter { void operator()(dtTileCache* t) const { dtFreeTileCache(t); } };
struct NavMeshDeleter { void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); } };
struct HeightfieldDeleter { void operator()(rcHeightfield* h) const { rcFreeHeightField(h); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* h) const { rcFreeCompactHeightfield(h); } };
struct LayerSetDeleter { void operator()(rcHeightfieldLayerSet* l) const { rcFreeHeightfieldLayerSet(l); } };

int NextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
int Log2(int v) {
  int r = 0;
  while ((1 << r) < v) ++r;
  return r;
}

std::string CheckBox(const NavBox& b, const char* kind, size_t index, bool needArea) {
  if (!Finite(b)) return fmt::format("{} {} has a non-finite value", kind, index);
  if (b.halfExtents.x < 0 || b.halfExtents.y < 0 || b.halfExtents.z < 0)
    return fmt::format("{} {} has a negative half extent", kind, index);
  if (needArea && (b.halfExtents.x <= 0 || b.halfExtents.z <= 0)) return fmt::format("{} {} has no area", kind, index);
  return {};
}

std::string CheckSettings(const NavBuildSettings& s) {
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
AgentParams CleanParams(const AgentParams& in) {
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

}  // namespace

// ---------------------------------------------------------------------------------------------
struct NavWorld::Impl {
  // How an agent is moving; decides which crowd settings it runs with.
  enum class Motion : std::uint8_t {
    Idle,       // no path; standing
    Following,  // the crowd follows the path (its request may still be pending)
    Braking,    // path end straight ahead: we steer by velocity to stop exactly there
    Arrived,    // at the end (or gave up near it); standing, the path is kept
    Driven,     // moved from outside (the shopkeeper); others avoid it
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
    bool parked = false;            // idle and out of the crowd's way (see Park)
    glm::vec3 parkedAt{0.0f};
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
  std::size_t agentsEnd = 0; // one past the highest slot ever used: loops stop there
  bool obstaclesChanged = false;
  bool tilesPending = false;          // obstacles were added or removed since the last flush
  std::uint64_t surfaceRevision = 1;  // see NavWorld::SurfaceRevision
  std::uint64_t revision = 0;  // see NavWorld::Revision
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
  std::string Setup(std::span<const NavBox> floorBoxes, std::span<const NavBox> obstacleBoxes);
  bool RasterizeTile(int tx, int tz, std::vector<std::pair<unsigned char*, int>>& layersOut);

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
  bool RequestPath(int index, glm::vec3 target);
  void Place(int index, dtPolyRef ref, glm::vec3 pos);
  void Arrive(int index, bool gaveUp);
  void Step(float dt);
  void BeforeStep(float dt);
  void AfterStep(float dt);
  float RemainingDistance(const Agent& a, const dtCrowdAgent& ag) const;
  bool GrowCrowd();
  void Park(int index);
  void Unpark(int index);
  glm::vec3 PositionOf(int index) const;
  glm::vec3 FreeSpot(glm::vec3 at, float radius) const;
  bool AddObstaclePiece(const NavBox& piece, dtObstacleRef* ref);
  void FlushTileCache();
};

// ---------------------------------------------------------------------------------------------
// Bake

std::string NavWorld::Impl::Setup(std::span<const NavBox> floorBoxes, std::span<const NavBox> obstacleBoxes) {
  const NavBuildSettings& s = settings;
  for (const NavBox& b : floorBoxes) floors.emplace_back(b);
  for (const NavBox& b : obstacleBoxes) bakedObstacles.emplace_back(b);

  worldMin = floors.front().bmin;
  worldMax = floors.front().bmax;
  for (const Footprint& f : floors) {
    worldMin = glm::min(worldMin, f.bmin);
    worldMax = glm::max(worldMax, f.bmax);
  }
  // Heights: from the lowest box bottom up to head room over the highest top.
  float low = worldMin.y;
  float high = worldMax.y;
  for (const Footprint& o : bakedObstacles) {
    if (o.bmax.x < worldMin.x || o.bmin.x > worldMax.x || o.bmax.z < worldMin.z || o.bmin.z > worldMax.z) continue;
    low = std::min(low, o.bmin.y);
    high = std::max(high, o.bmax.y);
  }
  worldMin.y = low - s.cellHeight;
  worldMax.y = high + s.agentHeight;
  if ((worldMax.y - worldMin.y) / s.cellHeight > RC_SPAN_MAX_HEIGHT - 2)
    return "the boxes span too much height for cellHeight";

  walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));

  tileWorld = static_cast<float>(s.tileSizeCells) * s.cellSize;
  tilesX = std::max(1, static_cast<int>(std::ceil((worldMax.x - worldMin.x) / tileWorld)));
  tilesZ = std::max(1, static_cast<int>(std::ceil((worldMax.z - worldMin.z) / tileWorld)));
  const int maxTiles = NextPow2(tilesX * tilesZ * kMaxLayersPerTile);
  const int tileBits = Log2(maxTiles);
  if (tileBits > 14) return fmt::format("the store needs {}x{} tiles: too many for tileSizeCells", tilesX, tilesZ);
  const int polyBits = 22 - tileBits;

  dtTileCacheParams tcp{};
  tcp.orig[0] = worldMin.x;
  tcp.orig[1] = worldMin.y;
  tcp.orig[2] = worldMin.z;
  tcp.cs = s.cellSize;
  tcp.ch = s.cellHeight;
  tcp.width = s.tileSizeCells;
  tcp.height = s.tileSizeCells;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentMaxClimb;
  tcp.maxSimplificationError = 1.3f;
  tcp.maxTiles = tilesX * tilesZ * kMaxLayersPerTile;
  tcp.maxObstacles = s.maxObstacles;
  tileCache.reset(dtAllocTileCache());
  if (!tileCache || dtStatusFailed(tileCache->init(&tcp, &tileAlloc, &compressor, &meshProcess)))
    return "could not set up the tile cache";

  dtNavMeshParams nmp{};
  nmp.orig[0] = worldMin.x;
  nmp.orig[1] = worldMin.y;
  nmp.orig[2] = worldMin.z;
  nmp.tileWidth = tileWorld;
  nmp.tileHeight = tileWorld;
  nmp.maxTiles = maxTiles;
  nmp.maxPolys = 1 << polyBits;
  navMesh.reset(dtAllocNavMesh());
  if (!navMesh || dtStatusFailed(navMesh->init(&nmp))) return "could not set up the navigation mesh";

  for (int tz = 0; tz < tilesZ; ++tz) {
    for (int tx = 0; tx < tilesX; ++tx) {
      std::vector<std::pair<unsigned char*, int>> layers;
      if (!RasterizeTile(tx, tz, layers)) return fmt::format("voxelising tile {},{} failed", tx, tz);
      for (auto& [data, size] : layers) {
        if (dtStatusFailed(tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
          dtFree(data);
          return fmt::format("tile {},{} does not fit the tile cache", tx, tz);
        }
      }
      if (dtStatusFailed(tileCache->buildNavMeshTilesAt(tx, tz, navMesh.get())))
        return fmt::format("building tile {},{} failed", tx, tz);
    }
  }

  query.reset(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(navMesh.get(), 2048))) return "could not set up the path query";

  crowd.reset(dtAllocCrowd());
  if (!crowd || !crowd->init(s.maxAgents, std::max(s.agentRadius, 0.5f), navMesh.get()))
    return "could not set up the crowd";
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 2;
  avoid.horizTime = 1.0f;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  agents.resize(static_cast<size_t>(s.maxAgents));
  return {};
}

bool NavWorld::Impl::RasterizeTile(int tx, int tz, std::vector<std::pair<unsigned char*, int>>& layersOut) {
  const NavBuildSettings& s = settings;
  const int border = walkableRadius + 3;
  const int size = s.tileSizeCells + border * 2;
  float bmin[3] = {worldMin.x + static_cast<float>(tx) * tileWorld - static_cast<float>(border) * s.cellSize,
                   worldMin.y,
                   worldMin.z + static_cast<float>(tz) * tileWorld - static_cast<float>(border) * s.cellSize};
  float bmax[3] = {bmin[0] + static_cast<float>(size) * s.cellSize, worldMax.y,
                   bmin[2] + static_cast<float>(size) * s.cellSize};

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, s.cellSize, s.cellHeight)) return false;

  // Each box becomes solid columns over the cells whose centres lie in its footprint. Floors
  // first; an obstacle merged onto a floor keeps its own (unwalkable) top unless it is a step.
  auto rasterize = [&](const Footprint& f, unsigned char area) {
    if (f.bmax.x < bmin[0] || f.bmin.x > bmax[0] || f.bmax.z < bmin[2] || f.bmin.z > bmax[2]) return true;
    const int x0 = std::max(0, static_cast<int>(std::floor((f.bmin.x - bmin[0]) / s.cellSize)));
    const int x1 = std::min(size - 1, static_cast<int>(std::floor((f.bmax.x - bmin[0]) / s.cellSize)));
    const int z0 = std::max(0, static_cast<int>(std::floor((f.bmin.z - bmin[2]) / s.cellSize)));
    const int z1 = std::min(size - 1, static_cast<int>(std::floor((f.bmax.z - bmin[2]) / s.cellSize)));
    int smin = static_cast<int>(std::floor((f.Bottom() - bmin[1]) / s.cellHeight + 1e-3f));
    int smax = static_cast<int>(std::ceil((f.Top() - bmin[1]) / s.cellHeight - 1e-3f));
    smin = std::clamp(smin, 0, RC_SPAN_MAX_HEIGHT - 1);
    smax = std::clamp(std::max(smax, smin + 1), 1, RC_SPAN_MAX_HEIGHT);
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        const float cx = bmin[0] + (static_cast<float>(x) + 0.5f) * s.cellSize;
        const float cz = bmin[2] + (static_cast<float>(z) + 0.5f) * s.cellSize;
        if (!f.Contains(cx, cz)) continue;
        if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), area,
                       walkableClimb))
          return false;
      }
    }
    return true;
  };
  for (const Footprint& f : floors)
    if (!rasterize(f, RC_WALKABLE_AREA)) return false;
  for (const Footprint& o : bakedObstacles)
    if (!rasterize(o, RC_NULL_AREA)) return false;

  rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf)) return false;
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return false;

  std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> lset(rcAllocHeightfieldLayerSet());
  if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset)) return false;

  const int layerCount = std::min(lset->nlayers, kMaxLayersPerTile);
  if (lset->nlayers > kMaxLayersPerTile)
    Log::Warning("nav: tile {},{} has {} height layers; only {} are kept", tx, tz, lset->nlayers, kMaxLayersPerTile);
  for (int i = 0; i < layerCount; ++i) {
    const rcHeightfieldLayer& layer = lset->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = tz;
    header.tlayer = i;
    dtVcopy(header.bmin, layer.bmin);
    dtVcopy(header.bmax, layer.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                             &dataSize))) {
      for (auto& [d, n] : layersOut) dtFree(d);
      layersOut.clear();
      return false;
    }
    layersOut.emplace_back(data, dataSize);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

dtPolyRef NavWorld::Impl::Nearest(glm::vec3 p, glm::vec3 extents, glm::vec3* out) const {
  if (!Finite(p) || !Finite(extents)) return 0;
  const float center[3] = {p.x, p.y, p.z};
  const float half[3] = {std::abs(extents.x), std::abs(extents.y), std::abs(extents.z)};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query->findNearestPoly(center, half, &filter, &ref, nearest)) || ref == 0) return 0;
  // Detour picks polygons by their bounds, so its nearest point can lie outside the search box.
  const float slack = settings.cellHeight;
  if (std::abs(nearest[0] - p.x) > half[0] + 1e-4f || std::abs(nearest[2] - p.z) > half[2] + 1e-4f ||
      std::abs(nearest[1] - p.y) > half[1] + slack)
    return 0;
  if (out) *out = ToVec(nearest);
  return ref;
}

// Detour rounds heights to the cell height; the game wants the floor box's own top. Of the
// floors under (x, z), the one whose top is nearest the Detour height wins.
float NavWorld::Impl::FloorHeight(float x, float z, float detourY) const {
  const float tolerance = 2.0f * settings.cellHeight + settings.agentMaxClimb;
  float best = detourY;
  float bestGap = tolerance;
  for (const Footprint& f : floors) {
    if (!f.Contains(x, z, settings.cellSize)) continue;
    const float gap = std::abs(f.Top() - detourY);
    if (gap <= bestGap) {
      bestGap = gap;
      best = f.Top();
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Crowd

NavWorld::Impl::Agent* NavWorld::Impl::Find(AgentId id, int* index) {
  const std::uint32_t slot = (id.value & 0xffffu);
  if (slot == 0 || slot > agents.size()) return nullptr;
  Agent& a = agents[slot - 1];
  if (!a.live || a.generation != (id.value >> 16)) return nullptr;
  *index = static_cast<int>(slot - 1);
  return &a;
}

dtCrowdAgentParams NavWorld::Impl::CrowdParams(const Agent& a) const {
  dtCrowdAgentParams p{};
  p.radius = a.params.radius;
  p.height = a.params.height;
  p.maxAcceleration = a.params.acceleration;
  p.maxSpeed = a.params.speed;
  p.collisionQueryRange = a.params.radius * 6.0f;
  p.pathOptimizationRange = std::max(a.params.radius, 0.1f) * 30.0f;
  p.separationWeight = 1.0f;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  const bool standing = a.stopped || a.motion == Motion::Arrived;
  if (a.motion == Motion::Driven) {
    p.updateFlags = 0;
    p.collisionQueryRange = kStandingQueryRange;
  } else if (a.motion == Motion::Idle && !a.stopped) {
    // Waiting for an errand (a crowd at the door): no speed of its own, but it gives way when
    // walked into, so that those with somewhere to go get through the crowd.
    p.updateFlags = 0;
    p.maxSpeed = 0.0f;
    p.collisionQueryRange = a.params.radius * 2.2f;  // just beyond touching a same-size body
  } else if (standing) {
    // No neighbours and no speed: it neither moves nor gets pushed, but walking agents still
    // see it and steer around it. Its path request (if any) keeps being served.
    p.updateFlags = 0;
    p.maxSpeed = 0.0f;
    p.collisionQueryRange = kStandingQueryRange;
  } else if (a.motion == Motion::Braking) {
    // The last metre goes straight in: separation would push it off a spot next to a
    // neighbour, and avoidance keeps a radius off the surface edge, where spots at shelves and
    // counters lie. Overlaps with others are still pushed apart.
    p.updateFlags = 0;
  } else if (a.detourTime > 0.0f) {
    // Stepping aside goes straight; overlaps are still pushed apart.
    p.updateFlags = 0;
  } else {
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  }
  return p;
}

void NavWorld::Impl::ApplyParams(int index) {
  const dtCrowdAgentParams p = CrowdParams(agents[static_cast<size_t>(index)]);
  crowd->updateAgentParameters(index, &p);
}

void NavWorld::Impl::ZeroVelocity(dtCrowdAgent* ag) const {
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  ag->desiredSpeed = 0.0f;
}

// A walker that gets nowhere is held up by a neighbour standing in its way: avoidance and
// separation can settle on steering it to the side where there is no room (between the
// neighbour and a shelf), for ever. It steps round the neighbour on the side the floor has room
// for, then plans its way on.
bool NavWorld::Impl::StartDetour(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  const dtCrowdAgent* ag = crowd->getAgent(index);
  const glm::vec3 pos = ToVec(ag->npos);
  const dtCrowdAgent* block = nullptr;
  float nearest = kInfinity;
  for (int k = 0; k < ag->nneis; ++k) {
    const dtCrowdAgent* nb = crowd->getAgent(ag->neis[k].idx);
    const Agent& other = agents[static_cast<size_t>(ag->neis[k].idx)];
    const bool standing = other.stopped || other.motion == Motion::Arrived || other.motion == Motion::Driven;
    const float d = Distance2D(pos, ToVec(nb->npos));
    if (standing && d < a.params.radius + nb->params.radius + 0.5f && d < nearest) {
      nearest = d;
      block = nb;
    }
  }
  if (!block || ag->ncorners == 0) return false;
  const glm::vec3 other = ToVec(block->npos);
  glm::vec2 ahead(ag->cornerVerts[0] - pos.x, ag->cornerVerts[2] - pos.z);
  if (glm::length(ahead) < 1e-4f) return false;
  ahead = glm::normalize(ahead);
  const glm::vec2 side(-ahead.y, ahead.x);
  const float reach = a.params.radius + block->params.radius + kDetourClearance;
  const dtPolyRef from = ag->corridor.getFirstPoly();
  for (float sign : {1.0f, -1.0f}) {
    const glm::vec3 to{other.x + side.x * sign * reach, pos.y, other.z + side.y * sign * reach};
    // Room for the body there and a straight walk to it over the floor.
    const float start[3] = {pos.x, pos.y, pos.z};
    const float end[3] = {to.x, to.y, to.z};
    float t = 0.0f;
    float normal[3];
    dtPolyRef visited[32];
    int visitedCount = 0;
    if (dtStatusFailed(query->raycast(from, start, end, &filter, &t, normal, visited, &visitedCount, 32)) || t < 1.0f)
      continue;
    a.detourTo = to;
    a.detourTime = kDetourSeconds;
    ApplyParams(index);
    return true;
  }
  return false;
}

bool NavWorld::Impl::RequestPath(int index, glm::vec3 target) {
  glm::vec3 nearest;
  const dtPolyRef ref = Nearest(target, kSearchExtents, &nearest);
  if (!ref) return false;
  Unpark(index);
  const float pos[3] = {nearest.x, nearest.y, nearest.z};
  if (!crowd->requestMoveTarget(index, ref, pos)) return false;
  Agent& a = agents[static_cast<size_t>(index)];
  a.destination = nearest;
  a.pathEnd = nearest;
  a.bestDistance = kInfinity;
  a.stallTime = 0.0f;
  a.jamBest = kInfinity;
  a.jamTime = 0.0f;
  a.detourTime = 0.0f;
  return true;
}

void NavWorld::Impl::Place(int index, dtPolyRef ref, glm::vec3 pos) {
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  const float p[3] = {pos.x, pos.y, pos.z};
  ag->corridor.reset(ref, p);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0.0f;
  ag->targetReplanTime = 0.0f;
  ag->nneis = 0;
  ag->ncorners = 0;
  dtVcopy(ag->npos, p);
  ZeroVelocity(ag);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
}

void NavWorld::Impl::Arrive(int index, bool gaveUp) {
  Agent& a = agents[static_cast<size_t>(index)];
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  crowd->resetMoveTarget(index);
  ZeroVelocity(ag);
  const glm::vec3 pos = ToVec(ag->npos);
  if (gaveUp) {
    // Its path now ends where it stands, as a partial path would.
    a.pathEnd = pos;
    a.partial = true;
  } else if (const float dist = Distance2D(pos, a.pathEnd); dist > a.params.stoppingDistance) {
    // The last centimetre: put it exactly at the stopping distance from the end.
    const float keep = a.params.stoppingDistance / dist;
    ag->npos[0] = a.pathEnd.x + (pos.x - a.pathEnd.x) * keep;
    ag->npos[2] = a.pathEnd.z + (pos.z - a.pathEnd.z) * keep;
  }
  a.motion = Motion::Arrived;
  ApplyParams(index);
}

// An agent with no path is parked: it keeps its slot and its place, but the crowd no longer
// moves it or lets others meet it (it stands far off the surface, marked invalid). A crowd of
// customers waiting at the door so costs next to nothing and blocks nobody: walkers pass
// through it. It comes back onto the surface where it stood when it gets somewhere to go.
void NavWorld::Impl::Park(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  a.parkedAt = ToVec(ag->npos);
  a.parked = true;
  ZeroVelocity(ag);
  ag->nneis = 0;
  ag->ncorners = 0;
  ag->npos[0] += kParkOffset;
  ag->state = DT_CROWDAGENT_STATE_INVALID;
}

void NavWorld::Impl::Unpark(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  if (!a.parked) return;
  a.parked = false;
  glm::vec3 nearest;
  const dtPolyRef ref = Nearest(a.parkedAt, kSearchExtents * 2.0f, &nearest);
  if (ref) Place(index, ref, nearest);
  else dtVcopy(crowd->getEditableAgent(index)->npos, &a.parkedAt.x);  // stays invalid: re-placed later
}

glm::vec3 NavWorld::Impl::PositionOf(int index) const {
  const Agent& a = agents[static_cast<size_t>(index)];
  return a.parked ? a.parkedAt : ToVec(crowd->getAgent(index)->npos);
}

void NavWorld::Impl::BeforeStep(float dt) {
  for (size_t i = 0; i < agentsEnd; ++i) {
    Agent& a = agents[i];
    if (a.live && a.motion == Motion::Following && a.detourTime > 0.0f && !a.stopped) {
      const dtCrowdAgent* ag = crowd->getAgent(static_cast<int>(i));
      const glm::vec3 pos = ToVec(ag->npos);
      const float dist = Distance2D(pos, a.detourTo);
      float vel[3] = {0, 0, 0};
      if (dist > 1e-6f) {
        const float speed = std::min(a.params.speed, dist / dt);
        vel[0] = (a.detourTo.x - pos.x) / dist * speed;
        vel[2] = (a.detourTo.z - pos.z) / dist * speed;
      }
      crowd->requestMoveVelocity(static_cast<int>(i), vel);
      continue;
    }
    if (!a.live || a.motion != Motion::Braking) continue;
    const int index = static_cast<int>(i);
    const dtCrowdAgent* ag = crowd->getAgent(index);
    float vel[3] = {0, 0, 0};
    if (!a.stopped) {
      const glm::vec3 pos = ToVec(ag->npos);
      const float dist = Distance2D(pos, a.pathEnd);
      const float left = dist - a.params.stoppingDistance;
      if (left > 0 && dist > 1e-6f) {
        // Brake at the acceleration so that the speed reaches zero right at the end.
        const float speed =
            std::min({a.params.speed, std::sqrt(2.0f * a.params.acceleration * left), left / dt});
        vel[0] = (a.pathEnd.x - pos.x) / dist * speed;
        vel[2] = (a.pathEnd.z - pos.z) / dist * speed;
      }
    }
    crowd->requestMoveVelocity(index, vel);
  }
}

void NavWorld::Impl::AfterStep(float dt) {
  for (size_t i = 0; i < agentsEnd; ++i) {
    Agent& a = agents[i];
    if (!a.live || a.parked) continue;
    const int index = static_cast<int>(i);
    dtCrowdAgent* ag = crowd->getEditableAgent(index);
    if (a.motion == Motion::Idle && ag->state == DT_CROWDAGENT_STATE_WALKING) {
      Park(index);
      continue;
    }

    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Off the surface (an obstacle appeared on it): back to the nearest ground, same errand.
      glm::vec3 nearest;
      const dtPolyRef ref = Nearest(ToVec(ag->npos), kSearchExtents * 2.0f, &nearest);
      if (!ref) continue;
      Place(index, ref, nearest);
      if ((a.motion == Motion::Following || a.motion == Motion::Braking) && RequestPath(index, a.destination)) {
        a.motion = Motion::Following;
        ApplyParams(index);
      }
      continue;
    }

    if (a.motion == Motion::Driven) {
      ag->npos[0] = a.drivePosition.x;
      ag->npos[2] = a.drivePosition.z;
      continue;
    }

    if (a.motion == Motion::Following && a.detourTime > 0.0f) {
      // Stepping aside: once there (or out of time) it plans its way on from where it stands.
      if (!a.stopped && ((a.detourTime -= dt) <= 0.0f || Distance2D(ToVec(ag->npos), a.detourTo) < a.params.radius)) {
        a.detourTime = 0.0f;
        if (!RequestPath(index, a.destination)) crowd->resetMoveTarget(index);
        ApplyParams(index);
      }
      continue;
    }
    if (a.motion == Motion::Following) {
      const unsigned char ts = ag->targetState;
      if (ts == DT_CROWDAGENT_TARGET_FAILED || ts == DT_CROWDAGENT_TARGET_NONE) {
        // No way there at all (the target's ground vanished): stand and report no path.
        crowd->resetMoveTarget(index);
        a.pending = false;
        a.hasPath = false;
        a.partial = false;
        a.motion = Motion::Idle;
        ZeroVelocity(ag);
        ApplyParams(index);
        continue;
      }
      if (ts != DT_CROWDAGENT_TARGET_VALID) continue;
      // The corridor's target is the real end: for a partial path the crowd moves it to the
      // nearest reachable point and leaves its own target where it was asked to go.
      a.pathEnd = ToVec(ag->corridor.getTarget());
      if (a.pending) {
        a.pending = false;
        a.hasPath = true;
      }
      a.partial = ag->partial || Distance2D(a.pathEnd, a.destination) > kArriveEpsilon;
      if (a.stopped) continue;
      if (ag->ncorners > 0) {
        // Headway: getting nearer the next corner, or past it.
        const glm::vec3 corner = ToVec(ag->cornerVerts);
        const float toCorner = Distance2D(ToVec(ag->npos), corner);
        if (Distance2D(corner, a.jamCorner) > kArriveEpsilon) {
          a.jamCorner = corner;
          a.jamBest = toCorner;
          a.jamTime = 0.0f;
        } else if (toCorner < a.jamBest - kJamProgress) {
          a.jamBest = toCorner;
          a.jamTime = 0.0f;
        } else if ((a.jamTime += dt) >= kJamSeconds) {
          a.jamTime = 0.0f;
          a.jamBest = toCorner;
          if (StartDetour(index)) continue;
        }
      }
      const float left = Distance2D(ToVec(ag->npos), a.pathEnd) - a.params.stoppingDistance;
      const bool straightAhead = ag->ncorners <= 1;
      if (straightAhead && left <= kArriveEpsilon) {
        Arrive(index, false);
        continue;
      }
      const float v = a.params.speed;
      const float brakeZone =
          std::max(2.0f * a.params.radius, v * v / (2.0f * std::max(a.params.acceleration, 1e-3f)) + v * dt) + 0.05f;
      if (straightAhead && left <= brakeZone) {
        a.motion = Motion::Braking;
        a.bestDistance = left;
        a.stallTime = 0.0f;
        ApplyParams(index);
      }
      continue;
    }

    if (a.motion == Motion::Braking) {
      if (a.stopped) continue;
      const float left = Distance2D(ToVec(ag->npos), a.pathEnd) - a.params.stoppingDistance;
      if (left <= kArriveEpsilon) {
        Arrive(index, false);
        continue;
      }
      if (left < a.bestDistance - kStallProgress) {
        a.bestDistance = left;
        a.stallTime = 0.0f;
      } else if ((a.stallTime += dt) >= kStallSeconds &&
                 left <= 2.0f * a.params.radius + a.params.stoppingDistance) {
        Arrive(index, true);  // jammed next to its spot (someone stands there): give up here
        continue;
      }
      // Pushed well away from a spot it was braking into: walk there on a path again.
      if (left > 4.0f * a.params.radius + 1.0f && RequestPath(index, a.pathEnd)) {
        a.motion = Motion::Following;
        ApplyParams(index);
      }
    }
  }
}

// Every agent stands still with nothing to do: arrived (or given up) and not moving, parked,
// or driven from outside without a velocity. A crowd step then only re-places each standing
// agent exactly where it stands, so once one such step has run after the last change, further
// steps change nothing until an agent is given something to do or the surface changes.
bool NavWorld::Impl::AllStanding() const {
  for (size_t i = 0; i < agentsEnd; ++i) {
    const Agent& a = agents[i];
    if (!a.live || a.parked) continue;
    const dtCrowdAgent* ag = crowd->getAgent(static_cast<int>(i));
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_NONE) return false;
    if (ag->vel[0] != 0.0f || ag->vel[1] != 0.0f || ag->vel[2] != 0.0f) return false;
    if (a.motion == Motion::Arrived) continue;
    if (a.motion == Motion::Driven && a.driveVelocity == glm::vec3(0.0f)) continue;
    return false;
  }
  return true;
}

void NavWorld::Impl::Step(float dt) {
  BeforeStep(dt);
  crowd->update(dt, nullptr);
  AfterStep(dt);
}

float NavWorld::Impl::RemainingDistance(const Agent& a, const dtCrowdAgent& ag) const {
  if (a.pending) return kInfinity;
  if (!a.hasPath) return 0.0f;
  const glm::vec3 pos = ToVec(ag.npos);
  // Standing agents are never pushed: an arrived one stays within its stopping distance.
  if (a.motion == Motion::Arrived) return std::min(Distance2D(pos, a.pathEnd), a.params.stoppingDistance);
  if (a.motion != Motion::Following) return Distance2D(pos, a.pathEnd);

  // Sum the legs along the path corners. The crowd keeps the next few; when they reach the
  // end that is enough, otherwise string-pull the whole corridor.
  float total = 0.0f;
  glm::vec3 prev = pos;
  if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
    for (int i = 0; i < ag.ncorners; ++i) {
      const glm::vec3 c = ToVec(&ag.cornerVerts[i * 3]);
      total += glm::distance(prev, c);
      prev = c;
    }
    return total;
  }
  if (ag.ncorners == 0) return Distance2D(pos, a.pathEnd);
  float straight[kMaxStraightPath * 3];
  int count = 0;
  const dtStatus status = query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                                  ag.corridor.getPathCount(), straight, nullptr, nullptr, &count,
                                                  kMaxStraightPath);
  if (dtStatusFailed(status) || count == 0) return kInfinity;
  if (status & DT_BUFFER_TOO_SMALL) return kInfinity;  // longer than we can measure: unknown
  for (int i = 0; i < count; ++i) {
    const glm::vec3 c = ToVec(&straight[i * 3]);
    total += glm::distance(prev, c);
    prev = c;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// Obstacles added after the bake

bool NavWorld::Impl::AddObstaclePiece(const NavBox& piece, dtObstacleRef* ref) {
  const float c[3] = {piece.center.x, piece.center.y, piece.center.z};
  const float h[3] = {piece.halfExtents.x, piece.halfExtents.y, piece.halfExtents.z};
  obstaclesChanged = true;
  tilesPending = true;
  dtStatus status = tileCache->addBoxObstacle(c, h, glm::radians(piece.yawDegrees), ref);
  if (dtStatusFailed(status) && dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
    FlushTileCache();  // the request queue is full: apply what is queued, then try again
    status = tileCache->addBoxObstacle(c, h, glm::radians(piece.yawDegrees), ref);
  }
  return dtStatusSucceed(status);
}

void NavWorld::Impl::FlushTileCache() {
  if (obstaclesChanged) {
    // The ground under a parked agent may have gone: the crowd re-checks it like everyone's.
    obstaclesChanged = false;
    for (size_t i = 0; i < agentsEnd; ++i)
      if (agents[i].live) Unpark(static_cast<int>(i));
  }
  bool upToDate = false;
  // Each call rebuilds one tile; bounded so a broken cache cannot hang the frame.
  for (int i = 0; i < 4096 && !upToDate; ++i) {
    if (dtStatusFailed(tileCache->update(0.0f, navMesh.get(), &upToDate))) {
      Log::Warning("nav: rebuilding tiles after an obstacle change failed");
      break;
    }
  }
  if (tilesPending) {
    tilesPending = false;
    ++surfaceRevision;
    Touch();  // agents on the rebuilt tiles may have lost their ground
  }
}

// ---------------------------------------------------------------------------------------------
// NavWorld

NavWorld::NavWorld(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
NavWorld::~NavWorld() {
  if (!impl) return;
  // The crowd and the query point into the mesh: release them first.
  impl->crowd.reset();
  impl->query.reset();
  impl->tileCache.reset();
  impl->navMesh.reset();
}

std::unique_ptr<NavWorld> NavWorld::Build(std::span<const NavBox> floors, std::span<const NavBox> obstacles,
                                          const NavBuildSettings& settings, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<NavWorld> {
    if (error) *error = "nav bake: " + why;
    return nullptr;
  };
  if (std::string why = CheckSettings(settings); !why.empty()) return fail(why);
  if (floors.empty()) return fail("no floor boxes");
  for (size_t i = 0; i < floors.size(); ++i)
    if (std::string why = CheckBox(floors[i], "floor", i, true); !why.empty()) return fail(why);
  std::vector<NavBox> solid;
  for (size_t i = 0; i < obstacles.size(); ++i) {
    if (std::string why = CheckBox(obstacles[i], "obstacle", i, false); !why.empty()) return fail(why);
    if (obstacles[i].halfExtents.x > 0 && obstacles[i].halfExtents.z > 0) solid.push_back(obstacles[i]);
  }

  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  if (std::string why = impl->Setup(floors, solid); !why.empty()) return fail(why);
  return std::unique_ptr<NavWorld>(new NavWorld(std::move(impl)));
}

ObstacleId NavWorld::AddObstacle(const NavBox& box) {
  impl->Touch();
  if (!Finite(box) || box.halfExtents.x <= 0 || box.halfExtents.y < 0 || box.halfExtents.z <= 0) {
    Log::Warning("nav: obstacle ignored: bad box");
    return {};
  }
  const NavBuildSettings& s = impl->settings;
  // Walkable ground keeps agentRadius clear of it, and ground below it with less than the
  // agent's head room is blocked too.
  const float bottom = box.center.y - box.halfExtents.y - s.agentHeight;
  const float top = box.center.y + box.halfExtents.y;
  const glm::vec2 half{box.halfExtents.x + s.agentRadius, box.halfExtents.z + s.agentRadius};  // x, z

  // A cached obstacle marks at most 8 tiles: long walls go in pieces no bigger than half a tile.
  const float pieceMax = impl->tileWorld * 0.5f;
  const int nx = std::max(1, static_cast<int>(std::ceil(half.x * 2.0f / pieceMax)));
  const int nz = std::max(1, static_cast<int>(std::ceil(half.y * 2.0f / pieceMax)));
  if (nx * nz > s.maxObstacles) {
    Log::Warning("nav: obstacle ignored: too large for the obstacle capacity");
    return {};
  }
  const float yaw = glm::radians(box.yawDegrees);
  const glm::vec3 axisX{std::cos(yaw), 0.0f, -std::sin(yaw)};
  const glm::vec3 axisZ{std::sin(yaw), 0.0f, std::cos(yaw)};
  std::vector<dtObstacleRef> refs;
  for (int iz = 0; iz < nz; ++iz) {
    for (int ix = 0; ix < nx; ++ix) {
      const float lx = -half.x + (static_cast<float>(ix) + 0.5f) * (2.0f * half.x / static_cast<float>(nx));
      const float lz = -half.y + (static_cast<float>(iz) + 0.5f) * (2.0f * half.y / static_cast<float>(nz));
      NavBox piece;
      piece.center = glm::vec3(box.center.x, (bottom + top) * 0.5f, box.center.z) + axisX * lx + axisZ * lz;
      piece.halfExtents = {half.x / static_cast<float>(nx), (top - bottom) * 0.5f, half.y / static_cast<float>(nz)};
      piece.yawDegrees = box.yawDegrees;
      dtObstacleRef ref = 0;
      if (!impl->AddObstaclePiece(piece, &ref)) {
        for (dtObstacleRef r : refs) impl->tileCache->removeObstacle(r);
        Log::Warning("nav: obstacle ignored: the obstacle capacity ({}) is used up", s.maxObstacles);
        return {};
      }
      refs.push_back(ref);
    }
  }
  std::uint32_t slot;
  if (!impl->freeObstacleSlots.empty()) {
    slot = impl->freeObstacleSlots.back();
    impl->freeObstacleSlots.pop_back();
  } else if (impl->obstacles.size() < 0xffff) {
    slot = static_cast<std::uint32_t>(impl->obstacles.size());
    impl->obstacles.emplace_back();
  } else {
    for (dtObstacleRef r : refs) impl->tileCache->removeObstacle(r);
    Log::Warning("nav: obstacle ignored: too many obstacles");
    return {};
  }
  Impl::Obstacle& o = impl->obstacles[slot];
  o.pieces = std::move(refs);
  return ObstacleId{(static_cast<std::uint32_t>(o.generation) << 16) | (slot + 1)};
}

void NavWorld::RemoveObstacle(ObstacleId id) {
  impl->Touch();
  const std::uint32_t slot = id.value & 0xffffu;
  if (slot == 0 || slot > impl->obstacles.size()) return;
  Impl::Obstacle& o = impl->obstacles[slot - 1];
  if (o.pieces.empty() || o.generation != (id.value >> 16)) return;
  impl->tilesPending = true;
  for (dtObstacleRef r : o.pieces) {
    if (dtStatusFailed(impl->tileCache->removeObstacle(r))) {
      impl->FlushTileCache();  // the request queue is full: apply it, then queue this one
      impl->tileCache->removeObstacle(r);
    }
  }
  o.pieces.clear();
  o.generation = static_cast<std::uint16_t>(o.generation == 0xffff ? 1 : o.generation + 1);
  impl->freeObstacleSlots.push_back(slot - 1);
}

std::optional<glm::vec3> NavWorld::NearestPoint(glm::vec3 p, glm::vec3 searchHalfExtents) const {
  glm::vec3 nearest;
  if (!impl->Nearest(p, searchHalfExtents, &nearest)) return std::nullopt;
  return impl->OnFloor(nearest);
}

NavPath NavWorld::FindPath(glm::vec3 from, glm::vec3 to) const {
  NavPath path;
  glm::vec3 start, end;
  const dtPolyRef startRef = impl->Nearest(from, kSearchExtents, &start);
  const dtPolyRef endRef = impl->Nearest(to, kSearchExtents, &end);
  if (!startRef || !endRef) return path;
  dtPolyRef polys[kMaxPathPolys];
  int polyCount = 0;
  const float s[3] = {start.x, start.y, start.z};
  float e[3] = {end.x, end.y, end.z};
  const dtStatus status =
      impl->query->findPath(startRef, endRef, s, e, &impl->filter, polys, &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return path;
  path.complete = polys[polyCount - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
  if (polys[polyCount - 1] != endRef) {
    float closest[3];
    if (dtStatusSucceed(impl->query->closestPointOnPoly(polys[polyCount - 1], e, closest, nullptr))) dtVcopy(e, closest);
  }
  float straight[kMaxStraightPath * 3];
  int count = 0;
  if (dtStatusFailed(impl->query->findStraightPath(s, e, polys, polyCount, straight, nullptr, nullptr, &count,
                                                   kMaxStraightPath)))
    return NavPath{};
  for (int i = 0; i < count; ++i) {
    const glm::vec3 c = impl->OnFloor(ToVec(&straight[i * 3]));
    if (!path.corners.empty()) path.length += glm::distance(path.corners.back(), c);
    path.corners.push_back(c);
  }
  return path;
}

glm::vec3 NavWorld::MoveAlongSurface(glm::vec3 from, glm::vec3 delta) const {
  if (!Finite(from) || !Finite(delta)) return from;
  const NavBuildSettings& s = impl->settings;
  const glm::vec3 extents{s.agentRadius * 2.0f + s.cellSize * 2.0f, std::max(s.agentHeight, 1.0f),
                          s.agentRadius * 2.0f + s.cellSize * 2.0f};
  glm::vec3 pos;
  dtPolyRef ref = impl->Nearest(from, extents, &pos);
  if (!ref) return from;

  // Detour's surface move searches a small neighbourhood: long moves go in short legs.
  const glm::vec3 flat{delta.x, 0.0f, delta.z};
  const float length = glm::length(flat);
  const float legMax = std::max(s.agentRadius, 0.5f);
  const int legs = std::clamp(static_cast<int>(std::ceil(length / legMax)), 1, 256);
  const glm::vec3 leg = flat / static_cast<float>(legs);
  for (int i = 0; i < legs; ++i) {
    const float start[3] = {pos.x, pos.y, pos.z};
    const float end[3] = {pos.x + leg.x, pos.y, pos.z + leg.z};
    float result[3];
    dtPolyRef visited[16];
    int visitedCount = 0;
    if (dtStatusFailed(
            impl->query->moveAlongSurface(ref, start, end, &impl->filter, result, visited, &visitedCount, 16)) ||
        visitedCount == 0)
      break;
    ref = visited[visitedCount - 1];
    float height = pos.y;
    if (dtStatusSucceed(impl->query->getPolyHeight(ref, result, &height))) result[1] = height;
    else result[1] = pos.y;
    pos = ToVec(result);
  }
  return impl->OnFloor(pos);
}

// The crowd has a capacity; when it is used up it is moved into one twice as large. Every agent
// keeps its slot (the crowd fills the lowest free slot, so adding them in slot order, with a
// stand-in for each free slot, lands each where it was), its path corridor, velocity and
// errand; only a path still waiting in the old crowd's queue is asked for again.
bool NavWorld::Impl::GrowCrowd() {
  const int oldMax = crowd->getAgentCount();
  const int newMax = std::min(oldMax * 2, kMaxCrowd);
  if (newMax <= oldMax) return false;
  std::unique_ptr<dtCrowd, CrowdDeleter> bigger(dtAllocCrowd());
  if (!bigger || !bigger->init(newMax, std::max(settings.agentRadius, 0.5f), navMesh.get())) return false;
  bigger->setObstacleAvoidanceParams(0, crowd->getObstacleAvoidanceParams(0));
  const dtCrowdAgentParams standIn = CrowdParams(Agent{});
  std::vector<int> freeSlots;
  for (int i = 0; i < oldMax; ++i) {
    const dtCrowdAgent* old = crowd->getAgent(i);
    const bool used = old && old->active;
    const float origin[3] = {worldMin.x, worldMin.y, worldMin.z};
    const int index = bigger->addAgent(used ? old->npos : origin, used ? &old->params : &standIn);
    if (index != i) return false;  // not where it was: keep the old crowd
    if (!used) {
      freeSlots.push_back(i);
      continue;
    }
    dtCrowdAgent* ag = bigger->getEditableAgent(i);
    ag->state = old->state;
    ag->partial = old->partial;
    ag->corridor.reset(old->corridor.getFirstPoly(), old->corridor.getPos());
    ag->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(), old->corridor.getPathCount());
    ag->topologyOptTime = old->topologyOptTime;
    ag->desiredSpeed = old->desiredSpeed;
    dtVcopy(ag->npos, old->npos);
    dtVcopy(ag->dvel, old->dvel);
    dtVcopy(ag->nvel, old->nvel);
    dtVcopy(ag->vel, old->vel);
    std::memcpy(ag->cornerVerts, old->cornerVerts, sizeof(ag->cornerVerts));
    std::memcpy(ag->cornerFlags, old->cornerFlags, sizeof(ag->cornerFlags));
    std::memcpy(ag->cornerPolys, old->cornerPolys, sizeof(ag->cornerPolys));
    ag->ncorners = old->ncorners;
    if (old->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
        old->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE) {
      bigger->requestMoveTarget(i, old->targetRef, old->targetPos);
    } else {
      ag->targetState = old->targetState;
      ag->targetRef = old->targetRef;
      dtVcopy(ag->targetPos, old->targetPos);
      ag->targetReplan = old->targetReplan;
      ag->targetReplanTime = old->targetReplanTime;
    }
  }
  for (int i : freeSlots) bigger->removeAgent(i);
  crowd = std::move(bigger);
  agents.resize(static_cast<size_t>(newMax));
  settings.maxAgents = newMax;
  Log::Info("nav: the crowd grew to {} agents", newMax);
  return true;
}

// The walkable point nearest `at` where an agent of `radius` overlaps no other agent: `at`
// itself when free, else the first free point on rings around it. Bodies keep a little more
// than their radii apart (room for a square body turned most of the way), so a crowd made on one spot (customers at their door) stands side by side, not in one pile
// whose every member overlaps every other.
glm::vec3 NavWorld::Impl::FreeSpot(glm::vec3 at, float radius) const {
  struct Near {
    float dist, x, z, reach;  // dist: from `at`; the list is sorted by it
  };
  std::vector<Near> near;
  const float step = 2.0f * radius * kSpotSpacing + 0.02f;
  const float range = step * static_cast<float>(kSpotRings + 1);
  float maxReach = 0.0f;
  for (size_t i = 0; i < agentsEnd; ++i) {
    if (!agents[i].live) continue;
    const dtCrowdAgent* ag = crowd->getAgent(static_cast<int>(i));
    const float reach = (radius + ag->params.radius) * kSpotSpacing;
    const glm::vec3 pos = PositionOf(static_cast<int>(i));
    const float dist = Distance2D(pos, at);
    if (dist < range + reach) {
      near.push_back({dist, pos.x, pos.z, reach});
      maxReach = std::max(maxReach, reach);
    }
  }
  std::sort(near.begin(), near.end(), [](const Near& l, const Near& r) { return l.dist < r.dist; });
  // How free a point about `r` from `at` is: its distance to the nearest neighbour over the
  // distance wanted (>= 1 is free). Only neighbours about as far from `at` can be near it.
  auto clearance = [&](glm::vec3 p, float r) {
    float least = std::numeric_limits<float>::max();
    auto it = std::lower_bound(near.begin(), near.end(), r - maxReach,
                               [](const Near& n, float d) { return n.dist < d; });
    for (; it != near.end() && it->dist <= r + maxReach; ++it) {
      const float dx = it->x - p.x;
      const float dz = it->z - p.z;
      least = std::min(least, (dx * dx + dz * dz) / (it->reach * it->reach));
    }
    return least;
  };
  if (clearance(at, 0.0f) >= 1.0f) return at;
  // A full store: the most open of the points looked at, so the overflow spreads out too.
  float bestClearance = -1.0f;
  glm::vec3 best = at;
  const glm::vec3 extents{step * 0.5f, kSearchExtents.y, step * 0.5f};
  for (int ring = 1; ring <= kSpotRings; ++ring) {
    const float r = step * static_cast<float>(ring);
    const int count = std::max(6, static_cast<int>(6.2831853f * static_cast<float>(ring)));
    for (int k = 0; k < count; ++k) {
      const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
      const glm::vec3 raw{at.x + r * std::cos(angle), at.y, at.z + r * std::sin(angle)};
      const float open = clearance(raw, r);  // cheap: most points of a busy door are taken
      if (open < 1.0f) {
        if (open > bestClearance) {
          glm::vec3 spot;
          if (Nearest(raw, extents, &spot)) {
            bestClearance = open;
            best = spot;
          }
        }
        continue;
      }
      glm::vec3 spot;
      if (!Nearest(raw, extents, &spot)) continue;
      if (clearance(spot, Distance2D(spot, at)) >= 1.0f) return spot;
    }
  }
  return best;
}

AgentId NavWorld::AddAgent(glm::vec3 position, const AgentParams& params) {
  impl->Touch();
  glm::vec3 nearest;
  if (!impl->Nearest(position, kSearchExtents, &nearest)) {
    Log::Warning("nav: agent not added: no walkable ground near ({}, {}, {})", position.x, position.y, position.z);
    return {};
  }
  Impl::Agent probe;
  probe.params = CleanParams(params);
  nearest = impl->FreeSpot(nearest, probe.params.radius);
  const dtCrowdAgentParams cp = impl->CrowdParams(probe);
  const float p[3] = {nearest.x, nearest.y, nearest.z};
  int index = impl->crowd->addAgent(p, &cp);
  if (index < 0 && impl->GrowCrowd()) index = impl->crowd->addAgent(p, &cp);
  if (index < 0) {
    Log::Warning("nav: agent not added: the crowd is full ({} agents)", impl->crowd->getAgentCount());
    return {};
  }
  Impl::Agent& a = impl->agents[static_cast<size_t>(index)];
  impl->agentsEnd = std::max(impl->agentsEnd, static_cast<std::size_t>(index) + 1);
  const std::uint16_t generation = a.generation;
  a = probe;
  a.generation = generation;
  a.live = true;
  a.destination = nearest;
  a.pathEnd = nearest;
  return AgentId{(static_cast<std::uint32_t>(generation) << 16) | static_cast<std::uint32_t>(index + 1)};
}

void NavWorld::RemoveAgent(AgentId id) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a) return;
  impl->crowd->removeAgent(index);
  a->live = false;
  a->generation = static_cast<std::uint16_t>(a->generation == 0xffff ? 1 : a->generation + 1);
}

void NavWorld::SetAgentParams(AgentId id, const AgentParams& params) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a) return;
  a->params = CleanParams(params);
  impl->ApplyParams(index);
}

bool NavWorld::SetDestination(AgentId id, glm::vec3 target) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a || !impl->RequestPath(index, target)) return false;
  a->motion = Impl::Motion::Following;
  a->pending = true;
  a->partial = false;
  impl->ApplyParams(index);
  return true;
}

void NavWorld::ResetPath(AgentId id) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a) return;
  impl->crowd->resetMoveTarget(index);
  impl->ZeroVelocity(impl->crowd->getEditableAgent(index));
  a->motion = Impl::Motion::Idle;
  a->pending = a->hasPath = a->partial = false;
  impl->ApplyParams(index);
}

void NavWorld::SetStopped(AgentId id, bool stopped) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a || a->stopped == stopped) return;
  a->stopped = stopped;
  if (stopped) {
    impl->ZeroVelocity(impl->crowd->getEditableAgent(index));
    if (a->motion == Impl::Motion::Braking || (a->motion == Impl::Motion::Following && a->detourTime > 0.0f)) {
      const float zero[3] = {0, 0, 0};
      impl->crowd->requestMoveVelocity(index, zero);
    }
  }
  impl->ApplyParams(index);
}

void NavWorld::Warp(AgentId id, glm::vec3 position) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a) return;
  glm::vec3 nearest;
  const dtPolyRef ref = impl->Nearest(position, kSearchExtents, &nearest);
  if (!ref) {
    Log::Warning("nav: warp ignored: no walkable ground near ({}, {}, {})", position.x, position.y, position.z);
    return;
  }
  impl->crowd->resetMoveTarget(index);
  a->parked = false;
  impl->Place(index, ref, nearest);
  a->motion = Impl::Motion::Idle;
  a->pending = a->hasPath = a->partial = false;
  impl->ApplyParams(index);
}

void NavWorld::Drive(AgentId id, glm::vec3 position, glm::vec3 velocity) {
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a || !Finite(position) || !Finite(velocity)) return;
  dtCrowdAgent* ag = impl->crowd->getEditableAgent(index);
  // Standing still where it stood: the crowd kept it there (it never moves a driven agent
  // without a velocity), so there is nothing to tell it and nothing changes.
  const glm::vec3 zero(0.0f);
  if (a->motion == Impl::Motion::Driven && ag->state == DT_CROWDAGENT_STATE_WALKING && velocity == zero &&
      a->driveVelocity == zero && std::memcmp(&position, &a->drivePosition, sizeof position) == 0)
    return;
  impl->Touch();
  if (a->motion != Impl::Motion::Driven) {
    a->parked = false;  // the state check below puts it back on the surface
    impl->crowd->resetMoveTarget(index);
    a->motion = Impl::Motion::Driven;
    a->pending = a->hasPath = a->partial = false;
    impl->ApplyParams(index);
  }
  const float p[3] = {position.x, position.y, position.z};
  if (ag->state != DT_CROWDAGENT_STATE_WALKING || Distance2D(ToVec(ag->corridor.getPos()), position) > 1.0f) {
    glm::vec3 nearest;
    if (const dtPolyRef ref = impl->Nearest(position, kSearchExtents, &nearest)) impl->Place(index, ref, nearest);
  } else {
    ag->corridor.movePosition(p, impl->query.get(), &impl->filter);
  }
  dtVcopy(ag->npos, ag->corridor.getPos());
  ag->npos[0] = position.x;
  ag->npos[2] = position.z;
  // Others predict where it goes from vel; nvel and dvel keep the crowd from changing it.
  const float v[3] = {velocity.x, 0.0f, velocity.z};
  dtVcopy(ag->vel, v);
  dtVcopy(ag->nvel, v);
  dtVcopy(ag->dvel, v);
  a->drivePosition = position;
  a->driveVelocity = velocity;
}

AgentState NavWorld::GetAgent(AgentId id) const {
  AgentState st;
  int index;
  const Impl::Agent* a = impl->Find(id, &index);
  if (!a) return st;
  const dtCrowdAgent* ag = impl->crowd->getAgent(index);
  st.valid = true;
  if (a->motion == Impl::Motion::Driven) {
    st.position = a->drivePosition;
    st.velocity = a->driveVelocity;
  } else {
    st.position = impl->OnFloor(impl->PositionOf(index));
    st.velocity = a->parked ? glm::vec3(0.0f) : ToVec(ag->vel);
  }
  Impl::Agent& memo = impl->agents[static_cast<size_t>(index)];
  st.destination = impl->OnFloor(a->destination, memo.destinationFloor);
  st.pathEnd = impl->OnFloor(a->pathEnd, memo.pathEndFloor);
  st.pathPending = a->pending;
  st.hasPath = a->hasPath;
  st.pathPartial = a->partial && a->hasPath;
  st.isStopped = a->stopped;
  st.remainingDistance = impl->RemainingDistance(*a, *ag);
  st.stoppingDistance = a->params.stoppingDistance;
  return st;
}

std::uint64_t NavWorld::Revision() const { return impl->revision; }
std::uint64_t NavWorld::SurfaceRevision() const { return impl->surfaceRevision; }

int NavWorld::AgentCount() const {
  return static_cast<int>(std::count_if(impl->agents.begin(), impl->agents.end(),
                                        [](const Impl::Agent& a) { return a.live; }));
}

void NavWorld::Update(float dt) {
  impl->FlushTileCache();
  if (!std::isfinite(dt) || dt <= 0.0f) {
    impl->NewRevision();
    return;
  }
  // A crowd at rest stays as it is: no step, and the agents' states (and so the revision) are
  // those of the last one.
  if (impl->AtRest()) return;
  impl->NewRevision();
  // A long frame (a hitch) is walked in short steps so nobody tunnels or overshoots.
  const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, 10);
  const float step = std::min(dt / static_cast<float>(steps), kMaxStep);
  for (int i = 0; i < steps; ++i) impl->Step(step);
  impl->restingUpdates = impl->AllStanding() ? impl->restingUpdates + 1 : 0;
}

std::vector<glm::vec3> NavWorld::DebugTriangles() const {
  std::vector<glm::vec3> out;
  const dtNavMesh& mesh = *impl->navMesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      for (int k = 0; k < detail.triCount; ++k) {
        const unsigned char* tri = &tile->detailTris[(detail.triBase + static_cast<unsigned>(k)) * 4];
        glm::vec3 v[3];
        for (int m = 0; m < 3; ++m) {
          const float* src = tri[m] < poly.vertCount
                                 ? &tile->verts[poly.verts[tri[m]] * 3]
                                 : &tile->detailVerts[(detail.vertBase + (tri[m] - poly.vertCount)) * 3];
          v[m] = ToVec(src);
        }
        // Face up, for drawing with back faces culled.
        if (glm::cross(v[1] - v[0], v[2] - v[0]).y < 0) std::swap(v[1], v[2]);
        out.insert(out.end(), {v[0], v[1], v[2]});
      }
    }
  }
  return out;
}

std::vector<NavTileInfo> NavWorld::DebugTiles() const {
  std::vector<NavTileInfo> out;
  const dtNavMesh& mesh = *impl->navMesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    out.push_back({tile->header->x, tile->header->y, tile->header->layer, mesh.getTileRef(tile)});
  }
  std::sort(out.begin(), out.end(), [](const NavTileInfo& a, const NavTileInfo& b) {
    return std::tie(a.z, a.x, a.layer) < std::tie(b.z, b.x, b.layer);
  });
  return out;
}

std::pair<int, int> NavWorld::TileAt(glm::vec3 p) const {
  const float pos[3] = {p.x, p.y, p.z};
  int tx = 0, tz = 0;
  impl->navMesh->calcTileLoc(pos, &tx, &tz);
  return {tx, tz};
}

}  // namespace eng::nav
