// Overlap pass for trigger volumes.
//
// Each fixed step gets every live collider in world space. We find the reporting pairs that
// overlap now (sweep and prune on x, then an exact test), compare them with last step's pairs
// and emit enter / leave / stay. A pair that vanished because one side is no longer in the
// list is dropped without a leave: that is what a deactivated or destroyed object sees.
//
// Pairs persist from step to step. Each collider keeps a slot with last step's numbers; only
// the colliders that moved (or are new, changed or forgotten) look for their partners again,
// through a sweep list on x (narrow shapes, kept in order by an insertion pass) and a short list
// of wide ones. A pair of two still colliders is simply kept. `pairs` is sorted by (a, b):
// looking a found pair up is a binary search, the few new pairs are sorted on their own, and
// one merge pass writes enters, leaves and stays in order. So a step costs about the moved
// colliders and their pairs plus one pass over the pairs for the stays; buffers keep their
// capacity, and a warm tracker does not allocate unless the scene grows.

#include "engine/physics/overlap.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <spdlog/spdlog.h>

namespace eng::physics {
namespace {

constexpr std::uint8_t kTriggerFlag = 1;
constexpr std::uint8_t kBodyFlag = 2;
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

bool Reports(std::uint8_t fa, std::uint8_t fb) {
  const std::uint8_t both = fa | fb;
  return (both & kTriggerFlag) != 0 && (both & kBodyFlag) != 0;
}

// Same collider with the same numbers and kind as last step. Compared bit for bit: it runs for
// every collider every step, and a float compare would make a NaN shape look new each time.
constexpr std::size_t kGeometryBytes = offsetof(OverlapShape, radius) + sizeof(float) -
                                       offsetof(OverlapShape, center);
static_assert(kGeometryBytes == 11 * sizeof(float), "centre to radius must be packed floats");

bool SameGeometry(const OverlapShape& s, const OverlapShape& last) {
  return s.kind == last.kind && s.isTrigger == last.isTrigger && s.hasBody == last.hasBody &&
         std::memcmp(&s.center, &last.center, kGeometryBytes) == 0;
}

// One shape in the sweep list, in x order.
struct Proxy {
  float minX, maxX, minY, maxY, minZ, maxZ;
  std::uint32_t slot;
};

bool OverlapYZ(const Proxy& p, const Proxy& q) {
  return q.minY <= p.maxY && q.maxY >= p.minY && q.minZ <= p.maxZ && q.maxZ >= p.minZ;
}

Proxy ProxyOf(const Bounds& b, std::uint32_t slot) {
  return {b.min.x, b.max.x, b.min.y, b.max.y, b.min.z, b.max.z, slot};
}

// Shapes wider than this along x sit in a short list of their own that every moving shape
// checks, so that one big volume does not widen every sweep query.
constexpr float kWideX = 3.0f;
constexpr std::uint32_t kNoSlot = 0xffffffffu;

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

namespace {

// One collider the tracker knows, kept from step to step.
struct Slot {
  OverlapShape shape;       // its numbers last step
  Prepared prepared;
  Bounds bounds{};
  std::uint32_t seen = 0;   // step stamp of its last appearance
  std::uint32_t primary = kNoSlot;  // itself, or (a second collider with the same id) the first one
  std::uint32_t proxy = kNoSlot;    // its place in the narrow sweep list, if in it
  std::uint8_t flags = 0;
  bool live = false;
  bool valid = false;
  bool moved = false;       // moved, new, changed or forgotten: its pairs are looked for again
  bool wide = false;
  bool force = false;       // forgotten: look again next step even if it stands still
};

// An overlapping pair, kept sorted by (a, b); slots are the pair's primary slots.
struct Pair {
  std::uint64_t a;
  std::uint64_t b;
  std::uint32_t slotA;
  std::uint32_t slotB;
  std::uint32_t seen;  // step stamp when last found by a query
};

bool KeyLess(const Pair& p, std::uint64_t a, std::uint64_t b) { return p.a < a || (p.a == a && p.b < b); }
bool PairLess(const Pair& l, const Pair& r) { return KeyLess(l, r.a, r.b); }
bool SameKey(const Pair& l, const Pair& r) { return l.a == r.a && l.b == r.b; }

}  // namespace

struct OverlapTracker::State {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
  std::unordered_map<std::uint64_t, std::uint32_t> slotOfId;  // primary slot per id
  std::vector<std::uint64_t> inputIds;    // last step's input, to skip the id lookup
  std::vector<std::uint32_t> inputSlots;
  std::vector<std::uint32_t> transient;   // second colliders with a used id, this step only
  std::vector<std::uint32_t> movedSlots;
  std::vector<Proxy> narrow;              // narrow valid shapes in x order
  std::vector<std::uint32_t> wide;        // wide valid shapes
  float narrowMaxWidth = 0.0f;
  bool listsDirty = true;                 // membership changed: rebuild the lists
  std::vector<Pair> pairs;                // overlapping after the last step, sorted
  std::vector<Pair> entered;              // found this step, not overlapping before
  std::vector<Pair> next;
  std::uint32_t stamp = 0;
  std::size_t liveCount = 0;
  std::vector<std::uint64_t> warnedIds;
  bool warnedTooMany = false;

  void Warn(std::uint64_t id, const char* what);
  std::uint32_t NewSlot();
  std::uint32_t SlotFor(std::size_t index, const OverlapShape& shape);
  void UpdateLists();
  void Query(std::uint32_t m);
  void Found(std::uint32_t m, std::uint32_t q);
  bool Present(std::uint32_t slot) const { return slots[slot].seen == stamp && slots[slot].valid; }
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

std::uint32_t OverlapTracker::State::NewSlot() {
  std::uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[slot] = Slot{};
  slots[slot].live = true;
  return slot;
}

std::uint32_t OverlapTracker::State::SlotFor(std::size_t index, const OverlapShape& shape) {
  std::uint32_t slot = kNoSlot;
  if (index < inputIds.size() && inputIds[index] == shape.id) {
    slot = inputSlots[index];
  } else if (const auto it = slotOfId.find(shape.id); it != slotOfId.end()) {
    slot = it->second;
  }
  if (slot == kNoSlot) {
    slot = NewSlot();
    slots[slot].primary = slot;
    slotOfId.emplace(shape.id, slot);
    ++liveCount;
    listsDirty = true;
  } else if (slots[slot].seen == stamp) {
    // A second collider with an id already used this step: it acts as part of the first.
    Warn(shape.id, "is used by more than one collider; treated as one");
    const std::uint32_t primary = slot;
    if (!slots[primary].moved) {  // its pairs may come from either shape
      slots[primary].moved = true;
      movedSlots.push_back(primary);
    }
    slot = NewSlot();
    slots[slot].primary = primary;
    transient.push_back(slot);
    listsDirty = true;
    return slot;
  }
  return slot;
}

void OverlapTracker::State::UpdateLists() {
  if (listsDirty) {
    narrow.clear();
    wide.clear();
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      Slot& sl = slots[i];
      sl.proxy = kNoSlot;
      if (!sl.live || sl.seen != stamp || !sl.valid) continue;
      if (sl.wide) wide.push_back(i);
      else narrow.push_back(ProxyOf(sl.bounds, i));
    }
    std::sort(narrow.begin(), narrow.end(), [](const Proxy& l, const Proxy& r) { return l.minX < r.minX; });
    listsDirty = false;
  } else {
    // Same members as last step: refresh the moving ones and let them settle into place.
    for (std::uint32_t m : movedSlots)
      if (slots[m].proxy != kNoSlot) narrow[slots[m].proxy] = ProxyOf(slots[m].bounds, m);
    for (std::size_t i = 1; i < narrow.size(); ++i) {
      if (narrow[i - 1].minX <= narrow[i].minX) continue;
      const Proxy item = narrow[i];
      std::size_t j = i;
      while (j > 0 && narrow[j - 1].minX > item.minX) {
        narrow[j] = narrow[j - 1];
        --j;
      }
      narrow[j] = item;
    }
  }
  narrowMaxWidth = 0.0f;
  for (std::size_t k = 0; k < narrow.size(); ++k) {
    slots[narrow[k].slot].proxy = static_cast<std::uint32_t>(k);
    narrowMaxWidth = std::max(narrowMaxWidth, narrow[k].maxX - narrow[k].minX);
  }
}

void OverlapTracker::State::Found(std::uint32_t m, std::uint32_t q) {
  const Slot& sm = slots[m];
  const Slot& sq = slots[q];
  const std::uint32_t pm = sm.primary;
  const std::uint32_t pq = sq.primary;
  if (pm == pq) return;  // two colliders sharing an id
  if (!Overlap(sm.prepared, sq.prepared)) return;
  const std::uint64_t im = slots[pm].shape.id;
  const std::uint64_t iq = slots[pq].shape.id;
  Pair p = im < iq ? Pair{im, iq, pm, pq, stamp} : Pair{iq, im, pq, pm, stamp};
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), p, PairLess);
  if (it != pairs.end() && SameKey(*it, p)) it->seen = stamp;
  else entered.push_back(p);
}

// Every shape that overlaps the moved shape m and reports with it. A pair of two moved shapes
// is tested once, by the one in the lower slot.
void OverlapTracker::State::Query(std::uint32_t m) {
  const Slot& sm = slots[m];
  const Proxy pm = ProxyOf(sm.bounds, m);
  auto consider = [&](std::uint32_t q, const Proxy& pq) {
    if (q == m) return;
    const Slot& sq = slots[q];
    if (sq.moved && q < m) return;
    if (!Reports(sm.flags, sq.flags) || pq.maxX < pm.minX || pq.minX > pm.maxX || !OverlapYZ(pm, pq)) return;
    Found(m, q);
  };
  const float from = pm.minX - narrowMaxWidth;
  auto it = std::lower_bound(narrow.begin(), narrow.end(), from,
                             [](const Proxy& s, float x) { return s.minX < x; });
  for (; it != narrow.end() && it->minX <= pm.maxX; ++it) consider(it->slot, *it);
  for (std::uint32_t w : wide) consider(w, ProxyOf(slots[w].bounds, w));
}

OverlapTracker::OverlapTracker() : state(std::make_unique<State>()) {}
OverlapTracker::~OverlapTracker() = default;
OverlapTracker::OverlapTracker(OverlapTracker&&) noexcept = default;
OverlapTracker& OverlapTracker::operator=(OverlapTracker&&) noexcept = default;

void OverlapTracker::Step(std::span<const OverlapShape> shapes, std::vector<OverlapEvent>& out) {
  out.clear();
  if (!state) state = std::make_unique<State>();  // a moved-from tracker starts over
  State& s = *state;
  ++s.stamp;
  const std::size_t n = shapes.size();

  // Who is here, and who moved. Only the moved ones are looked at further.
  s.movedSlots.clear();
  s.transient.clear();
  s.inputIds.resize(n);
  s.inputSlots.resize(n);
  std::size_t primariesSeen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const OverlapShape& shape = shapes[i];
    const std::uint32_t slot = s.SlotFor(i, shape);
    s.inputIds[i] = shape.id;
    s.inputSlots[i] = s.slots[slot].primary == slot ? slot : s.slots[slot].primary;
    Slot& sl = s.slots[slot];
    const bool fresh = sl.seen == 0 || sl.primary != slot;
    if (sl.primary == slot) ++primariesSeen;
    sl.seen = s.stamp;
    if (!fresh && !sl.force && SameGeometry(shape, sl.shape)) continue;
    sl.force = false;
    const bool wasValid = !fresh && sl.valid;
    const bool wasWide = sl.wide;
    sl.shape = shape;
    sl.moved = true;
    sl.valid = IsValidShape(shape);
    if (!sl.valid) s.Warn(shape.id, "has a non-finite or negative size or position; ignored");
    sl.flags = static_cast<std::uint8_t>((shape.isTrigger ? kTriggerFlag : 0) | (shape.hasBody ? kBodyFlag : 0));
    if (sl.valid) {
      sl.prepared = Prepare(shape);
      sl.bounds = WorldBounds(sl.prepared);
      sl.wide = sl.bounds.max.x - sl.bounds.min.x > kWideX;
    }
    if (fresh || wasValid != sl.valid || wasWide != sl.wide) s.listsDirty = true;
    s.movedSlots.push_back(slot);
  }
  // Colliders that did not come this step are gone: their pairs drop without a leave.
  std::vector<std::uint32_t> gone;
  if (primariesSeen != s.liveCount) {
    for (std::uint32_t i = 0; i < s.slots.size(); ++i) {
      Slot& sl = s.slots[i];
      if (sl.live && sl.primary == i && sl.seen != s.stamp) gone.push_back(i);
    }
    s.listsDirty = true;
  }

  s.UpdateLists();
  s.entered.clear();
  for (std::uint32_t m : s.movedSlots)
    if (s.Present(m)) s.Query(m);
  std::sort(s.entered.begin(), s.entered.end(), PairLess);
  s.entered.erase(std::unique(s.entered.begin(), s.entered.end(), SameKey), s.entered.end());

  // Last step's pairs in order, each kept, left or dropped, merged with the new ones: enters and
  // leaves come out interleaved in (a, b) order, then every stay.
  s.next.clear();
  auto add = s.entered.begin();
  for (const Pair& p : s.pairs) {
    for (; add != s.entered.end() && PairLess(*add, p); ++add) {
      out.push_back({OverlapEventType::Enter, add->a, add->b});
      s.next.push_back(*add);
    }
    if (!s.Present(p.slotA) || !s.Present(p.slotB)) continue;  // a side went: silently
    const bool looked = s.slots[p.slotA].moved || s.slots[p.slotB].moved;
    if (looked && p.seen != s.stamp) {
      out.push_back({OverlapEventType::Leave, p.a, p.b});
      continue;
    }
    s.next.push_back(p);
  }
  for (; add != s.entered.end(); ++add) {
    out.push_back({OverlapEventType::Enter, add->a, add->b});
    s.next.push_back(*add);
  }
  for (const Pair& p : s.next) out.push_back({OverlapEventType::Stay, p.a, p.b});
  s.pairs.swap(s.next);

  for (std::uint32_t m : s.movedSlots) s.slots[m].moved = false;
  for (std::uint32_t t : s.transient) {
    s.slots[t].live = false;
    s.freeSlots.push_back(t);
  }
  for (std::uint32_t g : gone) {
    s.slotOfId.erase(s.slots[g].shape.id);
    s.slots[g].live = false;
    --s.liveCount;
    s.freeSlots.push_back(g);
  }
  if (!s.transient.empty()) s.listsDirty = true;
}

void OverlapTracker::Forget(std::uint64_t id) {
  if (!state) return;
  auto& pairs = state->pairs;
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [id](const Pair& k) { return k.a == id || k.b == id; }),
              pairs.end());
  // Still inside next step: a fresh enter, even if nothing moved.
  if (const auto it = state->slotOfId.find(id); it != state->slotOfId.end()) state->slots[it->second].force = true;
}

void OverlapTracker::Clear() {
  if (!state) return;
  state->pairs.clear();
  for (Slot& sl : state->slots)
    if (sl.live) sl.force = true;
}

std::size_t OverlapTracker::PairCount() const { return state ? state->pairs.size() : 0; }

}  // namespace eng::physics
