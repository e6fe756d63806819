#pragma once
// The walkable surface of a store and everything that moves on it.
//
// NavWorld bakes boxes into a tiled navigation mesh, answers point and path queries, moves the
// shopkeeper with collide-and-slide (MoveAlongSurface) and steers a crowd of agents (customers,
// helpers) that avoid each other. It knows nothing of scene objects: callers hand it boxes and
// positions (y is up) and read positions back once per frame.
//
// Choices made where the agent contract leaves room (marked [A] below):
//  - Path pending: true from SetDestination until the first path for that request is ready.
//    Quiet replans the crowd makes on its own later (a partial path near its end, a tile that
//    was re-baked under the agent) do not raise it again.
//  - Remaining distance while pending is infinity (unknown), not the previous path's value.
//  - Braking: an agent brakes at its acceleration to stop exactly at the path end (or at the
//    stopping distance from it); velocity is exactly zero from the frame it arrives.
//  - Agents that arrived or are halted stand their ground: walking agents steer around them
//    and are pushed off them, they are never pushed themselves. So agents that arrive next to
//    each other settle, however close their spots are. An agent with no path (new, reset or
//    warped) is parked: it stands where it is, and walking agents neither avoid nor push it,
//    they pass through it. A crowd waiting at a spawn point so blocks nobody and costs the crowd
//    next to nothing; it comes back onto the surface when it gets a destination.
//  - A new agent stands at the walkable point nearest its position where it overlaps no other
//    agent (rings of one body around it), so agents made on one spot stand side by side.
//  - The crowd has no fixed size: when full it moves into one twice as large (up to 65,000).
//  - An agent jammed close to its end (within two radii plus the stopping distance, no
//    progress for one second, e.g. its spot is taken) gives up there: it stops and reads as
//    arrived, like an unreachable destination does.
//  - Unreachable destination: the path ends in the reachable polygon the search rates nearest
//    (by its portal-midpoint estimate, so not always the geometrically nearest point).
//  - Warp clears the path (no destination afterwards); a halted agent stays halted.
//  - Obstacles no taller than agentMaxClimb above the floor are steps, walkable on top.
//  - Agents move once per Update (once per frame), never per physics step.
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;

namespace eng::nav {

/// A box turned about the y axis: world = center + R_y(yaw) * local.
struct NavBox {
  glm::vec3 center{0.0f};      ///< world position of the box centre
  glm::vec3 halfExtents{0.5f}; ///< half size along the box's own axes, world units
  float yawDegrees = 0.0f;     ///< turn about +y (counter-clockwise seen from above)
};

/// How the surface is baked; world units unless noted.
struct NavBuildSettings {
  float cellSize = 0.2f;       ///< horizontal voxel size
  float cellHeight = 0.1f;     ///< vertical voxel size (Detour heights are rounded to it)
  float agentRadius = 0.5f;    ///< walls and obstacles are kept this far from walkable ground
  float agentHeight = 2.0f;    ///< least head room for walkable ground
  float agentMaxClimb = 0.3f;  ///< highest step walked up
  float agentMaxSlope = 45.0f; ///< steepest walkable slope, degrees (box tops are always flat)
  int tileSizeCells = 64;      ///< tile edge in cells; a later obstacle re-bakes only its tiles
  int maxAgents = 32;          ///< first crowd capacity; a full crowd doubles (up to 65,000)
  int maxObstacles = 256;      ///< capacity for obstacles added after the bake
};

/// Crowd agent tuning, as editor-set on a navigation agent.
struct AgentParams {
  float radius = 0.5f;           ///< body radius for avoidance and pushing
  float height = 2.0f;           ///< body height
  float speed = 3.5f;            ///< top speed, u/s
  float acceleration = 8.0f;     ///< u/s²; also the braking rate at the path end
  float stoppingDistance = 0.0f; ///< stops once this close to the path end
};

/// Handle of a crowd agent; a removed agent's handle never comes back to life.
struct AgentId {
  std::uint32_t value = 0; ///< 0 is "no agent"
  constexpr bool IsValid() const { return value != 0; }
  friend constexpr bool operator==(AgentId, AgentId) = default;
};

/// Handle of an obstacle added after the bake.
struct ObstacleId {
  std::uint32_t value = 0; ///< 0 is "no obstacle"
  constexpr bool IsValid() const { return value != 0; }
  friend constexpr bool operator==(ObstacleId, ObstacleId) = default;
};

/// What a navigation agent reports, read once per frame.
struct AgentState {
  bool valid = false;               ///< false for an unknown or removed id
  glm::vec3 position{0.0f};         ///< on the floor (y = the floor box's own top)
  glm::vec3 velocity{0.0f};         ///< u/s; exactly zero once arrived or halted
  glm::vec3 destination{0.0f};      ///< walkable point nearest the requested target
  glm::vec3 pathEnd{0.0f};          ///< where the current path ends (short of destination if partial)
  bool pathPending = false;         ///< a requested path is not ready yet
  bool hasPath = false;             ///< a complete or partial path is held (stays after arrival)
  bool pathPartial = false;         ///< the path ends short of the destination (unreachable)
  bool isStopped = false;           ///< halted with SetStopped(true)
  float remainingDistance = 0.0f;   ///< along the path corners; infinity while pending, 0 with no path
  /// Set when a quick read (GetAgent without exactRemaining) found the path's end beyond the
  /// corners the crowd keeps: remainingDistance is then the straight line to the end, a lower
  /// bound; NavWorld::RemainingDistance gives the exact one.
  bool remainingIsLowerBound = false;
  float stoppingDistance = 0.0f;    ///< the agent's stopping distance, for HasArrived

  /// The arrival test: not pending, within the stopping distance, and not moving. With a
  /// lower bound it can only say no surely; NavMeshAgent::HasArrived asks for the exact one.
  bool HasArrived() const {
    return valid && !pathPending && remainingDistance <= stoppingDistance &&
           (!hasPath || (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f));
  }
};

/// A path between two points, for previews and reachability checks.
struct NavPath {
  std::vector<glm::vec3> corners; ///< from the start point to the path end, both included
  bool complete = false;          ///< false: the end is only the nearest reachable point
  float length = 0.0f;            ///< summed length of the corner segments
};

/// One baked tile, for debugging and for checking which tiles a change re-baked.
struct NavTileInfo {
  int x = 0;                  ///< tile column (world x)
  int z = 0;                  ///< tile row (world z)
  int layer = 0;              ///< height layer within the tile
  std::uint64_t revision = 0; ///< changes every time the tile is rebuilt
};

/// A stored bake: the bytes of a world's tiles as baked (see NavWorld::StoredTiles), given to
/// Build so that every tile whose boxes and settings are unchanged is loaded, not baked again.
/// Build reports how it went.
struct NavStore {
  std::span<const std::uint8_t> bytes;  ///< as StoredTiles wrote them
  int loadedTiles = 0;                  ///< tile columns taken from the store
  int bakedTiles = 0;                   ///< tile columns baked (changed since the store was made)
  std::string problem;                  ///< why the store could not be read at all (it is then ignored)
};

/// The bytes of a stored bake file; empty when it is missing or cannot be read (then the
/// surface is baked).
std::vector<std::uint8_t> ReadStoreFile(const std::filesystem::path& file);

class NavWorld {
 public:
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  /// Bakes the walkable surface: the tops of `floors` are walkable, `obstacles` are solid and
  /// kept agentRadius clear. Returns null and sets `error` (when given) on bad input.
  /// With a `store`, each tile column whose own boxes (those reaching into it) and whose
  /// settings are those the store was made from is loaded from it instead; the rest are baked.
  static std::unique_ptr<NavWorld> Build(std::span<const NavBox> floors, std::span<const NavBox> obstacles,
                                         const NavBuildSettings& settings, std::string* error,
                                         NavStore* store = nullptr);
  /// The baked tiles, each with a key of the boxes and settings it was baked from, for a later
  /// Build to load (see NavStore). Empty once obstacles were added after the bake.
  std::vector<std::uint8_t> StoredTiles() const;

  /// Adds a solid box after the bake (an object switched on later); takes effect at the next Update,
  /// which re-bakes only the tiles it touches. Returns an invalid id (and logs) when full.
  ObstacleId AddObstacle(const NavBox& box);
  /// Removes an added obstacle at the next Update; unknown ids are ignored.
  void RemoveObstacle(ObstacleId id);

  /// Walkable point nearest `p` within the search box, or nothing.
  std::optional<glm::vec3> NearestPoint(glm::vec3 p, glm::vec3 searchHalfExtents = {2.0f, 4.0f, 2.0f}) const;
  /// Shortest path from the surface near `from` to the surface near `to` (empty when either
  /// point is off the surface).
  NavPath FindPath(glm::vec3 from, glm::vec3 to) const;
  /// Collide-and-slide for the walking shopkeeper: moves from `from` by the horizontal part of
  /// `delta` along the surface, stopping at walls and sliding along them. Returns the new
  /// position with y = the floor's own height; `from` unchanged when it is off the surface.
  glm::vec3 MoveAlongSurface(glm::vec3 from, glm::vec3 delta) const;

  /// Adds a crowd agent standing at the walkable point nearest `position`. Returns an invalid
  /// id (and logs) when the crowd is full or no surface is near.
  AgentId AddAgent(glm::vec3 position, const AgentParams& params);
  /// Removes an agent; unknown ids are ignored.
  void RemoveAgent(AgentId id);
  /// Changes speed, radius and the like; the path is kept.
  void SetAgentParams(AgentId id, const AgentParams& params);
  /// Requests a path to the walkable point nearest `target`. False (and no request, the old
  /// path kept) when no walkable point is within range.
  bool SetDestination(AgentId id, glm::vec3 target);
  /// Clears the path; the agent stands where it is.
  void ResetPath(AgentId id);
  /// Halt: true stops at once and keeps the path; false resumes it.
  void SetStopped(AgentId id, bool stopped);
  /// Puts the agent on the surface nearest `position` at once and clears its path.
  void Warp(AgentId id, glm::vec3 position);
  /// Drives an agent from outside this frame (the shopkeeper moved by MoveAlongSurface): it is
  /// placed at `position` and others steer around it as moving at `velocity`; the crowd never
  /// moves or pushes it. SetDestination, ResetPath or Warp hand it back to the crowd.
  void Drive(AgentId id, glm::vec3 position, glm::vec3 velocity);
  /// What the agent reports now. `exactRemaining` false skips measuring a path whose end lies
  /// beyond the corners the crowd keeps (a pull along the whole corridor): a lower bound is given.
  AgentState GetAgent(AgentId id, bool exactRemaining = true) const;
  /// The distance left along the agent's path, as GetAgent reports it exactly.
  float RemainingDistance(AgentId id) const;
  /// Number of live agents.
  int AgentCount() const;
  /// Changes with every call that may change an agent's state (Update, SetDestination, ...),
  /// and is never the same in two worlds, so a state read once can be kept until it changes.
  std::uint64_t Revision() const;
  /// Changes whenever what GetAgent reports for this agent may have changed (the crowd moved
  /// it, or a call changed it); an agent standing or parked keeps its revision. 0 for an
  /// unknown id. Like Revision, never the same in two worlds.
  std::uint64_t AgentRevision(AgentId id) const;
  /// Changes whenever tiles of the surface are rebuilt (obstacles added or removed), so a
  /// surface query's answer for an unchanged point can be kept until it changes.
  std::uint64_t SurfaceRevision() const;

  /// Applies added and removed obstacles, then moves every agent by `dt` seconds. Once a frame;
  /// a long frame is walked in steps of at most 0.1 s, and at most 1 s of it. A crowd whose
  /// agents all stand still (arrived, parked, or driven without a velocity) is left as it is
  /// until one of them is given something to do or the surface changes.
  void Update(float dt);

  /// Triangles of the baked surface, three corners each (Detour heights), for drawing.
  std::vector<glm::vec3> DebugTriangles() const;
  /// Every baked tile with its revision.
  std::vector<NavTileInfo> DebugTiles() const;
  /// Tile column and row that hold a world point.
  std::pair<int, int> TileAt(glm::vec3 p) const;
  /// The baked Detour mesh itself, for benchmarks that run Detour's own crowd on the same
  /// surface; owned by this world.
  const dtNavMesh* DetourMesh() const;

 private:
  struct Impl;
  explicit NavWorld(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

}  // namespace eng::nav
