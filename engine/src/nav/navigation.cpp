/*
 * Bakes a walkable world from the scene's floor and obstacle boxes after a load, then steps it
 * each frame and copies agent positions back to their transforms. Obstacles enabled after the bake
 * are added to the live world instead. An agent holds an id and a raw pointer into that world, so
 * BeforeSceneUnload clears both before the world is destroyed. Separately, agents_ lists the
 * agents FrameStep visits, kept current by Enlist and Dismiss. CharacterMover walks the same
 * surface on its own and mirrors its position into the world as a driven agent.
 */
#include "engine/navigation.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/visual.h"

namespace eng {

namespace {
// A zero size means "take it from the Visual", including its offset; without a Visual the box is a
// unit cube. An explicit size ignores the Visual and sits on the transform's origin.
nav::NavBox BoxOf(const Component& c, glm::vec3 size) {
  const Transform& t = c.transform();
  glm::vec3 local = size;
  glm::vec3 offset{0.0f};
  if (local == glm::vec3(0.0f)) {
    if (const Visual* v = c.gameObject().GetComponent<Visual>()) {
      local = v->size;
      offset = v->offset;
    } else {
      local = glm::vec3(1.0f);
    }
  }
  nav::NavBox box;
  box.center = t.TransformPoint(offset);
  // The abs keeps mirrored objects valid: a size of 2 under a scale of -3 gives -6, stored as a
  // half extent of 3.
  box.halfExtents = glm::abs(local * t.LossyScale()) * 0.5f;
  // Yaw about +y, counter-clockwise from above, as NavBox reads it.
  const glm::vec3 fwd = t.Rotation() * glm::vec3(0, 0, 1);
  // Facing +x gives atan2(1, 0) = 90 degrees, stored as -90. Only the flat direction of fwd
  // counts, so pitch and roll are not carried into the box.
  box.yawDegrees = -glm::degrees(std::atan2(fwd.x, fwd.z));
  return box;
}
}  // namespace

nav::NavBox NavSurface::WorldBox() const { return BoxOf(*this, size); }
nav::NavBox NavObstacle::WorldBox() const { return BoxOf(*this, size); }

NavigationSystem* Navigation(Engine& engine) { return engine.GetSystem<NavigationSystem>(); }

void NavObstacle::OnEnable() {
  NavigationSystem* nav = Navigation(engine());
  // A baked obstacle is already carved into the surface and a valid added_ is already in the
  // world, so either would be counted twice. Before the bake there is no world, and AfterSceneLoad
  // collects the obstacle.
  if (!nav || !nav->world_ || baked_ || added_.IsValid()) return;
  added_ = nav->world_->AddObstacle(WorldBox());
}

void NavObstacle::OnDisable() {
  NavigationSystem* nav = Navigation(engine());
  if (!nav || !nav->world_) return;
  if (added_.IsValid()) {
    nav->world_->RemoveObstacle(added_);
    // The cleared handle lets the next OnEnable add the obstacle again.
    added_ = {};
  } else if (baked_) {
    // Part of the bake: carve-outs are not undone; it would need a re-bake of the whole floor.
    baked_ = false;
  }
}

NavigationSystem::~NavigationSystem() {
  // Agents can outlive the system; without this their destructors would call Dismiss on a dead
  // object.
  for (NavMeshAgent* a : agents_) a->enlistedIn_ = nullptr;
}

void NavigationSystem::Enlist(NavMeshAgent& agent) {
  if (agent.enlistedIn_) return;
  agent.enlistedIn_ = this;
  agent.enlistedAt_ = agents_.size();
  agents_.push_back(&agent);
}

void NavigationSystem::Dismiss(NavMeshAgent& agent) {
  if (agent.enlistedIn_ != this) return;
  const std::size_t at = agent.enlistedAt_;
  // Constant-time removal: the last agent takes the freed slot. Dismissing A from [A, B, C] leaves
  // [C, B] with C's index set to 0, so list order is not stable. For the last agent both writes
  // touch only itself.
  agents_[at] = agents_.back();
  agents_[at]->enlistedAt_ = at;
  agents_.pop_back();
  agent.enlistedIn_ = nullptr;
}

void NavigationSystem::BeforeSceneUnload(Engine& engine) {
  for (NavMeshAgent* a : engine.FindObjectsOfType<NavMeshAgent>(true)) {
    a->id_ = {};
    a->world_ = nullptr;
  }
  world_.reset();
}

void NavigationSystem::AfterSceneLoad(Engine& engine) {
  std::vector<nav::NavBox> floors, obstacles;
  for (NavSurface* s : engine.FindObjectsOfType<NavSurface>()) floors.push_back(s->WorldBox());
  if (floors.empty()) return;  // the loading scene and HUD-only scenes walk nowhere
  std::vector<NavObstacle*> solid = engine.FindObjectsOfType<NavObstacle>();
  for (NavObstacle* o : solid) obstacles.push_back(o->WorldBox());
  const auto start = std::chrono::steady_clock::now();
  const std::string scene = engine.ActiveSceneName();
  std::vector<std::uint8_t> bytes;
  // An empty storeDir gives an empty path, which turns off both the read and the "no stored
  // surface" message.
  const std::filesystem::path file = storeDir.empty() ? std::filesystem::path() : storeDir / (scene + ".nav");
  if (!file.empty()) bytes = nav::ReadStoreFile(file);
  nav::NavStore store;
  store.bytes = bytes;
  std::string error;
  world_ = nav::NavWorld::Build(floors, obstacles, settings, &error, &store);
  // The time includes reading the stored file, not just the build.
  bakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!world_) {
    Log::Error("Navigation bake failed for scene '" + scene + "': " + error);
    return;
  }
  loadedTiles_ = store.loadedTiles;
  bakedTiles_ = store.bakedTiles;
  if (!file.empty() && bytes.empty())
    Log::Info("nav: no stored surface for scene '{}' ({}): baked", scene, file.string());
  else if (!store.problem.empty())
    Log::Warning("nav: the stored surface of scene '{}' is {}: baked instead", scene, store.problem);
  else if (!bytes.empty() && store.bakedTiles > 0)
    Log::Info("nav: the stored surface of scene '{}' is stale in {} of {} tiles (their geometry changed): those baked",
              scene, store.bakedTiles, store.bakedTiles + store.loadedTiles);
  keptBake_.clear();
  if (keepBakes) keptBake_ = world_->StoredTiles();
  storedBytes_ = store.problem.empty() ? std::move(bytes) : std::vector<std::uint8_t>();
  // CharacterMover compares this count to notice a new world, even one allocated at the old
  // world's address.
  ++bakeCount_;
  for (NavObstacle* o : solid) o->baked_ = true;
  // Agents woke before the bake: place them now.
  for (NavMeshAgent* a : engine.FindObjectsOfType<NavMeshAgent>()) {
    if (a->Enabled()) Enlist(*a);  // in case they woke before this system was added
    a->OnEnable();
  }
}

void NavigationSystem::FrameStep(Engine& engine) {
  if (!world_) return;
  const float dt = engine.time().deltaTime;
  // The simulation advances first, so the loop below reads this frame's results.
  world_->Update(dt);
  for (NavMeshAgent* a : agents_) {
    if (!a->id_.IsValid()) continue;
    // Only agents that moved are read back: one that stands where it was put last frame keeps
    // its state, its place and its turn.
    const std::uint64_t revision = world_->AgentRevision(a->id_);
    // The world is compared too, since a revision number from another world could match by chance.
    if (revision == a->appliedRevision_ && a->appliedWorld_ == world_.get()) {
      const glm::vec3 now = a->transform().Position();
      // Bitwise equality: if other code moved the transform, the agent falls through and is put
      // back at its simulated position. Use Warp to move an agent for good.
      if (std::memcmp(&now, &a->appliedPosition_, sizeof now) == 0) continue;
    }
    const nav::AgentState& s = a->State();  // read once per revision, shared with the agent's getters
    if (!s.valid) continue;
    a->transform().SetPosition(s.position);
    a->appliedRevision_ = revision;
    a->appliedWorld_ = world_.get();
    // Read back from the transform rather than taken from s, so next frame's bitwise test compares
    // the same kind of value.
    a->appliedPosition_ = a->transform().Position();
    const glm::vec3 flat(s.velocity.x, 0, s.velocity.z);
    // At 0.001 units per second or slower the direction means little, so the agent keeps its
    // facing.
    if (a->updateRotation && glm::dot(flat, flat) > 1e-6f && dt > 0) {
      const glm::quat goal = LookRotation(flat);
      const glm::quat now = a->transform().Rotation();
      const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(now) * goal)));
      const float step = a->angularSpeed * dt;
      // With angularSpeed 120 and dt 0.05 the step is 6 degrees; a 30 degree turn then slerps by
      // 0.2. The tiny-angle test avoids dividing by nearly zero.
      a->transform().SetRotation(angle <= step || angle < 1e-3f ? goal : glm::slerp(now, goal, step / angle));
    }
  }
}

// ---- NavMeshAgent ----------------------------------------------------------------------------

void NavMeshAgent::OnEnable() {
  NavigationSystem* nav = Navigation(engine());
  // Runs again from AfterSceneLoad; the id check makes that second call harmless for an agent
  // already placed.
  if (!nav || !nav->World() || id_.IsValid()) return;
  world_ = nav->World();
  id_ = world_->AddAgent(transform().Position(), {radius, height, speed, acceleration, stoppingDistance});
}

NavMeshAgent::~NavMeshAgent() {
  if (enlistedIn_) enlistedIn_->Dismiss(*this);
}

void NavMeshAgent::Joined() {
  if (NavigationSystem* nav = Navigation(engine())) nav->Enlist(*this);
}

void NavMeshAgent::Left() {
  if (enlistedIn_) enlistedIn_->Dismiss(*this);
}

void NavMeshAgent::OnDisable() {
  if (world_ && id_.IsValid()) world_->RemoveAgent(id_);
  id_ = {};
  world_ = nullptr;
}

const nav::AgentState& NavMeshAgent::State() const {
  static const nav::AgentState none;
  if (!world_ || !id_.IsValid()) return none;
  // Revision 0 is never trusted as cached, so it is fetched on each call. The returned reference
  // is to cached_, which a later call may overwrite.
  if (const std::uint64_t revision = world_->AgentRevision(id_); cachedRevision_ != revision || revision == 0) {
    cached_ = world_->GetAgent(id_, false);  // the exact distance left only when asked for
    cachedRevision_ = revision;
  }
  return cached_;
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
  if (!world_ || !id_.IsValid()) {
    Log::Warning("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.");
    return false;
  }
  return world_->SetDestination(id_, target);
}

void NavMeshAgent::ResetPath() {
  if (world_ && id_.IsValid()) world_->ResetPath(id_);
}

void NavMeshAgent::Warp(glm::vec3 position) {
  if (world_ && id_.IsValid()) world_->Warp(id_, position);
  // Read after the world's Warp, so the transform takes the position the world settled on; an
  // unplaced agent simply goes to the requested one.
  const nav::AgentState s = State();
  transform().SetPosition(s.valid ? s.position : position);
}

bool NavMeshAgent::PathPending() const { return State().pathPending; }
bool NavMeshAgent::HasPath() const { return State().hasPath; }
float NavMeshAgent::RemainingDistance() const {
  const nav::AgentState& s = State();
  if (!s.valid) return 0.0f;
  if (s.remainingIsLowerBound) {
    // s refers to cached_, so the exact distance replaces the bound there and is reused until the
    // revision changes.
    cached_.remainingDistance = world_->RemainingDistance(id_);
    cached_.remainingIsLowerBound = false;
  }
  return cached_.remainingDistance;
}
glm::vec3 NavMeshAgent::Velocity() const { return State().velocity; }
bool NavMeshAgent::IsStopped() const { return State().isStopped; }

void NavMeshAgent::SetStopped(bool stopped) {
  if (world_ && id_.IsValid()) world_->SetStopped(id_, stopped);
}

bool NavMeshAgent::WithinStoppingDistance() const {
  const nav::AgentState& s = State();
  // A bound of 5 against a stopping distance of 0.5 settles the answer without the exact query; a
  // bound of 0.3 does not.
  if (s.valid && s.remainingIsLowerBound && s.remainingDistance > stoppingDistance) return false;
  return RemainingDistance() <= stoppingDistance;
}

bool NavMeshAgent::HasArrived() const {
  const nav::AgentState& s = State();
  // An agent off the surface has nowhere to walk: it reads as arrived, like a new agent does.
  if (!s.valid) return true;
  // A lower bound past the stopping distance is a sure no; else the exact distance decides.
  if (s.remainingIsLowerBound && s.remainingDistance <= s.stoppingDistance) RemainingDistance();
  return cached_.HasArrived();
}

void NavMeshAgent::ApplyParams() {
  // Field changes on a placed agent reach the world through here. angularSpeed is absent because
  // FrameStep reads it directly.
  if (world_ && id_.IsValid()) world_->SetAgentParams(id_, {radius, height, speed, acceleration, stoppingDistance});
}

// ---- CharacterMover --------------------------------------------------------------------------

CharacterMover::CharacterMover() {
  shape = Shape::Box;
  size = {1.0f, 2.0f, 1.0f};
  center = {0, 1, 0};
}

void CharacterMover::Move(glm::vec3 delta) {
  Transform& t = transform();
  const glm::vec3 from = t.Position();
  const float dt = engine().time().deltaTime;
  glm::vec3 to = from;
  const glm::vec3 flat(delta.x, 0, delta.z);
  NavigationSystem* nav = Navigation(engine());
  nav::NavWorld* world = nav ? nav->World() : nullptr;
  float floorY = 0;
  // A flat move shorter than minMoveDistance is dropped, but the vertical part still applies.
  if (glm::length(flat) >= minMoveDistance) {
    if (world) {
      const glm::vec3 moved = world->MoveAlongSurface(from, flat);
      to.x = moved.x;
      to.z = moved.z;
      floorY = moved.y;
    } else {
      // Without a world nothing blocks the move, and floorY stays 0, so the ground is the plane y
      // = 0.
      to += flat;
    }
  } else if (world) {
    // Standing still reuses the last floor height while the world, bake, surface revision and
    // exact position are unchanged.
    if (floorWorld_ != world || floorBake_ != nav->BakeCount() || floorSurface_ != world->SurfaceRevision() ||
        std::memcmp(&floorAt_, &from, sizeof from) != 0) {
      floorY_ = world->MoveAlongSurface(from, glm::vec3(0)).y;
      floorAt_ = from;
      floorWorld_ = world;
      floorBake_ = nav->BakeCount();
      floorSurface_ = world->SurfaceRevision();
    }
    floorY = floorY_;
  }
  // Vertical part: fall until the floor stops it.
  to.y = from.y + delta.y;
  grounded_ = false;
  if (to.y <= floorY + 1e-4f) {
    // Falling from 1.0 by 0.2 onto a floor at 0.9 ends at 0.9, grounded. An upward move counts as
    // grounded only if it still ends below the floor, as on a rising slope.
    grounded_ = delta.y <= 0 || to.y < floorY;
    to.y = floorY;
  }
  // Taken from the distance really covered, after the surface and floor have limited it, not from
  // delta.
  velocity_ = dt > 0 ? (to - from) / dt : glm::vec3(0);
  t.SetPosition(to);
  if (world) {
    // An id from an earlier bake belongs to a destroyed world, so a new agent is added.
    if (!crowdId_.IsValid() || crowdBake_ != nav->BakeCount()) {
      crowdId_ = world->AddAgent(to, {size.x * 0.5f, height, 0.0f, 0.0f, 0.0f});
      crowdBake_ = nav->BakeCount();
    }
    if (crowdId_.IsValid()) world->Drive(crowdId_, to, glm::vec3(velocity_.x, 0, velocity_.z));
  }
}

void CharacterMover::OnDisable() {
  NavigationSystem* nav = Navigation(engine());
  // The bake check keeps an old id from removing some other agent in the current world.
  if (nav && nav->World() && crowdId_.IsValid() && crowdBake_ == nav->BakeCount()) nav->World()->RemoveAgent(crowdId_);
  crowdId_ = {};
}

void RegisterNavigationComponents(ComponentRegistry& r) {
  r.Register<NavSurface>("NavSurface").Field("size", &NavSurface::size);
  r.Register<NavObstacle>("NavObstacle").Field("size", &NavObstacle::size);
  r.Register<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("updateRotation", &NavMeshAgent::updateRotation);
  r.Register<CharacterMover>("CharacterMover")
      .Field("center", &CharacterMover::center)
      .Field("size", &CharacterMover::size)
      .Field("height", &CharacterMover::height)
      .Field("stepOffset", &CharacterMover::stepOffset)
      .Field("minMoveDistance", &CharacterMover::minMoveDistance);
}

}  // namespace eng
