#include "render/gl_renderer.h"

#include "render/camera_math.h"
#include "render/primitive_mesh.h"
#include "render/text_cache.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace fe {
namespace {

// Software GL spends most of a busy frame's game-thread time setting up triangles, so each
// shape has meshes by what shows of it on screen. Round shapes come in four by their radius
// (goods on shelves are only a few pixels wide); a rounded box whose rounding spans a few
// pixels has one flat bevel an edge, and under a pixel it is a plain box; a thin tile lying
// flat, seen from above, is only its top face.
struct Lod {
  int segments;
  float belowPx;  // used when the projected radius is under this
};
constexpr Lod kLods[] = {{20, 1e30f}, {10, 22}, {8, 14}, {6, 9}};
constexpr int kShadowLod = 3;       // the coarsest: the shadow pass draws every shape with it
constexpr int kTopFaceLod = 4;      // the top face alone
constexpr float kTopFaceBelowPx = 1.5f;  // thickness on screen under which a flat tile shows no sides
constexpr float kRoundingBelowPx = 1.0f;  // rounding on screen under which a rounded box is plain
constexpr float kBevelBelowPx = 5.0f;     // ... and under which one flat bevel shows it
constexpr float kRounding = 0.12f;  // of the unit rounded box
constexpr float kShadowReach = 90;  // how far along a view ray the shadowed ground may lie
// How far the camera may move or turn (|cos| of half the turn) between frames for the eye's pass
// to keep reading last frame's shadow map: its box has a margin of two units.
constexpr float kShadowReuseMove = 1.0f;
constexpr float kShadowReuseTurn = 0.9998f;
// Items this flat, or this wide (square units across x and z), are ground: they take shadows
// but cast none.
constexpr float kFlatHeight = 0.08f;
constexpr float kGroundArea = 150;
// The groups an item falls in, in the order they stand within a bucket.
constexpr uint8_t kShadowOnly = 0, kSeenCaster = 1, kSeenOther = 2, kGround = 3;
static_assert(std::size(kLods) == 4 && kTopFaceLod == 4, "kLodCount in the header");

constexpr const char* kSceneVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iRim;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uToLight;
uniform vec3 uEye;
out vec4 vBase;
out vec3 vSun;
out vec3 vLight;
// Lit per vertex: a hemisphere ambient so faces turned away from the sun keep their colour, the
// sun's share (the fragment shader scales it by the shadow), and a light edge on characters.
// Faces of boxes are flat and round shapes have no highlight, so per-vertex light looks the same
// as per-pixel and spares the software rasteriser most of its shading work.
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal + vec3(0.0, 1e-6, 0.0));
  float sun = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(vec3(0.36, 0.34, 0.36), vec3(0.56, 0.60, 0.68), 0.5 + 0.5 * n.y);
  float edge = 1.0 - max(dot(n, normalize(uEye - world.xyz)), 0.0);
  vBase = vec4(iColor.rgb * ambient + vec3(0.55, 0.53, 0.5) * (edge * edge * iRim), iColor.a);
  vSun = iColor.rgb * vec3(0.50, 0.47, 0.41) * sun;
  vLight = (uLightViewProjection * world).xyz * 0.5 + 0.5;  // orthographic: w is 1
}
)";

// Depth from the sun, for the shadow map.
constexpr const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

constexpr const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// The sun's share dimmed by soft shadows: one filtered tap of the shadow map (the sampler
// compares and blends 2×2 texels). No branches: the software rasteriser runs both sides.
constexpr const char* kSceneFs = R"(#version 330 core
in vec4 vBase;
in vec3 vSun;
in vec3 vLight;
uniform float uShadows;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;
void main() {
  float lit = mix(1.0, texture(uShadowMap, vLight), uShadows);
  fragColor = vec4(min(vBase.rgb + vSun * lit, vec3(1.0)), vBase.a);
}
)";

// The scene drawn at a reduced size, stretched over the whole drawable.
constexpr const char* kUpscaleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() {
  gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
  vUv = aCorner;
}
)";

constexpr const char* kUpscaleFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() {
  fragColor = texture(uScene, vUv);
}
)";

constexpr const char* kHudVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform vec4 uRect;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
void main() {
  vec2 p = uRect.xy + aCorner * uRect.zw;
  gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vLocal = aCorner * uRect.zw;
  vUv = vec2(aCorner.x, 1.0 - aCorner.y);
}
)";

// Rounded box by signed distance, anti-aliased over one pixel, cut at the fill width.
constexpr const char* kPanelFs = R"(#version 330 core
in vec2 vLocal;
uniform vec2 uSize;
uniform float uRadius;
uniform float uFillWidth;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  vec2 halfSize = uSize * 0.5;
  vec2 q = abs(vLocal - halfSize) - (halfSize - vec2(uRadius));
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
  float a = clamp(0.5 - d, 0.0, 1.0) * clamp(uFillWidth - vLocal.x + 0.5, 0.0, 1.0);
  fragColor = vec4(uColor.rgb, uColor.a * a);
}
)";

constexpr const char* kTextFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  fragColor = vec4(uColor.rgb, uColor.a * texture(uTexture, vUv).a);
}
)";

unsigned Compile(GLenum type, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(type);
#if defined(__EMSCRIPTEN__)
  // WebGL 2 speaks GLSL ES 3.00: the same shaders under its version line, with precisions.
  std::string es = source;
  const std::string desktop = "#version 330 core";
  if (es.compare(0, desktop.size(), desktop) == 0)
    es.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;");
  source = es.c_str();
#endif
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

unsigned Link(const char* vs, const char* fs, std::string* error) {
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (error) *error = std::string("shader program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool Finite(const glm::vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

/// The six planes of a view-projection's clip box, to drop what lies wholly outside it.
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

}  // namespace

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

std::unique_ptr<GlRenderer> GlRenderer::Create(const std::string& fontDir, std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(fontDir, error)) return nullptr;
  return r;
}

bool GlRenderer::Init(const std::string& fontDir, std::string* error) {
  sceneProgram_ = Link(kSceneVs, kSceneFs, error);
  shadowProgram_ = sceneProgram_ ? Link(kShadowVs, kShadowFs, error) : 0;
  panelProgram_ = shadowProgram_ ? Link(kHudVs, kPanelFs, error) : 0;
  textProgram_ = panelProgram_ ? Link(kHudVs, kTextFs, error) : 0;
  upscaleProgram_ = textProgram_ ? Link(kUpscaleVs, kUpscaleFs, error) : 0;
  if (!upscaleProgram_) return false;
  upscaleTexture_ = glGetUniformLocation(upscaleProgram_, "uScene");
  sceneUniforms_.viewProjection = glGetUniformLocation(sceneProgram_, "uViewProjection");
  sceneUniforms_.toLight = glGetUniformLocation(sceneProgram_, "uToLight");
  sceneUniforms_.lightViewProjection = glGetUniformLocation(sceneProgram_, "uLightViewProjection");
  sceneUniforms_.eye = glGetUniformLocation(sceneProgram_, "uEye");
  sceneUniforms_.shadows = glGetUniformLocation(sceneProgram_, "uShadows");
  sceneUniforms_.shadowMap = glGetUniformLocation(sceneProgram_, "uShadowMap");
  shadowUniforms_.viewProjection = glGetUniformLocation(shadowProgram_, "uViewProjection");
  panelUniforms_.rect = glGetUniformLocation(panelProgram_, "uRect");
  panelUniforms_.screen = glGetUniformLocation(panelProgram_, "uScreen");
  panelUniforms_.size = glGetUniformLocation(panelProgram_, "uSize");
  panelUniforms_.radius = glGetUniformLocation(panelProgram_, "uRadius");
  panelUniforms_.fillWidth = glGetUniformLocation(panelProgram_, "uFillWidth");
  panelUniforms_.color = glGetUniformLocation(panelProgram_, "uColor");
  textUniforms_.rect = glGetUniformLocation(textProgram_, "uRect");
  textUniforms_.screen = glGetUniformLocation(textProgram_, "uScreen");
  textUniforms_.color = glGetUniformLocation(textProgram_, "uColor");
  textUniforms_.texture = glGetUniformLocation(textProgram_, "uTexture");

  // All unit meshes share one vertex and one index buffer.
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  for (int m = 0; m < kMeshCount; ++m) {
    // A rounded box's coarse forms are a bevelled box, then a plain box (the shadow pass draws that).
    Primitive shape = Primitive(m / kLodCount);
    const int lod = m % kLodCount;
    if (shape == Primitive::RoundedBox && lod > 1) shape = Primitive::Box;
    const Mesh mesh = lod == kTopFaceLod                          ? BuildTopFace(shape)
                      : shape == Primitive::RoundedBox && lod == 1 ? BuildChamferedBox(kRounding)
                                                                   : BuildPrimitiveMesh(shape, kLods[lod].segments);
    const auto base = uint32_t(vertices.size());
    meshes_[m] = {uint32_t(indices.size()), uint32_t(mesh.indices.size())};
    vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (uint32_t i : mesh.indices) indices.push_back(base + i);
  }
  glGenVertexArrays(1, &meshVao_);
  glBindVertexArray(meshVao_);
  glGenBuffers(1, &meshVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glGenBuffers(1, &meshIbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &instanceVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (GLuint loc = 2; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);

  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);

  // The sun's shadow map: depth compared in the sampler, filtered over 2×2 texels per tap.
  // Sixteen bits of depth are plenty over the sun's box and halve what each tap reads.
  // Two maps, so one can be drawn while the eye's pass still reads the other (see DrawScene).
  bool shadowOk = true;
  for (ShadowMap& map : shadowMaps_) {
    glGenTextures(1, &map.texture);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the map reads as lit.
#if defined(__EMSCRIPTEN__)
    // WebGL 2 has no border colour: the map's edge texels stand in for what lies outside.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &map.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
#if defined(__EMSCRIPTEN__)
    const GLenum noColour = GL_NONE;
    glDrawBuffers(1, &noColour);
#else
    glDrawBuffer(GL_NONE);
#endif
    glReadBuffer(GL_NONE);
    shadowOk = shadowOk && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  if (!shadowOk) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "no shadow map framebuffer: drawing without shadows");
    for (ShadowMap& map : shadowMaps_) {
      glDeleteFramebuffers(1, &map.fbo);
      map.fbo = 0;
    }
  }

  text_ = TextCache::Create(fontDir, {}, error);
  if (!text_) return false;
  instances_.reserve(1024);
  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    if (error) *error = "OpenGL set-up failed with error " + std::to_string(err);
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  text_.reset();
  const GLuint buffers[] = {meshVbo_, meshIbo_, instanceVbo_, quadVbo_};
  glDeleteBuffers(4, buffers);
  const GLuint arrays[] = {meshVao_, quadVao_};
  glDeleteVertexArrays(2, arrays);
  glDeleteProgram(sceneProgram_);
  glDeleteProgram(shadowProgram_);
  for (ShadowMap& map : shadowMaps_) {
    if (map.fbo) glDeleteFramebuffers(1, &map.fbo);
    glDeleteTextures(1, &map.texture);
  }
  glDeleteProgram(panelProgram_);
  glDeleteProgram(textProgram_);
  glDeleteProgram(upscaleProgram_);
  if (sceneTarget_.fbo) glDeleteFramebuffers(1, &sceneTarget_.fbo);
  if (sceneTarget_.color) glDeleteTextures(1, &sceneTarget_.color);
  if (sceneTarget_.depth) glDeleteRenderbuffers(1, &sceneTarget_.depth);
}

bool GlRenderer::SceneTarget(glm::ivec2 size) {
  if (sceneTarget_.failed) return false;
  if (sceneTarget_.fbo && sceneTarget_.size == size) return true;
  if (!sceneTarget_.fbo) {
    glGenFramebuffers(1, &sceneTarget_.fbo);
    glGenTextures(1, &sceneTarget_.color);
    glGenRenderbuffers(1, &sceneTarget_.depth);
  }
  glBindTexture(GL_TEXTURE_2D, sceneTarget_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneTarget_.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTarget_.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneTarget_.depth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "no reduced-size scene target: drawing the scene at full size");
    sceneTarget_.failed = true;
    return false;
  }
  sceneTarget_.size = size;
  return true;
}

void GlRenderer::Draw(const RenderList& list, glm::ivec2 size, float sceneScale) {
  stats_ = {};
  text_->NextFrame();
  size = glm::max(size, glm::ivec2(1));
  const glm::mat4 viewProjection = ViewProjection(list.camera, size);
  sceneScale = std::isfinite(sceneScale) ? std::clamp(sceneScale, 0.1f, 1.0f) : 1.0f;
  const glm::ivec2 sceneSize = glm::max(glm::ivec2(glm::round(glm::vec2(size) * sceneScale)), glm::ivec2(1));
  if (sceneSize != size && SceneTarget(sceneSize)) {
    DrawScene(list, viewProjection, sceneSize, sceneTarget_.fbo);
    // Every pixel is written: nothing of the default framebuffer needs clearing or loading.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(upscaleProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTarget_.color);
    // A whole number of window pixels per scene pixel repeats each one (sharp, and cheaper to
    // sample); any other ratio blends neighbours so the pixels do not come out uneven.
    const bool whole = size.x % sceneSize.x == 0 && size.y % sceneSize.y == 0;
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform1i(upscaleTexture_, 0);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
    stats_.sceneSize = sceneSize;
  } else {
    DrawScene(list, viewProjection, size, 0);
    stats_.sceneSize = size;
  }

  // Labels and HUD: no depth, alpha blended, in pixel space.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao_);
  const glm::vec2 screen(size);
  // World labels are sized for a 960-pixel-high picture and grow with the screen, as the HUD does.
  const float labelScale = std::max(0.5f, float(size.y) / 960.0f);
  for (const WorldText& original : list.worldTexts) {
    WorldText label = original;
    label.fontPx *= labelScale;
    glm::vec2 at;
    if (!WorldToScreen(viewProjection, label.position, size, &at)) continue;
    if (at.x < -screen.x || at.x > 2 * screen.x || at.y < -screen.y || at.y > 2 * screen.y)
      continue;
    if (std::isfinite(label.screenOffset.x) && std::isfinite(label.screenOffset.y)) at += label.screenOffset;
    if (label.backing.a > 0.0f && Finite(label.backing)) {
      if (const TextTexture* tex = text_->Get(label.text, label.fontPx, true, 0)) {
        const float scale = std::max(label.fontPx, 1.0f) / float(tex->renderPx);
        const glm::vec2 box = glm::vec2(tex->size) * scale + glm::vec2(label.fontPx * 0.8f, label.fontPx * 0.2f);
        HudRect plate;
        plate.rect = {at - box * 0.5f, box};
        plate.color = label.backing;
        plate.cornerRadius = box.y * 0.5f;
        DrawPanel(plate, screen);
      }
    }
    // A soft drop shadow keeps prices readable over any floor colour.
    const glm::vec4 shadow(0.0f, 0.0f, 0.0f, 0.45f * label.color.a);
    DrawLabel(label.text, at + glm::vec2(2, -2), glm::vec2(0), shadow, label.fontPx, 0, true,
              screen);
    DrawLabel(label.text, at, glm::vec2(0), label.color, label.fontPx, 0, true, screen);
  }
  for (const HudItem& hud : list.hud) {
    if (const auto* rect = std::get_if<HudRect>(&hud.item)) {
      DrawPanel(*rect, screen);
    } else if (const auto* text = std::get_if<HudText>(&hud.item)) {
      const glm::vec2 origin(text->rect.x, text->rect.y), box(text->rect.z, text->rect.w);
      const float anchorX = text->align < 0 ? 0.0f : text->align > 0 ? 1.0f : 0.5f;
      DrawLabel(text->text, origin + glm::vec2(anchorX, 0.5f) * box, box, text->color,
                text->fontPx, text->align, text->bold, screen);
    }
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  stats_.cachedTexts = text_->EntryCount();
  stats_.textUploads = text_->UploadCount();
}

void GlRenderer::DrawScene(const RenderList& list, const glm::mat4& viewProjection,
                           glm::ivec2 size, unsigned target) {
  // Bucket the items by mesh and by opacity without sorting: count, then place.
  const CameraView& camera = list.camera;
  const glm::mat4 view = ViewMatrix(camera);
  const glm::vec3 eyeForward(-view[0][2], -view[1][2], -view[2][2]);  // third row, negated
  const float fov =
      std::isfinite(camera.fovYDegrees) ? std::clamp(camera.fovYDegrees, 1.0f, 179.0f) : 60.0f;
  const float pxPerUnitAtOne = 0.5f * float(size.y) / std::tan(glm::radians(fov) * 0.5f);
  // `width`, `height` and `length`: the lengths of the model's x, y and z axes.
  auto bucketOf = [&](const DrawItem& item, float width, float height, float length) {
    const int shape = std::clamp(int(item.shape), 0, kShapeCount - 1);
    const glm::vec3 y(item.model[1]), centre(item.model[3]);
    const float depth = glm::dot(centre - camera.position, eyeForward);
    int lod = 0;
    // A rounded box by its widest rounding: a slab seen from above shows that of its long sides.
    const float rounding = kRounding * std::max({width, height, length}) * pxPerUnitAtOne;
    const bool plainRounded = item.shape == Primitive::RoundedBox && rounding < kRoundingBelowPx * depth;
    const bool flatForm = item.shape == Primitive::Box || item.shape == Primitive::Cylinder || plainRounded;
    const float thickness = item.shape == Primitive::Cylinder ? 2.0f * height : height;
    if (depth <= 0.0f) {
      // Behind the eye: nothing to choose.
    } else if (flatForm && thickness * pxPerUnitAtOne < kTopFaceBelowPx * depth &&
               y.y > 0.9f * height && camera.position.y > centre.y) {
      lod = kTopFaceLod;  // lying flat with its top towards the eye
    } else if (item.shape == Primitive::RoundedBox) {
      lod = plainRounded ? 2 : rounding < kBevelBelowPx * depth ? 1 : 0;
    } else if (item.shape != Primitive::Box) {
      const float radius = 0.5f * std::max(width, length);
      while (lod < kShadowLod && radius * pxPerUnitAtOne < kLods[lod + 1].belowPx * depth) ++lod;
    }
    return shape * kLodCount + lod + (item.color.a < 0.999f ? kMeshCount : 0);
  };
  glm::vec3 toLight = -list.lightDirection;
  const float len = glm::length(toLight);
  toLight = (len > 1e-6f && std::isfinite(len)) ? toLight / len : glm::vec3(0, 1, 0);
  const bool shadows = list.shadows && shadowMaps_[0].fbo != 0;
  const glm::mat4 lightViewProjection = shadows ? ShadowMatrix(camera, size, toLight) : glm::mat4(1.0f);
  const ClipBox eyeBox(viewProjection), sunBox(lightViewProjection);

  // What lies outside the view is left out, unless it casts a shadow into it: the software
  // rasteriser sets up every triangle it is given, on the game's thread.
  std::array<uint32_t, kBucketCount> count{}, start{};
  itemBuckets_.resize(list.items.size());
  itemKeys_.resize(list.items.size());
  for (size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    itemBuckets_[i] = 255;
    if (!(item.color.a > 0.0f)) continue;
    // Cylinders and capsules stand two units tall; the other shapes fit the unit box.
    const float halfTall = item.shape == Primitive::Cylinder || item.shape == Primitive::Capsule ? 1.0f : 0.5f;
    const bool seen = eyeBox.Touches(item.model, halfTall);
    const bool opaque = item.color.a >= 0.999f;
    const float width = glm::length(glm::vec3(item.model[0])), height = glm::length(glm::vec3(item.model[1])),
                length = glm::length(glm::vec3(item.model[2]));
    const float area = width * length;
    // Flat or very wide items are ground: they take shadows but cast none.
    const bool ground = height < kFlatHeight || area > kGroundArea;
    const bool casts = shadows && opaque && !ground && sunBox.Touches(item.model, halfTall);
    if (!seen && !casts) continue;
    itemKeys_[i] = {uint8_t(!seen ? kShadowOnly : casts ? kSeenCaster : ground ? kGround : kSeenOther),
                    std::isfinite(area) ? area : 0.0f, 0};
    itemBuckets_[i] = uint8_t(bucketOf(item, width, height, length));
    ++count[itemBuckets_[i]];
  }
  uint32_t total = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    start[size_t(b)] = total;
    total += count[size_t(b)];
  }
  // The screen is cleared after the shadow pass: the software rasteriser then need not store the
  // cleared frame and load it back when drawing returns to it.
  auto clearScreen = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    const glm::vec4 clear = Finite(list.clearColor) ? list.clearColor : glm::vec4(0, 0, 0, 1);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };
  if (total == 0) {
    clearScreen();
    return;
  }
  instances_.resize(total);
  sortKeys_.resize(total);
  std::array<uint32_t, kBucketCount> next = start;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (itemBuckets_[i] == 255) continue;
    const DrawItem& item = list.items[i];
    const uint32_t slot = next[itemBuckets_[i]]++;
    sortKeys_[slot] = itemKeys_[i];
    sortKeys_[slot].index = slot - start[itemBuckets_[i]];
    Instance& inst = instances_[slot];
    // A mirroring model would turn its faces inside out for the back-face test; every unit
    // shape is symmetric in x, so mirroring its x axis back draws the same shape.
    glm::mat4 model = item.model;
    if (glm::determinant(glm::mat3(model)) < 0.0f) model[0] = -model[0];
    std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
    const glm::mat3 normal = NormalMatrix(model);
    std::memcpy(inst.normal, glm::value_ptr(normal), sizeof inst.normal);
    const glm::vec4 color = glm::clamp(item.color, 0.0f, 1.0f);
    std::memcpy(inst.color, glm::value_ptr(color), sizeof inst.color);
    inst.rim = std::isfinite(item.rim) ? std::clamp(item.rim, 0.0f, 1.0f) : 0.0f;
  }

  // Each opaque bucket in its groups: casters out of view, casters in view, the rest in view,
  // the ground; smallest first within a group. The shadow pass draws the first two groups, the
  // eye's pass the last three, so the ground comes last and the rasteriser's early depth test
  // skips shading the floor hidden under things.
  std::array<uint32_t, kBucketCount> casters{}, shadowOnly{};
  for (int b = 0; b < kMeshCount; ++b) {
    const uint32_t n = count[size_t(b)];
    if (n == 0) continue;
    Instance* first = instances_.data() + start[size_t(b)];
    SortKey* keys = sortKeys_.data() + start[size_t(b)];
    for (uint32_t i = 0; i < n; ++i) {
      casters[size_t(b)] += keys[i].group <= kSeenCaster;
      shadowOnly[size_t(b)] += keys[i].group == kShadowOnly;
    }
    std::stable_sort(keys, keys + n, [](const SortKey& x, const SortKey& y) {
      return x.group != y.group ? x.group < y.group : x.area < y.area;
    });
    sorted_.resize(n);
    for (uint32_t i = 0; i < n; ++i) sorted_[i] = first[keys[i].index];
    std::copy(sorted_.begin(), sorted_.end(), first);
  }

  glBindVertexArray(meshVao_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const size_t bytes = size_t(total) * sizeof(Instance);
  if (total > instanceCapacity_) {
    instanceCapacity_ = std::max<size_t>(total, instanceCapacity_ * 2);
  }
  // Fresh storage each frame, so the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_ * sizeof(Instance)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Faces turned away are dropped before the rasteriser sets them up, in both passes. The
  // unit shapes wind counter-clockwise seen from outside. The sun's view keeps that; the eye's
  // view turns the world's left-handed axes into GL's right-handed ones, so on screen the
  // faces towards the eye run clockwise.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  // Shadow pass: the opaque items' depth as the sun sees them, over the ground the eye sees.
  auto drawShadows = [&](int map) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMaps_[map].fbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glFrontFace(GL_CCW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(shadowUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    for (int b = 0; b < kMeshCount; ++b) {
      if (casters[size_t(b)] == 0) continue;
      BindInstances(start[size_t(b)]);
      // Shadows are soft anyway: the coarsest mesh of the shape will do.
      const MeshRange& mesh = meshes_[(b / kLodCount) * kLodCount + kShadowLod];
      glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(size_t(mesh.firstIndex) * sizeof(uint32_t)),
                              GLsizei(casters[size_t(b)]));
      ++stats_.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  };
  // A software rasteriser runs the eye's pass only once the map it reads is finished, and the
  // game's thread waits meanwhile. So, when allowed, the eye's pass reads the map drawn at the
  // end of the last frame (the shadows then trail moving things by one frame), and this frame's
  // map is drawn after the eye's pass, while the rasteriser fills the picture. A first frame, a
  // new size or light, or a camera that jumped gets a map of its own first.
  const bool reuse = shadows && reuseShadows_ && lastShadow_.valid && lastShadow_.size == size &&
                     glm::length(lastShadow_.toLight - toLight) < 1e-4f &&
                     glm::length(lastShadow_.eye - camera.position) < kShadowReuseMove &&
                     std::abs(glm::dot(lastShadow_.turn, camera.rotation)) > kShadowReuseTurn &&
                     lastShadow_.fovY == camera.fovYDegrees;
  int readMap = 0;
  glm::mat4 readMatrix = lightViewProjection;
  if (reuse) {
    readMap = lastShadow_.map;
    readMatrix = lastShadow_.matrix;
  } else if (shadows) {
    readMap = reuseShadows_ ? 1 - lastShadow_.map : 0;
    drawShadows(readMap);
  }
  stats_.shadowsFromLastFrame = reuse;
  clearScreen();
  glFrontFace(GL_CW);

  glUseProgram(sceneProgram_);
  glUniformMatrix4fv(sceneUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(sceneUniforms_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(readMatrix));
  glUniform3fv(sceneUniforms_.toLight, 1, glm::value_ptr(toLight));
  glUniform3fv(sceneUniforms_.eye, 1, glm::value_ptr(camera.position));
  glUniform1f(sceneUniforms_.shadows, shadows ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowMaps_[readMap].texture);
  glUniform1i(sceneUniforms_.shadowMap, 1);
  glActiveTexture(GL_TEXTURE0);

  bool blending = false;
  int drawn = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    const uint32_t n = count[size_t(b)] - shadowOnly[size_t(b)];
    if (n == 0) continue;
    if (b >= kMeshCount && !blending) {  // first blended bucket
      blending = true;
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    BindInstances(start[size_t(b)] + shadowOnly[size_t(b)]);
    const MeshRange& mesh = meshes_[b % kMeshCount];
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(mesh.firstIndex) * sizeof(uint32_t)),
                            GLsizei(n));
    ++stats_.drawCalls;
    drawn += int(n);
    stats_.trianglesDrawn += int(mesh.indexCount / 3 * n);
  }
  stats_.itemsDrawn = drawn;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  lastShadow_.valid = false;
  if (shadows && reuseShadows_) {
    // Next frame's map, into the one this frame did not read.
    lastShadow_ = {true, 1 - readMap, lightViewProjection, size, toLight, camera.position,
                   camera.rotation, camera.fovYDegrees};
    drawShadows(lastShadow_.map);
    // What follows (the labels and HUD, or the stretch of the scene) goes where the scene went.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

void GlRenderer::BindInstances(uint32_t first) {
  const size_t base = size_t(first) * sizeof(Instance);
  for (GLuint col = 0; col < 4; ++col) {
    glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, model) + col * 4 * sizeof(float)));
  }
  for (GLuint col = 0; col < 3; ++col) {
    glVertexAttribPointer(6 + col, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, normal) + col * 3 * sizeof(float)));
  }
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                        reinterpret_cast<void*>(base + offsetof(Instance, rim)));
}

void GlRenderer::DrawPanel(const HudRect& hud, glm::vec2 screen) {
  if (!Finite(hud.rect) || !Finite(hud.color) || hud.color.a <= 0.0f) return;
  if (hud.rect.z <= 0.0f || hud.rect.w <= 0.0f || !(hud.fill > 0.0f)) return;
  const float fill = std::min(hud.fill, 1.0f);
  const float radius =
      std::clamp(std::isfinite(hud.cornerRadius) ? hud.cornerRadius : 0.0f, 0.0f,
                 0.5f * std::min(hud.rect.z, hud.rect.w));
  glUseProgram(panelProgram_);
  glUniform4fv(panelUniforms_.rect, 1, glm::value_ptr(hud.rect));
  glUniform2fv(panelUniforms_.screen, 1, glm::value_ptr(screen));
  glUniform2f(panelUniforms_.size, hud.rect.z, hud.rect.w);
  glUniform1f(panelUniforms_.radius, radius);
  glUniform1f(panelUniforms_.fillWidth, fill * hud.rect.z);
  glUniform4fv(panelUniforms_.color, 1, glm::value_ptr(glm::clamp(hud.color, 0.0f, 1.0f)));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.drawCalls;
}

void GlRenderer::DrawLabel(const std::string& text, glm::vec2 anchor, glm::vec2 box,
                           glm::vec4 color, float fontPx, int align, bool bold,
                           glm::vec2 screen) {
  if (text.empty() || !Finite(color) || color.a <= 0.0f) return;
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
  const TextTexture* tex = text_->Get(text, fontPx, bold, align);
  if (!tex) return;
  float scale = std::isfinite(fontPx) ? std::max(fontPx, 1.0f) / float(tex->renderPx) : 1.0f;
  glm::vec2 size = glm::vec2(tex->size) * scale;
  if (box.x > 0.0f && size.x > box.x) size *= box.x / size.x;  // shrink to fit the width
  // `anchor` is the left, centre or right point of the line's vertical middle.
  const float anchorX = align < 0 ? 0.0f : align > 0 ? 1.0f : 0.5f;
  glm::vec2 corner = anchor - glm::vec2(anchorX, 0.5f) * size;
  if (scale == 1.0f) corner = glm::round(corner);  // unscaled text stays pixel-crisp
  const glm::vec4 rect(corner, size);
  glUseProgram(textProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glUniform1i(textUniforms_.texture, 0);
  glUniform4fv(textUniforms_.rect, 1, glm::value_ptr(rect));
  glUniform2fv(textUniforms_.screen, 1, glm::value_ptr(screen));
  glUniform4fv(textUniforms_.color, 1, glm::value_ptr(glm::clamp(color, 0.0f, 1.0f)));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.drawCalls;
  ++stats_.textsDrawn;
}

bool GlRenderer::ReadBackBuffer(glm::ivec2 size, std::vector<uint8_t>& rgb) {
  if (size.x <= 0 || size.y <= 0) return false;
  rgb.resize(size_t(size.x) * size_t(size.y) * 3);
#if !defined(__EMSCRIPTEN__)
  glReadBuffer(GL_BACK);
#endif
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "reading the frame failed (GL error 0x%x)", err);
    return false;
  }
  return true;
}

}  // namespace fe
