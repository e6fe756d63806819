#pragma once
// Geometry of the unit primitives (see fe::Primitive), built once on the CPU and uploaded by
// the renderer. Triangles are wound so that (v1−v0)×(v2−v0) points out of the shape.

#include "render/render_list.h"

#include <cstdint>
#include <vector>

namespace fe {

/// One vertex: position and outward unit normal.
struct MeshVertex {
  glm::vec3 position;  ///< unit-shape space
  glm::vec3 normal;    ///< outward, unit length
};

/// An indexed triangle list.
struct Mesh {
  std::vector<MeshVertex> vertices;  ///< shared corners
  std::vector<uint32_t> indices;     ///< three per triangle
};

/// The unit mesh of `shape`; `segments` is the number of sides around round shapes (min 6).
Mesh BuildPrimitiveMesh(Primitive shape, int segments = 24);

/// The rounded box with each rounded edge one flat bevel `r` wide and each corner one
/// triangle: 44 triangles for a rounding a few pixels across, where the full one has 108.
Mesh BuildChamferedBox(float r = 0.12f);

/// Only the upward face of a box, rounded box (as a plain square) or cylinder (its top disc of
/// `segments` sides): what shows of a thin tile lying flat seen from above. Other shapes get
/// their whole mesh.
Mesh BuildTopFace(Primitive shape, int segments = 16);

}  // namespace fe
