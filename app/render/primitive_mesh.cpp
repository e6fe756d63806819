#include "render/primitive_mesh.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fe {
namespace {

constexpr float kPi = 3.14159265358979f;

void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Adds a quad a-b-c-d and flips its winding if needed so its face points along `outward`.
void AddQuad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d, glm::vec3 outward) {
  const glm::vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
                  pc = m.vertices[c].position;
  if (glm::dot(glm::cross(pb - pa, pc - pa), outward) >= 0.0f) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
  } else {
    AddTriangle(m, a, c, b);
    AddTriangle(m, a, d, c);
  }
}

Mesh BuildBox() {
  Mesh m;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = sign;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const auto base = uint32_t(m.vertices.size());
      for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        glm::vec3 p = n * 0.5f;
        p[u] = 0.5f * float(su);
        p[v] = 0.5f * float(sv);
        m.vertices.push_back({p, n});
      }
      AddQuad(m, base, base + 1, base + 2, base + 3, n);
    }
  }
  return m;
}

// A ring-and-segment surface of revolution around y: `profile` gives (radius, y, normal)
// for each ring from bottom to top; the poles of spheres and capsules are rings of radius 0.
struct ProfilePoint {
  float radius, y;
  glm::vec2 normal;  // (radial, y)
};

void AddRevolution(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
  const auto base = uint32_t(m.vertices.size());
  const int cols = segments + 1;
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * float(s % segments) / float(segments);
      const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
      const glm::vec3 n = glm::normalize(dir * p.normal.x + glm::vec3(0, p.normal.y, 0));
      m.vertices.push_back({dir * p.radius + glm::vec3(0, p.y, 0), n});
    }
  }
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = base + uint32_t(r * cols + s), b = a + 1;
      const uint32_t c = b + uint32_t(cols), d = a + uint32_t(cols);
      const glm::vec3 outward = m.vertices[a].normal + m.vertices[c].normal;
      // Skip the zero-area triangles at the poles.
      const bool bottomPole = profile[r].radius == 0.0f;
      const bool topPole = profile[r + 1].radius == 0.0f;
      const glm::vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
                      pc = m.vertices[c].position, pd = m.vertices[d].position;
      auto tri = [&](uint32_t i, uint32_t j, uint32_t k, glm::vec3 pi, glm::vec3 pj,
                     glm::vec3 pk) {
        if (glm::dot(glm::cross(pj - pi, pk - pi), outward) >= 0.0f) AddTriangle(m, i, j, k);
        else AddTriangle(m, i, k, j);
      };
      if (!bottomPole) tri(a, b, c, pa, pb, pc);
      if (!topPole) tri(a, c, d, pa, pc, pd);
    }
  }
}

void AddDisc(Mesh& m, float y, float sign, int segments) {
  const glm::vec3 n(0, sign, 0);
  const auto centre = uint32_t(m.vertices.size());
  m.vertices.push_back({glm::vec3(0, y, 0), n});
  for (int s = 0; s < segments; ++s) {
    const float a = 2.0f * kPi * float(s) / float(segments);
    m.vertices.push_back({glm::vec3(0.5f * std::cos(a), y, 0.5f * std::sin(a)), n});
  }
  for (int s = 0; s < segments; ++s) {
    const uint32_t i = centre + 1 + uint32_t(s), j = centre + 1 + uint32_t((s + 1) % segments);
    const glm::vec3 cross = glm::cross(m.vertices[i].position - m.vertices[centre].position,
                                       m.vertices[j].position - m.vertices[centre].position);
    if (glm::dot(cross, n) >= 0.0f) AddTriangle(m, centre, i, j);
    else AddTriangle(m, centre, j, i);
  }
}

// Hemisphere rings of radius 0.5 around centre height `cy`, from the pole to the equator
// (`up` false: bottom half, listed pole first; true: top half, listed equator first).
void AppendHemisphere(std::vector<ProfilePoint>& profile, float cy, bool up, int rings) {
  for (int i = 0; i <= rings; ++i) {
    const float t = float(up ? i : rings - i) / float(rings);  // 0 equator .. 1 pole
    const float phi = t * 0.5f * kPi;
    const float ny = std::sin(phi) * (up ? 1.0f : -1.0f);
    const float nr = std::cos(phi);
    ProfilePoint p{0.5f * nr, cy + 0.5f * ny, glm::vec2(nr, ny)};
    if (i == (up ? rings : 0)) p.radius = 0.0f;
    profile.push_back(p);
  }
}

// A unit cube whose faces are grids that bend round the edges at radius `r`: each grid point
// is pulled onto the rounded surface about the nearest point of the inner box.
Mesh BuildRoundedBox(float r) {
  Mesh m;
  const float inner = 0.5f - r;
  const float steps[] = {-0.5f, -inner, inner, 0.5f};  // one bevel step: cheap in software GL
  constexpr int n = int(std::size(steps));
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 facing(0.0f);
      facing[axis] = sign;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const auto base = uint32_t(m.vertices.size());
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          glm::vec3 p = facing * 0.5f;
          p[u] = steps[i];
          p[v] = steps[j];
          const glm::vec3 core = glm::clamp(p, glm::vec3(-inner), glm::vec3(inner));
          glm::vec3 dir = p - core;
          const float len = glm::length(dir);
          dir = len > 1e-6f ? dir / len : facing;
          m.vertices.push_back({core + dir * r, dir});
        }
      }
      for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
          const uint32_t a = base + uint32_t(j * n + i);
          AddQuad(m, a, a + 1, a + 1 + uint32_t(n), a + uint32_t(n), facing);
        }
      }
    }
  }
  return m;
}

}  // namespace

Mesh BuildChamferedBox(float r) {
  Mesh m;
  const float inner = 0.5f - r;
  // Each face's inner square, at the face; corner (su, sv) of face (axis, sign) has index
  // Corner(axis, sign, su, sv). Normals are the face's, so light turns smoothly over a bevel.
  auto corner = [](int axis, int sign, int su, int sv) {
    return uint32_t(((axis * 2 + (sign > 0)) * 2 + (su > 0)) * 2 + (sv > 0));
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign : {-1, 1}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      glm::vec3 n(0.0f);
      n[axis] = float(sign);
      for (int su : {-1, 1}) {
        for (int sv : {-1, 1}) {
          glm::vec3 p = n * 0.5f;
          p[u] = inner * float(su);
          p[v] = inner * float(sv);
          m.vertices.push_back({p, n});
        }
      }
    }
  }
  // Where face (axis, sign) has its corner nearest the point with signs `s` on every axis.
  auto at = [&](int axis, int sign, glm::ivec3 s) {
    return corner(axis, sign, s[(axis + 1) % 3], s[(axis + 2) % 3]);
  };
  auto outward = [&](std::initializer_list<uint32_t> ids) {
    glm::vec3 c(0.0f);
    for (uint32_t i : ids) c += m.vertices[i].position;
    return c;
  };
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign : {-1, 1}) {
      const uint32_t a = corner(axis, sign, -1, -1), b = corner(axis, sign, 1, -1),
                     c = corner(axis, sign, 1, 1), d = corner(axis, sign, -1, 1);
      glm::vec3 n(0.0f);
      n[axis] = float(sign);
      AddQuad(m, a, b, c, d, n);
    }
  }
  // A bevel along each edge, between the two faces that meet there.
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      const int c = 3 - a - b;
      for (int sa : {-1, 1}) {
        for (int sb : {-1, 1}) {
          glm::ivec3 lo(0), hi(0);
          lo[a] = hi[a] = sa;
          lo[b] = hi[b] = sb;
          lo[c] = -1;
          hi[c] = 1;
          const uint32_t q0 = at(a, sa, lo), q1 = at(a, sa, hi), q2 = at(b, sb, hi), q3 = at(b, sb, lo);
          AddQuad(m, q0, q1, q2, q3, outward({q0, q1, q2, q3}));
        }
      }
    }
  }
  // A triangle at each corner, between its three faces.
  for (int sx : {-1, 1}) {
    for (int sy : {-1, 1}) {
      for (int sz : {-1, 1}) {
        const glm::ivec3 s(sx, sy, sz);
        const uint32_t i = at(0, sx, s), j = at(1, sy, s), k = at(2, sz, s);
        const glm::vec3 pi = m.vertices[i].position, pj = m.vertices[j].position, pk = m.vertices[k].position;
        if (glm::dot(glm::cross(pj - pi, pk - pi), pi + pj + pk) >= 0.0f) AddTriangle(m, i, j, k);
        else AddTriangle(m, i, k, j);
      }
    }
  }
  return m;
}

Mesh BuildPrimitiveMesh(Primitive shape, int segments) {
  segments = std::max(segments, 6);
  // Rings per hemisphere; the coarse forms (a few pixels across, or a soft shadow) have two.
  const int rings = segments <= 8 ? 2 : std::max(segments / 4, 3);
  Mesh m;
  switch (shape) {
    case Primitive::Box:
      return BuildBox();
    case Primitive::Sphere: {
      std::vector<ProfilePoint> profile;
      AppendHemisphere(profile, 0.0f, false, rings);
      profile.pop_back();  // the equator is shared with the top half
      AppendHemisphere(profile, 0.0f, true, rings);
      AddRevolution(m, profile, segments);
      break;
    }
    case Primitive::Cylinder:
      AddRevolution(m, {{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, segments);
      AddDisc(m, -1.0f, -1.0f, segments);
      AddDisc(m, 1.0f, 1.0f, segments);
      break;
    case Primitive::RoundedBox:
      return BuildRoundedBox(0.12f);
    case Primitive::Cone: {
      // The slanted side's normal leans out and up: (1, 0.5) normalised for a 1:1 cone.
      const glm::vec2 side = glm::normalize(glm::vec2(1.0f, 0.5f));
      AddRevolution(m, {{0.5f, -0.5f, side}, {0.25f, 0.0f, side}, {0.0f, 0.5f, side}}, segments);
      AddDisc(m, -0.5f, -1.0f, segments);
      break;
    }
    case Primitive::Capsule: {
      std::vector<ProfilePoint> profile;
      AppendHemisphere(profile, -0.5f, false, rings);
      AppendHemisphere(profile, 0.5f, true, rings);
      AddRevolution(m, profile, segments);
      break;
    }
  }
  return m;
}

Mesh BuildTopFace(Primitive shape, int segments) {
  Mesh m;
  switch (shape) {
    case Primitive::Box:
    case Primitive::RoundedBox: {
      const glm::vec3 up(0, 1, 0);
      for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
        m.vertices.push_back({glm::vec3(x, 0.5f, z), up});
      AddQuad(m, 0, 1, 2, 3, up);
      return m;
    }
    case Primitive::Cylinder:
      AddDisc(m, 1.0f, 1.0f, std::max(segments, 6));
      return m;
    default:
      return BuildPrimitiveMesh(shape, segments);
  }
}

}  // namespace fe
