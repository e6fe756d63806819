// Critically damped smoothing. k approximates e^(-x) with a cubic so the step stays stable for
// long frames; the overshoot test stops the spring on the target instead of ringing past it.

#include "engine/math/smooth_damp.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace eng {
namespace {

constexpr float kMinSmoothTime = 0.0001f;

struct Spring {
  float omega;
  float k;
  float maxChange;  // largest offset from the target the spring may see (maxSpeed * T)
};

Spring MakeSpring(float smoothTime, float maxSpeed, float dt) {
  const float t = std::max(kMinSmoothTime, smoothTime);  // NaN smoothTime reads as the minimum
  const float omega = 2.0f / t;
  const float x = omega * dt;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  // std::max(0, NaN) is 0: a broken speed limit holds the value still rather than spreading NaN.
  const float speed = std::max(0.0f, maxSpeed);
  return {omega, k, speed * t};
}

float SafeDt(float dt) { return dt > 0.0f ? dt : 0.0f; }

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float dt) {
  dt = SafeDt(dt);
  const Spring spring = MakeSpring(smoothTime, maxSpeed, dt);
  const float change = std::clamp(current - target, -spring.maxChange, spring.maxChange);
  const float clampedTarget = current - change;
  const float temp = (velocity + spring.omega * change) * dt;
  velocity = (velocity - spring.omega * temp) * spring.k;
  float out = clampedTarget + (change + temp) * spring.k;
  // A product, not a comparison of signs: with current == target it is 0, so there is no
  // 0/0 when dt is 0.
  if ((target - current) * (out - target) > 0.0f) {
    out = target;
    velocity = 0.0f;
  }
  return out;
}

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float dt) {
  dt = SafeDt(dt);
  const Spring spring = MakeSpring(smoothTime, maxSpeed, dt);
  glm::vec3 change = current - target;
  const float lengthSq = glm::dot(change, change);
  if (lengthSq > spring.maxChange * spring.maxChange) {
    change *= spring.maxChange / std::sqrt(lengthSq);
  }
  const glm::vec3 clampedTarget = current - change;
  const glm::vec3 temp = (velocity + spring.omega * change) * dt;
  velocity = (velocity - spring.omega * temp) * spring.k;
  glm::vec3 out = clampedTarget + (change + temp) * spring.k;
  if (glm::dot(target - current, out - target) > 0.0f) {
    out = target;
    velocity = glm::vec3(0.0f);
  }
  return out;
}

}  // namespace eng
