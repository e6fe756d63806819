#pragma once
// What an object looks like: a flat-coloured primitive, plus optional extra parts drawn with it
// (a look). Only the renderer reads the parts; the main primitive's size and offset also give
// obstacle footprints. A visual may name a model file instead: while that model loads, it is
// drawn in place of the primitive and the parts, which stay as the look when it does not. A model
// can also wear another visual's pose: an outfit moves with the body it is drawn over.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

namespace eng {

class Visual : public Component {
 public:
  enum class Shape { Box, Sphere, Cylinder, Capsule, RoundedBox, Cone };

  /// One extra primitive of the look, placed in the object's space.
  struct Part {
    Shape shape = Shape::Box;
    glm::vec3 offset{0.0f};     ///< centre in the object's space
    glm::vec3 size{1.0f};       ///< primitive size
    glm::vec3 rotation{0.0f};   ///< Euler angles in degrees (x, y, z)
    glm::vec4 color{0.8f, 0.8f, 0.8f, 1};
    bool ownColor = false;      ///< false: drawn in the visual's own colour
    /// How the part moves while its animator's "Run" is on: 0 stays still; ±1 swings back
    /// and forth about `pivot` (limbs: +1 and −1 swing in opposite phases).
    float swing = 0;
    glm::vec3 pivot{0.0f};      ///< swing pivot in the object's space
    bool hasPivot = false;      ///< false: the top centre of the part
  };

  Shape shape = Shape::Box;
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1};
  glm::vec3 size{1.0f};    ///< primitive size in the object's space
  glm::vec3 offset{0.0f};  ///< primitive centre in the object's space
  std::vector<Part> parts; ///< drawn with the main primitive
  /// A .glb under the data folder ("models/customer.glb"); empty: primitives only.
  std::string model;
  float modelScale = 1;             ///< the model's size in the object's space
  glm::vec3 modelOffset{0.0f};      ///< where the model's origin sits in the object's space
  float modelYaw = 0;               ///< degrees about the vertical, applied before the offset
  /// Drawn only while no sibling's model shows (a head the whole-figure model already has).
  bool fallback = false;
  /// Another visual whose model's pose this model takes (clothes over a body): drawn where that
  /// model is drawn (this visual's model offset, turn and scale then apply in its space), on its
  /// skeleton, which must have the same joints in the same order; or riding one of its joints.
  /// While that model is not drawn, or the skeletons do not fit, this visual keeps its primitive look.
  Ref<Visual> poseFrom;
  /// The joint of `poseFrom`'s skeleton this model rides rigidly ("Head": a hat, modelled with
  /// its origin where it meets the joint's rest point, in the other model's axes, so bodies of
  /// other sizes with that joint wear it too); empty: skinned to the same skeleton.
  std::string poseJoint;
};

}  // namespace eng
