#pragma once
// Navigation in the scene: objects with a NavSurface are the walkable floor, objects with a
// NavObstacle are solid (furniture, walls). NavigationSystem bakes them when a scene has
// loaded; an obstacle that switches on later joins by re-baking only the
// tiles it touches, and leaves again when it switches off. NavMeshAgent walks a crowd agent;
// CharacterMover moves a directly controlled character with collide-and-slide on the same surface.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/engine.h"
#include "engine/nav/nav_world.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace eng {

class NavSurface : public Component {
 public:
  glm::vec3 size{0.0f};  ///< box size in the object's space; zero takes the object's Visual size
  nav::NavBox WorldBox() const;
};

class NavObstacle : public Component {
 public:
  glm::vec3 size{0.0f};  ///< as NavSurface
  nav::NavBox WorldBox() const;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  nav::ObstacleId added_;  // set when it joined after the bake
  bool baked_ = false;     // part of the scene's bake
};

class NavMeshAgent;

class NavigationSystem : public EngineSystem {
 public:
  ~NavigationSystem() override;
  nav::NavBuildSettings settings;
  /// Folder of stored bakes, one `<scene>.nav` per scene (written by store_navmeshes): a scene's
  /// surface is loaded from its file where the geometry is unchanged, and baked where not (or
  /// with no folder).
  std::filesystem::path storeDir;
  /// Keep the bytes of each bake for StoredBake (the tool that writes the stored bakes).
  bool keepBakes = false;
  nav::NavWorld* World() const { return world_.get(); }
  /// The last scene's bake as store bytes (empty unless keepBakes).
  const std::vector<std::uint8_t>& StoredBake() const { return keptBake_; }
  /// The stored bake the last scene was loaded from (empty with none), for other surfaces of
  /// the same scene to load their unchanged tiles from.
  const std::vector<std::uint8_t>& StoredBytes() const { return storedBytes_; }
  /// Tile columns of the last scene loaded from its stored bake, and baked.
  int LastLoadedTiles() const { return loadedTiles_; }
  int LastBakedTiles() const { return bakedTiles_; }
  void AfterSceneLoad(Engine& engine) override;
  void BeforeSceneUnload(Engine& engine) override;
  void FrameStep(Engine& engine) override;
  /// Bake time of the last scene, in milliseconds (for the benchmarks).
  double LastBakeMilliseconds() const { return bakeMs_; }
  /// Changes with every bake, so holders of agent ids know when theirs went with the old mesh.
  std::uint64_t BakeCount() const { return bakeCount_; }
  /// Agents enabled on active objects; they join and leave as they are switched on and off.
  std::size_t EnlistedAgents() const { return agents_.size(); }

 private:
  friend class NavObstacle;
  friend class NavMeshAgent;
  void Enlist(NavMeshAgent& agent);
  void Dismiss(NavMeshAgent& agent);
  std::vector<NavMeshAgent*> agents_;
  std::unique_ptr<nav::NavWorld> world_;
  double bakeMs_ = 0;
  std::vector<std::uint8_t> keptBake_;
  std::vector<std::uint8_t> storedBytes_;
  int loadedTiles_ = 0;
  int bakedTiles_ = 0;
  std::uint64_t bakeCount_ = 0;
};

/// Finds the navigation of an engine (nullptr when it has none).
NavigationSystem* Navigation(Engine& engine);

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;  ///< degrees per second while turning along the path
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  bool updateRotation = true;   ///< turn the body toward its motion

  /// Requests a path; false when no walkable point is near the target.
  bool SetDestination(glm::vec3 target);
  void ResetPath();
  void Warp(glm::vec3 position);
  bool PathPending() const;
  bool HasPath() const;
  float RemainingDistance() const;
  /// RemainingDistance() <= stoppingDistance, without measuring a long path to its end.
  bool WithinStoppingDistance() const;
  glm::vec3 Velocity() const;
  bool IsStopped() const;
  void SetStopped(bool stopped);
  /// Not pending, within the stopping distance, and no path or not moving.
  bool HasArrived() const;
  /// True while it has a crowd agent on the walkable surface (false when the crowd had no
  /// room or no ground was near when it was switched on).
  bool IsOnNavMesh() const { return world_ && id_.IsValid(); }
  /// Pushes changed speed or stopping distance to the crowd.
  void ApplyParams();

  void OnEnable() override;
  void OnDisable() override;
  ~NavMeshAgent() override;

 private:
  friend class NavigationSystem;
  void Joined() override;
  void Left() override;
  const nav::AgentState& State() const;
  NavigationSystem* enlistedIn_ = nullptr;
  // The state as last read, and the world revision it was read at: the getters below are
  // called many times a frame, the state changes once.
  mutable nav::AgentState cached_;
  mutable std::uint64_t cachedRevision_ = 0;
  // What the frame step last put on the transform, so an agent that did not move is skipped.
  std::uint64_t appliedRevision_ = 0;
  const nav::NavWorld* appliedWorld_ = nullptr;
  glm::vec3 appliedPosition_{0.0f};
  std::size_t enlistedAt_ = 0;
  nav::AgentId id_;
  nav::NavWorld* world_ = nullptr;
};

/// Moves its object by a displacement with collide-and-slide on the walkable surface; counts as a
/// physics body for trigger volumes (its own collider is a box of radius and height). The crowd
/// sees it as an agent it steers around but never pushes, so crowd agents walk around it.
class CharacterMover : public Collider {
 public:
  CharacterMover();
  float height = 2.0f;
  float stepOffset = 0.3f;
  float minMoveDistance = 0.001f;
  /// Moves by `delta`; the horizontal part slides along walls, the vertical part lands on the floor.
  void Move(glm::vec3 delta);
  bool IsGrounded() const { return grounded_; }
  bool HasBody() const override { return true; }
  glm::vec3 Velocity() const { return velocity_; }

 private:
  void OnDisable() override;
  bool grounded_ = false;
  glm::vec3 velocity_{0.0f};
  nav::AgentId crowdId_;
  std::uint64_t crowdBake_ = 0;
  // The floor height under the last point it stood still at: a standing mover (an idle
  // character) asks for it every frame, and it only changes with the surface.
  glm::vec3 floorAt_{0.0f};
  float floorY_ = 0;
  const nav::NavWorld* floorWorld_ = nullptr;
  std::uint64_t floorBake_ = 0;
  std::uint64_t floorSurface_ = 0;
};

void RegisterNavigationComponents(ComponentRegistry& registry);

}  // namespace eng
