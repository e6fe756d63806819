#include "render/camera_math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace fe {

namespace {
constexpr float kShadowReach = 90;  // how far along a view ray the shadowed ground may lie
}  // namespace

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

glm::mat4 ShadowMatrix(const CameraView& camera, glm::ivec2 size, glm::vec3 toLight) {
  // The ground the eye sees: the view's corner rays cut at the floor (or at a far limit),
  // plus head room above it for what casts onto it.
  const glm::mat4 inverse = glm::inverse(ViewProjection(camera, size));
  glm::vec3 points[8];
  int n = 0;
  for (float x : {-1.0f, 1.0f}) {
    for (float y : {-1.0f, 1.0f}) {
      const glm::vec4 nearH = inverse * glm::vec4(x, y, -1, 1), farH = inverse * glm::vec4(x, y, 1, 1);
      const glm::vec3 a = glm::vec3(nearH) / nearH.w, b = glm::vec3(farH) / farH.w;
      glm::vec3 dir = b - a;
      float t = kShadowReach;
      if (dir.y < -1e-4f) t = std::min(t, (0.0f - a.y) / dir.y * glm::length(dir));
      dir = glm::normalize(dir);
      const glm::vec3 ground = a + dir * std::max(t, 0.0f);
      points[n++] = ground;
      points[n++] = ground + glm::vec3(0, 3.5f, 0);
    }
  }
  const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::vec3 centre(0.0f);
  for (const glm::vec3& p : points) centre += p / 8.0f;
  const glm::mat4 view = glm::lookAt(centre + toLight * 60.0f, centre, up);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& p : points) {
    const glm::vec3 q = glm::vec3(view * glm::vec4(p, 1.0f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  // Casters up to 60 units towards the sun; a margin so shadows do not clip at the edges.
  const float margin = 2.0f;
  return glm::ortho(lo.x - margin, hi.x + margin, lo.y - margin, hi.y + margin, 1.0f, -lo.z + 10.0f) * view;
}

}  // namespace fe
