#pragma once
// Camera and screen maths shared by the renderer and its callers (hit tests, world labels).
//
// The world is left-handed (x right, y up, z forward); OpenGL's eye space is right-handed
// with −z forward. The view matrix therefore mirrors z, so world +x stays on the right of the
// screen when the camera looks along +z.

#include "render/render_list.h"

#include <glm/glm.hpp>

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

}  // namespace fe
