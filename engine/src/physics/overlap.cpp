// Overlap pass for trigger volumes.
//
// Each fixed step gets every live collider in world space. We find the reporting pairs that
// overlap now (sweep and prune on x, then an exact test), compare them with last step's pairs
// and emit enter / leave / stay. A pair that vanished because one side is no longer in the
// list is dropped without a leave: that is what a deactivated or destroyed object sees.
//
// Data: `pairs` holds last step's overlapping pairs sorted by (a, b); `current` is built the
// same way each step and the two are merged. Triggers and bodies go through one sweep; plain
// scenery can only report against a shape that is trigger and body at once, so it sits in a
// second sorted list that only those shapes query. Each list reuses last step's x order when
// its members are unchanged (the usual case: most of a shop never moves), which turns the sort
// into an almost free insertion pass. All buffers keep their capacity: a warm tracker does not
// allocate.

#include "engine/physics/overlap.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <spdlog/spdlog.h>

namespace eng::physics {
namespace {

constexpr std::uint8_t kTriggerFlag = 1;
constexpr std::uint8_t kBodyFlag = 2;
// What is still known about a shape that has not changed since last step.
constexpr std::uint8_t kChecked = 1;   // its validity
constexpr std::uint8_t kPrepared = 2;  // its axes and world bounds
// Keeps the separating-axis test stable when two box edges are nearly parallel (their cross
// product is almost zero and would otherwise report a false gap).
constexpr float kAxisEpsilon = 1e-6f;
// How many distinct bad collider ids we name in the log before going quiet.
constexpr std::size_t kMaxWarnedIds = 64;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A shape ready for testing: rotation as axes, sizes checked.
struct Prepared {
  glm::vec3 center{0.0f};
  glm::mat3 axes{1.0f};  // columns are the box's own x, y, z in world space
  glm::vec3 half{0.0f};
  float radius = 0.0f;
  bool sphere = false;
};

Prepared Prepare(const OverlapShape& s) {
  Prepared p;
  p.center = s.center;
  p.sphere = s.kind == ShapeKind::Sphere;
  if (p.sphere) {
    p.radius = s.radius;
    return p;
  }
  p.half = s.halfExtents;
  const float len = glm::length(s.rotation);
  // A zero quaternion has no rotation to speak of; treat it as none rather than divide by 0.
  if (len > 1e-6f) p.axes = glm::mat3_cast(s.rotation / len);
  return p;
}

bool SphereSphere(const Prepared& a, const Prepared& b) {
  const glm::vec3 d = b.center - a.center;
  const float r = a.radius + b.radius;
  return glm::dot(d, d) <= r * r;
}

bool BoxSphere(const Prepared& box, const Prepared& sphere) {
  const glm::vec3 d = sphere.center - box.center;
  float distSq = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float local = glm::dot(d, box.axes[i]);
    const float outside = std::abs(local) - box.half[i];
    if (outside > 0.0f) distSq += outside * outside;
  }
  return distSq <= sphere.radius * sphere.radius;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face normals and the 9 edge crosses.
// Everything is expressed in a's frame.
bool BoxBox(const Prepared& a, const Prepared& b) {
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::abs(r[i][j]) + kAxisEpsilon;
    }
  }
  const glm::vec3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
  const glm::vec3& ha = a.half;
  const glm::vec3& hb = b.half;

  for (int i = 0; i < 3; ++i) {
    const float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (std::abs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(dist) > ra + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(dist) > ra + rb) return false;
    }
  }
  return true;
}

bool Overlap(const Prepared& a, const Prepared& b) {
  if (a.sphere && b.sphere) return SphereSphere(a, b);
  if (a.sphere) return BoxSphere(b, a);
  if (b.sphere) return BoxSphere(a, b);
  return BoxBox(a, b);
}

// World box around a prepared shape, grown by a hair so rounding never hides a touch the
// exact test would count.
struct Bounds {
  glm::vec3 min;
  glm::vec3 max;
};

Bounds WorldBounds(const Prepared& p) {
  glm::vec3 extent;
  if (p.sphere) {
    extent = glm::vec3(p.radius);
  } else {
    for (int i = 0; i < 3; ++i) {
      extent[i] = std::abs(p.axes[0][i]) * p.half[0] + std::abs(p.axes[1][i]) * p.half[1] +
                  std::abs(p.axes[2][i]) * p.half[2];
    }
  }
  const glm::vec3 c = glm::abs(p.center);
  const float margin = 1e-4f + 1e-6f * std::max({c.x, c.y, c.z, extent.x, extent.y, extent.z});
  extent += glm::vec3(margin);
  return {p.center - extent, p.center + extent};
}

struct PairKey {
  std::uint64_t a;
  std::uint64_t b;
  friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

// One shape in a sweep list, in x order.
struct Proxy {
  float minX, maxX, minY, maxY, minZ, maxZ;
  std::uint32_t index;  // into the step's shapes / prepared arrays
  std::uint8_t flags;
};

bool Reports(std::uint8_t fa, std::uint8_t fb) {
  const std::uint8_t both = fa | fb;
  return (both & kTriggerFlag) != 0 && (both & kBodyFlag) != 0;
}

// Same collider with the same numbers as last step. Compared bit for bit: it runs for every
// collider every step, and a float compare would make a NaN shape look new each time.
constexpr std::size_t kGeometryBytes = offsetof(OverlapShape, radius) + sizeof(float) -
                                       offsetof(OverlapShape, center);
static_assert(kGeometryBytes == 11 * sizeof(float), "centre to radius must be packed floats");

bool SameGeometry(const OverlapShape& s, const OverlapShape& last) {
  return s.id == last.id && s.kind == last.kind &&
         std::memcmp(&s.center, &last.center, kGeometryBytes) == 0;
}

bool OverlapYZ(const Proxy& p, const Proxy& q) {
  return q.minY <= p.maxY && q.maxY >= p.minY && q.minZ <= p.maxZ && q.maxZ >= p.minZ;
}

// Shapes sorted by the low x of their bounds. Keeps last step's order: when the member list
// is the same as last time, only the few moving shapes shift, so an insertion pass replaces
// the full sort.
struct SweepList {
  std::vector<std::uint32_t> members;  // shape indices, in list order
  std::vector<std::uint64_t> ids;      // members' ids, to spot a changed list
  std::vector<std::uint64_t> lastIds;
  std::vector<float> keys;             // low x per member
  std::vector<std::uint32_t> order;    // member positions in x order
  std::vector<Proxy> proxies;          // members in x order
  float maxWidth = 0.0f;               // widest member along x

  void Clear() {
    members.clear();
    ids.clear();
    keys.clear();
  }
  void Add(std::uint32_t shape, std::uint64_t id) {
    members.push_back(shape);
    ids.push_back(id);
  }
  void Sort(const std::vector<Bounds>& bounds, const std::vector<std::uint8_t>& flags);
};

void SweepList::Sort(const std::vector<Bounds>& bounds, const std::vector<std::uint8_t>& flags) {
  const std::size_t n = members.size();
  keys.resize(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = bounds[members[i]].min.x;
  bool sorted = false;
  if (ids == lastIds && order.size() == n) {
    // Give up and sort from scratch if the list got shuffled (many shapes teleported).
    const std::size_t budget = 8 * n + 64;
    std::size_t shifts = 0;
    sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) {
      const std::uint32_t item = order[i];
      const float key = keys[item];
      std::size_t j = i;
      while (j > 0 && keys[order[j - 1]] > key) {
        order[j] = order[j - 1];
        --j;
        if (++shifts > budget) {
          sorted = false;
          break;
        }
      }
      order[j] = item;
    }
  } else {
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  }
  if (!sorted) {
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t l, std::uint32_t r) { return keys[l] < keys[r]; });
  }
  lastIds.swap(ids);

  proxies.resize(n);
  maxWidth = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t shape = members[order[k]];
    const Bounds& b = bounds[shape];
    proxies[k] = {b.min.x, b.max.x, b.min.y, b.max.y, b.min.z, b.max.z, shape, flags[shape]};
    maxWidth = std::max(maxWidth, b.max.x - b.min.x);
  }
}

}  // namespace

bool IsValidShape(const OverlapShape& s) {
  if (!Finite(s.center)) return false;
  switch (s.kind) {
    case ShapeKind::Sphere:
      return std::isfinite(s.radius) && s.radius >= 0.0f;
    case ShapeKind::Box:
      return Finite(s.halfExtents) && s.halfExtents.x >= 0.0f && s.halfExtents.y >= 0.0f &&
             s.halfExtents.z >= 0.0f && std::isfinite(s.rotation.w) &&
             std::isfinite(s.rotation.x) && std::isfinite(s.rotation.y) &&
             std::isfinite(s.rotation.z);
  }
  return false;
}

bool ShapesOverlap(const OverlapShape& first, const OverlapShape& second) {
  if (!IsValidShape(first) || !IsValidShape(second)) return false;
  return Overlap(Prepare(first), Prepare(second));
}

struct OverlapTracker::State {
  std::vector<PairKey> pairs;    // overlapping after the last step, sorted
  std::vector<PairKey> current;  // being built this step
  std::vector<Prepared> prepared;
  std::vector<Bounds> bounds;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint8_t> valid;
  // Last step's input per index, and which of valid (kChecked) and prepared/bounds
  // (kPrepared) still describe it: the still scenery is neither checked nor prepared again.
  std::vector<OverlapShape> lastShapes;
  std::vector<std::uint8_t> ready;
  SweepList active;    // triggers and bodies
  SweepList scenery;   // plain colliders; only needed when some shape is trigger and body
  std::vector<PairKey> leaving;  // pairs gone this step, before the presence check
  std::vector<std::uint64_t> queryIds;
  std::vector<std::uint8_t> queryFound;
  std::vector<std::uint64_t> warnedIds;
  bool warnedTooMany = false;

  void Warn(std::uint64_t id, const char* what);
  void Sweep();
  void MarkPresent(std::span<const OverlapShape> shapes);
  bool Present(std::uint64_t id) const;
};

void OverlapTracker::State::Warn(std::uint64_t id, const char* what) {
  if (std::find(warnedIds.begin(), warnedIds.end(), id) != warnedIds.end()) return;
  if (warnedIds.size() >= kMaxWarnedIds) {
    if (!warnedTooMany) spdlog::warn("overlap: more bad colliders; no longer naming them");
    warnedTooMany = true;
    return;
  }
  warnedIds.push_back(id);
  spdlog::warn("overlap: collider {} {}", id, what);
}

void OverlapTracker::State::Sweep() {
  current.clear();
  const std::vector<Proxy>& act = active.proxies;
  const std::vector<Proxy>& still = scenery.proxies;
  const std::size_t n = act.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Proxy& p = act[i];
    for (std::size_t j = i + 1; j < n && act[j].minX <= p.maxX; ++j) {
      const Proxy& q = act[j];
      if (!Reports(p.flags, q.flags) || !OverlapYZ(p, q)) continue;
      if (Overlap(prepared[p.index], prepared[q.index])) current.push_back({p.index, q.index});
    }
    if (p.flags != (kTriggerFlag | kBodyFlag) || still.empty()) continue;
    // A moving volume over the scenery: nothing that starts further left than the widest
    // scenery shape can reach it.
    const float from = p.minX - scenery.maxWidth;
    auto it = std::lower_bound(still.begin(), still.end(), from,
                               [](const Proxy& s, float x) { return s.minX < x; });
    for (; it != still.end() && it->minX <= p.maxX; ++it) {
      if (it->maxX < p.minX || !OverlapYZ(p, *it)) continue;
      if (Overlap(prepared[p.index], prepared[it->index])) current.push_back({p.index, it->index});
    }
  }
}

void OverlapTracker::State::MarkPresent(std::span<const OverlapShape> shapes) {
  queryIds.clear();
  for (const PairKey& k : leaving) {
    queryIds.push_back(k.a);
    queryIds.push_back(k.b);
  }
  std::sort(queryIds.begin(), queryIds.end());
  queryIds.erase(std::unique(queryIds.begin(), queryIds.end()), queryIds.end());
  queryFound.assign(queryIds.size(), 0);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (!valid[i]) continue;  // bad numbers this step: counts as gone
    const auto it = std::lower_bound(queryIds.begin(), queryIds.end(), shapes[i].id);
    if (it != queryIds.end() && *it == shapes[i].id) queryFound[it - queryIds.begin()] = 1;
  }
}

bool OverlapTracker::State::Present(std::uint64_t id) const {
  const auto it = std::lower_bound(queryIds.begin(), queryIds.end(), id);
  return it != queryIds.end() && *it == id && queryFound[it - queryIds.begin()] != 0;
}

OverlapTracker::OverlapTracker() : state(std::make_unique<State>()) {}
OverlapTracker::~OverlapTracker() = default;
OverlapTracker::OverlapTracker(OverlapTracker&&) noexcept = default;
OverlapTracker& OverlapTracker::operator=(OverlapTracker&&) noexcept = default;

void OverlapTracker::Step(std::span<const OverlapShape> shapes, std::vector<OverlapEvent>& out) {
  out.clear();
  if (!state) state = std::make_unique<State>();  // a moved-from tracker starts over
  State& s = *state;
  const std::size_t n = shapes.size();

  s.prepared.resize(n);
  s.bounds.resize(n);
  s.flags.resize(n);
  s.valid.resize(n);
  if (s.lastShapes.size() != n) {
    s.lastShapes.assign(shapes.begin(), shapes.end());
    s.ready.assign(n, 0);
  }
  bool anyTriggerBody = false;
  for (std::size_t i = 0; i < n; ++i) {
    const OverlapShape& shape = shapes[i];
    if (!SameGeometry(shape, s.lastShapes[i])) {
      s.lastShapes[i] = shape;
      s.ready[i] = 0;
    }
    if ((s.ready[i] & kChecked) == 0) {
      s.ready[i] |= kChecked;
      s.valid[i] = IsValidShape(shape) ? 1 : 0;
      if (!s.valid[i]) s.Warn(shape.id, "has a non-finite or negative size or position; ignored");
    }
    s.flags[i] = static_cast<std::uint8_t>((shape.isTrigger ? kTriggerFlag : 0) |
                                           (shape.hasBody ? kBodyFlag : 0));
    anyTriggerBody = anyTriggerBody || (s.valid[i] && s.flags[i] == (kTriggerFlag | kBodyFlag));
  }

  // A plain collider (no trigger, no body) can only report against a shape that is both, so
  // the scenery is looked at only when such a shape exists, and never against itself.
  s.active.Clear();
  s.scenery.Clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!s.valid[i]) continue;
    const auto index = static_cast<std::uint32_t>(i);
    if (s.flags[i] != 0) {
      s.active.Add(index, shapes[i].id);
    } else if (anyTriggerBody) {
      s.scenery.Add(index, shapes[i].id);
    } else {
      continue;
    }
    if ((s.ready[i] & kPrepared) == 0) {
      s.ready[i] |= kPrepared;
      s.prepared[i] = Prepare(shapes[i]);
      s.bounds[i] = WorldBounds(s.prepared[i]);
    }
  }
  s.active.Sort(s.bounds, s.flags);
  s.scenery.Sort(s.bounds, s.flags);
  s.Sweep();

  // Turn shape indices into ordered id pairs; duplicate ids collapse here.
  for (PairKey& k : s.current) {
    const std::uint64_t ia = shapes[k.a].id;
    const std::uint64_t ib = shapes[k.b].id;
    k = ia < ib ? PairKey{ia, ib} : PairKey{ib, ia};
  }
  std::sort(s.current.begin(), s.current.end());
  s.current.erase(std::unique(s.current.begin(), s.current.end()), s.current.end());
  const auto self = std::remove_if(s.current.begin(), s.current.end(), [&s](const PairKey& k) {
    if (k.a != k.b) return false;
    s.Warn(k.a, "is used by more than one collider; treated as one");
    return true;
  });
  s.current.erase(self, s.current.end());

  // Pairs from last step that are gone: a leave only if both sides are still here.
  s.leaving.clear();
  std::set_difference(s.pairs.begin(), s.pairs.end(), s.current.begin(), s.current.end(),
                      std::back_inserter(s.leaving));
  if (!s.leaving.empty()) s.MarkPresent(shapes);

  // Enters and leaves interleaved in (a, b) order, then every stay.
  auto prev = s.pairs.begin();
  auto gone = s.leaving.begin();
  for (const PairKey& k : s.current) {
    while (prev != s.pairs.end() && *prev < k) ++prev;
    if (prev != s.pairs.end() && *prev == k) continue;  // still overlapping: only a stay
    for (; gone != s.leaving.end() && *gone < k; ++gone) {
      if (s.Present(gone->a) && s.Present(gone->b)) {
        out.push_back({OverlapEventType::Leave, gone->a, gone->b});
      }
    }
    out.push_back({OverlapEventType::Enter, k.a, k.b});
  }
  for (; gone != s.leaving.end(); ++gone) {
    if (s.Present(gone->a) && s.Present(gone->b)) {
      out.push_back({OverlapEventType::Leave, gone->a, gone->b});
    }
  }
  for (const PairKey& k : s.current) out.push_back({OverlapEventType::Stay, k.a, k.b});

  s.pairs.swap(s.current);
}

void OverlapTracker::Forget(std::uint64_t id) {
  if (!state) return;
  auto& pairs = state->pairs;
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [id](const PairKey& k) { return k.a == id || k.b == id; }),
              pairs.end());
}

void OverlapTracker::Clear() {
  if (state) state->pairs.clear();
}

std::size_t OverlapTracker::PairCount() const { return state ? state->pairs.size() : 0; }

}  // namespace eng::physics
