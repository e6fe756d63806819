#pragma once
// The OpenGL 3.3 core renderer behind fe::Window: instanced flat-coloured primitives with a
// sun (soft shadows from a shadow map), a sky light and a light edge on characters, then world
// labels, then the HUD. Needs its GL context current.
//
// The scene may be drawn at a fraction of the drawable's size into a target of its own and
// stretched over the window before the labels and HUD go on at full size: a software
// rasteriser spends nearly all of a frame shading pixels, and text stays crisp. The HUD is
// kept as a picture between frames (hud_layer.h) and goes on with that stretch where no label
// lies under it.

#include "render/hud_layer.h"
#include "render/model_pass.h"
#include "render/render_list.h"
#include "render/text_cache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fe {


/// Counters of the last drawn frame.
struct RenderStats {
  int drawCalls = 0;            ///< GL draw calls issued
  int itemsDrawn = 0;           ///< scene primitives drawn in the eye's pass (not those out of view)
  int modelsDrawn = 0;          ///< scene models drawn in the eye's pass
  int trianglesDrawn = 0;       ///< triangles the eye's pass handed to GL (before back faces are dropped)
  int shadowTriangles = 0;      ///< triangles the shadow pass handed to GL
  int textsDrawn = 0;           ///< world and HUD labels drawn
  size_t cachedTexts = 0;       ///< label textures held by the cache
  uint64_t textUploads = 0;     ///< label textures made since start
  glm::ivec2 sceneSize{0};      ///< pixels the scene was drawn at (the drawable's or fewer)
  bool shadowsFromLastFrame = false;  ///< the eye's pass read the shadow map made last frame
  bool hudFromLayer = false;    ///< the HUD came from its kept picture (HudDamage), not drawn afresh
  PixelBox hudRedrawn;          ///< the pixels of that picture redrawn this frame
};

class GlRenderer {
 public:
  /// Builds shaders, meshes and the text cache; nullptr and `error` on failure.
  static std::unique_ptr<GlRenderer> Create(const std::string& fontDir, std::string* error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Draws `list` into the default framebuffer of `size` pixels, the scene at `sceneScale`
  /// (0.1..1) of that size in each direction.
  void Draw(const RenderList& list, glm::ivec2 size, float sceneScale = 1.0f);
  /// Lets the eye's pass read the shadow map drawn at the end of the previous frame while the
  /// camera moves little, so a software rasteriser fills the picture while this frame's map
  /// is set up. Off by default: shadows then always come from the frame's own items.
  void SetReuseShadows(bool on) { reuseShadows_ = on; }
  /// With reused shadows: draws the map the next frame reads, from the casters of the frame just
  /// drawn, so that a software rasteriser fills it while the game waits for its next frame
  /// rather than within one. Call after presenting; Draw does it first when it was not called.
  void DrawNextShadowMap();
  /// Reads the back buffer as tightly packed RGB rows, bottom row first.
  bool ReadBackBuffer(glm::ivec2 size, std::vector<uint8_t>& rgb);
  /// Counters of the last frame.
  const RenderStats& Stats() const { return stats_; }

 private:
  struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float rim;
  };
  struct MeshRange {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };
  static constexpr int kShapeCount = kPrimitiveCount;
  static constexpr int kShadowSize = 1024;  // shadow map texels a side
  static constexpr int kLodCount = 5;  // meshes per shape: four fine to coarse, then the top face
  static constexpr int kMeshCount = kShapeCount * kLodCount;
  static constexpr int kBucketCount = kMeshCount * 2;  // opaque, then blended

  GlRenderer() = default;
  bool Init(const std::string& fontDir, std::string* error);
  void BindInstances(uint32_t first);
  void DrawScene(const RenderList& list, const glm::mat4& viewProjection, glm::ivec2 size,
                 unsigned target);
  /// The sun of a frame: the way to it, and its view-projection when shadows are drawn.
  struct Sun {
    glm::vec3 toLight{0, 1, 0};
    bool shadows = false;
    glm::mat4 viewProjection{1.0f};
  };
  Sun SunOf(const RenderList& list, glm::ivec2 size) const;
  // The steps of DrawScene, in their order.
  void BucketItems(const RenderList& list, const glm::mat4& viewProjection, const Sun& sun, glm::ivec2 size);
  void PlaceInstances(const RenderList& list);
  void SortBuckets();
  void UploadInstances();
  /// Draws the map this frame's eye pass reads, unless last frame's will do; that map's number.
  int ShadowMapToRead(const CameraView& camera, const Sun& sun, glm::ivec2 size, glm::mat4* matrix);
  void DrawShadowMap(int map, const glm::mat4& lightViewProjection);
  void ClearScreen(const RenderList& list, glm::ivec2 size, unsigned target);
  void DrawEyePass(const RenderList& list, const glm::mat4& viewProjection, const Sun& sun, int readMap,
                   const glm::mat4& readMatrix);
  /// The scene target at `size`, (re)made when the size changes; false if it cannot be made.
  bool SceneTarget(glm::ivec2 size);
  // The 2D layers: world labels, placed labels and the HUD as quads, then drawn.
  void GatherOverlays(const RenderList& list, const glm::mat4& viewProjection, glm::ivec2 size);
  void AddPanel(const HudRect& rect, std::vector<OverlayQuad>& out) const;
  void AddLabel(const std::string& text, glm::vec2 anchor, glm::vec2 box, glm::vec4 color, float fontPx,
                int align, Face face, std::vector<OverlayQuad>& out);
  /// Draws `quads` blended into the bound framebuffer; with `within`, only those meeting it.
  void DrawQuads(const std::vector<OverlayQuad>& quads, glm::vec2 screen, const PixelBox* within = nullptr);
  /// Stretches the scene target over the window, with the kept HUD in hudBoxes_.
  void StretchScene(glm::ivec2 size, glm::ivec2 sceneSize);
  /// Lays the kept HUD picture over the bound framebuffer in `boxes`.
  void DrawHudLayer(const std::vector<PixelBox>& boxes);
  /// The HUD picture at `size`, (re)made when the size changes; false if it cannot be made.
  bool HudLayerTarget(glm::ivec2 size);
  /// Brings the HUD picture up to this frame's HUD; false when there is none to use.
  bool UpdateHudLayer(glm::ivec2 size);

  unsigned sceneProgram_ = 0, shadowProgram_ = 0, panelProgram_ = 0, textProgram_ = 0;
  struct ShadowMap {
    unsigned fbo = 0, texture = 0;
  };
  ShadowMap shadowMaps_[2];
  bool reuseShadows_ = false;
  struct {
    bool valid = false;    // `map` holds the casters of the last frame, drawn for reuse
    bool pending = false;  // ... once DrawNextShadowMap has drawn it
    int map = 0;
    glm::mat4 matrix{1.0f};
    glm::ivec2 size{0};
    glm::vec3 toLight{0.0f}, eye{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    float fovY = 0;
  } lastShadow_;
  unsigned upscaleProgram_ = 0;
  struct {
    unsigned fbo = 0, color = 0, depth = 0;
    glm::ivec2 size{0};
    bool failed = false;  // could not be made: the scene is drawn at full size
  } sceneTarget_;
  unsigned meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0, instanceVbo_ = 0;
  unsigned quadVao_ = 0, quadVbo_ = 0;
  size_t instanceCapacity_ = 0;
  MeshRange meshes_[kMeshCount];
  struct {
    int viewProjection = -1, toLight = -1, lightViewProjection = -1, eye = -1, shadows = -1, shadowMap = -1;
  } sceneUniforms_;
  struct {
    int viewProjection = -1;
  } shadowUniforms_;
  struct {
    int rect = -1, screen = -1, size = -1, radius = -1, fillWidth = -1, color = -1;
  } panelUniforms_;
  struct {
    int rect = -1, screen = -1, color = -1, texture = -1;
  } textUniforms_;
  unsigned compositeProgram_ = 0;  // the stretch with the HUD over it
  struct StretchUniforms {
    int scene = -1, hud = -1, screen = -1;
  } upscaleUniforms_, compositeUniforms_;
  unsigned stretchVao_ = 0, stretchVbo_ = 0;
  std::vector<float> stretchVertices_;
  unsigned layerProgram_ = 0;
  struct {
    int rect = -1, screen = -1, texture = -1;
  } layerUniforms_;
  struct {
    unsigned fbo = 0, color = 0;
    glm::ivec2 size{0};
    bool failed = false;  // could not be made: the HUD is drawn every frame
    HudDamage damage;
  } hudLayer_;
  std::vector<OverlayQuad> underQuads_;  // this frame's world and placed labels
  std::vector<OverlayQuad> hudQuads_;    // this frame's HUD
  std::vector<PixelBox> hudBoxes_;       // where the HUD goes on with the stretch of the scene
  std::vector<PixelBox> blendBoxes_;     // ... and where it is laid over after the labels
  std::vector<Instance> instances_;
  /// This frame's instances by bucket (mesh, then opaque or blended): each bucket's from `start`
  /// in `instances_`, `count` of them, the shadow casters first and, of those, the ones only
  /// casting (out of view) first of all.
  struct {
    std::array<uint32_t, kBucketCount> count{}, start{}, casters{}, shadowOnly{};
    uint32_t total = 0;
  } buckets_;
  std::vector<uint8_t> itemBuckets_;  // per list item, 255: not drawn
  struct SortKey {
    uint8_t group;   // see the groups in gl_renderer.cpp
    float area;      // across x and z
    uint32_t index;  // the instance's place in its bucket before sorting
  };
  std::vector<SortKey> itemKeys_;  // per list item
  std::vector<SortKey> sortKeys_;  // per instance, each bucket's ordered by group, then small first
  std::vector<Instance> sorted_;
  std::unique_ptr<TextCache> text_;
  ModelPass models_;
  RenderStats stats_;
};

}  // namespace fe
