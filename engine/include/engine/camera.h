#pragma once
// The view the renderer draws the world through: the camera object's pose, a vertical field of
// view and a background colour.
#include "engine/object.h"
#include "engine/registry.h"

namespace eng {

class Camera : public Component {
 public:
  float fieldOfView = 50;  ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 300;
  glm::vec4 background{0.55f, 0.78f, 0.92f, 1};
};

inline void RegisterCamera(ComponentRegistry& r) {
  r.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("background", &Camera::background);
}

}  // namespace eng
