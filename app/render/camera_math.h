#pragma once
// Camera and screen maths shared by the renderer and its callers (hit tests, world labels).
//
// The world is left-handed (x right, y up, z forward); OpenGL's eye space is right-handed
// with −z forward. The view matrix therefore mirrors z, so world +x stays on the right of the
// screen when the camera looks along +z.

#include "render/render_list.h"

#include <glm/glm.hpp>

#include <cmath>

namespace fe {

/// World to eye space (OpenGL convention) for `camera`; a zero rotation reads as identity.
glm::mat4 ViewMatrix(const CameraView& camera);

/// Eye space to clip space; bad values (fov, clip distances, aspect) are clamped to sane ones.
glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect);

/// Projection * view for a drawable of `size` pixels.
glm::mat4 ViewProjection(const CameraView& camera, glm::ivec2 size);

/// Pixel position (origin bottom-left) of a world point; false when it lies behind the eye.
bool WorldToScreen(const glm::mat4& viewProjection, glm::vec3 world, glm::ivec2 size,
                   glm::vec2* screen);

/// Normal matrix of `model`: its cofactor matrix, sign-corrected for mirroring models.
/// Unlike the inverse transpose it stays finite for flat (zero-scale) shapes.
glm::mat3 NormalMatrix(const glm::mat4& model);

/// The six planes of a view-projection's clip box, to drop what lies wholly outside it (inline:
/// the renderer asks it twice an item each frame).
struct ClipBox {
  glm::vec4 planes[6];
  explicit ClipBox(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]),
        row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const glm::vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i) {
      const float len = glm::length(glm::vec3(raw[i]));
      planes[i] = len > 0.0f ? raw[i] / len : glm::vec4(0, 0, 0, 1);
    }
  }
  /// False only when the box `model` makes of the unit shape's box (±0.5 across, ±`halfTall`
  /// up) lies wholly outside; a bad value keeps the item.
  bool Touches(const glm::mat4& model, float halfTall) const {
    const glm::vec3 centre(model[3]), x(model[0]), y(model[1]), z(model[2]);
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      const float reach = 0.5f * std::abs(glm::dot(n, x)) + halfTall * std::abs(glm::dot(n, y)) +
                          0.5f * std::abs(glm::dot(n, z));
      if (glm::dot(n, centre) + p.w < -reach) return false;
    }
    return true;
  }
};

/// The sun's view-projection for the shadow map: an orthographic box along `toLight` round the
/// ground `camera` sees on a drawable of `size` pixels.
glm::mat4 ShadowMatrix(const CameraView& camera, glm::ivec2 size, glm::vec3 toLight);

}  // namespace fe
