// The bake: the scene's boxes voxelised tile by tile into the tile cache's layers, and the
// navigation mesh built from them.
#include "nav/nav_world_impl.h"

namespace eng::nav {

// Returns an empty string on success, else the reason. Needs at least one floor box, which Build
// checks, and settings already filled in. The order matters: bounds fix the tile grid, the grid
// sizes the tile cache and the mesh, and the query and crowd are attached to the finished mesh.
std::string NavWorld::Impl::Setup(std::span<const NavBox> floorBoxes,
                                  std::span<const NavBox> obstacleBoxes, NavStore* store) {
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
    // An obstacle wholly beside the floors' bounds does not widen the height range.
    if (o.bmax.x < worldMin.x || o.bmin.x > worldMax.x || o.bmax.z < worldMin.z ||
        o.bmin.z > worldMax.z)
      continue;
    low = std::min(low, o.bmin.y);
    high = std::max(high, o.bmax.y);
  }
  worldMin.y = low - s.cellHeight;
  worldMax.y = high + s.agentHeight;
  // Span heights are limited to RC_SPAN_MAX_HEIGHT cells, so a taller world could not be voxelised
  // without clamping.
  if ((worldMax.y - worldMin.y) / s.cellHeight > RC_SPAN_MAX_HEIGHT - 2)
    return "the boxes span too much height for cellHeight";

  // Rounding goes against the agent, so it never gets less clearance than it asked for: with cells
  // 0.25 high, a height of 1.8 becomes 8 cells, but a climb of 0.4 only 1.
  walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));

  tileWorld = static_cast<float>(s.tileSizeCells) * s.cellSize;
  tilesX = std::max(1, static_cast<int>(std::ceil((worldMax.x - worldMin.x) / tileWorld)));
  tilesZ = std::max(1, static_cast<int>(std::ceil((worldMax.z - worldMin.z) / tileWorld)));
  const int maxTiles = NextPow2(tilesX * tilesZ * kMaxLayersPerTile);
  const int tileBits = Log2(maxTiles);
  if (tileBits > 14)
    return fmt::format("the world needs {}x{} tiles: too many for tileSizeCells", tilesX, tilesZ);
  // Tile and polygon indices share 22 bits of a 32-bit polygon reference, since Detour wants at
  // least 10 for the salt. With 512 tiles, 9 bits go to tiles and 13 remain, or 8192 polygons per
  // tile.
  const int polyBits = 22 - tileBits;

  dtTileCacheParams tcp{};
  tcp.orig[0] = worldMin.x;
  tcp.orig[1] = worldMin.y;
  tcp.orig[2] = worldMin.z;
  tcp.cs = s.cellSize;
  tcp.ch = s.cellHeight;
  tcp.width = s.tileSizeCells;
  tcp.height = s.tileSizeCells;
  // These three are in world units, unlike the cell counts walkableHeight, walkableRadius and
  // walkableClimb used for voxelising.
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
  if (!navMesh || dtStatusFailed(navMesh->init(&nmp)))
    return "could not set up the navigation mesh";

  tileKeys.resize(static_cast<std::size_t>(tilesX * tilesZ));
  if (store) {
    store->loadedTiles = store->bakedTiles = 0;
    stored.assign(static_cast<std::size_t>(tilesX * tilesZ), {});
    // A problem with the stored bytes does not fail the setup: no stored column is then used and
    // every tile is baked.
    store->problem = store->bytes.empty() ? std::string() : ReadStore(store->bytes);
  }
  for (int tz = 0; tz < tilesZ; ++tz) {
    for (int tx = 0; tx < tilesX; ++tx) {
      // Columns are numbered row by row: with tilesX 4, tile 3,2 is 2 * 4 + 3 = 11.
      const std::size_t column = static_cast<std::size_t>(tz * tilesX + tx);
      tileKeys[column] = TileKey(tx, tz);
      if (store && store->problem.empty()) {
        const StoredColumn& kept = stored[column];
        std::string error;
        // A stored column is reused only if its key still matches the one computed for this tile.
        // If loading fails without an error text, the tile is baked instead; with one, the whole
        // setup stops.
        if (kept.present && kept.key == tileKeys[column] && LoadColumn(tx, tz, kept, &error)) {
          ++store->loadedTiles;
          continue;
        }
        if (!error.empty()) return error;
        ++store->bakedTiles;
      }
      std::vector<std::pair<unsigned char*, int>> layers;
      if (!RasterizeTile(tx, tz, layers))
        return fmt::format("voxelising tile {},{} failed", tx, tz);
      for (auto& [data, size] : layers) {
        // The flag hands the buffer to the tile cache once addTile succeeds; a refused buffer
        // still belongs to this loop and is freed here.
        if (dtStatusFailed(tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
          dtFree(data);
          return fmt::format("tile {},{} does not fit the tile cache", tx, tz);
        }
      }
      // This builds mesh tiles from the layers the cache holds at tx, tz, so they must all have
      // been added first.
      if (dtStatusFailed(tileCache->buildNavMeshTilesAt(tx, tz, navMesh.get())))
        return fmt::format("building tile {},{} failed", tx, tz);
    }
  }

  stored.clear();
  stored.shrink_to_fit();
  query.reset(dtAllocNavMeshQuery());
  // The last argument is the size of the search node pool; a search that exhausts it ends with a
  // partial path.
  if (!query || dtStatusFailed(query->init(navMesh.get(), 2048)))
    return "could not set up the path query";

  crowd.reset(dtAllocCrowd());
  // The radius sizes the crowd's proximity grid and placement search. GrowCrowd uses the same
  // expression, so a larger crowd behaves alike.
  if (!crowd || !crowd->init(s.maxAgents, std::max(s.agentRadius, 0.5f), navMesh.get()))
    return "could not set up the crowd";
  // Profile 0 is the one CrowdParams selects for agents; it is copied, adjusted and written back,
  // and GrowCrowd carries it over.
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  avoid.horizTime = 1.0f;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  // agents[i] describes the crowd's agent i, so both must have the same capacity.
  agents.resize(static_cast<size_t>(s.maxAgents));
  return {};
}

// Gives the voxelised area of a tile: the tile plus a border on each side, over the world's full
// height. The border lets erosion and the filters see geometry beyond the tile's edge. With
// walkableRadius 2 the border is 5 cells, so a 48 cell tile covers 58. RasterizeTile computes the
// same border and must stay in step.
void NavWorld::Impl::TileBounds(int tx, int tz, float* bmin, float* bmax) const {
  const NavBuildSettings& s = settings;
  const int border = walkableRadius + 3;
  const int size = s.tileSizeCells + border * 2;
  bmin[0] = worldMin.x + static_cast<float>(tx) * tileWorld - static_cast<float>(border) * s.cellSize;
  bmin[1] = worldMin.y;
  bmin[2] = worldMin.z + static_cast<float>(tz) * tileWorld - static_cast<float>(border) * s.cellSize;
  bmax[0] = bmin[0] + static_cast<float>(size) * s.cellSize;
  bmax[1] = worldMax.y;
  bmax[2] = bmin[2] + static_cast<float>(size) * s.cellSize;
}

// Turns the boxes touching one tile into compressed height layers: solid spans, filters, compact
// field, erosion, then layers. On success the caller owns the buffers in layersOut and must hand
// them on or release them with dtFree.
bool NavWorld::Impl::RasterizeTile(int tx, int tz,
                                   std::vector<std::pair<unsigned char*, int>>& layersOut) {
  const NavBuildSettings& s = settings;
  const int border = walkableRadius + 3;
  const int size = s.tileSizeCells + border * 2;
  float bmin[3], bmax[3];
  TileBounds(tx, tz, bmin, bmax);

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, s.cellSize, s.cellHeight))
    return false;

  // Each box becomes solid columns over the cells whose centres lie in its footprint. Floors
  // first; an obstacle merged onto a floor keeps its own (unwalkable) top unless it is a step.
  auto rasterize = [&](const Footprint& f, unsigned char area) {
    // A box outside the tile is no failure, so this returns true and the bake goes on.
    if (f.bmax.x < bmin[0] || f.bmin.x > bmax[0] || f.bmax.z < bmin[2] || f.bmin.z > bmax[2])
      return true;
    const int x0 = std::max(0, static_cast<int>(std::floor((f.bmin.x - bmin[0]) / s.cellSize)));
    const int x1 =
        std::min(size - 1, static_cast<int>(std::floor((f.bmax.x - bmin[0]) / s.cellSize)));
    const int z0 = std::max(0, static_cast<int>(std::floor((f.bmin.z - bmin[2]) / s.cellSize)));
    const int z1 =
        std::min(size - 1, static_cast<int>(std::floor((f.bmax.z - bmin[2]) / s.cellSize)));
    // The small tolerance absorbs float error at cell boundaries: a top computed as 3.0004 cells
    // stays at 3 instead of rounding up to 4.
    int smin = static_cast<int>(std::floor((f.Bottom() - bmin[1]) / s.cellHeight + 1e-3f));
    int smax = static_cast<int>(std::ceil((f.Top() - bmin[1]) / s.cellHeight - 1e-3f));
    smin = std::clamp(smin, 0, RC_SPAN_MAX_HEIGHT - 1);
    // A span is at least one cell thick, so a flat floor is kept: bottom and top both at 2 become
    // 2 to 3.
    smax = std::clamp(std::max(smax, smin + 1), 1, RC_SPAN_MAX_HEIGHT);
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        const float cx = bmin[0] + (static_cast<float>(x) + 0.5f) * s.cellSize;
        const float cz = bmin[2] + (static_cast<float>(z) + 0.5f) * s.cellSize;
        // The loops cover the footprint's bounding range; this test drops cells whose centres fall
        // outside the shape itself.
        if (!f.Contains(cx, cz)) continue;
        if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(smin),
                       static_cast<unsigned short>(smax), area, walkableClimb))
          return false;
      }
    }
    return true;
  };
  for (const Footprint& f : floors)
    if (!rasterize(f, RC_WALKABLE_AREA)) return false;
  for (const Footprint& o : bakedObstacles)
    if (!rasterize(o, RC_NULL_AREA)) return false;

  // Low steps are made walkable first, so the next two filters still test them for ledges and
  // headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
    return false;
  // The compact field has all that the later steps need, so the spans can be freed early.
  solid.reset();
  // Pulling the surface in by the agent's radius lets path finding treat the agent as a point.
  if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return false;

  std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> lset(rcAllocHeightfieldLayerSet());
  // Passing the border trims it off again, so the layers cover just the tile.
  if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset)) return false;

  // Extra layers are dropped with a warning, since the tile cache was sized for kMaxLayersPerTile
  // per column.
  const int layerCount = std::min(lset->nlayers, kMaxLayersPerTile);
  if (lset->nlayers > kMaxLayersPerTile)
    Log::Warning("nav: tile {},{} has {} height layers; only {} are kept", tx, tz, lset->nlayers,
                 kMaxLayersPerTile);
  for (int i = 0; i < layerCount; ++i) {
    const rcHeightfieldLayer& layer = lset->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    // Detour's second tile axis is called y, so the world's z index goes there.
    header.ty = tz;
    header.tlayer = i;
    dtVcopy(header.bmin, layer.bmin);
    dtVcopy(header.bmax, layer.bmax);
    // Layer sizes are stored in single bytes, so tileSizeCells must not exceed 255.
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
    if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas,
                                             layer.cons, &data, &dataSize))) {
      // The caller gets no layers on failure, so the buffers built so far are freed here.
      for (auto& [d, n] : layersOut) dtFree(d);
      layersOut.clear();
      return false;
    }
    layersOut.emplace_back(data, dataSize);
  }
  return true;
}

// Checks the settings and every box before building, and stops at the first problem. Failure
// returns null and, if error is given, puts the reason there.
std::unique_ptr<NavWorld> NavWorld::Build(std::span<const NavBox> floors,
                                          std::span<const NavBox> obstacles,
                                          const NavBuildSettings& settings, std::string* error,
                                          NavStore* store) {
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
    if (std::string why = CheckBox(obstacles[i], "obstacle", i, false); !why.empty())
      return fail(why);
    // An obstacle with no width or no depth has no area to block, so it is valid but left out.
    if (obstacles[i].halfExtents.x > 0 && obstacles[i].halfExtents.z > 0)
      solid.push_back(obstacles[i]);
  }

  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  // Setup may stop halfway; impl then goes out of scope, and the partly built world is never
  // returned.
  if (std::string why = impl->Setup(floors, solid, store); !why.empty()) return fail(why);
  return std::unique_ptr<NavWorld>(new NavWorld(std::move(impl)));
}

}  // namespace eng::nav
