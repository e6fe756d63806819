#pragma once
// Critically damped smoothing toward a moving target (camera follow and the like).

#include <glm/vec3.hpp>

namespace eng {

/// Moves `current` toward `target` like a critically damped spring reaching it in about
/// `smoothTime` seconds; `velocity` carries the spring state between calls.
/// maxSpeed = infinity means no speed limit; a negative or NaN maxSpeed counts as 0.
/// dt <= 0 (or NaN) changes nothing but is safe. Never overshoots: if it would pass the
/// target, it returns the target and zeroes the velocity.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float dt);

/// Vector form: the speed limit applies to the length of the offset, the overshoot test
/// to its direction (dot product).
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float dt);

}  // namespace eng
