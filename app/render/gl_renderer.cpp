#include "render/gl_renderer.h"

#include "render/camera_math.h"
#include "render/gl_shaders.h"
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
#include <utility>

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

bool Finite(const glm::vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

/// Which of a shape's meshes an item gets, by what shows of it on screen from this camera.
class MeshChoice {
 public:
  MeshChoice(const CameraView& camera, glm::ivec2 size) : camera_(camera) {
    const glm::mat4 view = ViewMatrix(camera);
    eyeForward_ = glm::vec3(-view[0][2], -view[1][2], -view[2][2]);  // third row, negated
    const float fov =
        std::isfinite(camera.fovYDegrees) ? std::clamp(camera.fovYDegrees, 1.0f, 179.0f) : 60.0f;
    pxPerUnitAtOne_ = 0.5f * float(size.y) / std::tan(glm::radians(fov) * 0.5f);
  }
  /// The item's shape, and its level among the shape's meshes; `width`, `height` and `length`:
  /// the lengths of the model's x, y and z axes.
  struct Pick {
    int shape, lod;
  };
  Pick Mesh(const DrawItem& item, float width, float height, float length) const {
    const int shape = std::clamp(int(item.shape), 0, kPrimitiveCount - 1);
    const glm::vec3 y(item.model[1]), centre(item.model[3]);
    const float depth = glm::dot(centre - camera_.position, eyeForward_);
    int lod = 0;
    // A rounded box by its widest rounding: a slab seen from above shows that of its long sides.
    const float rounding = kRounding * std::max({width, height, length}) * pxPerUnitAtOne_;
    const bool plainRounded = item.shape == Primitive::RoundedBox && rounding < kRoundingBelowPx * depth;
    const bool flatForm = item.shape == Primitive::Box || item.shape == Primitive::Cylinder || plainRounded;
    const float thickness = item.shape == Primitive::Cylinder ? 2.0f * height : height;
    if (depth <= 0.0f) {
      // Behind the eye: nothing to choose.
    } else if (flatForm && thickness * pxPerUnitAtOne_ < kTopFaceBelowPx * depth &&
               y.y > 0.9f * height && camera_.position.y > centre.y) {
      lod = kTopFaceLod;  // lying flat with its top towards the eye
    } else if (item.shape == Primitive::RoundedBox) {
      lod = plainRounded ? 2 : rounding < kBevelBelowPx * depth ? 1 : 0;
    } else if (item.shape != Primitive::Box) {
      const float radius = 0.5f * std::max(width, length);
      while (lod < kShadowLod && radius * pxPerUnitAtOne_ < kLods[lod + 1].belowPx * depth) ++lod;
    }
    return {shape, lod};
  }

 private:
  const CameraView& camera_;
  glm::vec3 eyeForward_;
  float pxPerUnitAtOne_;
};

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(const std::string& fontDir, std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(fontDir, error)) return nullptr;
  return r;
}

bool GlRenderer::Init(const std::string& fontDir, std::string* error) {
  sceneProgram_ = LinkProgram(ShaderProgram::Scene, error);
  shadowProgram_ = sceneProgram_ ? LinkProgram(ShaderProgram::Shadow, error) : 0;
  panelProgram_ = shadowProgram_ ? LinkProgram(ShaderProgram::Panel, error) : 0;
  textProgram_ = panelProgram_ ? LinkProgram(ShaderProgram::Text, error) : 0;
  upscaleProgram_ = textProgram_ ? LinkProgram(ShaderProgram::Upscale, error) : 0;
  compositeProgram_ = upscaleProgram_ ? LinkProgram(ShaderProgram::UpscaleWithHud, error) : 0;
  layerProgram_ = compositeProgram_ ? LinkProgram(ShaderProgram::HudLayer, error) : 0;
  if (!layerProgram_) return false;
  upscaleUniforms_ = {glGetUniformLocation(upscaleProgram_, "uScene"), -1,
                      glGetUniformLocation(upscaleProgram_, "uScreen")};
  compositeUniforms_ = {glGetUniformLocation(compositeProgram_, "uScene"),
                        glGetUniformLocation(compositeProgram_, "uHud"),
                        glGetUniformLocation(compositeProgram_, "uScreen")};
  layerUniforms_.rect = glGetUniformLocation(layerProgram_, "uRect");
  layerUniforms_.screen = glGetUniformLocation(layerProgram_, "uScreen");
  layerUniforms_.texture = glGetUniformLocation(layerProgram_, "uLayer");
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
  // The boxes the scene is stretched over, in pixels, two triangles each; refilled every frame.
  glGenVertexArrays(1, &stretchVao_);
  glBindVertexArray(stretchVao_);
  glGenBuffers(1, &stretchVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, stretchVbo_);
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

  if (!models_.Init(error)) return false;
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
  const GLuint buffers[] = {meshVbo_, meshIbo_, instanceVbo_, quadVbo_, stretchVbo_};
  glDeleteBuffers(5, buffers);
  const GLuint arrays[] = {meshVao_, quadVao_, stretchVao_};
  glDeleteVertexArrays(3, arrays);
  glDeleteProgram(sceneProgram_);
  glDeleteProgram(shadowProgram_);
  for (ShadowMap& map : shadowMaps_) {
    if (map.fbo) glDeleteFramebuffers(1, &map.fbo);
    glDeleteTextures(1, &map.texture);
  }
  glDeleteProgram(panelProgram_);
  glDeleteProgram(textProgram_);
  glDeleteProgram(upscaleProgram_);
  glDeleteProgram(layerProgram_);
  glDeleteProgram(compositeProgram_);
  if (hudLayer_.fbo) glDeleteFramebuffers(1, &hudLayer_.fbo);
  if (hudLayer_.color) glDeleteTextures(1, &hudLayer_.color);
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
  const bool reduced = sceneSize != size && SceneTarget(sceneSize);
  DrawScene(list, viewProjection, reduced ? sceneSize : size, reduced ? sceneTarget_.fbo : 0);
  stats_.sceneSize = reduced ? sceneSize : size;
  GatherOverlays(list, viewProjection, size);
  const bool kept = UpdateHudLayer(size);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  // Where the HUD goes, in boxes that do not overlap. Stretching the scene, the boxes that no
  // label meets take the kept HUD with it; the rest get it laid over after the labels, which
  // belong under the HUD.
  hudBoxes_.clear();
  blendBoxes_.clear();
  if (kept) {
    for (const PixelBox& box : MergedBoxes(hudQuads_, size)) {
      const bool labelled = std::any_of(underQuads_.begin(), underQuads_.end(), [&](const OverlayQuad& q) {
        return BoxesMeet(QuadPixels(q, size), box);
      });
      (reduced && !labelled ? hudBoxes_ : blendBoxes_).push_back(box);
    }
  }
  if (reduced) StretchScene(size, sceneSize);

  // Labels, then the HUD over them: no depth, alpha blended.
  const glm::vec2 screen(size);
  DrawQuads(underQuads_, screen);
  if (kept) {
    DrawHudLayer(blendBoxes_);
  } else {
    DrawQuads(hudQuads_, screen);
  }
  stats_.hudFromLayer = kept;
  stats_.cachedTexts = text_->EntryCount();
  stats_.textUploads = text_->UploadCount();
}

void GlRenderer::GatherOverlays(const RenderList& list, const glm::mat4& viewProjection, glm::ivec2 size) {
  underQuads_.clear();
  hudQuads_.clear();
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
        AddPanel(plate, underQuads_);
      }
    }
    // A soft drop shadow keeps prices readable over any floor colour.
    const glm::vec4 shadow(0.0f, 0.0f, 0.0f, 0.45f * label.color.a);
    AddLabel(label.text, at + glm::vec2(2, -2), glm::vec2(0), shadow, label.fontPx, 0, Face::Bold, underQuads_);
    AddLabel(label.text, at, glm::vec2(0), label.color, label.fontPx, 0, Face::Bold, underQuads_);
  }
  // Labels placed on screen under the world's, then the HUD.
  for (const auto& [layer, out] : {std::pair{&list.labels, &underQuads_}, std::pair{&list.hud, &hudQuads_}}) {
    for (const HudItem& hud : *layer) {
      if (const auto* rect = std::get_if<HudRect>(&hud.item)) {
        AddPanel(*rect, *out);
      } else if (const auto* text = std::get_if<HudText>(&hud.item)) {
        const glm::vec2 origin(text->rect.x, text->rect.y), box(text->rect.z, text->rect.w);
        const float anchorX = text->align < 0 ? 0.0f : text->align > 0 ? 1.0f : 0.5f;
        AddLabel(text->text, origin + glm::vec2(anchorX, 0.5f) * box, box, text->color, text->fontPx, text->align,
                 text->icon ? Face::Icon : text->bold ? Face::Bold : Face::Regular, *out);
      }
    }
  }
  for (const auto* quads : {&underQuads_, &hudQuads_})
    for (const OverlayQuad& q : *quads) stats_.textsDrawn += q.texture != 0;
}

void GlRenderer::StretchScene(glm::ivec2 size, glm::ivec2 sceneSize) {
  // Every pixel is written: nothing of the default framebuffer needs clearing or loading.
  // Outside the HUD's boxes the scene alone; in them the scene with the HUD over it.
  const std::vector<PixelBox> bare = Uncovered(hudBoxes_, size);
  stretchVertices_.clear();
  for (const std::vector<PixelBox>* boxes : {&bare, &std::as_const(hudBoxes_)}) {
    for (const PixelBox& b : *boxes) {
      const float x0 = float(b.x0), y0 = float(b.y0), x1 = float(b.x1), y1 = float(b.y1);
      stretchVertices_.insert(stretchVertices_.end(), {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1});
    }
  }
  glBindVertexArray(stretchVao_);
  glBindBuffer(GL_ARRAY_BUFFER, stretchVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stretchVertices_.size() * sizeof(float)), stretchVertices_.data(),
               GL_STREAM_DRAW);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, hudLayer_.color);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTarget_.color);
  // A whole number of window pixels per scene pixel repeats each one (sharp, and cheaper to
  // sample); any other ratio blends neighbours so the pixels do not come out uneven.
  const bool whole = size.x % sceneSize.x == 0 && size.y % sceneSize.y == 0;
  const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const GLint counts[] = {GLint(bare.size() * 6), GLint(hudBoxes_.size() * 6)};
  GLint first = 0;
  for (int part = 0; part < 2; ++part) {
    if (counts[part] > 0) {
      const unsigned program = part == 0 ? upscaleProgram_ : compositeProgram_;
      const auto& uniforms = part == 0 ? upscaleUniforms_ : compositeUniforms_;
      glUseProgram(program);
      glUniform1i(uniforms.scene, 0);
      if (part == 1) glUniform1i(uniforms.hud, 1);
      glUniform2f(uniforms.screen, float(size.x), float(size.y));
      glDrawArrays(GL_TRIANGLES, first, counts[part]);
      ++stats_.drawCalls;
    }
    first += counts[part];
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// The kept picture laid over the window in `boxes`, which do not overlap (a pixel the picture
// covered twice would take its HUD twice).
void GlRenderer::DrawHudLayer(const std::vector<PixelBox>& boxes) {
  if (boxes.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the picture's colours are already times their cover
  glUseProgram(layerProgram_);
  glUniform2f(layerUniforms_.screen, float(hudLayer_.size.x), float(hudLayer_.size.y));
  glUniform1i(layerUniforms_.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, hudLayer_.color);
  glBindVertexArray(quadVao_);
  for (const PixelBox& b : boxes) {
    glUniform4f(layerUniforms_.rect, float(b.x0), float(b.y0), float(b.x1 - b.x0), float(b.y1 - b.y0));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

bool GlRenderer::HudLayerTarget(glm::ivec2 size) {
  if (hudLayer_.failed) return false;
  if (hudLayer_.fbo && hudLayer_.size == size) return true;
  if (!hudLayer_.fbo) {
    glGenFramebuffers(1, &hudLayer_.fbo);
    glGenTextures(1, &hudLayer_.color);
  }
  glBindTexture(GL_TEXTURE_2D, hudLayer_.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, hudLayer_.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hudLayer_.color, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  hudLayer_.damage.Reset();
  if (!ok) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "no HUD picture target: drawing the HUD every frame");
    hudLayer_.failed = true;
    return false;
  }
  hudLayer_.size = size;
  return true;
}

bool GlRenderer::UpdateHudLayer(glm::ivec2 size) {
  if (!HudLayerTarget(size)) return false;
  const PixelBox box = hudLayer_.damage.Update(hudQuads_, size);
  stats_.hudRedrawn = box;
  if (box.Empty()) return true;
  // The picture holds the HUD over nothing: the usual blend leaves colour × cover in rgb and the
  // cover in alpha, which DrawHudLayer then lays over the window as the HUD itself would blend.
  glBindFramebuffer(GL_FRAMEBUFFER, hudLayer_.fbo);
  glViewport(0, 0, size.x, size.y);
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  DrawQuads(hudQuads_, glm::vec2(size), &box);
  glDisable(GL_SCISSOR_TEST);
  return true;
}

// The frame's scene in steps: the sun, the items sorted into buckets (what is out of view and
// casts no shadow into it is left out), their instances in drawing order, then the shadow map,
// the eye's pass and, when maps are reused, next frame's map.
void GlRenderer::DrawScene(const RenderList& list, const glm::mat4& viewProjection,
                           glm::ivec2 size, unsigned target) {
  DrawNextShadowMap();  // last frame's casters and instances are still there
  const Sun sun = SunOf(list, size);
  BucketItems(list, viewProjection, sun, size);
  models_.Prepare(list, viewProjection, sun.shadows ? &sun.viewProjection : nullptr);
  if (buckets_.total == 0 && list.models.empty()) {
    ClearScreen(list, size, target);
    return;
  }
  PlaceInstances(list);
  SortBuckets();
  UploadInstances();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Faces turned away are dropped before the rasteriser sets them up, in both passes. The
  // unit shapes wind counter-clockwise seen from outside. The sun's view keeps that; the eye's
  // view turns the world's left-handed axes into GL's right-handed ones, so on screen the
  // faces towards the eye run clockwise.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  glm::mat4 readMatrix;
  const int readMap = ShadowMapToRead(list.camera, sun, size, &readMatrix);
  ClearScreen(list, size, target);
  glFrontFace(GL_CW);
  DrawEyePass(list, viewProjection, sun, readMap, readMatrix);

  lastShadow_.valid = false;
  if (sun.shadows && reuseShadows_) {
    // Next frame's map, into the one this frame did not read, from this frame's casters: drawn
    // once the frame is shown (DrawNextShadowMap), or else as the next frame starts.
    const CameraView& camera = list.camera;
    lastShadow_ = {true, true, 1 - readMap, sun.viewProjection, size, sun.toLight, camera.position,
                   camera.rotation, camera.fovYDegrees};
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

GlRenderer::Sun GlRenderer::SunOf(const RenderList& list, glm::ivec2 size) const {
  Sun sun;
  sun.toLight = -list.lightDirection;
  const float len = glm::length(sun.toLight);
  sun.toLight = (len > 1e-6f && std::isfinite(len)) ? sun.toLight / len : glm::vec3(0, 1, 0);
  sun.shadows = list.shadows && shadowMaps_[0].fbo != 0;
  sun.viewProjection = sun.shadows ? ShadowMatrix(list.camera, size, sun.toLight) : glm::mat4(1.0f);
  return sun;
}

void GlRenderer::BucketItems(const RenderList& list, const glm::mat4& viewProjection, const Sun& sun,
                             glm::ivec2 size) {
  // Bucket the items by mesh and by opacity without sorting: count, then place.
  const MeshChoice choose(list.camera, size);
  const ClipBox eyeBox(viewProjection), sunBox(sun.viewProjection);

  // What lies outside the view is left out, unless it casts a shadow into it: the software
  // rasteriser sets up every triangle it is given, on the game's thread.
  buckets_ = {};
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
    const bool casts = sun.shadows && opaque && !ground && sunBox.Touches(item.model, halfTall);
    if (!seen && !casts) continue;
    itemKeys_[i] = {uint8_t(!seen ? kShadowOnly : casts ? kSeenCaster : ground ? kGround : kSeenOther),
                    std::isfinite(area) ? area : 0.0f, 0};
    const MeshChoice::Pick mesh = choose.Mesh(item, width, height, length);
    itemBuckets_[i] = uint8_t(mesh.shape * kLodCount + mesh.lod + (item.color.a < 0.999f ? kMeshCount : 0));
    ++buckets_.count[itemBuckets_[i]];
  }
  for (int b = 0; b < kBucketCount; ++b) {
    buckets_.start[size_t(b)] = buckets_.total;
    buckets_.total += buckets_.count[size_t(b)];
  }
}

void GlRenderer::PlaceInstances(const RenderList& list) {
  instances_.resize(buckets_.total);
  sortKeys_.resize(buckets_.total);
  std::array<uint32_t, kBucketCount> next = buckets_.start;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (itemBuckets_[i] == 255) continue;
    const DrawItem& item = list.items[i];
    const uint32_t slot = next[itemBuckets_[i]]++;
    sortKeys_[slot] = itemKeys_[i];
    sortKeys_[slot].index = slot - buckets_.start[itemBuckets_[i]];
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
}

void GlRenderer::SortBuckets() {
  // Each opaque bucket in its groups: casters out of view, casters in view, the rest in view,
  // the ground; smallest first within a group. The shadow pass draws the first two groups, the
  // eye's pass the last three, so the ground comes last and the rasteriser's early depth test
  // skips shading the floor hidden under things.
  for (int b = 0; b < kMeshCount; ++b) {
    const uint32_t n = buckets_.count[size_t(b)];
    if (n == 0) continue;
    Instance* first = instances_.data() + buckets_.start[size_t(b)];
    SortKey* keys = sortKeys_.data() + buckets_.start[size_t(b)];
    for (uint32_t i = 0; i < n; ++i) {
      buckets_.casters[size_t(b)] += keys[i].group <= kSeenCaster;
      buckets_.shadowOnly[size_t(b)] += keys[i].group == kShadowOnly;
    }
    std::stable_sort(keys, keys + n, [](const SortKey& x, const SortKey& y) {
      return x.group != y.group ? x.group < y.group : x.area < y.area;
    });
    sorted_.resize(n);
    for (uint32_t i = 0; i < n; ++i) sorted_[i] = first[keys[i].index];
    std::copy(sorted_.begin(), sorted_.end(), first);
  }
}

void GlRenderer::UploadInstances() {
  glBindVertexArray(meshVao_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const size_t bytes = size_t(buckets_.total) * sizeof(Instance);
  if (buckets_.total > instanceCapacity_) {
    instanceCapacity_ = std::max<size_t>(buckets_.total, instanceCapacity_ * 2);
  }
  // Fresh storage each frame, so the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_ * sizeof(Instance)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());
}

// Shadow pass: the opaque items' depth as the sun sees them, over the ground the eye sees.
void GlRenderer::DrawShadowMap(int map, const glm::mat4& lightViewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowMaps_[map].fbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glFrontFace(GL_CCW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(shadowUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  for (int b = 0; b < kMeshCount; ++b) {
    if (buckets_.casters[size_t(b)] == 0) continue;
    BindInstances(buckets_.start[size_t(b)]);
    // Shadows are soft anyway: the coarsest mesh of the shape will do.
    const MeshRange& mesh = meshes_[(b / kLodCount) * kLodCount + kShadowLod];
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(mesh.firstIndex) * sizeof(uint32_t)),
                            GLsizei(buckets_.casters[size_t(b)]));
    ++stats_.drawCalls;
    stats_.shadowTriangles += int(mesh.indexCount / 3 * buckets_.casters[size_t(b)]);
  }
  const auto modelShadows = models_.DrawShadow(lightViewProjection);
  stats_.drawCalls += modelShadows.drawCalls;
  stats_.shadowTriangles += modelShadows.triangles;
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawNextShadowMap() {
  if (!lastShadow_.pending) return;
  lastShadow_.pending = false;
  glBindVertexArray(meshVao_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  DrawShadowMap(lastShadow_.map, lastShadow_.matrix);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Start the rasteriser on it now: otherwise it waits for the next frame's first pass.
  glFlush();
}

int GlRenderer::ShadowMapToRead(const CameraView& camera, const Sun& sun, glm::ivec2 size,
                                glm::mat4* matrix) {
  // A software rasteriser runs the eye's pass only once the map it reads is finished, and the
  // game's thread waits meanwhile. So, when allowed, the eye's pass reads the map drawn at the
  // end of the last frame (the shadows then trail moving things by one frame), and this frame's
  // map is drawn after the eye's pass, while the rasteriser fills the picture. A first frame, a
  // new size or light, or a camera that jumped gets a map of its own first.
  const bool reuse = sun.shadows && reuseShadows_ && lastShadow_.valid && lastShadow_.size == size &&
                     glm::length(lastShadow_.toLight - sun.toLight) < 1e-4f &&
                     glm::length(lastShadow_.eye - camera.position) < kShadowReuseMove &&
                     std::abs(glm::dot(lastShadow_.turn, camera.rotation)) > kShadowReuseTurn &&
                     lastShadow_.fovY == camera.fovYDegrees;
  int readMap = 0;
  *matrix = sun.viewProjection;
  if (reuse) {
    readMap = lastShadow_.map;
    *matrix = lastShadow_.matrix;
  } else if (sun.shadows) {
    readMap = reuseShadows_ ? 1 - lastShadow_.map : 0;
    DrawShadowMap(readMap, sun.viewProjection);
  }
  stats_.shadowsFromLastFrame = reuse;
  return readMap;
}

// The screen is cleared after the shadow pass: the software rasteriser then need not store the
// cleared frame and load it back when drawing returns to it.
void GlRenderer::ClearScreen(const RenderList& list, glm::ivec2 size, unsigned target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, size.x, size.y);
  const glm::vec4 clear = Finite(list.clearColor) ? list.clearColor : glm::vec4(0, 0, 0, 1);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::DrawEyePass(const RenderList& list, const glm::mat4& viewProjection, const Sun& sun,
                             int readMap, const glm::mat4& readMatrix) {
  glUseProgram(sceneProgram_);
  glUniformMatrix4fv(sceneUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(sceneUniforms_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(readMatrix));
  glUniform3fv(sceneUniforms_.toLight, 1, glm::value_ptr(sun.toLight));
  glUniform3fv(sceneUniforms_.eye, 1, glm::value_ptr(list.camera.position));
  glUniform1f(sceneUniforms_.shadows, sun.shadows ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowMaps_[readMap].texture);
  glUniform1i(sceneUniforms_.shadowMap, 1);
  glActiveTexture(GL_TEXTURE0);

  // The models first (all opaque), then back to the primitives' program and buffers.
  const ModelPass::Counts models = models_.DrawEye(viewProjection, readMatrix, sun.toLight, list.camera.position, sun.shadows);
  stats_.drawCalls += models.drawCalls;
  stats_.trianglesDrawn += models.triangles;
  stats_.modelsDrawn = models.items;
  glUseProgram(sceneProgram_);
  glBindVertexArray(meshVao_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);

  bool blending = false;
  int drawn = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    const uint32_t n = buckets_.count[size_t(b)] - buckets_.shadowOnly[size_t(b)];
    if (n == 0) continue;
    if (b >= kMeshCount && !blending) {  // first blended bucket
      blending = true;
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    BindInstances(buckets_.start[size_t(b)] + buckets_.shadowOnly[size_t(b)]);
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

void GlRenderer::AddPanel(const HudRect& hud, std::vector<OverlayQuad>& out) const {
  if (!Finite(hud.rect) || !Finite(hud.color) || hud.color.a <= 0.0f) return;
  if (hud.rect.z <= 0.0f || hud.rect.w <= 0.0f || !(hud.fill > 0.0f)) return;
  OverlayQuad& q = out.emplace_back();
  q.rect = hud.rect;
  q.color = glm::clamp(hud.color, 0.0f, 1.0f);
  q.radius = std::clamp(std::isfinite(hud.cornerRadius) ? hud.cornerRadius : 0.0f, 0.0f,
                        0.5f * std::min(hud.rect.z, hud.rect.w));
  q.fillWidth = std::min(hud.fill, 1.0f) * hud.rect.z;
}

void GlRenderer::AddLabel(const std::string& text, glm::vec2 anchor, glm::vec2 box, glm::vec4 color, float fontPx,
                          int align, Face face, std::vector<OverlayQuad>& out) {
  if (text.empty() || !Finite(color) || color.a <= 0.0f) return;
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
  const TextTexture* tex = text_->Get(text, fontPx, face, align);
  if (!tex) return;
  float scale = std::isfinite(fontPx) ? std::max(fontPx, 1.0f) / float(tex->renderPx) : 1.0f;
  glm::vec2 size = glm::vec2(tex->size) * scale;
  if (box.x > 0.0f && size.x > box.x) size *= box.x / size.x;  // shrink to fit the width
  // `anchor` is the left, centre or right point of the line's vertical middle.
  const float anchorX = align < 0 ? 0.0f : align > 0 ? 1.0f : 0.5f;
  glm::vec2 corner = anchor - glm::vec2(anchorX, 0.5f) * size;
  if (scale == 1.0f) corner = glm::round(corner);  // unscaled text stays pixel-crisp
  OverlayQuad& q = out.emplace_back();
  q.rect = glm::vec4(corner, size);
  q.color = glm::clamp(color, 0.0f, 1.0f);
  q.texture = tex->texture;
  q.textSerial = tex->serial;
}

void GlRenderer::DrawQuads(const std::vector<OverlayQuad>& quads, glm::vec2 screen, const PixelBox* within) {
  if (quads.empty()) return;
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao_);
  glActiveTexture(GL_TEXTURE0);
  unsigned program = 0;
  const glm::ivec2 pixels(screen);
  OverlayQuad whole;
  if (within) whole.rect = {within->x0, within->y0, within->x1 - within->x0, within->y1 - within->y0};
  for (const OverlayQuad& q : quads) {
    if (within && !QuadsMeet(q, whole, pixels)) continue;
    const unsigned wanted = q.texture ? textProgram_ : panelProgram_;
    if (wanted != program) {
      program = wanted;
      glUseProgram(program);
      glUniform2fv(q.texture ? textUniforms_.screen : panelUniforms_.screen, 1, glm::value_ptr(screen));
      if (q.texture) glUniform1i(textUniforms_.texture, 0);
    }
    if (q.texture) {
      glBindTexture(GL_TEXTURE_2D, q.texture);
      glUniform4fv(textUniforms_.rect, 1, glm::value_ptr(q.rect));
      glUniform4fv(textUniforms_.color, 1, glm::value_ptr(q.color));
    } else {
      glUniform4fv(panelUniforms_.rect, 1, glm::value_ptr(q.rect));
      glUniform2f(panelUniforms_.size, q.rect.z, q.rect.w);
      glUniform1f(panelUniforms_.radius, q.radius);
      glUniform1f(panelUniforms_.fillWidth, q.fillWidth);
      glUniform4fv(panelUniforms_.color, 1, glm::value_ptr(q.color));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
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
