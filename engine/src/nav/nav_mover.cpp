// One crowd step: the per-agent state machine around Detour's crowd (braking, arrival,
// stalls), stepping round a neighbour that jams a walker, and the distance left on a path.
#include "nav/nav_world_impl.h"

namespace eng::nav {

// A walker that gets nowhere is held up by a neighbour standing in its way: avoidance and
// separation can settle on steering it to the side where there is no room (between the
// neighbour and an obstacle), for ever. It steps round the neighbour on the side the floor has room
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
    const bool standing =
        other.stopped || other.motion == Motion::Arrived || other.motion == Motion::Driven;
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
    if (dtStatusFailed(
            query->raycast(from, start, end, &filter, &t, normal, visited, &visitedCount, 32)) ||
        t < 1.0f)
      continue;
    a.detourTo = to;
    a.detourTime = kDetourSeconds;
    ApplyParams(index);
    return true;
  }
  return false;
}

bool NavWorld::Impl::Closing(const dtCrowdAgent& ag) const {
  for (int k = 0; k < ag.nneis; ++k) {
    const dtCrowdAgent* nb = crowd->getAgent(ag.neis[k].idx);
    const float dx = nb->npos[0] - ag.npos[0], dz = nb->npos[2] - ag.npos[2];
    const float vx = ag.vel[0] - nb->vel[0], vz = ag.vel[2] - nb->vel[2];
    if (dx * vx + dz * vz > 0.0f) return true;
  }
  return false;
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
    if (!a.live || a.parked || a.standing) continue;
    const int index = static_cast<int>(i);
    dtCrowdAgent* ag = crowd->getEditableAgent(index);
    if (a.motion == Motion::Idle && ag->state == DT_CROWDAGENT_STATE_WALKING) {
      Park(index);
      continue;
    }
    if (a.motion == Motion::Arrived && ag->state == DT_CROWDAGENT_STATE_WALKING &&
        ag->targetState == DT_CROWDAGENT_TARGET_NONE && ag->vel[0] == 0.0f && ag->vel[1] == 0.0f &&
        ag->vel[2] == 0.0f) {
      Stand(index);
      continue;
    }

    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
      // Off the surface (an obstacle appeared on it): back to the nearest ground, same errand.
      glm::vec3 nearest;
      const dtPolyRef ref = Nearest(ToVec(ag->npos), kSearchExtents * 2.0f, &nearest);
      if (!ref) continue;
      Place(index, ref, nearest);
      if ((a.motion == Motion::Following || a.motion == Motion::Braking) &&
          RequestPath(index, a.destination)) {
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
      if (!a.stopped && ((a.detourTime -= dt) <= 0.0f ||
                         Distance2D(ToVec(ag->npos), a.detourTo) < a.params.radius)) {
        a.detourTime = 0.0f;
        if (!RequestPath(index, a.destination)) crowd->resetMoveTarget(index);
        ApplyParams(index);
      }
      continue;
    }
    if (a.motion == Motion::Following) {
      // Avoidance on while a neighbour in range (the crowd found them in this step) is coming
      // nearer, off otherwise: walking alone, or along with others at their pace, separation
      // is enough. The neighbour search runs either way, so one coming is seen in time.
      const bool crowded = Closing(*ag);
      const bool shortcut = (steps + static_cast<std::uint32_t>(index)) % kShortcutEvery == 0;
      if (crowded != a.avoiding || shortcut != a.shortcutting) {
        a.avoiding = crowded;
        a.shortcutting = shortcut;
        ApplyParams(index);
      }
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
          std::max(2.0f * a.params.radius,
                   v * v / (2.0f * std::max(a.params.acceleration, 1e-3f)) + v * dt) +
          0.05f;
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
    if (!a.live || a.parked || a.standing) continue;
    const dtCrowdAgent* ag = crowd->getAgent(static_cast<int>(i));
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_NONE)
      return false;
    if (ag->vel[0] != 0.0f || ag->vel[1] != 0.0f || ag->vel[2] != 0.0f) return false;
    if (a.motion == Motion::Arrived) continue;
    if (a.motion == Motion::Driven && a.driveVelocity == glm::vec3(0.0f)) continue;
    return false;
  }
  return true;
}

// Coasters sit out the crowd's step as agents on an off-mesh link do: the crowd neither steers
// nor moves them, but they stay in its proximity grid with their velocity, so the others still
// see them and steer round them. Only a walker that the crowd steered or let coast in the last
// step coasts, and every walker is steered in each run of kSteerEveryInCrowd steps.
void NavWorld::Impl::PickCoasters() {
  for (size_t i = 0; i < agentsEnd; ++i) {
    Agent& a = agents[i];
    a.coasting = false;
    if (!a.live || a.parked || a.standing) {
      a.walkedLast = false;
      continue;
    }
    const int index = static_cast<int>(i);
    dtCrowdAgent* ag = crowd->getEditableAgent(index);
    const bool walking = a.motion == Motion::Following && !a.stopped && a.detourTime <= 0.0f &&
                         ag->state == DT_CROWDAGENT_STATE_WALKING &&
                         ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0;
    const std::uint32_t every =
        ag->nneis >= DT_CROWDAGENT_MAX_NEIGHBOURS ? kSteerEveryInCrowd : kSteerEvery;
    const bool steerTurn = (steps + static_cast<std::uint32_t>(index)) % every == 0;
    if (walking && a.walkedLast && !steerTurn) {
      a.coasting = true;
      ag->state = DT_CROWDAGENT_STATE_OFFMESH;
    }
    a.walkedLast = walking;
  }
}

// A coaster keeps heading for the velocity the crowd last chose for it (turning and speeding up
// no faster than its acceleration), is pushed out of the neighbours it overlaps (by its half of
// the overlap with walkers, who take the other half in their own step; by all of it with those
// standing), and moves along the surface, so it cannot leave it or walk into a wall: the
// surface is eroded by the agent radius.
void NavWorld::Impl::Coast(float dt) {
  for (size_t i = 0; i < agentsEnd; ++i) {
    Agent& a = agents[i];
    if (!a.coasting) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(static_cast<int>(i));
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    float dv[3];
    dtVsub(dv, ag->nvel, ag->vel);
    const float change = dtVlen(dv);
    const float most = ag->params.maxAcceleration * dt;
    if (change > most) dtVscale(dv, dv, most / change);
    dtVadd(ag->vel, ag->vel, dv);
    float to[3];
    dtVmad(to, ag->npos, ag->vel, dt);
    float push[3] = {0, 0, 0};
    int overlaps = 0;
    for (int k = 0; k < ag->nneis; ++k) {
      const dtCrowdAgent* nb = crowd->getAgent(ag->neis[k].idx);
      if (!nb || !nb->active) continue;
      const float dx = to[0] - nb->npos[0], dz = to[2] - nb->npos[2];
      const float touch = ag->params.radius + nb->params.radius;
      const float d2 = dx * dx + dz * dz;
      if (d2 >= touch * touch || d2 < 1e-8f) continue;
      // One that stands is never pushed: the whole overlap is the coaster's to undo.
      const Agent& other = agents[static_cast<size_t>(ag->neis[k].idx)];
      const bool stands = other.standing || other.stopped || other.motion == Motion::Arrived ||
                          other.motion == Motion::Driven || other.motion == Motion::Idle;
      const float d = std::sqrt(d2);
      const float out = (stands ? 1.0f : 0.5f) * (touch - d) / d;
      push[0] += dx * out;
      push[2] += dz * out;
      ++overlaps;
    }
    if (overlaps > 0) dtVmad(to, to, push, 1.0f / static_cast<float>(overlaps));
    if (ag->corridor.movePosition(to, query.get(), &filter)) dtVcopy(ag->npos, ag->corridor.getPos());
  }
}

void NavWorld::Impl::Step(float dt) {
  BeforeStep(dt);
  PickCoasters();
  crowd->update(dt, nullptr);
  Coast(dt);
  ++steps;
  AfterStep(dt);
}

float NavWorld::Impl::RemainingDistance(const Agent& a, const dtCrowdAgent& ag, bool* lowerBound) const {
  if (a.pending) return kInfinity;
  if (!a.hasPath) return 0.0f;
  const glm::vec3 pos = ToVec(ag.npos);
  // Standing agents are never pushed: an arrived one stays within its stopping distance.
  if (a.motion == Motion::Arrived)
    return std::min(Distance2D(pos, a.pathEnd), a.params.stoppingDistance);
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
  if (lowerBound) {
    *lowerBound = true;  // no path is shorter than the straight line
    return glm::distance(pos, ToVec(ag.corridor.getTarget()));
  }
  float straight[kMaxStraightPath * 3];
  int count = 0;
  const dtStatus status = query->findStraightPath(
      ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(), ag.corridor.getPathCount(), straight,
      nullptr, nullptr, &count, kMaxStraightPath);
  if (dtStatusFailed(status) || count == 0) return kInfinity;
  if (status & DT_BUFFER_TOO_SMALL) return kInfinity;  // longer than we can measure: unknown
  for (int i = 0; i < count; ++i) {
    const glm::vec3 c = ToVec(&straight[i * 3]);
    total += glm::distance(prev, c);
    prev = c;
  }
  return total;
}

}  // namespace eng::nav
