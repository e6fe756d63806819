#pragma once
// What an object looks like: a flat-coloured primitive. Only the renderer reads it.
#include <string>

#include "engine/object.h"

namespace eng {

class Visual : public Component {
 public:
  enum class Shape { Box, Sphere, Cylinder, Capsule };
  Shape shape = Shape::Box;
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1};
  glm::vec3 size{1.0f};    ///< primitive size in the object's space
  glm::vec3 offset{0.0f};  ///< primitive centre in the object's space
};

}  // namespace eng
