#include "render/gl_renderer.h"

#include "render/camera_math.h"
#include "render/primitive_mesh.h"
#include "render/text_cache.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace fe {
namespace {

// Round shapes come in three meshes by their radius on screen: software GL spends most of a
// busy frame setting up triangles, and goods on shelves are only a few pixels wide.
struct Lod {
  int segments;
  float belowPx;  // used when the projected radius is under this
};
constexpr Lod kLods[] = {{20, 1e30f}, {10, 22}, {6, 9}};
static_assert(std::size(kLods) == 3, "kLodCount in the header");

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
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vColor = iColor;
}
)";

// Sun plus a sky/ground ambient: faces turned away from the sun keep their colour readable.
constexpr const char* kSceneFs = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uToLight;
out vec4 fragColor;
void main() {
  float len = length(vNormal);
  vec3 n = len > 1e-8 ? vNormal / len : vec3(0.0, 1.0, 0.0);
  float sun = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(vec3(0.34, 0.33, 0.38), vec3(0.52, 0.54, 0.60), 0.5 + 0.5 * n.y);
  vec3 lit = vColor.rgb * (ambient + vec3(0.47, 0.45, 0.41) * sun);
  fragColor = vec4(min(lit, vec3(1.0)), vColor.a);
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
    es.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;");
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

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(const std::string& fontDir, std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(fontDir, error)) return nullptr;
  return r;
}

bool GlRenderer::Init(const std::string& fontDir, std::string* error) {
  sceneProgram_ = Link(kSceneVs, kSceneFs, error);
  panelProgram_ = sceneProgram_ ? Link(kHudVs, kPanelFs, error) : 0;
  textProgram_ = panelProgram_ ? Link(kHudVs, kTextFs, error) : 0;
  if (!textProgram_) return false;
  sceneUniforms_.viewProjection = glGetUniformLocation(sceneProgram_, "uViewProjection");
  sceneUniforms_.toLight = glGetUniformLocation(sceneProgram_, "uToLight");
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
    const Mesh mesh = BuildPrimitiveMesh(Primitive(m / kLodCount), kLods[m % kLodCount].segments);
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
  for (GLuint loc = 2; loc <= 9; ++loc) {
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
  glDeleteProgram(panelProgram_);
  glDeleteProgram(textProgram_);
}

void GlRenderer::Draw(const RenderList& list, glm::ivec2 size) {
  stats_ = {};
  text_->NextFrame();
  size = glm::max(size, glm::ivec2(1));
  glViewport(0, 0, size.x, size.y);
  const glm::vec4 clear = Finite(list.clearColor) ? list.clearColor : glm::vec4(0, 0, 0, 1);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const glm::mat4 viewProjection = ViewProjection(list.camera, size);
  DrawScene(list, viewProjection, size);

  // Labels and HUD: no depth, alpha blended, in pixel space.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao_);
  const glm::vec2 screen(size);
  for (const WorldText& label : list.worldTexts) {
    glm::vec2 at;
    if (!WorldToScreen(viewProjection, label.position, size, &at)) continue;
    if (at.x < -screen.x || at.x > 2 * screen.x || at.y < -screen.y || at.y > 2 * screen.y)
      continue;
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
                           glm::ivec2 size) {
  // Bucket the items by mesh and by opacity without sorting: count, then place.
  const CameraView& camera = list.camera;
  const glm::mat4 view = ViewMatrix(camera);
  const glm::vec3 eyeForward(-view[0][2], -view[1][2], -view[2][2]);  // third row, negated
  const float fov =
      std::isfinite(camera.fovYDegrees) ? std::clamp(camera.fovYDegrees, 1.0f, 179.0f) : 60.0f;
  const float pxPerUnitAtOne = 0.5f * float(size.y) / std::tan(glm::radians(fov) * 0.5f);
  auto bucketOf = [&](const DrawItem& item) {
    const int shape = std::clamp(int(item.shape), 0, kShapeCount - 1);
    int lod = 0;
    if (item.shape != Primitive::Box) {
      const float radius = 0.5f * std::max(glm::length(glm::vec3(item.model[0])),
                                           glm::length(glm::vec3(item.model[2])));
      const float depth = glm::dot(glm::vec3(item.model[3]) - camera.position, eyeForward);
      while (depth > 0.0f && lod + 1 < kLodCount &&
             radius * pxPerUnitAtOne < kLods[lod + 1].belowPx * depth) {
        ++lod;
      }
    }
    return shape * kLodCount + lod + (item.color.a < 0.999f ? kMeshCount : 0);
  };
  std::array<uint32_t, kBucketCount> count{}, start{};
  itemBuckets_.resize(list.items.size());
  for (size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    itemBuckets_[i] = item.color.a > 0.0f ? uint8_t(bucketOf(item)) : uint8_t(255);
    if (itemBuckets_[i] != 255) ++count[itemBuckets_[i]];
  }
  uint32_t total = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    start[size_t(b)] = total;
    total += count[size_t(b)];
  }
  if (total == 0) return;
  instances_.resize(total);
  std::array<uint32_t, kBucketCount> next = start;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (itemBuckets_[i] == 255) continue;
    const DrawItem& item = list.items[i];
    Instance& inst = instances_[next[itemBuckets_[i]]++];
    std::memcpy(inst.model, glm::value_ptr(item.model), sizeof inst.model);
    const glm::mat3 normal = NormalMatrix(item.model);
    std::memcpy(inst.normal, glm::value_ptr(normal), sizeof inst.normal);
    const glm::vec4 color = glm::clamp(item.color, 0.0f, 1.0f);
    std::memcpy(inst.color, glm::value_ptr(color), sizeof inst.color);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);  // mirrored or flattened models stay visible
  glUseProgram(sceneProgram_);
  glUniformMatrix4fv(sceneUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glm::vec3 toLight = -list.lightDirection;
  const float len = glm::length(toLight);
  toLight = (len > 1e-6f && std::isfinite(len)) ? toLight / len : glm::vec3(0, 1, 0);
  glUniform3fv(sceneUniforms_.toLight, 1, glm::value_ptr(toLight));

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

  bool blending = false;
  for (int b = 0; b < kBucketCount; ++b) {
    if (count[size_t(b)] == 0) continue;
    if (b >= kMeshCount && !blending) {  // first blended bucket
      blending = true;
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    const size_t base = size_t(start[size_t(b)]) * sizeof(Instance);
    for (GLuint col = 0; col < 4; ++col) {
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, model) +
                                                    col * 4 * sizeof(float)));
    }
    for (GLuint col = 0; col < 3; ++col) {
      glVertexAttribPointer(6 + col, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, normal) +
                                                    col * 3 * sizeof(float)));
    }
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    const MeshRange& mesh = meshes_[b % kMeshCount];
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(mesh.firstIndex) * sizeof(uint32_t)),
                            GLsizei(count[size_t(b)]));
    ++stats_.drawCalls;
  }
  stats_.itemsDrawn = int(total);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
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
