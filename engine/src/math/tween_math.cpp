// Jump and punch-scale positions as closed forms of progress, so a tween only stores its
// parameters and the frame loop can sample any time without replaying earlier frames.

#include "engine/math/tween_math.h"

#include <algorithm>
#include <cmath>

#include "engine/math/easing.h"

namespace eng {

glm::vec3 JumpSample(glm::vec3 start, glm::vec3 end, float power, int jumps, float s) {
  if (!std::isfinite(s)) s = 0.0f;
  const float hops = static_cast<float>(std::max(1, jumps));
  const float phase = hops * s - std::floor(hops * s);  // where we are inside the current hop
  // The vertical travel keeps its own OutQuad whatever the jump's ease, as the tween library
  // does; only the hop term and the horizontal travel follow s.
  const float sq = s * (2.0f - s);
  return {start.x + (end.x - start.x) * s,
          start.y + (end.y - start.y) * sq + 4.0f * power * phase * (1.0f - phase),
          start.z + (end.z - start.z) * s};
}

PunchSegments PunchSegments::Make(float duration, int vibrato, float elasticity) {
  PunchSegments p;
  p.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
  p.elasticity = std::isnan(elasticity) ? 1.0f : std::clamp(elasticity, 0.0f, 1.0f);
  const float swings = std::floor(static_cast<float>(vibrato) * p.duration);
  p.count = swings > static_cast<float>(kMaxCount) ? kMaxCount
                                                   : std::max(2, static_cast<int>(swings));
  return p;
}

float PunchSegments::SegmentStart(int i) const {
  // Segment i lasts D * 2(i+1) / (n(n+1)), so the first i segments sum to D * i(i+1) / (n(n+1)).
  const float n = static_cast<float>(count);
  const float fi = static_cast<float>(std::clamp(i, 0, count));
  return duration * fi * (fi + 1.0f) / (n * (n + 1.0f));
}

float PunchSegments::TargetFactor(int i) const {
  if (i < 0 || i >= count - 1) return 0.0f;  // before the first swing, and the final rest
  if (i == 0) return 1.0f;
  const bool backSwing = (i % 2) == 1;
  const float decay = 1.0f - static_cast<float>(i) / static_cast<float>(count);
  return backSwing ? -decay * elasticity : decay;
}

int PunchSegments::SegmentAt(float t) const {
  if (!(t > 0.0f) || duration <= 0.0f) return 0;
  // Invert i(i+1) <= t n(n+1) / D, then fix the rounding by a step either way.
  const float n = static_cast<float>(count);
  const float q = t / duration * n * (n + 1.0f);
  int i = static_cast<int>(std::floor((std::sqrt(1.0f + 4.0f * q) - 1.0f) * 0.5f));
  i = std::clamp(i, 0, count - 1);
  if (i > 0 && SegmentStart(i) > t) --i;
  if (i < count - 1 && SegmentEnd(i) <= t) ++i;
  return i;
}

float PunchSegments::FactorAt(float t) const {
  if (!(t > 0.0f) || !(t < duration)) return 0.0f;
  const int i = SegmentAt(t);
  const float begin = SegmentStart(i);
  const float length = SegmentEnd(i) - begin;
  const float phase = length > 0.0f ? (t - begin) / length : 1.0f;
  const float from = TargetFactor(i - 1);
  return from + (TargetFactor(i) - from) * Evaluate(Ease::OutQuad, phase);
}

glm::vec3 PunchOffset(glm::vec3 punch, float duration, int vibrato, float elasticity, float t) {
  return punch * PunchSegments::Make(duration, vibrato, elasticity).FactorAt(t);
}

}  // namespace eng
