// Surface queries: nearest points, floor heights, paths, sliding along the surface, and the
// debug views of the mesh and its tiles.
#include "nav/nav_world_impl.h"

namespace eng::nav {

// Returns 0 for non-finite input, a failed query or no polygon in reach, and writes out only
// together with a nonzero ref, so callers must test the ref before reading the point.
dtPolyRef NavWorld::Impl::Nearest(glm::vec3 p, glm::vec3 extents, glm::vec3* out) const {
  if (!Finite(p) || !Finite(extents)) return 0;
  const float center[3] = {p.x, p.y, p.z};
  const float half[3] = {std::abs(extents.x), std::abs(extents.y), std::abs(extents.z)};
  dtPolyRef ref = 0;
  float nearest[3];
  // Detour reports success even when the box holds no polygon, leaving ref at 0, so both tests are
  // needed.
  if (dtStatusFailed(query->findNearestPoly(center, half, &filter, &ref, nearest)) || ref == 0)
    return 0;
  // Detour picks polygons by their bounds, so its nearest point can lie outside the search box.
  const float slack = settings.cellHeight;
  if (std::abs(nearest[0] - p.x) > half[0] + 1e-4f ||
      std::abs(nearest[2] - p.z) > half[2] + 1e-4f || std::abs(nearest[1] - p.y) > half[1] + slack)
    return 0;
  if (out) *out = ToVec(nearest);
  return ref;
}

// Detour rounds heights to the cell height; the game wants the floor box's own top. Of the
// floors under (x, z), the one whose top is nearest the Detour height wins.
float NavWorld::Impl::FloorHeight(float x, float z, float detourY) const {
  // Floors further than this from detourY are ignored, and with none in range detourY itself comes
  // back. With a cell height of 0.2 and a climb of 0.4 the tolerance is 0.8: for detourY 1.1, tops
  // at 1.0 and 1.5 both qualify and 1.0 wins.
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

std::optional<glm::vec3> NavWorld::NearestPoint(glm::vec3 p, glm::vec3 searchHalfExtents) const {
  glm::vec3 nearest;
  if (!impl->Nearest(p, searchHalfExtents, &nearest)) return std::nullopt;
  return impl->OnFloor(nearest);
}

// The path stays without corners when either end has no ground nearby or the search fails. An
// unreachable goal still gives corners, leading as near to it as the search came.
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
  const dtStatus status = impl->query->findPath(startRef, endRef, s, e, &impl->filter, polys,
                                                &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return path;
  path.complete = polys[polyCount - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
  // The corridor stops short of the goal, so the end moves onto its last polygon; otherwise string
  // pulling would aim at a point outside the corridor.
  if (polys[polyCount - 1] != endRef) {
    float closest[3];
    if (dtStatusSucceed(impl->query->closestPointOnPoly(polys[polyCount - 1], e, closest, nullptr)))
      dtVcopy(e, closest);
  }
  float straight[kMaxStraightPath * 3];
  int count = 0;
  // A fresh path is returned because complete may already be set on the other one.
  if (dtStatusFailed(impl->query->findStraightPath(s, e, polys, polyCount, straight, nullptr,
                                                   nullptr, &count, kMaxStraightPath)))
    return NavPath{};
  for (int i = 0; i < count; ++i) {
    const glm::vec3 c = impl->OnFloor(ToVec(&straight[i * 3]));
    // The first corner adds no length. Corners (0,0,0), (3,0,4) and (3,0,10) give 5 + 6 = 11.
    if (!path.corners.empty()) path.length += glm::distance(path.corners.back(), c);
    path.corners.push_back(c);
  }
  return path;
}

// Ignores delta.y, and returns from unchanged when the input is not finite or no ground is near.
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
  // With a radius of 0.4, legMax is 0.5 and a move of 1.2 takes 3 legs of 0.4. The minimum of 1
  // keeps a zero move from dividing by zero; at the cap of 256 the legs grow longer instead.
  const int legs = std::clamp(static_cast<int>(std::ceil(length / legMax)), 1, 256);
  const glm::vec3 leg = flat / static_cast<float>(legs);
  for (int i = 0; i < legs; ++i) {
    const float start[3] = {pos.x, pos.y, pos.z};
    const float end[3] = {pos.x + leg.x, pos.y, pos.z + leg.z};
    float result[3];
    dtPolyRef visited[16];
    int visitedCount = 0;
    // A failed leg ends the move but keeps the ground gained by earlier legs.
    if (dtStatusFailed(impl->query->moveAlongSurface(ref, start, end, &impl->filter, result,
                                                     visited, &visitedCount, 16)) ||
        visitedCount == 0)
      break;
    // The last polygon visited holds the result, and the next leg must start from it.
    ref = visited[visitedCount - 1];
    float height = pos.y;
    // The surface move does not fit the result's height to the floor, so it is looked up here; if
    // that fails, the previous height stays.
    if (dtStatusSucceed(impl->query->getPolyHeight(ref, result, &height))) result[1] = height;
    else result[1] = pos.y;
    pos = ToVec(result);
  }
  return impl->OnFloor(pos);
}

std::vector<glm::vec3> NavWorld::DebugTriangles() const {
  std::vector<glm::vec3> out;
  const dtNavMesh& mesh = *impl->navMesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Off-mesh links have no detail mesh, so they must be skipped before detailMeshes is
      // indexed.
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      for (int k = 0; k < detail.triCount; ++k) {
        // Each detail triangle takes four bytes: three vertex indices and one of edge flags.
        const unsigned char* tri =
            &tile->detailTris[(detail.triBase + static_cast<unsigned>(k)) * 4];
        glm::vec3 v[3];
        for (int m = 0; m < 3; ++m) {
          // Indices below vertCount name the polygon's own vertices, the rest its extra detail
          // ones: with vertCount 5, index 7 is detail vertex vertBase + 2.
          const float* src =
              tri[m] < poly.vertCount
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
    // getMaxTiles counts slots, and an empty slot has no header.
    if (!tile || !tile->header) continue;
    out.push_back({tile->header->x, tile->header->y, tile->header->layer, mesh.getTileRef(tile)});
  }
  // Sorting makes the order independent of which slots the tiles occupy.
  std::sort(out.begin(), out.end(), [](const NavTileInfo& a, const NavTileInfo& b) {
    return std::tie(a.z, a.x, a.layer) < std::tie(b.z, b.x, b.layer);
  });
  return out;
}

// Pure grid arithmetic: the tile returned need not exist in the mesh.
std::pair<int, int> NavWorld::TileAt(glm::vec3 p) const {
  const float pos[3] = {p.x, p.y, p.z};
  int tx = 0, tz = 0;
  impl->navMesh->calcTileLoc(pos, &tx, &tz);
  return {tx, tz};
}

}  // namespace eng::nav
