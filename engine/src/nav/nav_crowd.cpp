// The crowd's agent slots: finding an agent, its crowd settings, path requests, placing,
// arriving, parking idle agents off the surface, free spots for new agents and growing the
// crowd when its slots run out.
#include "nav/nav_world_impl.h"

namespace eng::nav {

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
  p.collisionQueryRange = a.params.radius * 4.0f;
  p.pathOptimizationRange = std::max(a.params.radius, 0.1f) * 30.0f;
  p.separationWeight = 1.0f;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  const bool standing = a.stopped || a.motion == Motion::Arrived;
  if (a.motion == Motion::Driven) {
    p.updateFlags = 0;
    p.collisionQueryRange = kStandingQueryRange;
  } else if (a.motion == Motion::Idle && !a.stopped) {
    // Waiting for a destination (a crowd at a spawn point): no speed of its own, but it gives way when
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
    // neighbour, and avoidance keeps a radius off the surface edge, where spots beside obstacles
    // lie. Overlaps with others are still pushed apart.
    p.updateFlags = 0;
  } else if (a.detourTime > 0.0f) {
    // Stepping aside goes straight; overlaps are still pushed apart.
    p.updateFlags = 0;
  } else {
    // Avoidance samples velocities against neighbours and walls; with no neighbour in range
    // the path's corners already keep it off the walls, so the sampling is skipped.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION |
                    (a.avoiding ? DT_CROWD_OBSTACLE_AVOIDANCE : 0) |
                    (a.shortcutting ? DT_CROWD_OPTIMIZE_VIS : 0);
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

bool NavWorld::Impl::RequestPath(int index, glm::vec3 target) {
  glm::vec3 nearest;
  const dtPolyRef ref = Nearest(target, kSearchExtents, &nearest);
  if (!ref) return false;
  Unpark(index);
  Unstand(index);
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

// An agent with no path is parked: it keeps its slot and its place, but leaves the crowd (its
// slot is inactive there, so the crowd's steps and its proximity grid skip it) and lets others
// meet it no more. A crowd of agents waiting at one spawn point so costs nothing and blocks
// nobody: walkers pass through it. It comes back onto the surface where it stood when it gets
// somewhere to go.
void NavWorld::Impl::Park(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  a.parkedAt = ToVec(ag->npos);
  a.parked = true;
  a.standing = false;
  a.changed = true;
  ZeroVelocity(ag);
  ag->nneis = 0;
  ag->ncorners = 0;
  ag->npos[0] += kParkOffset;
  ag->state = DT_CROWDAGENT_STATE_INVALID;
  ag->active = false;
}

void NavWorld::Impl::Unpark(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  if (!a.parked) return;
  a.parked = false;
  a.changed = true;
  crowd->getEditableAgent(index)->active = true;
  glm::vec3 nearest;
  const dtPolyRef ref = Nearest(a.parkedAt, kSearchExtents * 2.0f, &nearest);
  if (ref) Place(index, ref, nearest);
  else
    dtVcopy(crowd->getEditableAgent(index)->npos, &a.parkedAt.x);  // stays invalid: re-placed later
}

// An arrived agent that has stood through one crowd step (which settled it on the surface)
// stands: it stays in the crowd's proximity grid, so walkers still see it and steer round it,
// but the crowd's own steps (corners, steering, moving along the surface) pass it by, as they
// pass by an agent on an off-mesh link. It walks again when it is given something to do or the
// surface under it changes.
void NavWorld::Impl::Stand(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  a.standing = true;
  a.changed = true;
  ag->nneis = 0;
  ag->state = DT_CROWDAGENT_STATE_OFFMESH;
}

void NavWorld::Impl::Unstand(int index) {
  Agent& a = agents[static_cast<size_t>(index)];
  if (!a.standing) return;
  a.standing = false;
  a.changed = true;
  crowd->getEditableAgent(index)->state = DT_CROWDAGENT_STATE_WALKING;
}

int NavWorld::Impl::AddCrowdAgent(const float* pos, const dtCrowdAgentParams* params) {
  for (size_t i = 0; i < agentsEnd; ++i)
    if (agents[i].parked) crowd->getEditableAgent(static_cast<int>(i))->active = true;
  const int index = crowd->addAgent(pos, params);
  for (size_t i = 0; i < agentsEnd; ++i)
    if (agents[i].parked && static_cast<int>(i) != index)
      crowd->getEditableAgent(static_cast<int>(i))->active = false;
  return index;
}

void NavWorld::Impl::StampAgents() {
  for (size_t i = 0; i < agentsEnd; ++i) {
    Agent& a = agents[i];
    if (!a.live) continue;
    if (a.changed || !(a.parked || a.standing)) a.revision = revision;
    a.changed = false;
  }
}

glm::vec3 NavWorld::Impl::PositionOf(int index) const {
  const Agent& a = agents[static_cast<size_t>(index)];
  return a.parked ? a.parkedAt : ToVec(crowd->getAgent(index)->npos);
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
  if (!bigger || !bigger->init(newMax, std::max(settings.agentRadius, 0.5f), navMesh.get()))
    return false;
  bigger->setObstacleAvoidanceParams(0, crowd->getObstacleAvoidanceParams(0));
  const dtCrowdAgentParams standIn = CrowdParams(Agent{});
  std::vector<int> freeSlots;
  for (int i = 0; i < oldMax; ++i) {
    const dtCrowdAgent* old = crowd->getAgent(i);
    const bool used = old && agents[static_cast<size_t>(i)].live;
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
    ag->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(),
                             old->corridor.getPathCount());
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
  for (int i = 0; i < oldMax; ++i)
    if (agents[static_cast<size_t>(i)].parked) bigger->getEditableAgent(i)->active = false;
  crowd = std::move(bigger);
  agents.resize(static_cast<size_t>(newMax));
  settings.maxAgents = newMax;
  Log::Info("nav: the crowd grew to {} agents", newMax);
  return true;
}

// The walkable point nearest `at` where an agent of `radius` overlaps no other agent: `at`
// itself when free, else the first free point on rings around it. Bodies keep a little more
// than their radii apart (room for a square body turned most of the way), so a crowd made on one
// spot stands side by side, not in one pile whose every member overlaps every other.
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
  // A full floor: the most open of the points looked at, so the overflow spreads out too.
  float bestClearance = -1.0f;
  glm::vec3 best = at;
  const glm::vec3 extents{step * 0.5f, kSearchExtents.y, step * 0.5f};
  for (int ring = 1; ring <= kSpotRings; ++ring) {
    const float r = step * static_cast<float>(ring);
    const int count = std::max(6, static_cast<int>(6.2831853f * static_cast<float>(ring)));
    for (int k = 0; k < count; ++k) {
      const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
      const glm::vec3 raw{at.x + r * std::cos(angle), at.y, at.z + r * std::sin(angle)};
      const float open =
          clearance(raw, r);  // cheap: most points round a busy spawn point are taken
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

}  // namespace eng::nav
