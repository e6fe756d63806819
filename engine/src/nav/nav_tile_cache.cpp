// Obstacles added and removed after the bake: marked into the cached layers of the tiles they
// touch, and those tiles rebuilt at the next flush.
#include "nav/nav_world_impl.h"

namespace eng::nav {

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
    // The ground under a parked or standing agent may have gone: the crowd re-checks it like everyone's.
    obstaclesChanged = false;
    for (size_t i = 0; i < agentsEnd; ++i)
      if (agents[i].live) {
        Unpark(static_cast<int>(i));
        Unstand(static_cast<int>(i));
      }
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
  const glm::vec2 half{box.halfExtents.x + s.agentRadius,
                       box.halfExtents.z + s.agentRadius};  // x, z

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
      const float lx =
          -half.x + (static_cast<float>(ix) + 0.5f) * (2.0f * half.x / static_cast<float>(nx));
      const float lz =
          -half.y + (static_cast<float>(iz) + 0.5f) * (2.0f * half.y / static_cast<float>(nz));
      NavBox piece;
      piece.center =
          glm::vec3(box.center.x, (bottom + top) * 0.5f, box.center.z) + axisX * lx + axisZ * lz;
      piece.halfExtents = {half.x / static_cast<float>(nx), (top - bottom) * 0.5f,
                           half.y / static_cast<float>(nz)};
      piece.yawDegrees = box.yawDegrees;
      dtObstacleRef ref = 0;
      if (!impl->AddObstaclePiece(piece, &ref)) {
        for (dtObstacleRef r : refs) impl->tileCache->removeObstacle(r);
        Log::Warning("nav: obstacle ignored: the obstacle capacity ({}) is used up",
                     s.maxObstacles);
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

}  // namespace eng::nav
