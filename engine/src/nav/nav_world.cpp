// NavWorld's public agent calls and its Update; the design of the whole is written in
// nav_world_impl.h, the parts live beside this file.
#include "nav/nav_world_impl.h"

namespace eng::nav {

NavWorld::NavWorld(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
NavWorld::~NavWorld() {
  if (!impl) return;
  // The crowd and the query point into the mesh: release them first.
  impl->crowd.reset();
  impl->query.reset();
  impl->tileCache.reset();
  impl->navMesh.reset();
}

AgentId NavWorld::AddAgent(glm::vec3 position, const AgentParams& params) {
  impl->Touch();
  glm::vec3 nearest;
  if (!impl->Nearest(position, kSearchExtents, &nearest)) {
    Log::Warning("nav: agent not added: no walkable ground near ({}, {}, {})", position.x,
                 position.y, position.z);
    return {};
  }
  Impl::Agent probe;
  probe.params = CleanParams(params);
  nearest = impl->FreeSpot(nearest, probe.params.radius);
  const dtCrowdAgentParams cp = impl->CrowdParams(probe);
  const float p[3] = {nearest.x, nearest.y, nearest.z};
  int index = impl->AddCrowdAgent(p, &cp);
  // A full crowd is grown once and the add tried again; if that fails too, the caller gets an
  // empty id.
  if (index < 0 && impl->GrowCrowd()) index = impl->AddCrowdAgent(p, &cp);
  if (index < 0) {
    Log::Warning("nav: agent not added: the crowd is full ({} agents)",
                 impl->crowd->getAgentCount());
    return {};
  }
  Impl::Agent& a = impl->agents[static_cast<size_t>(index)];
  impl->agentsEnd = std::max(impl->agentsEnd, static_cast<std::size_t>(index) + 1);
  // Assigning probe overwrites the whole slot, its generation included, so the slot's own count is
  // saved and put back. Otherwise an id from an earlier occupant could match again.
  const std::uint16_t generation = a.generation;
  a = probe;
  a.generation = generation;
  a.live = true;
  a.destination = nearest;
  a.pathEnd = nearest;
  // Stamped by hand: TouchAgent needs an id, and this agent has none until the return.
  a.revision = impl->revision;
  // The low half holds the slot plus one, so a valid id is never zero: slot 0 in generation 1
  // gives 0x00010001.
  return AgentId{(static_cast<std::uint32_t>(generation) << 16) |
                 static_cast<std::uint32_t>(index + 1)};
}

void NavWorld::RemoveAgent(AgentId id) {
  impl->Touch();
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a) return;
  impl->crowd->removeAgent(index);
  a->live = false;
  a->parked = a->standing = false;
  // The new generation outdates ids already handed out for this slot. It wraps from 0xffff to 1,
  // skipping 0.
  a->generation = static_cast<std::uint16_t>(a->generation == 0xffff ? 1 : a->generation + 1);
}

void NavWorld::SetAgentParams(AgentId id, const AgentParams& params) {
  int index;
  Impl::Agent* a = impl->TouchAgent(id, &index);
  if (!a) return;
  // A bad value falls back to the default, not to what the agent had before.
  a->params = CleanParams(params);
  impl->ApplyParams(index);
}

// True means the request was taken, not that a path was found: pending stays set for later Updates
// to settle. On false, this call leaves motion and flags alone.
bool NavWorld::SetDestination(AgentId id, glm::vec3 target) {
  int index;
  Impl::Agent* a = impl->TouchAgent(id, &index);
  if (!a || !impl->RequestPath(index, target)) return false;
  a->motion = Impl::Motion::Following;
  a->pending = true;
  a->partial = false;
  impl->ApplyParams(index);
  return true;
}

// Halts at once, without braking, and drops the path. The stopped flag and the last destination
// stay as they were.
void NavWorld::ResetPath(AgentId id) {
  int index;
  Impl::Agent* a = impl->TouchAgent(id, &index);
  if (!a) return;
  impl->Unstand(index);
  impl->crowd->resetMoveTarget(index);
  impl->ZeroVelocity(impl->crowd->getEditableAgent(index));
  a->motion = Impl::Motion::Idle;
  a->pending = a->hasPath = a->partial = false;
  impl->ApplyParams(index);
}

void NavWorld::SetStopped(AgentId id, bool stopped) {
  int index;
  Impl::Agent* a = impl->TouchAgent(id, &index);
  if (!a || a->stopped == stopped) return;
  impl->Unstand(index);
  a->stopped = stopped;
  if (stopped) {
    impl->ZeroVelocity(impl->crowd->getEditableAgent(index));
    // In these states the crowd's target is replaced by a velocity of zero. An agent plainly
    // following keeps its path request, so it can walk on when released.
    if (a->motion == Impl::Motion::Braking ||
        (a->motion == Impl::Motion::Following && a->detourTime > 0.0f)) {
      const float zero[3] = {0, 0, 0};
      impl->crowd->requestMoveVelocity(index, zero);
    }
  }
  impl->ApplyParams(index);
}

// If no ground is found the agent keeps its place and path, though its revision has already moved
// on.
void NavWorld::Warp(AgentId id, glm::vec3 position) {
  int index;
  Impl::Agent* a = impl->TouchAgent(id, &index);
  if (!a) return;
  glm::vec3 nearest;
  const dtPolyRef ref = impl->Nearest(position, kSearchExtents, &nearest);
  if (!ref) {
    Log::Warning("nav: warp ignored: no walkable ground near ({}, {}, {})", position.x, position.y,
                 position.z);
    return;
  }
  impl->crowd->resetMoveTarget(index);
  // The flags are cleared directly, since Place sets a new position and the old one need not be
  // restored. A parked agent is inactive in the crowd, hence the reactivation below.
  a->parked = a->standing = false;
  impl->crowd->getEditableAgent(index)->active = true;
  impl->Place(index, ref, nearest);
  a->motion = Impl::Motion::Idle;
  a->pending = a->hasPath = a->partial = false;
  impl->ApplyParams(index);
}

// Uses Find, not TouchAgent, so that the unchanged case below can return without a new revision or
// waking a resting crowd.
void NavWorld::Drive(AgentId id, glm::vec3 position, glm::vec3 velocity) {
  int index;
  Impl::Agent* a = impl->Find(id, &index);
  if (!a || !Finite(position) || !Finite(velocity)) return;
  dtCrowdAgent* ag = impl->crowd->getEditableAgent(index);
  // Standing still where it stood: the crowd kept it there (it never moves a driven agent
  // without a velocity), so there is nothing to tell it and nothing changes.
  const glm::vec3 zero(0.0f);
  if (a->motion == Impl::Motion::Driven && ag->state == DT_CROWDAGENT_STATE_WALKING &&
      velocity == zero && a->driveVelocity == zero &&
      std::memcmp(&position, &a->drivePosition, sizeof position) == 0)
    return;
  impl->Touch();
  a->revision = impl->revision;
  if (a->motion != Impl::Motion::Driven) {
    a->parked = a->standing = false;  // the state check below puts it back on the surface
    ag->active = true;
    impl->crowd->resetMoveTarget(index);
    a->motion = Impl::Motion::Driven;
    a->pending = a->hasPath = a->partial = false;
    impl->ApplyParams(index);
  }
  const float p[3] = {position.x, position.y, position.z};
  // Small moves slide the corridor along the surface. A jump of more than one unit, or an agent
  // off the mesh, is placed afresh by a nearest-ground search.
  if (ag->state != DT_CROWDAGENT_STATE_WALKING ||
      Distance2D(ToVec(ag->corridor.getPos()), position) > 1.0f) {
    glm::vec3 nearest;
    if (const dtPolyRef ref = impl->Nearest(position, kSearchExtents, &nearest))
      impl->Place(index, ref, nearest);
  } else {
    ag->corridor.movePosition(p, impl->query.get(), &impl->filter);
  }
  dtVcopy(ag->npos, ag->corridor.getPos());
  // The corridor may stop at the mesh edge while the body goes on, so x and z come from the caller
  // and only the height from the surface.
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

AgentState NavWorld::GetAgent(AgentId id, bool exactRemaining) const {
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
  // The memos are written even from this const call, so unchanged points skip the floor lookup
  // next time.
  Impl::Agent& memo = impl->agents[static_cast<size_t>(index)];
  st.destination = impl->OnFloor(a->destination, memo.destinationFloor);
  st.pathEnd = impl->OnFloor(a->pathEnd, memo.pathEndFloor);
  st.pathPending = a->pending;
  st.hasPath = a->hasPath;
  st.pathPartial = a->partial && a->hasPath;
  st.isStopped = a->stopped;
  st.remainingDistance = impl->RemainingDistance(*a, *ag, exactRemaining ? nullptr : &st.remainingIsLowerBound);
  st.stoppingDistance = a->params.stoppingDistance;
  return st;
}

float NavWorld::RemainingDistance(AgentId id) const {
  int index;
  const Impl::Agent* a = impl->Find(id, &index);
  return a ? impl->RemainingDistance(*a, *impl->crowd->getAgent(index)) : 0.0f;
}

const dtNavMesh* NavWorld::DetourMesh() const { return impl->navMesh.get(); }

std::uint64_t NavWorld::Revision() const { return impl->revision; }
std::uint64_t NavWorld::AgentRevision(AgentId id) const {
  int index;
  const Impl::Agent* a = impl->Find(id, &index);
  // 0 cannot be mistaken for a real revision: NewRevision hands out 2 at the least.
  return a ? a->revision : 0;
}
std::uint64_t NavWorld::SurfaceRevision() const { return impl->surfaceRevision; }

int NavWorld::AgentCount() const {
  return static_cast<int>(std::count_if(impl->agents.begin(), impl->agents.end(),
                                        [](const Impl::Agent& a) { return a.live; }));
}

void NavWorld::Update(float dt) {
  // Comes before the rest check: pending tile changes call Touch, which resets the resting count
  // and so forces a step.
  impl->FlushTileCache();
  if (!std::isfinite(dt) || dt <= 0.0f) {
    impl->NewRevision();
    impl->StampAgents();
    return;
  }
  // A crowd at rest stays as it is: no step, and the agents' states (and so the revision) are
  // those of the last one.
  if (impl->AtRest()) return;
  impl->NewRevision();
  // A long frame (a hitch) is walked in short steps so nobody tunnels or overshoots.
  const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, 10);
  // A dt of 0.25 gives 3 steps of about 0.083. A dt of 3 is capped at 10 steps of 0.1, and the
  // other two seconds are dropped.
  const float step = std::min(dt / static_cast<float>(steps), kMaxStep);
  for (int i = 0; i < steps; ++i) impl->Step(step);
  impl->StampAgents();
  // Two updates in a row must end with everyone standing before later ones are skipped.
  impl->restingUpdates = impl->AllStanding() ? impl->restingUpdates + 1 : 0;
}

}  // namespace eng::nav
