#pragma once
// What the renderer draws in one frame: plain data, filled from the game's scene each frame.
//
// World axes are left-handed like the game's: x right, y up, z forward (away from a camera
// that looks from behind the shopkeeper). Screen and HUD coordinates are pixels with the
// origin at the bottom-left corner and y up, the same as pointer positions.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace fe {

/// The unit shapes every scene visual is made of, all centred on the origin:
/// Box is 1×1×1; Sphere has diameter 1; Cylinder has diameter 1 and height 2 (y −1..1);
/// Capsule has diameter 1 and total height 2 (hemisphere centres at y ±0.5);
/// RoundedBox is the 1×1×1 box with its edges rounded (radius 0.12); Cone has base diameter 1
/// and height 1 (base at y −0.5, tip at y 0.5).
enum class Primitive { Box, Sphere, Cylinder, Capsule, RoundedBox, Cone };
inline constexpr int kPrimitiveCount = 6;

/// One unit primitive placed by `model` (scale, rotation, translation) in flat `color`.
/// Colours with alpha below 1 are blended after the opaque items; alpha 0 is skipped.
struct DrawItem {
  Primitive shape = Primitive::Box;  ///< which unit shape
  glm::mat4 model{1.0f};             ///< unit shape to world
  glm::vec4 color{1.0f};             ///< linear RGBA, 0..1
  float rim = 0;                     ///< 0..1: strength of the light edge (characters)
};

/// One vertex of a model mesh, as the GPU reads it.
struct ModelVertex {
  float position[3];
  float normal[3];
  std::uint8_t color[4];    ///< RGBA
  std::uint8_t joints[4];   ///< the mesh's joint numbers
  std::uint8_t weights[4];  ///< of those joints, summing to 255
  float tint;               ///< 1: takes the item's colour (times its own)
  float uv[2];              ///< where it reads the mesh's picture (0,0 its top-left)
  float textured;           ///< 1: its colour is multiplied by the picture
};

/// A mesh's picture: RGBA rows from the top; none (0×0) draws as white.
struct ModelTexture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

/// A model's triangles, handed to the renderer once and kept on the GPU while items use it.
struct ModelMesh {
  std::vector<ModelVertex> vertices;
  std::vector<std::uint32_t> indices;
  ModelTexture texture;                        ///< uploaded with the triangles
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  ///< at rest, for culling
  float boundsSpare = 0;                       ///< how far a pose may reach past them
};

/// A model placed by `model`, posed by `jointCount` matrices from `firstJoint` in the list's
/// `joints` (none: at rest), its tinted parts in `tint`.
struct ModelItem {
  std::shared_ptr<const ModelMesh> mesh;
  glm::mat4 model{1.0f};
  glm::vec4 tint{1.0f};
  float rim = 0;
  std::uint32_t firstJoint = 0;
  std::uint32_t jointCount = 0;
};

/// The eye: looks along rotation * (0,0,1), with rotation * (0,1,0) up on screen.
struct CameraView {
  glm::vec3 position{0.0f};                    ///< world position
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation (w, x, y, z)
  float fovYDegrees = 60;                      ///< vertical field of view
  float nearZ = 0.3f;                          ///< near clip distance
  float farZ = 500;                            ///< far clip distance
};

/// A HUD panel with rounded corners, filled from its left edge by `fill`.
struct HudRect {
  glm::vec4 rect{0.0f};     ///< x, y, width, height in pixels (origin bottom-left)
  glm::vec4 color{1.0f};    ///< RGBA, 0..1
  float fill = 1;           ///< horizontal fill amount 0..1 (progress bars)
  float cornerRadius = 8;   ///< pixels; clamped to half the shorter side
};

/// A HUD label laid out in `rect`: centred vertically, aligned horizontally by `align`.
/// Text wider than a non-zero rect width is scaled down to fit. '\n' starts a new line.
struct HudText {
  std::string text;         ///< UTF-8
  glm::vec4 rect{0.0f};     ///< x, y, width, height in pixels (origin bottom-left)
  glm::vec4 color{1.0f};    ///< RGBA, 0..1
  float fontPx = 32;        ///< font size in pixels
  int align = 0;            ///< -1 left, 0 centre, 1 right
  bool bold = false;        ///< DejaVuSans-Bold instead of DejaVuSans
  bool icon = false;        ///< `text` holds code points of the icon font, drawn in it
};

/// One HUD element; the HUD is drawn in list order, later items on top.
struct HudItem {
  std::variant<HudRect, HudText> item;
};

/// A label drawn over the scene, centred on the screen projection of a world point
/// (prices above unlock tiles), bold with a soft shadow. Hidden while the point is behind
/// the camera.
struct WorldText {
  std::string text;         ///< UTF-8
  glm::vec3 position{0.0f}; ///< world point
  glm::vec4 color{1.0f};    ///< RGBA, 0..1
  float fontPx = 28;        ///< font size in pixels
  glm::vec2 screenOffset{0.0f};  ///< pixels added after projecting (rising labels)
  glm::vec4 backing{0.0f};  ///< a rounded plate behind the text when alpha > 0
  glm::vec4 outline{0.0f};  ///< when alpha > 0: an outline of this colour instead of the shadow
  bool coin = false;        ///< a coin sign before the text (prices)
  std::string icon{};       ///< icon font code points drawn after the text (what a price opens)
};

/// Everything one frame shows: scene items, then world texts and placed labels, then the HUD.
struct RenderList {
  CameraView camera;                          ///< the eye
  glm::vec3 lightDirection{-0.3f, -1, 0.2f};  ///< direction the sunlight travels (world)
  bool shadows = true;                        ///< cast the sun's shadows
  glm::vec4 clearColor{0.53f, 0.74f, 0.86f, 1.0f};  ///< background
  std::vector<DrawItem> items;                ///< scene primitives
  std::vector<ModelItem> models;              ///< scene models
  std::vector<glm::mat4> joints;              ///< the models' joint matrices
  std::vector<WorldText> worldTexts;          ///< labels over the scene, placed by the renderer
  std::vector<HudItem> labels;                ///< labels already placed on screen, under the HUD
  std::vector<HudItem> hud;                   ///< HUD, in drawing order
};

}  // namespace fe
