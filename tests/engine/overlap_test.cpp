// Trigger volumes: which pairs report, in which order, and what happens when a side vanishes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/overlap.h"

namespace eng::physics {

// Readable failures: gtest finds this next to the event type.
void PrintTo(const OverlapEvent& e, std::ostream* os) {
  // The name is picked by the enumerator's numeric value with no range check, so the order here
  // has to match OverlapEventType, and a new event type needs its name added at the same position.
  const char* names[] = {"Enter", "Stay", "Leave"};
  *os << names[static_cast<int>(e.type)] << "(" << e.a << "," << e.b << ")";
}

namespace {

using Type = OverlapEventType;
using Events = std::vector<OverlapEvent>;

// These three build expected events in field order: type, then the pair. The tests write the
// smaller id first, because that is how pairs are expected to be reported, whichever side is the
// trigger.
OverlapEvent Enter(std::uint64_t a, std::uint64_t b) { return {Type::Enter, a, b}; }
OverlapEvent Stay(std::uint64_t a, std::uint64_t b) { return {Type::Stay, a, b}; }
OverlapEvent Leave(std::uint64_t a, std::uint64_t b) { return {Type::Leave, a, b}; }

// angleAxis wants radians and an axis of length one, so the angle is converted here and the tests
// can speak in degrees.
glm::quat AroundY(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

OverlapShape Box(std::uint64_t id, glm::vec3 center, glm::vec3 half, bool trigger = false,
                 bool body = false, glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
  // The size is given as half extents: a half of 1 at the origin spans -1 to 1 on that axis. The
  // default rotation is the identity, since glm::quat takes w first.
  OverlapShape s;
  s.id = id;
  s.kind = ShapeKind::Box;
  s.center = center;
  s.halfExtents = half;
  s.rotation = rotation;
  s.isTrigger = trigger;
  s.hasBody = body;
  return s;
}

OverlapShape Ball(std::uint64_t id, glm::vec3 center, float radius, bool trigger = false,
                  bool body = false) {
  // Rotation and half extents keep the defaults of OverlapShape, as a sphere is described by its
  // centre and radius alone.
  OverlapShape s;
  s.id = id;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  s.isTrigger = trigger;
  s.hasBody = body;
  return s;
}

Events Step(OverlapTracker& tracker, const std::vector<OverlapShape>& shapes) {
  // The pair (99, 99) cannot be a real result, because a shape does not pair with its own id. A
  // tracker that appended to the vector would therefore fail the comparisons in the tests below.
  Events out{Stay(99, 99)};  // stale content must be cleared
  tracker.Step(shapes, out);
  return out;
}

// --- Exact tests -------------------------------------------------------------------------

TEST(ShapesOverlap, TouchingCountsAndRotationMatters) {
  const glm::vec3 unit(1.0f);
  const glm::quat turned = AroundY(45.0f);
  struct Row {
    const char* what;
    OverlapShape a, b;
    bool overlap;
  };
  // Numbers behind the closer rows: the ball at (1.5, 1.5) is 0.5 from the corner (1, 1) on two
  // axes, so 0.707 away; radius 0.7 misses and 0.71 reaches. For the turned box the face lies at
  // distance 1 along the diagonal. The ball at (1.2, 1.2) is 1.697 out, leaving a gap of 0.697
  // against a radius of 0.1. The half-unit box at 1.5 has its near corner at (1, 1), 1.414 out, a
  // miss; at 1.2 that corner is (0.7, 0.7), 0.99 out, just inside.
  const Row rows[] = {
      {"spheres touching", Ball(1, {0, 0, 0}, 1), Ball(2, {2, 0, 0}, 1), true},
      {"spheres just apart", Ball(1, {0, 0, 0}, 1), Ball(2, {2.001f, 0, 0}, 1), false},
      {"boxes face to face", Box(1, {0, 0, 0}, unit), Box(2, {2, 0, 0}, unit), true},
      {"boxes just apart", Box(1, {0, 0, 0}, unit), Box(2, {0, 2.001f, 0}, unit), false},
      {"sphere on a box face", Box(1, {0, 0, 0}, unit), Ball(2, {0, 0, 1.5f}, 0.5f), true},
      {"sphere off a box corner", Box(1, {0, 0, 0}, unit), Ball(2, {1.5f, 1.5f, 0}, 0.7f), false},
      {"sphere on a box corner", Box(1, {0, 0, 0}, unit), Ball(2, {1.5f, 1.5f, 0}, 0.71f), true},
      // A box turned 45 degrees: its corner reaches x = 1.414 along the axis...
      {"turned box corner reaches a sphere", Box(1, {0, 0, 0}, unit, false, false, turned),
       Ball(2, {1.5f, 0, 0}, 0.1f), true},
      // ...but its face cuts off the diagonal, inside its world bounds.
      {"turned box face misses a sphere", Box(1, {0, 0, 0}, unit, false, false, turned),
       Ball(2, {1.2f, 0, 1.2f}, 0.1f), false},
      {"turned box misses a box in its bounds", Box(1, {0, 0, 0}, unit, false, false, turned),
       Box(2, {1.5f, 0, 1.5f}, glm::vec3(0.5f)), false},
      {"turned box reaches a box corner", Box(1, {0, 0, 0}, unit, false, false, turned),
       Box(2, {1.2f, 0, 1.2f}, glm::vec3(0.5f)), true},
      {"zero rotation reads as none", Box(1, {0, 0, 0}, unit, false, false, glm::quat(0, 0, 0, 0)),
       Ball(2, {1.5f, 1.5f, 0}, 0.7f), false},
      {"NaN centre overlaps nothing", Ball(1, {std::nanf(""), 0, 0}, 1), Ball(2, {0, 0, 0}, 5),
       false},
      {"negative radius overlaps nothing", Ball(1, {0, 0, 0}, -1), Ball(2, {0, 0, 0}, 5), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShapesOverlap(row.a, row.b), row.overlap) << row.what;
    // The answer may not depend on argument order. In the mixed rows the swap also puts the sphere
    // first, which a dispatch on shape kind could treat differently.
    EXPECT_EQ(ShapesOverlap(row.b, row.a), row.overlap) << row.what << " (swapped)";
  }
}

// Independent check of the box-box test: project all corners on every candidate axis.
bool CornerProjectionGap(const OverlapShape& a, const OverlapShape& b, float& gap) {
  // Builds the eight world-space corners of a box. Because the box is convex, its extent along an
  // axis is the smallest and largest projection of these corners.
  auto corners = [](const OverlapShape& s) {
    const glm::mat3 r = glm::mat3_cast(glm::normalize(s.rotation));
    std::array<glm::vec3, 8> c;
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the sign on x, y and z, so 0 to 7 covers each corner once.
      // For example i = 5, binary 101, gives (1, -1, 1).
      const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
      // The order matters: scale to the local corner, rotate about the box's own centre, then move
      // to the world position.
      c[i] = s.center + r * (sign * s.halfExtents);
    }
    return c;
  };
  // The columns of a rotation matrix are the box's local axes in world space, so ra[i] and rb[i]
  // below are face normals and also edge directions.
  const glm::mat3 ra = glm::mat3_cast(glm::normalize(a.rotation));
  const glm::mat3 rb = glm::mat3_cast(glm::normalize(b.rotation));
  // By the separating axis theorem two boxes are apart exactly when some axis among their 3 + 3
  // face normals and 9 edge cross products shows a gap, so at most 15 axes need checking.
  std::vector<glm::vec3> axes;
  for (int i = 0; i < 3; ++i) {
    axes.push_back(ra[i]);
    axes.push_back(rb[i]);
    for (int j = 0; j < 3; ++j) {
      const glm::vec3 c = glm::cross(ra[i], rb[j]);
      // Parallel edges have a cross product near zero, and normalising it would turn rounding
      // noise into an arbitrary direction. Dropping it loses nothing, because the face normals
      // cover that case. The others are normalised so that gaps on different axes are comparable
      // lengths.
      if (glm::length(c) > 1e-3f) axes.push_back(glm::normalize(c));
    }
  }
  const auto ca = corners(a);
  const auto cb = corners(b);
  // Starting below every real value lets the first axis set the gap, even when it is negative.
  gap = -std::numeric_limits<float>::infinity();
  for (const glm::vec3& axis : axes) {
    float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
    for (int i = 0; i < 8; ++i) {
      minA = std::min(minA, glm::dot(ca[i], axis));
      maxA = std::max(maxA, glm::dot(ca[i], axis));
      minB = std::min(minB, glm::dot(cb[i], axis));
      maxB = std::max(maxB, glm::dot(cb[i], axis));
    }
    // One of the two differences is positive when the intervals are apart. With A at [-1, 1] and B
    // at [1.5, 3] they are 0.5 and -4, so this axis gives 0.5. A negative result is the depth of
    // overlap, and the largest value over the axes decides.
    gap = std::max(gap, std::max(minB - maxA, minA - maxB));
  }
  // Zero counts as overlap, matching the touching rows of the exact test.
  return gap <= 0.0f;
}

TEST(ShapesOverlap, RotatedBoxesAgreeWithCornerProjection) {
  // A fixed seed makes a failing case number reproducible from run to run.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-2.5f, 2.5f);
  std::uniform_real_distribution<float> size(0.1f, 1.5f);
  std::uniform_real_distribution<float> component(-1.0f, 1.0f);
  auto randomRotation = [&] {
    // Normalising gives a valid unit rotation. The rotations are not spread evenly, but the test
    // needs variety and not uniformity.
    return glm::normalize(glm::quat(component(rng), component(rng), component(rng), component(rng)));
  };
  int overlaps = 0;
  int separate = 0;
  for (int i = 0; i < 4000; ++i) {
    // Braced arguments are evaluated left to right, so the draws for centre and size come in a
    // fixed order.
    const OverlapShape a = Box(1, {pos(rng), pos(rng), pos(rng)}, {size(rng), size(rng), size(rng)},
                               false, false, randomRotation());
    const OverlapShape b = Box(2, {pos(rng), pos(rng), pos(rng)}, {size(rng), size(rng), size(rng)},
                               false, false, randomRotation());
    float gap = 0.0f;
    const bool expected = CornerProjectionGap(a, b, gap);
    // Within a thousandth of touching, the two methods may round to different sides. Such cases
    // are left out of both counters as well.
    if (std::abs(gap) < 1e-3f) continue;  // too close to call in floats
    // Stops at the first mismatch and prints its case number and gap, which shows how far from
    // touching the disagreement is.
    ASSERT_EQ(ShapesOverlap(a, b), expected) << "case " << i << ", gap " << gap;
    (expected ? overlaps : separate)++;
  }
  // The random cases must have exercised both answers.
  EXPECT_GT(overlaps, 300);
  EXPECT_GT(separate, 300);
}

// --- Tracker -----------------------------------------------------------------------------

TEST(OverlapTracker, EntersStaysInTheSameStepThenLeaves) {
  OverlapTracker tracker;
  // The box face is at x = 1 and the walker's radius is 0.5. So x = 5 is outside, 1.2 reaches in
  // to 0.7, and 3 has its near side at 2.5, outside again.
  const OverlapShape zone = Box(10, {0, 0, 0}, glm::vec3(1.0f), /*trigger=*/true);
  auto walker = [](float x) { return Ball(20, {x, 0, 0}, 0.5f, false, /*body=*/true); };

  EXPECT_EQ(Step(tracker, {zone, walker(5.0f)}), Events{});
  // The first step inside yields both events, so code that listens to Stay alone misses no step.
  EXPECT_EQ(Step(tracker, {zone, walker(1.2f)}), (Events{Enter(10, 20), Stay(10, 20)}));
  EXPECT_EQ(tracker.PairCount(), 1u);
  EXPECT_EQ(Step(tracker, {zone, walker(0.0f)}), (Events{Stay(10, 20)}));
  // The leaving step carries no Stay, since the pair no longer overlaps.
  EXPECT_EQ(Step(tracker, {zone, walker(3.0f)}), (Events{Leave(10, 20)}));
  EXPECT_EQ(tracker.PairCount(), 0u);
  // Repeating the outside position shows that Leave is reported once and not on each later step.
  EXPECT_EQ(Step(tracker, {zone, walker(3.0f)}), Events{});
}

TEST(OverlapTracker, EntersAndLeavesComeSortedBeforeAllStays) {
  OverlapTracker tracker;
  const OverlapShape zone = Box(1, {0, 0, 0}, glm::vec3(1.0f), true);
  auto body = [](std::uint64_t id, bool inside) {
    return Ball(id, {inside ? 0.0f : 10.0f, 0, 0}, 0.5f, false, true);
  };
  // The list order is deliberately not the id order.
  Step(tracker, {body(4, true), zone, body(3, false), body(2, true)});
  // Before this step bodies 2 and 4 are inside; now 2 has gone out and 3 has come in. Leave(1,2)
  // precedes Enter(1,3) because they are sorted together by pair, not grouped by type. The stays
  // follow in their own sorted run, including the one for the new pair.
  EXPECT_EQ(Step(tracker, {body(3, true), body(4, true), body(2, false), zone}),
            (Events{Leave(1, 2), Enter(1, 3), Stay(1, 3), Stay(1, 4)}));
}

TEST(OverlapTracker, ReportsOnlyWithATriggerAndABody) {
  struct Side {
    bool trigger, body;
  };
  struct Row {
    Side a, b;
    bool reports;
  };
  // One side must be a trigger and one side must have a body; the second row shows that a single
  // shape may supply both.
  const Row rows[] = {
      {{true, false}, {false, true}, true},    // volume and walker
      {{true, true}, {false, false}, true},    // moving volume over scenery
      {{true, false}, {true, true}, true},
      {{true, false}, {false, false}, false},  // volume over scenery: nobody has a body
      {{true, false}, {true, false}, false},   // two bare volumes
      {{false, true}, {false, true}, false},   // two bodies: a collision, not a trigger
      {{false, false}, {false, false}, false},
  };
  for (const Row& row : rows) {
    OverlapTracker tracker;
    // The ball's centre lies inside the box, so the shapes certainly overlap and the flags alone
    // decide the outcome.
    const std::vector<OverlapShape> shapes{
        Box(1, {0, 0, 0}, glm::vec3(1.0f), row.a.trigger, row.a.body),
        Ball(2, {0.5f, 0, 0}, 0.5f, row.b.trigger, row.b.body)};
    const Events expected = row.reports ? Events{Enter(1, 2), Stay(1, 2)} : Events{};
    EXPECT_EQ(Step(tracker, shapes), expected)
        << "a " << row.a.trigger << row.a.body << ", b " << row.b.trigger << row.b.body;
  }
}

TEST(OverlapTracker, VanishedSideDropsSilentlyAndReturnsWithAFreshEnter) {
  OverlapTracker tracker;
  const OverlapShape zone = Box(1, {0, 0, 0}, glm::vec3(2.0f), true);
  const OverlapShape walker = Ball(2, {0, 0, 0}, 0.5f, false, true);
  const OverlapShape other = Ball(3, {1, 0, 0}, 0.5f, false, true);

  // Sets up the two remembered pairs, (1,2) and (1,3), that the following steps take apart.
  Step(tracker, {zone, walker, other});
  // The walker is deactivated inside the volume: no leave, the other pair carries on.
  EXPECT_EQ(Step(tracker, {zone, other}), (Events{Stay(1, 3)}));
  // The count proves that the pair was dropped from memory and not merely left out of the events.
  // If it lingered, the walker's return would give a Stay without an Enter.
  EXPECT_EQ(tracker.PairCount(), 1u);
  EXPECT_EQ(Step(tracker, {zone, walker, other}), (Events{Enter(1, 2), Stay(1, 2), Stay(1, 3)}));
  // The volume itself is switched off: nothing for anyone.
  EXPECT_EQ(Step(tracker, {walker, other}), Events{});
  // Both bodies are still in the list, but losing the shared volume ends both pairs.
  EXPECT_EQ(tracker.PairCount(), 0u);
  EXPECT_EQ(Step(tracker, {zone, walker, other}),
            (Events{Enter(1, 2), Enter(1, 3), Stay(1, 2), Stay(1, 3)}));
  // Off and on again between two steps: the object model tells us, and the next step enters.
  tracker.Forget(2);
  // Without Forget the tracker would see the same list twice and report two stays. Only pairs
  // containing id 2 are dropped, so (1,3) continues without a new Enter.
  EXPECT_EQ(Step(tracker, {zone, walker, other}), (Events{Enter(1, 2), Stay(1, 2), Stay(1, 3)}));
  tracker.Clear();
  EXPECT_EQ(tracker.PairCount(), 0u);
}

TEST(OverlapTracker, BadShapesAreSkippedAndSharedIdsActAsOne) {
  OverlapTracker tracker;
  const OverlapShape zone = Box(1, {0, 0, 0}, glm::vec3(2.0f), true);
  const OverlapShape walker = Ball(2, {0, 0, 0}, 0.5f, false, true);
  // The three bad shapes are bodies placed at the centre of the volume, so each would qualify for
  // a pair if it were not rejected: one for a NaN coordinate, one for a negative half extent, one
  // for an unknown kind.
  OverlapShape broken = Ball(3, {0, 0, 0}, 0.5f, false, true);
  broken.center.y = std::numeric_limits<float>::quiet_NaN();
  OverlapShape negative = Box(4, {0, 0, 0}, {1.0f, -1.0f, 1.0f}, false, true);
  OverlapShape badKind = Ball(5, {0, 0, 0}, 0.5f, false, true);
  badKind.kind = static_cast<ShapeKind>(7);

  EXPECT_EQ(Step(tracker, {zone, walker, broken, negative, badKind}),
            (Events{Enter(1, 2), Stay(1, 2)}));
  // A walker going bad inside the volume counts as gone: no leave.
  OverlapShape walkerBroken = walker;
  // An infinite radius also makes a shape invalid. Leave needs both sides present and valid, so
  // the pair ends silently as if the walker had been removed.
  walkerBroken.radius = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Step(tracker, {zone, walkerBroken}), Events{});

  // Two colliders with one id: one pair, no self pair.
  OverlapTracker shared;
  // The twin is trigger and body at once and overlaps the walker, so by flags alone the two would
  // report (2,2). The volume also touches both colliders, and those two hits must merge into one
  // (1,2).
  const OverlapShape twin = Ball(2, {0.3f, 0, 0}, 0.5f, true, true);
  EXPECT_EQ(Step(shared, {zone, walker, twin}), (Events{Enter(1, 2), Stay(1, 2)}));
}

// Straightforward model of the rules, checked against every pair of shapes.
class ReferenceTracker {
 public:
  Events Step(const std::vector<OverlapShape>& shapes) {
    // Only valid shapes count as present, so a shape that turned bad is treated like one that was
    // removed.
    std::set<std::uint64_t> present;
    for (const OverlapShape& s : shapes) {
      if (IsValidShape(s)) present.insert(s.id);
    }
    // A set of ordered pairs removes duplicates and iterates in ascending order, which gives the
    // expected event order without a separate sort.
    std::set<std::pair<std::uint64_t, std::uint64_t>> now;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      for (std::size_t j = i + 1; j < shapes.size(); ++j) {
        const OverlapShape& a = shapes[i];
        const OverlapShape& b = shapes[j];
        const bool reports = (a.isTrigger || b.isTrigger) && (a.hasBody || b.hasBody);
        // minmax puts the smaller id first, so a pair has one key regardless of list order.
        if (reports && ShapesOverlap(a, b)) now.insert(std::minmax(a.id, b.id));
      }
    }
    // The union of old and new pairs is walked once, so enters and leaves come out interleaved in
    // pair order.
    std::set<std::pair<std::uint64_t, std::uint64_t>> all = now;
    all.insert(pairs.begin(), pairs.end());
    Events events;
    for (const auto& [a, b] : all) {
      const bool was = pairs.contains({a, b});
      const bool is = now.contains({a, b});
      if (is && !was) events.push_back(Enter(a, b));
      // A pair that ended because a side is missing falls through both conditions and vanishes
      // without an event.
      if (was && !is && present.contains(a) && present.contains(b)) events.push_back(Leave(a, b));
    }
    for (const auto& [a, b] : now) events.push_back(Stay(a, b));
    // Replaced only after the comparison above, which needs last step's pairs.
    pairs = std::move(now);
    return events;
  }
  void Forget(std::uint64_t id) {
    // With its pairs erased, a shape that still overlaps looks new to the next Step and gets an
    // Enter.
    std::erase_if(pairs, [id](const auto& p) { return p.first == id || p.second == id; });
  }

 private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> pairs;
};

TEST(OverlapTracker, SweepMatchesEveryPairOnARandomBusyScene) {
  struct Config {
    const char* what;
    bool allowBoth;  // shapes that are trigger and body at once pull the scenery into the sweep
  };
  for (const Config config : {Config{"with trigger bodies", true}, Config{"without", false}}) {
    SCOPED_TRACE(config.what);
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    std::vector<OverlapShape> shapes;
    // Ids 1 to 300 land at indices 0 to 299, the wide volumes at 300 to 305 and the exact touches
    // at 306 to 309. The index arithmetic in the step loop relies on this layout.
    for (std::uint64_t id = 1; id <= 300; ++id) {
      const glm::vec3 c(unit(rng) * 30.0f, unit(rng) * 4.0f, unit(rng) * 30.0f);
      const float roll = unit(rng);
      bool trigger = roll < 0.3f;
      // About 30% of the shapes are triggers and 40% bodies; a roll from 0.3 to 0.6 gives plain
      // scenery. When allowed, a roll under 0.05 makes a shape both.
      bool body = roll > 0.6f || (config.allowBoth && roll < 0.05f);
      if (!config.allowBoth && trigger) body = false;
      if (unit(rng) < 0.5f) {
        shapes.push_back(Ball(id, c, 0.2f + unit(rng) * 1.5f, trigger, body));
      } else {
        const glm::quat q = glm::normalize(
            glm::quat(component(rng), component(rng), component(rng), component(rng)));
        shapes.push_back(Box(id, c, glm::vec3(0.1f) + glm::vec3(unit(rng), unit(rng), unit(rng)) * 1.5f,
                             trigger, body, q));
      }
    }
    // Wide volumes (a shelf's front, a desk) that span many walkers, some of them moving.
    for (std::uint64_t id = 501; id <= 506; ++id) {
      const glm::vec3 c(unit(rng) * 30.0f, unit(rng) * 4.0f, unit(rng) * 30.0f);
      // Odd ids are triggers. In the second configuration only even ids have bodies, so there no
      // wide volume is both.
      shapes.push_back(Box(id, c, {3.0f + unit(rng) * 5.0f, 1.0f, 1.0f + unit(rng) * 2.0f}, id % 2 == 1,
                           config.allowBoth || id % 2 == 0));
    }
    // A few exact touches, where rounding in the broad phase could hide a pair.
    shapes.push_back(Ball(1001, {100, 0, 0}, 1.0f, true, false));
    // Centres 2 apart with radii of 1 meet exactly at x = 101, far from the crowd, which starts
    // within 0 to 30. The movement, toggling and Forget calls below do not reach these four
    // indices.
    shapes.push_back(Ball(1002, {102, 0, 0}, 1.0f, false, true));
    shapes.push_back(Box(1003, {100, 5, 0}, glm::vec3(1.0f), true, false));
    shapes.push_back(Box(1004, {102, 5, 0}, glm::vec3(1.0f), false, true));

    OverlapTracker tracker;
    ReferenceTracker reference;
    std::size_t eventsSeen = 0;
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      for (int k = 0; k < 40; ++k) {  // some walkers move
        // k * 7 stays below 300 here, so the same forty shapes, 0, 7, ... 273, move in every step
        // while the rest stand still.
        OverlapShape& s = shapes[static_cast<std::size_t>(k * 7) % 300];
        s.center += glm::vec3(component(rng), 0.0f, component(rng)) * 0.8f;
      }
      if (step % 5 == 2) shapes[300 + static_cast<std::size_t>(step) % 6].center.x += 2.5f;
      // A still shape switched from volume to solid (or back) must re-judge its pairs.
      if (step % 6 == 4) shapes[static_cast<std::size_t>(step * 13) % 300].isTrigger ^= true;
      // Forgotten between steps, nothing moving: still inside gives a fresh enter.
      if (step % 7 == 6) {
        const std::uint64_t id = shapes[static_cast<std::size_t>(step * 11) % 306].id;
        tracker.Forget(id);
        // Both trackers must receive the same calls, or their histories part and later steps
        // differ for no real reason.
        reference.Forget(id);
      }
      // Most steps see the same list (the sweep reuses last step's order); every fourth
      // switches a few shapes off for one step.
      std::vector<OverlapShape> live;
      for (const OverlapShape& s : shapes) {
        // On the fourth steps about one shape in twenty is missing. It returns in the next step,
        // which exercises the silent drop and then the fresh Enter.
        if (step % 4 != 3 || unit(rng) > 0.05f) live.push_back(s);
      }
      // Shuffling breaks any order kept from the last step; the events must not change with the
      // list order.
      if (step % 10 == 5) std::shuffle(live.begin(), live.end(), rng);
      const Events expected = reference.Step(live);
      // The comparison includes event order. It stops at the first difference because later steps
      // build on the state that already disagrees.
      ASSERT_EQ(Step(tracker, live), expected);
      eventsSeen += expected.size();
    }
    // Guards against a scene so sparse that two nearly empty results would agree.
    EXPECT_GT(eventsSeen, 400u);
  }
}

}  // namespace
}  // namespace eng::physics
