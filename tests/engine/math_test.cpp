// Smoothing, easing, jump and punch numbers the camera and the tweens rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/math/easing.h"
#include "engine/math/smooth_damp.h"
#include "engine/math/tween_math.h"

namespace eng {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- Smooth-damp -------------------------------------------------------------------------

TEST(SmoothDamp, FollowsTheWorkedNumbersFromZeroToTen) {
  struct Row {
    float dt;
    int steps;
    float out;
    float velocity;  // NaN: not checked
  };
  const Row rows[] = {
      {0.02f, 1, 0.0796f, 7.781f},      // one fixed step
      {1.0f / 60.0f, 1, 0.0559f, kNaN}, // three frames at 60 fps
      {1.0f / 60.0f, 2, 0.2104f, kNaN},
      {1.0f / 60.0f, 3, 0.4422f, kNaN},
  };
  for (const Row& row : rows) {
    float value = 0.0f;
    float velocity = 0.0f;
    glm::vec3 vec(0.0f);
    glm::vec3 vecVelocity(0.0f);
    for (int i = 0; i < row.steps; ++i) {
      value = SmoothDamp(value, 10.0f, velocity, 0.3f, kInf, row.dt);
      vec = SmoothDamp(vec, glm::vec3(0.0f, 0.0f, 10.0f), vecVelocity, 0.3f, kInf, row.dt);
    }
    SCOPED_TRACE(testing::Message() << "dt " << row.dt << ", steps " << row.steps);
    EXPECT_NEAR(value, row.out, 1e-4f);
    EXPECT_NEAR(vec.z, row.out, 1e-4f);
    EXPECT_EQ(vec.x, 0.0f);
    if (!std::isnan(row.velocity)) {
      EXPECT_NEAR(velocity, row.velocity, 1e-3f);
      EXPECT_NEAR(vecVelocity.z, row.velocity, 1e-3f);
    }
  }
}

TEST(SmoothDamp, StopsOnTheTargetInsteadOfOvershooting) {
  float velocity = 1000.0f;  // fast enough to pass 10 within one step
  EXPECT_EQ(SmoothDamp(0.0f, 10.0f, velocity, 0.3f, kInf, 0.02f), 10.0f);
  EXPECT_EQ(velocity, 0.0f);

  glm::vec3 vecVelocity(0.0f, 1000.0f, 0.0f);
  EXPECT_EQ(SmoothDamp(glm::vec3(0.0f), glm::vec3(0.0f, 10.0f, 0.0f), vecVelocity, 0.3f, kInf,
                       0.02f),
            glm::vec3(0.0f, 10.0f, 0.0f));
  EXPECT_EQ(vecVelocity, glm::vec3(0.0f));
}

TEST(SmoothDamp, ZeroOrBrokenFrameTimeLeavesTheValueAndStaysFinite) {
  struct Row {
    float current, target, velocity, dt;
  };
  const Row rows[] = {
      {5.0f, 5.0f, 0.0f, 0.0f},  // paused on the target: the 0/0 case
      {5.0f, 5.0f, 3.0f, 0.0f},
      {2.0f, 9.0f, 1.0f, 0.0f},  // paused away from it
      {2.0f, 9.0f, 1.0f, -0.5f},
      {2.0f, 9.0f, 1.0f, kNaN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.current << " -> " << row.target << ", dt " << row.dt);
    float velocity = row.velocity;
    EXPECT_EQ(SmoothDamp(row.current, row.target, velocity, 0.3f, kInf, row.dt), row.current);
    EXPECT_EQ(velocity, row.velocity);
    glm::vec3 vecVelocity(row.velocity);
    const glm::vec3 out =
        SmoothDamp(glm::vec3(row.current), glm::vec3(row.target), vecVelocity, 0.3f, kInf, row.dt);
    EXPECT_EQ(out, glm::vec3(row.current));
    EXPECT_EQ(vecVelocity, glm::vec3(row.velocity));
  }
}

TEST(SmoothDamp, MaxSpeedLimitsTravelAndAppliesToTheVectorLength) {
  const float maxSpeed = 2.0f;
  float value = 0.0f;
  float velocity = 0.0f;
  float freeValue = 0.0f;
  float freeVelocity = 0.0f;
  glm::vec3 vec(0.0f);
  glm::vec3 vecVelocity(0.0f);
  for (int i = 0; i < 250; ++i) {  // five seconds of fixed steps
    value = SmoothDamp(value, 100.0f, velocity, 0.3f, maxSpeed, 0.02f);
    freeValue = SmoothDamp(freeValue, 100.0f, freeVelocity, 0.3f, kInf, 0.02f);
    vec = SmoothDamp(vec, glm::vec3(100.0f, 100.0f, 0.0f), vecVelocity, 0.3f, maxSpeed, 0.02f);
  }
  EXPECT_GT(value, 5.0f);
  EXPECT_LE(value, maxSpeed * 5.0f);
  EXPECT_NEAR(freeValue, 100.0f, 1e-3f);
  // Limited by length, not per axis: the diagonal covers no more than the single axis did.
  EXPECT_NEAR(vec.x, vec.y, 1e-4f);
  EXPECT_LE(glm::length(vec), maxSpeed * 5.0f);
  EXPECT_NEAR(glm::length(vec), value, 1e-3f);

  // A broken speed limit holds still rather than spreading NaN.
  float nanVelocity = 0.0f;
  EXPECT_EQ(SmoothDamp(1.0f, 10.0f, nanVelocity, 0.3f, kNaN, 0.02f), 1.0f);
}

// --- Easing ------------------------------------------------------------------------------

TEST(Easing, CurvesHitTheirEndsAndKnownMidpoints) {
  struct Row {
    Ease ease;
    float mid;  // value at u = 0.5
  };
  const Row rows[] = {
      {Ease::Linear, 0.5f},     {Ease::OutQuad, 0.75f},   {Ease::OutSine, 0.70711f},
      {Ease::InOutSine, 0.5f},  {Ease::OutCubic, 0.875f}, {Ease::InQuad, 0.25f},
      {Ease::OutBack, 1.0877f},  // past the end, then back
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(EaseName(row.ease));
    EXPECT_NEAR(Evaluate(row.ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(row.ease, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(row.ease, 0.5f), row.mid, 1e-4f);
    // Out-of-range progress is clamped, so an overrun frame ends on the final value.
    EXPECT_NEAR(Evaluate(row.ease, 1.7f), 1.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(row.ease, -0.3f), 0.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(row.ease, kNaN), 0.0f, 1e-6f);
    EXPECT_EQ(ParseEase(EaseName(row.ease)), row.ease);
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  EXPECT_EQ(ParseEase("outquad"), std::nullopt);
  EXPECT_EQ(ParseEase(""), std::nullopt);
}

// --- Jump --------------------------------------------------------------------------------

TEST(JumpSample, MatchesTheWorkedTableForEachEase) {
  // S = 0, E = (10, Ey, 0), power 4, one jump, duration 0.4.
  struct Row {
    Ease ease;
    float t;
    float endY;
    float x, y;
  };
  const Row rows[] = {
      {Ease::OutQuad, 0.1f, 0.0f, 4.375f, 3.938f},
      {Ease::OutQuad, 0.2f, 0.0f, 7.5f, 3.0f},
      {Ease::Linear, 0.1f, 0.0f, 2.5f, 3.0f},
      {Ease::Linear, 0.2f, 0.0f, 5.0f, 4.0f},
      {Ease::OutSine, 0.1f, 0.0f, 3.827f, 3.780f},
      {Ease::OutSine, 0.2f, 0.0f, 7.071f, 3.314f},
      {Ease::OutQuad, 0.2f, -2.0f, 7.5f, 1.125f},  // landing lower: y follows OutQuad(s)
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << EaseName(row.ease) << " t " << row.t << " Ey " << row.endY);
    const float s = Evaluate(row.ease, row.t / 0.4f);
    const glm::vec3 p = JumpSample(glm::vec3(0.0f), glm::vec3(10.0f, row.endY, 0.0f), 4.0f, 1, s);
    EXPECT_NEAR(p.x, row.x, 1e-3f);
    EXPECT_NEAR(p.y, row.y, 1e-3f);
    EXPECT_EQ(p.z, 0.0f);
  }
}

TEST(JumpSample, LandsExactlyOnTheEndAndHopsPerJump) {
  const glm::vec3 start(1.5f, 0.25f, -3.0f);
  const glm::vec3 end(-2.0f, 1.75f, 4.0f);
  for (int jumps : {1, 2, 3, 7}) EXPECT_EQ(JumpSample(start, end, 2.5f, jumps, 1.0f), end);
  EXPECT_EQ(JumpSample(start, end, 2.5f, 3, 0.0f), start);

  // Two hops on flat ground: peaks at a quarter and three quarters, touchdown half way.
  const glm::vec3 flatEnd(8.0f, 0.0f, 0.0f);
  EXPECT_NEAR(JumpSample(glm::vec3(0.0f), flatEnd, 1.0f, 2, 0.25f).y, 1.0f, 1e-6f);
  EXPECT_NEAR(JumpSample(glm::vec3(0.0f), flatEnd, 1.0f, 2, 0.5f).y, 0.0f, 1e-6f);
  EXPECT_NEAR(JumpSample(glm::vec3(0.0f), flatEnd, 1.0f, 2, 0.75f).y, 1.0f, 1e-6f);
  // Zero or negative hop counts jump once.
  EXPECT_EQ(JumpSample(glm::vec3(0.0f), flatEnd, 1.0f, 0, 0.5f),
            JumpSample(glm::vec3(0.0f), flatEnd, 1.0f, 1, 0.5f));
}

// --- Punch -------------------------------------------------------------------------------

TEST(PunchOffset, SwingsToTheWorkedOffsetsAtSegmentEnds) {
  // Punch (0.1, 1, 0.1), 0.5 s, vibrato 7, elasticity 1: three segments.
  const glm::vec3 punch(0.1f, 1.0f, 0.1f);
  const PunchSegments seg = PunchSegments::Make(0.5f, 7, 1.0f);
  ASSERT_EQ(seg.count, 3);
  EXPECT_NEAR(seg.SegmentEnd(0), 0.5f / 6.0f, 1e-6f);
  EXPECT_NEAR(seg.SegmentEnd(1), 0.25f, 1e-6f);
  EXPECT_NEAR(seg.SegmentEnd(2), 0.5f, 1e-6f);

  struct Row {
    float t;
    float factor;  // offset as a multiple of the punch
  };
  const Row rows[] = {
      {0.0f, 0.0f},
      {0.5f / 12.0f, 0.75f},         // half way through the first swing: OutQuad(0.5)
      {seg.SegmentEnd(0), 1.0f},     // full punch
      {seg.SegmentEnd(1), -2.0f / 3.0f},  // back past the start
      {0.5f, 0.0f},                  // rest
      {3.0f, 0.0f},                  // long after
      {-1.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "t " << row.t);
    const glm::vec3 o = PunchOffset(punch, 0.5f, 7, 1.0f, row.t);
    EXPECT_NEAR(o.x, 0.1f * row.factor, 1e-5f);
    EXPECT_NEAR(o.y, 1.0f * row.factor, 1e-5f);
    EXPECT_NEAR(o.z, 0.1f * row.factor, 1e-5f);
  }
  // No elasticity: the back swing stops at the start.
  EXPECT_NEAR(PunchOffset(punch, 0.5f, 7, 0.0f, seg.SegmentEnd(1)).y, 0.0f, 1e-6f);
}

TEST(PunchOffset, LongerPunchesDecayAndBadInputsStayBounded) {
  // Five segments, half elasticity: +1, -0.8e, +0.6, -0.4e, 0.
  const PunchSegments seg = PunchSegments::Make(1.0f, 5, 0.5f);
  ASSERT_EQ(seg.count, 5);
  const float expected[] = {1.0f, -0.4f, 0.6f, -0.2f, 0.0f};
  for (int i = 0; i < seg.count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(seg.TargetFactor(i), expected[i], 1e-6f);
    EXPECT_EQ(seg.SegmentAt(seg.SegmentStart(i)), i);
    if (i + 1 < seg.count) {
      EXPECT_NEAR(seg.FactorAt(seg.SegmentEnd(i)), expected[i], 1e-5f);
    }
  }

  EXPECT_EQ(PunchSegments::Make(0.2f, 3, 1.0f).count, 2);  // too short for vibrato: two swings
  EXPECT_EQ(PunchSegments::Make(1.0f, 1 << 30, 1.0f).count, PunchSegments::kMaxCount);
  EXPECT_EQ(PunchSegments::Make(1.0f, -4, 1.0f).count, 2);
  EXPECT_EQ(PunchSegments::Make(1.0f, 5, 7.0f).elasticity, 1.0f);
  EXPECT_EQ(PunchOffset(glm::vec3(1.0f), 0.0f, 10, 1.0f, 0.0f), glm::vec3(0.0f));
  EXPECT_EQ(PunchOffset(glm::vec3(1.0f), kNaN, 10, 1.0f, 0.1f), glm::vec3(0.0f));
  EXPECT_EQ(PunchOffset(glm::vec3(1.0f), 1.0f, 10, 1.0f, kNaN), glm::vec3(0.0f));
  // The many-swing schedule still finds its segments and stays within the punch.
  const PunchSegments many = PunchSegments::Make(1.0f, 1 << 30, 1.0f);
  for (float t = 0.0f; t < 1.0f; t += 0.001f) ASSERT_LE(std::abs(many.FactorAt(t)), 1.0f);
}

}  // namespace
}  // namespace eng
