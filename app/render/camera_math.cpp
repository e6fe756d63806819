/*
 * Builds view and projection matrices from a camera without keeping any state, and uses their
 * product to place world points in pixels.
 */
#include "render/camera_math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace fe {

glm::mat4 ViewMatrix(const CameraView& camera) {
  glm::quat q = camera.rotation;
  const float len = glm::length(q);
  q = (len > 1e-6f && std::isfinite(len)) ? q / len : glm::quat(1, 0, 0, 0);
  const glm::mat3 r = glm::mat3_cast(q);
  // Rows: camera right, camera up, and backward (−forward) as OpenGL's +z.
  const glm::mat3 rows(r[0], r[1], -r[2]);
  glm::mat4 view(glm::transpose(rows));
  // glm::translate multiplies on the right, so a point is first moved relative to the camera and
  // only then turned.
  return glm::translate(view, -camera.position);
}

glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect) {
  const float fov = std::clamp(std::isfinite(camera.fovYDegrees) ? camera.fovYDegrees : 60.0f,
                               1.0f, 179.0f);
  const float nearZ = (std::isfinite(camera.nearZ) && camera.nearZ > 1e-4f) ? camera.nearZ : 0.3f;
  float farZ = std::isfinite(camera.farZ) ? camera.farZ : 500.0f;
  // Keeps the depth range from being empty or reversed: near 0.3 with far 0.2 gives far 300.
  if (farZ <= nearZ * 1.001f) farZ = nearZ * 1000.0f;
  if (!(aspect > 1e-4f) || !std::isfinite(aspect)) aspect = 1.0f;
  return glm::perspective(glm::radians(fov), aspect, nearZ, farZ);
}

glm::mat4 ViewProjection(const CameraView& camera, glm::ivec2 size) {
  const float aspect = size.y > 0 ? float(size.x) / float(size.y) : 1.0f;
  return ProjectionMatrix(camera, aspect) * ViewMatrix(camera);
}

bool WorldToScreen(const glm::mat4& viewProjection, glm::vec3 world, glm::ivec2 size,
                   glm::vec2* screen) {
  const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
  // For a perspective matrix w is the distance ahead of the eye; the negated test also rejects
  // NaN, and the output stays unwritten.
  if (!(clip.w > 1e-5f)) return false;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  *screen = (ndc * 0.5f + 0.5f) * glm::vec2(size);
  return true;
}

glm::mat3 NormalMatrix(const glm::mat4& model) {
  const glm::vec3 a(model[0]), b(model[1]), c(model[2]);
  // The columns are not unit length, so results need normalising; a model scaled by (1, 0, 1)
  // keeps only the y column, (0, 1, 0).
  glm::mat3 cof(glm::cross(b, c), glm::cross(c, a), glm::cross(a, b));
  // A mirroring model turns the cofactors inward; flip them back out.
  if (glm::dot(a, glm::cross(b, c)) < 0.0f) cof = -cof;
  return cof;
}

}  // namespace fe
