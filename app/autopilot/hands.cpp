#include "autopilot/hands.h"

#include <engine/hud.h>
#include <engine/log.h>
#include <engine/navigation.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "autopilot/world.h"
#include "movement/Joystick.h"
#include "movement/PlayerController.h"

namespace app::autopilot {

namespace {
constexpr int kRepathFrames = 10;
}  // namespace

std::optional<glm::vec3> Hands::PlayerPosition(eng::Engine& engine) {
  // Kept between frames: finding by type walks every object of the scene.
  if (!player_.get())
    if (auto* found = engine.FindObjectOfType<game::PlayerControllerBase>()) player_ = eng::Ref<game::PlayerControllerBase>(found);
  game::PlayerControllerBase* player = player_.get();
  if (!player) return std::nullopt;
  return player->transform().Position();
}

void Hands::WalkTo(glm::vec3 goal, float radius) {
  if (goal_ && Flat(raw_, goal) < 0.01f && radius_ == radius) return;
  goal_ = goal;
  raw_ = goal;
  snapped_ = false;
  radius_ = radius;
  path_.clear();
  stuckFrames_ = 0;
}

bool Hands::Arrived(glm::vec3 player) const { return !goal_ || Flat(player, *goal_) <= radius_; }

bool Hands::Tap(eng::Engine& engine, const std::string& name) {
  eng::GameObject* go = engine.Find(name);
  if (!go) return false;
  auto* button = go->GetComponent<eng::Button>();
  auto* rect = go->GetComponent<eng::RectTransform>();
  if (!button || !rect || !button->Enabled() || !button->interactable) return false;
  const glm::vec4 r = rect->ScreenRect();
  // The middle first; a button partly covered (a HUD button over a panel's corner) is tapped where
  // it shows, as a thumb would.
  const glm::vec2 spots[] = {{0.5f, 0.5f}, {0.2f, 0.5f}, {0.8f, 0.5f}, {0.5f, 0.2f}, {0.5f, 0.8f},
                             {0.2f, 0.2f}, {0.8f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}};
  for (glm::vec2 f : spots) {
    const glm::vec2 at(r.x + r.z * f.x, r.y + r.w * f.y);
    auto hits = eng::HudHitTest(engine, at);
    if (hits.empty() || hits.front().object->GetComponentInParent<eng::Button>() != button) continue;
    goal_.reset();
    tapAt_ = at;
    tapPhase_ = 2;
    return true;
  }
  return false;
}

namespace {
// Tiles and the shopkeeper are square volumes: the shopkeeper touches a tile while both of its
// floor offsets are under half a tile plus its own half width (1.2 + 0.5), kept with a margin.
constexpr float kClear = 1.8f;

float BoxDistance(glm::vec2 p, glm::vec2 c) { return std::max(std::fabs(p.x - c.x), std::fabs(p.y - c.y)); }

/// Does the straight walk a-b pass through the square of half size `h` around `c`? (Clipping the
/// segment against the square's four sides.)
bool Crosses(glm::vec2 a, glm::vec2 b, glm::vec2 c, float h) {
  float t0 = 0, t1 = 1;
  const glm::vec2 d = b - a;
  const float p[4] = {-d.x, d.x, -d.y, d.y};
  const float q[4] = {a.x - (c.x - h), (c.x + h) - a.x, a.y - (c.y - h), (c.y + h) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(p[i]) < 1e-9f) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}
}  // namespace

std::vector<glm::vec3> Hands::PlanRoute(eng::Engine& engine, glm::vec3 pos, glm::vec3 goal) const {
  eng::nav::NavWorld* nav = nullptr;
  if (auto* system = eng::Navigation(engine)) nav = system->World();
  std::vector<glm::vec3> corners;
  if (nav) corners = nav->FindPath(pos, goal).corners;
  if (corners.empty()) corners = {pos, goal};
  if (Flat(corners.back(), goal) > 0.15f) corners.push_back(goal);  // a goal past the floor's edge

  // Tiles the shopkeeper stands on do not count: it walks off them the quickest way.
  std::vector<glm::vec2> tiles;
  for (const glm::vec3& t : avoid_)
    if (BoxDistance({pos.x, pos.z}, {t.x, t.z}) >= kClear) tiles.emplace_back(t.x, t.z);
  auto tileFree = [&](glm::vec3 a, glm::vec3 b) {
    for (glm::vec2 c : tiles)
      if (Crosses({a.x, a.z}, {b.x, b.z}, c, kClear)) return false;
    return true;
  };
  bool clear = true;
  for (std::size_t i = 1; i < corners.size() && clear; ++i) clear = tileFree(corners[i - 1], corners[i]);
  if (clear) return corners;

  // Around the tiles: the shortest way over the path's corners and the floor spots just outside
  // each tile's corners and sides, along straight walks that touch no tile and meet no wall.
  std::vector<glm::vec3> nodes = corners;  // [0] the start, the goal last among the corners
  const std::size_t goalNode = corners.size() - 1;
  for (glm::vec2 c : tiles)
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        if (!dx && !dz) continue;
        const glm::vec2 spot = c + glm::vec2(float(dx), float(dz)) * (kClear + 0.35f);
        if (nav) {
          auto p = nav->NearestPoint({spot.x, pos.y, spot.y}, {0.3f, 4.0f, 0.3f});
          if (!p || glm::distance(glm::vec2(p->x, p->z), spot) > 0.2f) continue;
        }
        bool inTile = false;
        for (glm::vec2 other : tiles) inTile = inTile || BoxDistance(spot, other) < kClear;
        if (!inTile) nodes.push_back({spot.x, pos.y, spot.y});
      }
  // The goal may lie off the floor (snapped within reach): the last step ends near it.
  auto walkable = [&](std::size_t i, std::size_t j) {
    const glm::vec3 a = nodes[i], b = nodes[j];
    if (!tileFree(a, b)) return false;
    if (!nav) return true;
    const glm::vec3 end = nav->MoveAlongSurface(a, b - a);
    return Flat(end, b) < (j == goalNode ? 1.5f : 0.15f);
  };
  // A* with the straight distance as its guess.
  const std::size_t n = nodes.size();
  std::vector<float> cost(n, std::numeric_limits<float>::max());
  std::vector<int> from(n, -1);
  std::vector<bool> done(n, false);
  cost[0] = 0;
  for (;;) {
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i)
      if (!done[i] && cost[i] < std::numeric_limits<float>::max()) {
        const float score = cost[i] + Flat(nodes[i], nodes[goalNode]);
        if (score < bestScore) best = int(i), bestScore = score;
      }
    if (best < 0) return corners;  // no way around: walk over them
    if (std::size_t(best) == goalNode) break;
    done[std::size_t(best)] = true;
    for (std::size_t j = 0; j < n; ++j) {
      if (done[j]) continue;
      const float c = cost[std::size_t(best)] + Flat(nodes[std::size_t(best)], nodes[j]);
      if (c >= cost[j] || !walkable(std::size_t(best), j)) continue;
      cost[j] = c;
      from[j] = best;
    }
  }
  std::vector<glm::vec3> route;
  for (int i = int(goalNode); i >= 0; i = from[std::size_t(i)]) route.push_back(nodes[std::size_t(i)]);
  std::reverse(route.begin(), route.end());
  return route;
}

glm::vec2 Hands::JoystickBase(eng::Engine& engine, float* reach) {
  *reach = 60.0f;
  if (!stick_.get())
    if (auto* found = engine.FindObjectOfType<game::Joystick>()) stick_ = eng::Ref<game::Joystick>(found);
  game::Joystick* stick = stick_.get();
  eng::RectTransform* base = stick ? stick->center.get() : nullptr;
  if (!base || !base->gameObject().ActiveInHierarchy()) return finger_;
  *reach = std::max(4.0f, base->Size().x * base->ScaleFactor() * stick->range);
  return base->Position();
}

void Hands::Release(eng::Engine& engine) {
  if (!dragging_) return;
  log_.PointerUp(engine, finger_);
  dragging_ = false;
}

void Hands::BeforeFrame(eng::Engine& engine) {
  if (tapPhase_ > 0) {
    if (dragging_) return Release(engine);  // a finger lifts before it taps
    if (tapPhase_ == 2) log_.PointerDown(engine, tapAt_);
    else log_.PointerUp(engine, tapAt_);
    --tapPhase_;
    return;
  }
  const std::optional<glm::vec3> at = PlayerPosition(engine);
  if (!goal_ || !at) return Release(engine);
  const glm::vec3 pos = *at;
  if (!snapped_) {
    // Goals may lie off the floor (a production point on the wall): aim at the nearest floor spot.
    snapped_ = true;
    if (auto* nav = eng::Navigation(engine); nav && nav->World())
      if (auto p = nav->World()->NearestPoint(*goal_, {3.0f, 4.0f, 3.0f})) goal_ = glm::vec3(p->x, p->y, p->z);
  }
  if (Flat(pos, *goal_) <= radius_) {
    goal_.reset();
    arrived_ = dragging_;  // a walk that ended here, not a goal stood on already
    return Release(engine);
  }
  stuckFrames_ = Flat(pos, lastPos_) < 0.01f ? stuckFrames_ + 1 : 0;
  lastPos_ = pos;

  // The next corner of the path (re-planned every few frames: doors open, shelves appear).
  if (path_.empty() || ++pathAge_ >= kRepathFrames) {
    pathAge_ = 0;
    path_ = PlanRoute(engine, pos, *goal_);
    next_ = 1;
  }
  // The next corner: one neither reached nor passed (a step at 17 units a second can overshoot one).
  if (next_ < 1) next_ = 1;
  while (next_ + 1 < path_.size()) {
    const glm::vec3 c = path_[next_], prev = path_[next_ - 1];
    const bool passed = glm::dot(glm::vec2(c.x - pos.x, c.z - pos.z), glm::vec2(c.x - prev.x, c.z - prev.z)) <= 0;
    if (Flat(c, pos) > 0.3f && !passed) break;
    ++next_;
  }
  const glm::vec3 corner = next_ < path_.size() ? path_[next_] : *goal_;
  glm::vec2 dir(corner.x - pos.x, corner.z - pos.z);
  const float len = glm::length(dir);
  if (len < 1e-4f) return Release(engine);
  dir /= len;

  const glm::vec2 middle(engine.screen().width * 0.5f, engine.screen().height * 0.5f);
  if (!dragging_) {
    // The touch lands on open screen; the stick appears under it and steers from the next frame.
    finger_ = middle;
    log_.PointerDown(engine, finger_);
    dragging_ = true;
    sentDir_ = glm::vec2(0);
    return;
  }
  // Keep the finger inside the stick's reach, so the base never trails and the knob points
  // exactly along `dir`; move it only when the heading changes.
  if (glm::dot(dir, sentDir_) > 0.99995f) return;
  float reach = 0;
  const glm::vec2 base = JoystickBase(engine, &reach);
  finger_ = base + dir * (reach * 0.8f);
  sentDir_ = dir;
  log_.PointerMove(engine, finger_);
}

}  // namespace app::autopilot
