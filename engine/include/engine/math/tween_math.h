#pragma once
// Closed-form positions of the jump and punch-scale tweens at a given progress.

#include <glm/vec3.hpp>

namespace eng {

/// Position of a jump from `start` to `end` at eased progress `s` (0..1): x and z travel
/// linearly in s, y follows OutQuad(s) plus `jumps` hops of height `power`. Lands exactly on
/// `end` at s = 1. jumps below 1 count as 1.
glm::vec3 JumpSample(glm::vec3 start, glm::vec3 end, float power, int jumps, float s);

/// The swing schedule of a punch: n segments, each shorter than the next, each easing
/// (OutQuad) from the previous target offset to its own. Offsets are multiples of the punch.
struct PunchSegments {
  /// Largest segment count kept; more swings than this cannot be seen on screen.
  static constexpr int kMaxCount = 1000;

  int count = 2;            ///< n = max(2, whole part of vibrato * duration), at most kMaxCount
  float duration = 0.0f;    ///< whole punch (s)
  float elasticity = 1.0f;  ///< 0..1: share of each back swing past the start

  /// Schedule for a punch of this duration (s), vibrato (swings per second) and elasticity.
  static PunchSegments Make(float duration, int vibrato, float elasticity);

  /// Time (s) at which segment i starts; i = count gives the duration.
  float SegmentStart(int i) const;
  /// Time (s) at which segment i ends.
  float SegmentEnd(int i) const { return SegmentStart(i + 1); }
  /// Target offset of segment i as a multiple of the punch; i = -1 (before the first) is 0.
  float TargetFactor(int i) const;
  /// Segment running at time t (s), clamped to 0..count-1.
  int SegmentAt(float t) const;
  /// Offset at time t (s) as a multiple of the punch; 0 at and after the end.
  float FactorAt(float t) const;
};

/// Offset from the start scale of a punch `punch` at time t (s): see PunchSegments.
glm::vec3 PunchOffset(glm::vec3 punch, float duration, int vibrato, float elasticity, float t);

}  // namespace eng
