// The desktop renderer drawn offscreen: pixels of saved screenshots, camera handedness,
// unit meshes, the label cache and the window's pointer and key events.

#include "app_test_support.h"
#include "render/camera_math.h"
#include "render/icon_glyphs.h"
#include "render/primitive_mesh.h"
#include "render/text_cache.h"
#include "render/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace fe {
namespace {

// EmptyList clears to this colour, so a pixel Near it is one where nothing was drawn. Its vector
// length is about 1.25, far above the 0.4 under which the tests count a pixel as dark ink.
constexpr glm::vec4 kSky{0.53f, 0.74f, 0.86f, 1.0f};

// A decoded screenshot: three bytes per pixel, rows packed without padding, top row first as
// stb_image delivers them. It stays 0x0 with no bytes when the save fails, and At does no bounds
// check, so tests assert the width before they read pixels.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  /// Colour at pixel (x, y), origin bottom-left like the HUD, 0..1.
  glm::vec3 At(int x, int y) const {
    // The file's first row is the top one, so y is turned over: in a 540x960 picture At(0, 0)
    // reads row 959, at byte 959 * 540 * 3 = 1553580. The size_t casts come first, so the products
    // are formed in that type and not in int.
    const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3;
    return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
  }
};

// Each channel has to be within the tolerance by itself. The default 0.03 is between 7 and 8 steps
// of a 0..255 channel, which leaves room for rounding and blending but not for a different colour.
bool Near(glm::vec3 a, glm::vec3 b, float tolerance = 0.03f) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

// Sets the position and leaves rotation and lens at CameraView's defaults. The tests count on that
// default looking along +z with +x to the right, which puts the world origin five units ahead, at
// the centre pixel.
CameraView LookingForward() {
  CameraView camera;
  camera.position = {0, 0, -5};
  return camera;
}

// Scales first and then moves, so `at` is not affected by the scale and ends up in the matrix's
// fourth column. Tests move an item later by writing model[3]. A negative scale component gives a
// mirrored shape.
DrawItem Item(Primitive shape, glm::vec3 at, glm::vec3 scale, glm::vec4 color) {
  return {shape, glm::scale(glm::translate(glm::mat4(1.0f), at), scale), color};
}

// The window is opened once for the suite, so what a test sets on it is still set in the next one.
// SetUp puts back the shadow reuse and the size but not the scene scale, so a test that changes
// the scale has to call SetSceneScale(0) before it ends.
class RenderTest : public app_test::SharedWindowSuite<RenderTest> {
 protected:
  static void SetUpTestSuite() { OpenWindow("render test", 540, 960); }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so the tests may use
    // window_ without checking it.
    if (!window_) GTEST_SKIP() << "no window";
    // Each picture shows its own list's shadows; the reuse of last frame's map has its test.
    window_->SetReuseShadows(false);
    // The tests name pixels of a 540x960 picture, so a window left at another size is put back
    // first. Polling once here takes in events the resize has queued, so that they don't turn up
    // in a test that counts events.
    if (window_->Size() != glm::ivec2(540, 960)) {
      window_->SetWindowSize(540, 960);
      InputEvents events;
      window_->PollEvents(events);
    }
  }

  // Draws one frame, saves it as PNG and reads the file back.
  Image Shot(const RenderList& list, const char* name) {
    // The order matters: SaveScreenshot works on a frame that is drawn but not yet presented and
    // returns false after Present. Present is called even when saving failed, so the frame is
    // finished either way.
    window_->Draw(list);
    const std::string path = ::testing::TempDir() + name;
    const bool saved = window_->SaveScreenshot(path);
    window_->Present();
    Image image;
    // gtest's ASSERT macros return without a value and can't be used in a function that returns an
    // Image. The failure is recorded with EXPECT and an empty picture goes back, which the
    // caller's check of the width then stops on.
    EXPECT_TRUE(saved) << path;
    if (!saved) return image;
    int comp = 0;
    // The final 3 makes stb_image convert to RGB whatever the file holds. `comp` receives the
    // file's own channel count, so it must not be used to work out the size of the data.
    uint8_t* data = stbi_load(path.c_str(), &image.w, &image.h, &comp, 3);
    EXPECT_NE(data, nullptr) << path;
    if (data) {
      image.rgb.assign(data, data + size_t(image.w) * size_t(image.h) * 3);
      stbi_image_free(data);
    }
    return image;
  }

  // The base of the test scenes: camera and clear colour are set, everything else keeps
  // RenderList's defaults. Tests that need shadows off or another camera change the returned copy.
  static RenderList EmptyList() {
    RenderList list;
    list.camera = LookingForward();
    list.clearColor = kSky;
    return list;
  }

  // Looking straight down from 12 units on a grey floor `floorSize` across; the sun comes in
  // at 45 degrees from +x, so what stands casts towards -x.
  static constexpr glm::vec4 kGrey{0.6f, 0.6f, 0.6f, 1};
  // The floor is items[0], so a caster pushed next is items[1], the index the shadow tests write
  // to. The box is 0.1 thick and centred at y -0.05, which puts its top at y 0. The quarter turn
  // about x makes +z point up in the picture while +x stays right. With this light a point at
  // height h casts its shadow h units towards -x.
  static RenderList SunlitFloor(float floorSize) {
    RenderList list = EmptyList();
    list.camera.position = {0, 12, 0};
    list.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    list.lightDirection = {-1, -1, 0};
    list.items.push_back(Item(Primitive::Box, {0, -0.05f, 0}, {floorSize, 0.1f, floorSize}, kGrey));
    return list;
  }

  // The colour `shot` (of the 540x960 window) shows where `world` lands.
  static glm::vec3 Seen(const Image& shot, const RenderList& list, glm::vec3 world) {
    glm::vec2 p;
    EXPECT_TRUE(WorldToScreen(ViewProjection(list.camera, {540, 960}), world, {540, 960}, &p));
    const bool inside = p.x >= 0 && p.x < float(shot.w) && p.y >= 0 && p.y < float(shot.h);
    EXPECT_TRUE(inside) << "(" << world.x << ", " << world.y << ", " << world.z << ") is out of the picture";
    // At would read out of bounds for a point outside the picture. The -1 returned instead is no
    // possible colour, and the failed EXPECT above says which point was wrong.
    return inside ? shot.At(int(p.x), int(p.y)) : glm::vec3(-1.0f);
  }

};

// Puts one item of each kind in a single frame and looks for each in the saved picture. Lit shapes
// are checked by the ratio of their channels, since light changes their brightness, while HUD
// panels are compared with their exact colour.
TEST_F(RenderTest, ScreenshotShowsTheBoxTheHudAndTheLabels) {
  RenderList list = EmptyList();
  list.items.push_back(Item(Primitive::Box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.1f, 0.1f, 1}));
  // World +x must land on the right of the screen when the camera looks along +z.
  list.items.push_back(Item(Primitive::Sphere, {1.6f, 0, 0}, {0.6f, 0.6f, 0.6f}, {0.1f, 0.8f, 0.2f, 1}));
  list.worldTexts.push_back({"120", {0, 1.4f, 0}, {1, 1, 1, 1}, 40});
  list.hud.push_back({HudRect{{20, 20, 200, 80}, {0.2f, 0.3f, 0.9f, 1}, 1, 12}});
  list.hud.push_back({HudText{"$ 1250", {140, 860, 260, 80}, {0.1f, 0.1f, 0.1f, 1}, 48, 0, true}});

  const Image shot = Shot(list, "render_shot.png");
  ASSERT_EQ(shot.w, 540);
  ASSERT_EQ(shot.h, 960);

  // The camera's axis passes through the box's centre, so the middle pixel shows the box.
  const glm::vec3 box = shot.At(270, 480);
  EXPECT_GT(box.r, 0.35f);
  EXPECT_GT(box.r, 2.5f * box.g);
  EXPECT_GT(box.r, 2.5f * box.b);

  // The green sphere sits to the right of the box, not to the left.
  auto greenish = [](glm::vec3 c) { return c.g > 0.3f && c.g > 1.5f * c.r; };
  // Scans the row through the sphere's centre and counts green on either side of the middle
  // column. The sphere covers x 1.3 to 1.9 in the world and the box ends at 0.75, so a mirrored
  // camera would move the whole count to leftGreen.
  int rightGreen = 0, leftGreen = 0;
  for (int x = 0; x < 540; ++x) {
    if (greenish(shot.At(x, 480))) (x > 270 ? rightGreen : leftGreen)++;
  }
  EXPECT_GT(rightGreen, 10);
  EXPECT_EQ(leftGreen, 0);

  // The panel covers x 20 to 220 and y 20 to 100, so (120, 60) is its centre. Pixel (21, 21) is
  // inside the rectangle but about 15 px from the corner circle's centre at (32, 32); with a
  // radius of 12 the corner is cut away there and the sky shows.
  EXPECT_TRUE(Near(shot.At(120, 60), {0.2f, 0.3f, 0.9f})) << shot.At(120, 60).b;
  EXPECT_TRUE(Near(shot.At(21, 21), glm::vec3(kSky), 0.08f)) << "rounded corner";
  EXPECT_TRUE(Near(shot.At(5, 950), glm::vec3(kSky)));

  // Dark glyph pixels inside the money label's rect, and nothing dark outside it.
  int dark = 0;
  for (int y = 860; y < 940; ++y) {
    for (int x = 140; x < 400; ++x) dark += glm::length(shot.At(x, y)) < 0.4f;
  }
  EXPECT_GT(dark, 100);
  EXPECT_TRUE(Near(shot.At(60, 900), glm::vec3(kSky)));

  // The white price label above the box.
  glm::ivec2 at;
  glm::vec2 screen;
  ASSERT_TRUE(WorldToScreen(ViewProjection(list.camera, {540, 960}), {0, 1.4f, 0}, {540, 960},
                            &screen));
  // The label is looked for round its projected anchor, 40 px to each side and 15 up and down. The
  // 0.95 limit on each channel keeps out the sky, whose brightest channel is 0.86.
  at = glm::ivec2(screen);
  int white = 0;
  for (int y = at.y - 15; y < at.y + 15; ++y) {
    for (int x = at.x - 40; x < at.x + 40; ++x) white += glm::all(glm::greaterThan(shot.At(x, y), glm::vec3(0.95f)));
  }
  EXPECT_GT(white, 30);
}

// Compares mirrored spots so that just one thing differs between them: the floor 2.5 units to
// either side of the pillar, and two equal spheres at z 3 and -3 of which one has a rim.
TEST_F(RenderTest, TheSunShadesTheFloorBehindACasterAndTheLightEdgeBrightensCharacters) {
  RenderList list = SunlitFloor(20);
  const glm::vec4 grey = kGrey;
  list.items.push_back(Item(Primitive::Box, {0, 2, 0}, {1, 4, 1}, grey));  // casts towards -x
  DrawItem plain = Item(Primitive::Sphere, {2, 0.75f, 3}, {1.5f, 1.5f, 1.5f}, grey);
  DrawItem edged = Item(Primitive::Sphere, {2, 0.75f, -3}, {1.5f, 1.5f, 1.5f}, grey);
  edged.rim = 1;
  list.items.push_back(plain);
  list.items.push_back(edged);
  const glm::ivec2 size{540, 960};
  const Image shot = Shot(list, "render_light.png");
  ASSERT_EQ(shot.w, size.x);
  auto at = [&](glm::vec3 world) { return Seen(shot, list, world); };

  // The pillar is 4 high, so its shadow runs from its foot to about x -4.5 and the point at -2.5
  // lies well inside. The point at +2.5 is equally far from the view's centre on the sunny side.
  const glm::vec3 shaded = at({-2.5f, 0, 0}), lit = at({2.5f, 0, 0});
  EXPECT_LT(shaded.r, 0.8f * lit.r) << shaded.r << " vs " << lit.r;
  EXPECT_GT(shaded.r, 0.2f) << "the sky light keeps shadowed floor from going black";

  // The same scene without shadows: the spot that was dark must now match the lit one, which shows
  // that the shadow made the difference and not the pillar or the angle of view.
  list.shadows = false;
  const Image unshadowed = Shot(list, "render_light_off.png");
  EXPECT_TRUE(Near(Seen(unshadowed, list, {-2.5f, 0, 0}), lit, 0.02f));

  // Near the outline (seen from above) the edged sphere is clearly lighter than the plain one.
  const glm::vec3 plainEdge = at({2, 0.75f, 3 + 0.7f}), edgedEdge = at({2, 0.75f, -3 - 0.7f});
  // The sample is 0.7 from the centre of a sphere of radius 0.75, at the height of its middle, so
  // the surface there is nearly edge-on to the eye above.
  EXPECT_GT(edgedEdge.r, plainEdge.r + 0.1f) << edgedEdge.r << " vs " << plainEdge.r;
  // The middle of a sphere faces the eye: no edge light there.
  EXPECT_TRUE(Near(at({2, 1.5f, 3}), at({2, 1.5f, -3}), 0.03f));
}

// A flat square model 2 across lying on the floor, facing up from both sides, in grey vertex
// colour; with `picture`, its left half (x < 0) reads the picture's left column, its right half
// the right one.
std::shared_ptr<ModelMesh> FloorSquare(std::vector<std::uint8_t> picture, int pictureWidth, float tint) {
  auto mesh = std::make_shared<ModelMesh>();
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    // The height of 0.02 keeps the square off the floor's top at y 0, where the two would fight
    // for the same depth. Texture coordinates run from 0 to 1 as x and z run from -1 to 1. The
    // last value is 1 just for a mesh with a picture, and `tint` says how far the item's tint
    // applies to the vertex.
    ModelVertex v{{c[0], 0.02f, c[1]}, {0, 1, 0}, {204, 204, 204, 255}, {0, 0, 0, 0}, {255, 0, 0, 0}, tint,
                  {(c[0] + 1) / 2, (c[1] + 1) / 2}, picture.empty() ? 0.0f : 1.0f};
    mesh->vertices.push_back(v);
  }
  // Both triangles are listed twice, once in each winding, so the square shows whichever side the
  // renderer culls.
  mesh->indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  mesh->boundsMin = {-1, 0, -1};
  mesh->boundsMax = {1, 0.05f, 1};
  // Four bytes a texel: 8 bytes at width 2 make a height of 8 / 4 / 2 = 1. The division is reached
  // only with a picture, so a width of 0 is allowed for a mesh without one.
  if (!picture.empty()) mesh->texture = {pictureWidth, int(picture.size() / 4 / std::size_t(pictureWidth)), picture};
  return mesh;
}

TEST_F(RenderTest, AModelIsColouredByItsPictureTimesItsVertexColourAndTint) {
  RenderList list = SunlitFloor(20);
  list.shadows = false;
  // Two texels: orange on the left, white on the right.
  const std::vector<std::uint8_t> picture = {255, 128, 0, 255, 255, 255, 255, 255};
  const auto plain = FloorSquare({}, 0, 0);
  const auto pictured = FloorSquare(picture, 2, 0);
  const auto tinted = FloorSquare(picture, 2, 1);
  // Captures `list` by reference and adds one item to it. The reference from emplace_back is used
  // at once and not kept, since the next call may move the vector's storage.
  const auto place = [&](const std::shared_ptr<ModelMesh>& mesh, glm::vec3 at, glm::vec4 tint) {
    ModelItem& item = list.models.emplace_back();
    item.mesh = mesh;
    item.model = glm::translate(glm::mat4(1.0f), at);
    item.tint = tint;
  };
  place(plain, {-3, 0, 3}, glm::vec4(1.0f));
  place(pictured, {3, 0, 3}, glm::vec4(1.0f));
  place(tinted, {-3, 0, -3}, {0.5f, 1, 1, 1});
  const Image shot = Shot(list, "render_model_picture.png");
  ASSERT_EQ(shot.w, 540);
  // The plain square serves as the measure: its colour already contains the light and the grey of
  // the vertices, so the other squares can be checked as a multiple of it without knowing the
  // lighting formula.
  const glm::vec3 grey = Seen(shot, list, {-3.5f, 0.02f, 3});
  EXPECT_GT(grey.g, 0.3f);
  EXPECT_TRUE(Near(grey, Seen(shot, list, {-2.5f, 0.02f, 3}))) << "a mesh without a picture is drawn plain";
  const struct {
    glm::vec3 at;
    glm::vec3 times;  // of the plain square's colour
  } seen[] = {
      {{3 - 0.5f, 0.02f, 3}, {1, 0.5f, 0}},    // orange texel
      {{3 + 0.5f, 0.02f, 3}, {1, 1, 1}},       // white texel
      {{-3 - 0.5f, 0.02f, -3}, {0.5f, 0.5f, 0}},  // orange, tinted half red
      {{-3 + 0.5f, 0.02f, -3}, {0.5f, 1, 1}},  // white, tinted
  };
  // The samples lie half a unit from each square's centre, where u is 0.25 or 0.75. Those are the
  // centres of the two texels, so filtering doesn't mix them. The tinted orange, for example,
  // should be (1, 0.5, 0) times (0.5, 1, 1), which is (0.5, 0.5, 0).
  for (const auto& s : seen) {
    const glm::vec3 got = Seen(shot, list, s.at);
    EXPECT_TRUE(Near(got, grey * s.times, 0.04f))
        << "at x " << s.at.x << " z " << s.at.z << ": " << got.r << " " << got.g << " " << got.b;
  }
}

// Mirroring turns a triangle's winding round, so a renderer that culls by winding has to allow for
// it. Two of the four shapes have one negative scale component to test this.
TEST_F(RenderTest, OnlyFacesTowardTheEyeAreDrawnEvenOnMirroredShapes) {
  // A green ball inside each red shape: drawing the far faces in place of the near ones
  // (culling the wrong side, or a mirrored model turned inside out) shows the ball.
  RenderList list = EmptyList();
  const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, green{0.1f, 0.8f, 0.2f, 1};
  const glm::vec3 centres[] = {{-1.2f, 0.9f, 0}, {1.2f, 0.9f, 0}, {-1.2f, -0.9f, 0}, {1.2f, -0.9f, 0}};
  list.items.push_back(Item(Primitive::Box, centres[0], {1, 1, 1}, red));
  list.items.push_back(Item(Primitive::Box, centres[1], {-1, 1, 1}, red));           // mirrored
  list.items.push_back(Item(Primitive::RoundedBox, centres[2], {1, 1, -1}, red));   // mirrored
  list.items.push_back(Item(Primitive::Cylinder, centres[3], {1, 0.5f, 1}, red));
  for (const glm::vec3& c : centres) list.items.push_back(Item(Primitive::Sphere, c, {0.4f, 0.4f, 0.4f}, green));
  const Image shot = Shot(list, "render_faces.png");
  ASSERT_EQ(shot.w, 540);
  const glm::mat4 viewProjection = ViewProjection(list.camera, {540, 960});
  // Each centre pixel must show the red near face. The count below then looks for green in the
  // whole picture, which also catches a ball showing through some other part of a shape.
  for (const glm::vec3& c : centres) {
    glm::vec2 p;
    ASSERT_TRUE(WorldToScreen(viewProjection, c, {540, 960}, &p));
    const glm::vec3 seen = shot.At(int(p.x), int(p.y));
    EXPECT_GT(seen.r, 2.5f * seen.g) << "at " << c.x << "," << c.y << ": " << seen.r << " " << seen.g;
  }
  int green_pixels = 0;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      const glm::vec3 c = shot.At(x, y);
      green_pixels += c.g > 0.3f && c.g > 1.5f * c.r;
    }
  }
  EXPECT_EQ(green_pixels, 0);
}

// Draws the same list at full and at half scene scale. The box must keep its outline to within a
// scene pixel, and the HUD panel must keep a sharp edge, which it would lose if it were stretched
// along with the scene.
TEST_F(RenderTest, AReducedSceneFillsTheWindowWhileTheHudStaysSharp) {
  RenderList list = EmptyList();
  list.items.push_back(Item(Primitive::Box, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.1f, 0.1f, 1}));
  list.hud.push_back({HudRect{{40, 40, 200, 80}, {0.2f, 0.3f, 0.9f, 1}, 1, 0}});
  // Rows and columns the red box covers, and the HUD panel's edge.
  struct Look {
    // Starts as an empty range: the first red pixel replaces all four limits. If none is found,
    // right - left is negative and the check for more than 100 columns fails.
    int left = 1 << 20, right = -1, bottom = 1 << 20, top = -1;
    glm::vec3 inside, outside, corner;
  };
  auto look = [&](float scale, const char* name) {
    window_->SetSceneScale(scale);
    const Image shot = Shot(list, name);
    Look l;
    for (int y = 0; y < shot.h; ++y) {
      for (int x = 0; x < shot.w; ++x) {
        const glm::vec3 c = shot.At(x, y);
        if (c.r > 0.3f && c.r > 2.5f * c.g) {
          l.left = std::min(l.left, x), l.right = std::max(l.right, x);
          l.bottom = std::min(l.bottom, y), l.top = std::max(l.top, y);
        }
      }
    }
    // The panel begins at x 40, so columns 40 and 39 lie on either side of its edge; a panel drawn
    // at half size and stretched could not be relied on to split there. The corner pixel shows
    // whether the stretched scene reaches the window's far end.
    l.inside = shot.At(40, 80);
    l.outside = shot.At(39, 80);
    l.corner = shot.At(538, 958);
    return l;
  };
  const Look full = look(1.0f, "render_scale_full.png");
  EXPECT_EQ(window_->Stats().sceneSize, glm::ivec2(540, 960));
  const Look half = look(0.5f, "render_scale_half.png");
  EXPECT_EQ(window_->Stats().sceneSize, glm::ivec2(270, 480));
  // Takes the explicit scale off again, because the window is shared with the tests that follow.
  window_->SetSceneScale(0);
  for (const auto& [what, a, b] : {std::tuple{"left", full.left, half.left}, {"right", full.right, half.right},
                                   {"bottom", full.bottom, half.bottom}, {"top", full.top, half.top}}) {
    // At half scale one scene pixel covers two window pixels, so an edge may shift by up to 2.
    EXPECT_NEAR(a, b, 2) << what;
  }
  EXPECT_GT(full.right - full.left, 100);
  for (const Look& l : {full, half}) {
    EXPECT_TRUE(Near(l.inside, {0.2f, 0.3f, 0.9f})) << "the panel's first column";
    EXPECT_TRUE(Near(l.outside, glm::vec3(kSky))) << "the column left of the panel";
    EXPECT_TRUE(Near(l.corner, glm::vec3(kSky))) << "the whole window shows the scene";
  }
}

// With nothing asked for, the scale is the square root of allowed pixels over window pixels, and
// at most 1. For 1170x2532 and a cap of 1.5 million that is sqrt(1500000 / 2962440) = 0.71157. The
// software rows fit a cap of 540 * 960 = 518400 pixels: 1080x1920 has four times as many, which
// gives 0.5.
TEST(SceneScale, ASoftwareRasteriserOrAHighDensityScreenDrawsACappedScene) {
  // `asked` is an explicit scale, where 0 or NaN means none and anything above 1 is held at 1.
  // `cap` is the most scene pixels to draw; at 0 or NaN it sets no limit, and the software limit
  // applies regardless.
  struct Case {
    float asked;
    bool software;
    glm::ivec2 size;
    float expected;
    float cap = 0;
  };
  const Case cases[] = {
      // A phone's GPU in the browser: 390x844 at a pixel ratio of 3 keeps 1.5 Mpx of scene.
      {0, false, {1170, 2532}, 0.71157f, 1.5e6f},
      {0, false, {780, 1688}, 1.0f, 1.5e6f},
      {0, true, {1170, 2532}, 0.41832f, 1.5e6f},  // in software the smaller cap holds
      {0.9f, false, {1170, 2532}, 0.9f, 1.5e6f},  // --scene-scale wins
      {0, false, {1170, 2532}, 1.0f, std::numeric_limits<float>::quiet_NaN()},
      {0, true, {1080, 1920}, 0.5f},
      {0, true, {540, 960}, 1.0f},
      {0, true, {270, 480}, 1.0f},
      {0, true, {1920, 1080}, 0.5f},
      {0, false, {1080, 1920}, 1.0f},
      {0.75f, true, {1080, 1920}, 0.75f},
      {0.75f, false, {1080, 1920}, 0.75f},
      {3, true, {1080, 1920}, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), true, {1080, 1920}, 0.5f},
      {0, true, {0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + (c.software ? " software " : " gpu ") + std::to_string(c.size.x));
    EXPECT_NEAR(ChooseSceneScale(c.asked, c.software, c.size, c.cap), c.expected, 1e-4f);
  }
}

// Items out of view are left out of the scene pass but must still reach the shadow map. The
// pillar's near side is at x 6.1 and it is 4 high, so its shadow ends near x 2.1 and covers the
// point sampled at 3.6.
TEST_F(RenderTest, WhatLiesOutOfViewIsNotDrawnYetItsShadowFallsIntoIt) {
  // A pillar standing just past the right edge throws its shadow four units into the view.
  RenderList list = SunlitFloor(30);
  const glm::vec3 pillar{6.6f, 2, 0};
  list.items.push_back(Item(Primitive::Box, pillar, {1, 4, 1}, kGrey));
  list.items.push_back(Item(Primitive::Sphere, {0, 3, -40}, {1, 1, 1}, kGrey));  // far out, casts nowhere near
  const glm::ivec2 size{540, 960};
  const glm::mat4 viewProjection = ViewProjection(list.camera, size);
  // Guards the test's own setup: the pillar's ends in x and y all have to project past the right
  // edge. Otherwise the count of drawn items below would be wrong for a reason that has nothing to
  // do with culling.
  for (float dx : {-0.5f, 0.5f}) {
    for (float dy : {-2.0f, 2.0f}) {
      glm::vec2 p;
      ASSERT_TRUE(WorldToScreen(viewProjection, pillar + glm::vec3(dx, dy, 0), size, &p));
      ASSERT_GT(p.x, float(size.x)) << "the pillar must stand wholly out of view";
    }
  }
  const Image shot = Shot(list, "render_out_of_view.png");
  ASSERT_EQ(shot.w, size.x);
  EXPECT_EQ(window_->Stats().itemsDrawn, 1) << "only the floor is in view";
  const glm::vec3 shaded = Seen(shot, list, {3.6f, 0, 0}), lit = Seen(shot, list, {-3, 0, 0});
  EXPECT_LT(shaded.r, 0.8f * lit.r) << shaded.r << " vs " << lit.r;
}

// The caster is moved between z 0 and z 6, and each frame is asked which of the two possible
// shadows it shows. Stats says whether the map came from the frame before, and the pixels show
// that it really was used.
TEST_F(RenderTest, WithReuseShadowsTrailOneFrameWhileTheCameraHoldsStill) {
  window_->SetReuseShadows(true);
  RenderList list = SunlitFloor(30);
  list.items.push_back(Item(Primitive::Box, {0, 2, 0}, {1, 4, 1}, kGrey));  // casts towards -x
  const glm::vec3 firstShadow{-2.5f, 0, 0}, secondShadow{-2.5f, 0, 6};
  // Judges a spot against a sunlit one in the same picture, so no fixed brightness is needed. The
  // list is captured by reference, so the projection follows the camera as the test moves it.
  auto shadedAt = [&](const Image& shot, glm::vec3 world) {
    return Seen(shot, list, world).r < 0.8f * Seen(shot, list, {2.5f, 0, 2}).r;  // lit side
  };

  Image shot = Shot(list, "render_reuse_1.png");
  ASSERT_EQ(shot.w, 540);
  EXPECT_FALSE(window_->Stats().shadowsFromLastFrame) << "a first frame has a map of its own";
  EXPECT_TRUE(shadedAt(shot, firstShadow));

  // The caster moves six units: for one frame its shadow stays where it was.
  list.items[1].model[3] = glm::vec4(0, 2, 6, 1);
  // The item is already drawn at z 6 while the map was made with it at z 0, so the old shadow is
  // expected here. The next shot, with nothing changed, catches up.
  shot = Shot(list, "render_reuse_2.png");
  EXPECT_TRUE(window_->Stats().shadowsFromLastFrame);
  EXPECT_TRUE(shadedAt(shot, firstShadow));
  EXPECT_FALSE(shadedAt(shot, secondShadow));
  shot = Shot(list, "render_reuse_3.png");
  EXPECT_TRUE(shadedAt(shot, secondShadow));
  EXPECT_FALSE(shadedAt(shot, firstShadow));

  // A camera that jumps (here two units) or a new light gets this frame's shadows at once.
  list.items[1].model[3] = glm::vec4(0, 2, 0, 1);
  list.camera.position.z += 2;
  shot = Shot(list, "render_reuse_jump.png");
  EXPECT_FALSE(window_->Stats().shadowsFromLastFrame);
  EXPECT_TRUE(shadedAt(shot, firstShadow));
  EXPECT_FALSE(shadedAt(shot, secondShadow));
  list.items[1].model[3] = glm::vec4(0, 2, 6, 1);
  // The caster is moved in the same step, so an old map would give itself away by a shadow at z 0.
  // The small z part of the light shifts the shadow at the sampled spot by only about 0.1, well
  // within its width.
  list.lightDirection = {-1, -1, 0.05f};
  shot = Shot(list, "render_reuse_light.png");
  EXPECT_FALSE(window_->Stats().shadowsFromLastFrame);
  EXPECT_TRUE(shadedAt(shot, secondShadow));

  // A small step keeps reading last frame's map.
  list.camera.position.z += 0.2f;
  Shot(list, "render_reuse_step.png");
  EXPECT_TRUE(window_->Stats().shadowsFromLastFrame);
}

// The HUD is kept in a picture of its own, and a frame redraws just the box in which something
// changed. The test edits entries by index, so the order of the pushes matters: 0 is the number, 1
// the blue panel, 2 the see-through one and 3 the green square on it.
TEST_F(RenderTest, TheKeptHudPictureShowsEveryChangeOfTheHudAndStaysOverTheLabels) {
  window_->SetSceneScale(0.5f);  // as on a phone-sized window in software: the scene is stretched
  RenderList list = EmptyList();
  const glm::vec4 black{0, 0, 0, 1};
  list.labels.push_back({HudRect{{300, 100, 200, 200}, {1, 0, 0, 1}, 1, 0}});  // under the HUD
  list.hud.push_back({HudText{"$45", {40, 600, 300, 80}, black, 48, -1, true}});
  list.hud.push_back({HudRect{{340, 150, 100, 100}, {0, 0, 1, 1}, 1, 0}});     // over the label
  list.hud.push_back({HudRect{{40, 300, 200, 100}, {1, 1, 1, 0.5f}, 1, 0}});  // half see-through
  list.hud.push_back({HudRect{{50, 310, 40, 40}, {0, 0.8f, 0, 1}, 1, 0}});   // on that one
  auto ink = [](const Image& a, const Image& b) {  // pixels that differ in the number's row
    int differ = 0;
    for (int y = 600; y < 680; ++y)
      for (int x = 40; x < 340; ++x) differ += !Near(a.At(x, y), b.At(x, y), 0.01f);
    return differ;
  };

  const Image first = Shot(list, "render_kept_hud_1.png");
  ASSERT_EQ(first.w, 540);
  EXPECT_TRUE(window_->Stats().hudFromLayer);
  EXPECT_TRUE(Near(first.At(320, 120), {1, 0, 0})) << "the label";
  EXPECT_TRUE(Near(first.At(390, 200), {0, 0, 1})) << "the HUD over the label";
  // White at half strength over the sky gives (0.765, 0.87, 0.93). Blending it twice, as a kept
  // picture could do, would give about 0.88 in red, well outside the tolerance.
  const glm::vec3 seeThrough = 0.5f + glm::vec3(kSky) * 0.5f;
  EXPECT_TRUE(Near(first.At(140, 380), seeThrough)) << "a see-through panel blends once";
  EXPECT_TRUE(Near(first.At(70, 330), {0, 0.8f, 0}));

  // The number goes up: only its label is redrawn, and it shows.
  std::get<HudText>(list.hud[0].item).text = "$46";
  const Image second = Shot(list, "render_kept_hud_2.png");
  // The number's label covers y 600 to 680, and the redrawn box may reach 40 px past it on either
  // side. That still leaves out the panels below, which end at y 400, so the pixels checked there
  // have to come from the kept picture.
  const PixelBox redrawn = window_->Stats().hudRedrawn;
  EXPECT_FALSE(redrawn.Empty());
  EXPECT_GE(redrawn.y0, 560);
  EXPECT_LE(redrawn.y1, 720);
  EXPECT_GT(ink(first, second), 20) << "the new number";
  EXPECT_TRUE(Near(second.At(140, 380), seeThrough));
  EXPECT_TRUE(Near(second.At(70, 330), {0, 0.8f, 0}));

  // Nothing changed: nothing is redrawn and the picture is the same.
  const Image third = Shot(list, "render_kept_hud_3.png");
  EXPECT_TRUE(window_->Stats().hudRedrawn.Empty());
  EXPECT_EQ(ink(second, third), 0);
  std::get<HudText>(list.hud[0].item).text = "$45";
  EXPECT_EQ(ink(first, Shot(list, "render_kept_hud_4.png")), 0) << "back to the first number";

  // A panel that moves leaves nothing behind; one taken away is gone.
  std::get<HudRect>(list.hud[3].item).rect.x = 150;
  Image moved = Shot(list, "render_kept_hud_5.png");
  // The square used to cover x 50 to 90 and now covers 150 to 190. Its old place must show the
  // see-through panel again, blended over the sky once.
  EXPECT_TRUE(Near(moved.At(70, 330), seeThrough));
  EXPECT_TRUE(Near(moved.At(170, 330), {0, 0.8f, 0}));
  list.hud.pop_back();
  moved = Shot(list, "render_kept_hud_6.png");
  EXPECT_TRUE(Near(moved.At(170, 330), seeThrough));
  EXPECT_TRUE(Near(moved.At(390, 200), {0, 0, 1}));
  window_->SetSceneScale(0);
}

TEST_F(RenderTest, ReusedShadowsTrailOneFrameEvenWithoutPresenting) {
  // Next frame's map is drawn once a frame is shown; frames drawn without being shown still
  // get it, before the next frame's own.
  window_->SetReuseShadows(true);
  RenderList list = SunlitFloor(30);
  list.items.push_back(Item(Primitive::Box, {0, 2, 0}, {1, 4, 1}, kGrey));
  const glm::vec3 firstShadow{-2.5f, 0, 0}, secondShadow{-2.5f, 0, 6};
  // Repeats Shot's steps but leaves out Present, which is the point of this test.
  auto drawn = [&](const char* name) {  // Shot without Present
    window_->Draw(list);
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(window_->SaveScreenshot(path));
    Image image;
    int comp = 0;
    uint8_t* data = stbi_load(path.c_str(), &image.w, &image.h, &comp, 3);
    if (data) image.rgb.assign(data, data + size_t(image.w) * size_t(image.h) * 3);
    stbi_image_free(data);
    return image;
  };
  auto shadedAt = [&](const Image& shot, glm::vec3 world) {
    return Seen(shot, list, world).r < 0.8f * Seen(shot, list, {2.5f, 0, 2}).r;
  };
  Image shot = drawn("render_unshown_1.png");
  ASSERT_EQ(shot.w, 540);
  EXPECT_TRUE(shadedAt(shot, firstShadow));
  list.items[1].model[3] = glm::vec4(0, 2, 6, 1);
  shot = drawn("render_unshown_2.png");
  EXPECT_TRUE(window_->Stats().shadowsFromLastFrame);
  EXPECT_TRUE(shadedAt(shot, firstShadow));
  shot = drawn("render_unshown_3.png");
  EXPECT_TRUE(window_->Stats().shadowsFromLastFrame);
  EXPECT_TRUE(shadedAt(shot, secondShadow));
  EXPECT_FALSE(shadedAt(shot, firstShadow));
  // Finishes the last frame so that the shared window isn't handed on with an unshown one.
  window_->Present();
}

// Checks the number of triangles chosen for each shape, not the picture. At 25 units from the eye
// a unit is about 33 px, so spheres scaled 0.9, 0.7 and 0.2 have radii of about 15, 12 and 3 px
// and get fewer triangles in turn. Flat shapes well below the eye are drawn as their top face
// alone.
TEST_F(RenderTest, EachShapeIsDrawnWithAsFewTrianglesAsItsSizeOnScreenAllows) {
  // The eye at (0, 0, -5) looks along +z; 540x960 is drawn at full size.
  const glm::mat4 upright = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
  struct Case {
    const char* what;
    Primitive shape;
    glm::vec3 at, scale;
    // An extra rotation between scale and position. The upright case uses it to stand a thin box
    // on its edge, so that its broad side faces the eye and drawing just the local top would not
    // be enough.
    glm::mat4 turn;
    int triangles;
  };
  const Case cases[] = {
      {"box", Primitive::Box, {0, 0, 0}, {1, 1, 1}, glm::mat4(1.0f), 12},
      {"far thin tile below the eye: its top", Primitive::Box, {0, -1, 20}, {1, 0.02f, 1}, glm::mat4(1.0f), 2},
      {"near thin tile: its edges show", Primitive::Box, {0, -1, 0}, {1, 0.02f, 1}, glm::mat4(1.0f), 12},
      {"thin tile above the eye", Primitive::Box, {0, 1, 20}, {1, 0.02f, 1}, glm::mat4(1.0f), 12},
      {"thin sign standing upright below the eye", Primitive::Box, {0, -1, 20}, {1, 0.02f, 1}, upright, 12},
      {"far thin disc below the eye", Primitive::Cylinder, {0, -1, 20}, {0.6f, 0.01f, 0.6f}, glm::mat4(1.0f), 16},
      {"near rounded box", Primitive::RoundedBox, {0, 0, 0}, {1, 1, 1}, glm::mat4(1.0f), 108},
      {"counter top, thin but long", Primitive::RoundedBox, {0, -1, 10}, {1.3f, 0.05f, 3.5f}, glm::mat4(1.0f), 108},
      {"far thin rounded tile keeps its corners", Primitive::RoundedBox, {0, -1, 20}, {1, 0.02f, 1}, glm::mat4(1.0f), 44},
      {"rounded box whose rounding is 4 px: one bevel", Primitive::RoundedBox, {0, 0, 20}, {1, 1, 1}, glm::mat4(1.0f), 44},
      {"far small rounded box", Primitive::RoundedBox, {0, 0, 40}, {0.3f, 0.3f, 0.3f}, glm::mat4(1.0f), 12},
      {"near sphere", Primitive::Sphere, {0, 0, 0}, {1, 1, 1}, glm::mat4(1.0f), 360},
      {"sphere of radius 15 px", Primitive::Sphere, {0, 0, 20}, {0.9f, 0.9f, 0.9f}, glm::mat4(1.0f), 100},
      {"sphere of radius 12 px", Primitive::Sphere, {0, 0, 20}, {0.7f, 0.7f, 0.7f}, glm::mat4(1.0f), 48},
      {"sphere of radius 3 px", Primitive::Sphere, {0, 0, 20}, {0.2f, 0.2f, 0.2f}, glm::mat4(1.0f), 36},
      {"capsule of radius 3 px", Primitive::Capsule, {0, 0, 20}, {0.2f, 0.2f, 0.2f}, glm::mat4(1.0f), 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderList list = EmptyList();
    DrawItem item = Item(c.shape, c.at, c.scale, {0.8f, 0.3f, 0.2f, 1});
    // Replaces the matrix Item made with one that includes the turn. The scale stays innermost, so
    // it works along the shape's own axes.
    item.model = glm::scale(glm::translate(glm::mat4(1.0f), c.at) * c.turn, c.scale);
    list.items.push_back(item);
    window_->Draw(list);
    window_->Present();
    EXPECT_EQ(window_->Stats().itemsDrawn, 1);
    EXPECT_EQ(window_->Stats().trianglesDrawn, c.triangles);
  }
}

TEST_F(RenderTest, HudPanelsFillFromTheLeftAndTextFollowsItsAlignment) {
  RenderList list = EmptyList();
  const glm::vec4 bar{100, 400, 300, 40};
  // A fill of 0.5 ends the 300 px bar, which starts at x 100, at x 250. The test reads x 160 as
  // filled and x 330 as empty.
  list.hud.push_back({HudRect{bar, {1, 0.8f, 0, 1}, 0.5f, 0}});
  const glm::vec4 black{0, 0, 0, 1};
  list.hud.push_back({HudText{"Left", {20, 600, 500, 60}, black, 32, -1}});
  list.hud.push_back({HudText{"Right", {20, 700, 500, 60}, black, 32, 1}});
  list.hud.push_back({HudText{"Centre", {20, 800, 500, 60}, black, 32, 0}});
  // Later items draw on top.
  list.hud.push_back({HudRect{{20, 100, 100, 100}, {1, 0, 0, 1}}});
  list.hud.push_back({HudRect{{20, 100, 50, 100}, {0, 0, 1, 1}}});
  const Image shot = Shot(list, "render_hud.png");
  ASSERT_EQ(shot.w, 540);

  EXPECT_TRUE(Near(shot.At(160, 420), {1, 0.8f, 0}));
  EXPECT_TRUE(Near(shot.At(330, 420), glm::vec3(kSky)));
  EXPECT_TRUE(Near(shot.At(40, 150), {0, 0, 1}));
  EXPECT_TRUE(Near(shot.At(100, 150), {1, 0, 0}));

  // One row per label: `y` is the middle of its rectangle (600 + 30 = 630), and the limits say
  // where its ink may lie in the 20 to 520 span according to the alignment.
  struct Row {
    int y;
    float minX, maxX;  // where the ink must lie
  };
  for (const Row& row : {Row{630, 20, 140}, Row{730, 400, 520}, Row{830, 200, 340}}) {
    int inkMin = 540, inkMax = -1;
    for (int x = 0; x < 540; ++x) {
      for (int y = row.y - 20; y < row.y + 20; ++y) {
        if (glm::length(shot.At(x, y)) < 0.4f) {
          inkMin = std::min(inkMin, x);
          inkMax = std::max(inkMax, x);
        }
      }
    }
    SCOPED_TRACE(row.y);
    // Needed before the limits: a row without any ink would leave inkMin at 540 and inkMax at -1,
    // and both would pass the two checks that follow.
    ASSERT_GE(inkMax, 0);
    EXPECT_GE(inkMin, row.minX);
    EXPECT_LE(inkMax, row.maxX);
  }
}

// Collects values that break arithmetic or lookups: a zero quaternion, NaN and infinite numbers, a
// shape outside the enum, a box without height, bytes that are never valid UTF-8, and a very long
// text at a huge size. The one thing asked is that a full-width picture still comes out.
TEST_F(RenderTest, BadValuesInTheListDrawWithoutCrashing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RenderList list = EmptyList();
  list.camera.rotation = glm::quat(0, 0, 0, 0);
  list.camera.fovYDegrees = nan;
  list.camera.nearZ = -1;
  list.camera.farZ = -5;
  list.lightDirection = {0, 0, 0};
  list.items.push_back({Primitive::Capsule, glm::mat4(nan), {1, 0, 0, 1}});
  list.items.push_back({Primitive(17), glm::mat4(1.0f), {1, 0, 0, 1}});
  list.items.push_back(Item(Primitive::Box, {0, -1, 0}, {4, 0, 4}, {0.5f, 0.5f, 0.5f, 1}));
  list.worldTexts.push_back({"behind", {0, 0, -50}, {1, 1, 1, 1}, 30});
  list.worldTexts.push_back({"", {0, 0, 0}, {1, 1, 1, 1}, 30});
  list.hud.push_back({HudRect{{nan, 0, 10, 10}, {1, 1, 1, 1}}});
  list.hud.push_back({HudRect{{0, 0, -10, 10}, {1, 1, 1, 1}, inf, -3}});
  list.hud.push_back({HudText{"\xff\xfe broken", {0, 0, 100, 40}, {1, 1, 1, 1}, -20}});
  list.hud.push_back({HudText{std::string(5000, 'W'), {0, 0, 100, 40}, {1, 1, 1, 1}, 400}});
  list.hud.push_back({HudText{"two\nlines", {0, 0, 100, 40}, {1, 1, 1, 1}, nan}});
  const Image shot = Shot(list, "render_bad.png");
  EXPECT_EQ(shot.w, 540);
}

// Two separate reasons to fail: a fresh frame with a path that can't be written, then a good path
// after Present, when the frame is no longer there to save.
TEST_F(RenderTest, ScreenshotNeedsAFreshFrameAndAWritablePath) {
  window_->Draw(EmptyList());
  EXPECT_FALSE(window_->SaveScreenshot("/nonexistent-folder/shot.png"));
  window_->Present();
  EXPECT_FALSE(window_->SaveScreenshot(::testing::TempDir() + "render_late.png"));
}

// The cache limit is set to 4 so that eviction starts after a few labels. Pointers from Get are
// compared to tell a reused label from a new rendering; `first` isn't used after the loop, because
// by then its entry may be gone.
TEST_F(RenderTest, TextCacheReusesLabelsAndEvictsTheOldest) {
  window_->RunOnRenderThread([] {  // where the GL context is
    std::string error;
    auto cache = TextCache::Create(TextCache::DefaultFontDir(), {.maxEntries = 4}, &error);
    ASSERT_NE(cache, nullptr) << error;
    const TextTexture* first = cache->Get("100", 32, false);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->size.x, 0);
    EXPECT_EQ(cache->Get("100", 32, false), first);
    EXPECT_NE(cache->Get("100", 32, true), first);  // bold is its own label
    // Three requests so far made two uploads, one regular and one bold; the repeated request for
    // regular was served from the cache.
    EXPECT_EQ(cache->UploadCount(), 2u);
    EXPECT_EQ(cache->Get("", 32, false), nullptr);

    // Twenty frames with a new label in each: older labels are no longer in use and can be
    // dropped, so the count must hold at 4 throughout.
    for (int i = 0; i < 20; ++i) {
      cache->NextFrame();
      cache->Get(std::to_string(i), 24, false);
      EXPECT_LE(cache->EntryCount(), 4u);
    }
    // Labels all on screen in one frame are kept even over the limit.
    cache->NextFrame();
    for (int i = 0; i < 6; ++i) cache->Get("now" + std::to_string(i), 24, false);
    EXPECT_EQ(cache->EntryCount(), 6u);
    // A size that pulses by a pixel reuses one rendering above 32 px.
    EXPECT_EQ(TextCache::RenderPx(47.6f), TextCache::RenderPx(48.4f));
  });
}

TEST_F(RenderTest, EveryIconTheShippedHudNamesIsDrawnFromTheIconFont) {
  window_->RunOnRenderThread([] {  // where the GL context is
    std::string error;
    auto cache = TextCache::Create(TextCache::DefaultFontDir(), {}, &error);
    ASSERT_NE(cache, nullptr) << error;
    ASSERT_TRUE(cache->HasIcons()) << "the icon font (fonts-material-design-icons-iconfont) is installed";
    EXPECT_TRUE(IconGlyph("no_such_icon").empty());

    std::set<std::string> names;
    // A std::function, because the lambda has to call itself and a plain lambda has no name for
    // that inside its body. It goes through every nested object and array, so icons are found at
    // any depth of a template or scene.
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
      if (j.is_object()) {
        if (j.value("type", "") == "Text" && j.contains("icon")) names.insert(j["icon"].get<std::string>());
        for (const auto& [key, value] : j.items()) collect(value);
      } else if (j.is_array()) {
        for (const auto& value : j) collect(value);
      }
    };
    for (const char* folder : {"/data/templates", "/data/scenes"})
      for (const auto& file : std::filesystem::directory_iterator(std::string(SHOPGAME_SOURCE_DIR) + folder))
        collect(nlohmann::json::parse(std::ifstream(file.path())));
    // Known icons that have to turn up in the collected set. Without this check, a change in the
    // data's layout that made the search find nothing would leave the loop below empty and the
    // test passing.
    for (const char* name : {"settings", "pause", "storefront", "trending_up", "casino", "checkroom", "paid",
                             "directions_run", "card_giftcard", "bolt"})
      EXPECT_TRUE(names.count(name)) << "the HUD's " << name << " button has its icon";
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::string_view glyph = IconGlyph(name);
      ASSERT_FALSE(glyph.empty()) << "the icon font's table names it";
      const TextTexture* icon = cache->Get(glyph, 48, Face::Icon);
      ASSERT_NE(icon, nullptr);
      // One square glyph of the icon font, not a row of missing-glyph boxes from the text font.
      EXPECT_NEAR(icon->size.x, 48, 4);
      // The face is part of the cache key: the same glyph asked for in the text font must be a
      // separate entry and not the icon's texture.
      EXPECT_NE(cache->Get(glyph, 48, Face::Regular), icon);
    }
  });
}

// Feeds made-up SDL events through the queue and checks what one PollEvents makes of them. Presses
// and releases are reported for a single poll, while `held` lasts until the release. Later steps
// depend on the state the earlier ones left.
TEST_F(RenderTest, PointerAndKeysArriveAsInputEvents) {
  InputEvents events;
  window_->PollEvents(events);  // drain
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 200;
  push(e);
  // SDL_Event is a union, so it is cleared between kinds to keep the mouse fields from being read
  // as parts of a key event.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_p;
  push(e);
  e.key.keysym.sym = SDLK_SPACE;
  push(e);
  ASSERT_TRUE(window_->PollEvents(events));
  EXPECT_TRUE(events.pointerDown);
  EXPECT_TRUE(events.pointerHeld);
  EXPECT_FALSE(events.pointerUp);
  // SDL counts y from the top and the HUD from the bottom, so 200 becomes 960 - 200 = 760.
  EXPECT_EQ(events.pointer, glm::vec2(100, 960 - 200));
  EXPECT_EQ(events.keysDown, (std::vector<char>{'P', ' '}));

  // Still held on the next frame, with no new press.
  window_->PollEvents(events);
  EXPECT_FALSE(events.pointerDown);
  EXPECT_TRUE(events.pointerHeld);
  EXPECT_TRUE(events.keysDown.empty());

  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 150;
  e.button.y = 210;
  push(e);
  window_->PollEvents(events);
  EXPECT_TRUE(events.pointerUp);
  EXPECT_FALSE(events.pointerHeld);
  EXPECT_EQ(events.pointer, glm::vec2(150, 750));

  // Touch: the first finger drives the pointer, a second finger is ignored.
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event f{};
    f.type = type;
    f.tfinger.fingerId = id;
    f.tfinger.x = x;
    f.tfinger.y = y;
    push(f);
  };
  // SDL gives finger positions as fractions of the window from its top-left corner: (0.25, 0.75)
  // becomes x 0.25 * 540 = 135 and y (1 - 0.75) * 960 = 240.
  finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f);
  finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f);
  window_->PollEvents(events);
  EXPECT_TRUE(events.pointerDown);
  EXPECT_EQ(events.pointer, glm::vec2(135, 240));
  // Lifting the second finger must not end the first one's hold, and in the same poll the first
  // finger's move must still count.
  finger(SDL_FINGERUP, 8, 0.9f, 0.1f);
  finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
  window_->PollEvents(events);
  EXPECT_TRUE(events.pointerHeld);
  EXPECT_EQ(events.pointer, glm::vec2(270, 480));
  finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  window_->PollEvents(events);
  EXPECT_TRUE(events.pointerUp);
  EXPECT_FALSE(events.pointerHeld);

  e = {};
  e.type = SDL_QUIT;
  push(e);
  EXPECT_FALSE(window_->PollEvents(events));
  EXPECT_TRUE(events.quit);
}

TEST(WindowOpen, WithoutADisplayTheErrorSaysWhatToDo) {
  // One saved environment variable. The value is copied into a string, since getenv's pointer may
  // not outlive unsetenv, and `had` tells a variable that was unset from one that was set but
  // empty.
  struct Unset {
    const char* name;
    std::string old;
    bool had;
  };
  std::vector<Unset> saved;
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* old = std::getenv(name);
    saved.push_back({name, old ? old : "", old != nullptr});
    unsetenv(name);
  }
  std::string error;
  EXPECT_EQ(Window::Create({}, &error), nullptr);
  EXPECT_NE(error.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << error;
  // The environment belongs to the whole process, so it is put back for the tests after this one.
  // The checks above are EXPECTs and not ASSERTs so that a failure still gets here.
  for (const Unset& u : saved) {
    if (u.had) setenv(u.name, u.old.c_str(), 1);
  }
}

TEST(CameraMath, WorldAxesLandWhereThePlayerExpects) {
  const glm::ivec2 size(540, 960);
  // Pitched down 45 degrees from ten up and ten back, the line of sight meets the ground exactly
  // at the origin, which is why the shop's centre is expected in the middle of the screen.
  CameraView behind;  // from behind and above, pitched 45° down, as the shop camera
  behind.position = {0, 10, -10};
  behind.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
  CameraView sideways;  // turned 90° right: looking along +x, with −z on its right
  sideways.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  struct Case {
    const char* what;
    CameraView camera;
    glm::vec3 point;
    bool visible;
    int side;    // -1 left of centre, 0 centre, 1 right
    int height;  // -1 below centre, 0 centre, 1 above
  };
  const Case cases[] = {
      {"ahead on +x", LookingForward(), {1, 0, 0}, true, 1, 0},
      {"ahead on +y", LookingForward(), {0, 1, 0}, true, 0, 1},
      {"behind the eye", LookingForward(), {0, 0, -8}, false, 0, 0},
      {"shop centre", behind, {0, 0, 0}, true, 0, 0},
      {"shop right", behind, {3, 0, 0}, true, 1, 0},
      {"far end of the shop", behind, {0, 0, 5}, true, 0, 1},
      {"sideways, -z", sideways, {5, 0, -1}, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glm::vec2 at;
    const bool visible = WorldToScreen(ViewProjection(c.camera, size), c.point, size, &at);
    ASSERT_EQ(visible, c.visible);
    // For a point behind the eye there is no screen position to judge, so `at` is not read.
    if (!visible) continue;
    const glm::vec2 off = at - glm::vec2(size) * 0.5f;
    // Less than one pixel from the middle counts as centred, which absorbs rounding in the
    // projection.
    EXPECT_EQ(std::abs(off.x) < 1 ? 0 : (off.x > 0 ? 1 : -1), c.side) << off.x;
    EXPECT_EQ(std::abs(off.y) < 1 ? 0 : (off.y > 0 ? 1 : -1), c.height) << off.y;
  }
}

// Normals can't simply go through the model matrix. In the sheared case that would leave (1, 0, 0)
// as it is, while the inverse transpose gives (1, -1, 0), which is square to the slanted side. The
// tile of zero height has no inverse at all and must still give an upward normal.
TEST(CameraMath, NormalsStayOutwardForFlatAndMirroredShapes) {
  struct Case {
    const char* what;
    glm::mat4 model;
    glm::vec3 normal, expected;
  };
  const Case cases[] = {
      {"floor tile of zero height", glm::scale(glm::mat4(1), {4, 0, 4}), {0, 1, 0}, {0, 1, 0}},
      {"mirrored on x", glm::scale(glm::mat4(1), {-1, 1, 1}), {1, 0, 0}, {-1, 0, 0}},
      {"stretched box side", glm::scale(glm::mat4(1), {1, 5, 1}), {0, 0, 1}, {0, 0, 1}},
      {"sheared", glm::mat4({1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}), {1, 0, 0},
       glm::normalize(glm::vec3(1, -1, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec3 n = glm::normalize(NormalMatrix(c.model) * c.normal);
    EXPECT_NEAR(glm::distance(n, c.expected), 0.0f, 1e-5f);
  }
}

// The face of the triangle whose indices start at `i`, by its winding (not normalised).
glm::vec3 FaceOf(const Mesh& mesh, size_t i) {
  // The cross product of two edges points to the side from which the corners run
  // counter-clockwise, and its length is twice the area, so zero means a triangle with no surface.
  const glm::vec3 a = mesh.vertices[mesh.indices[i]].position;
  return glm::cross(mesh.vertices[mesh.indices[i + 1]].position - a,
                    mesh.vertices[mesh.indices[i + 2]].position - a);
}

// How many triangles of a shape round the origin have no area or face the origin.
int FlatOrInward(const Mesh& mesh) {
  int bad = 0;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const glm::vec3 centre = (mesh.vertices[mesh.indices[i]].position + mesh.vertices[mesh.indices[i + 1]].position +
                              mesh.vertices[mesh.indices[i + 2]].position) / 3.0f;
    const glm::vec3 face = FaceOf(mesh, i);
    // Written as !(length > 0) so that a NaN counts as bad too. The dot product with the
    // triangle's centre is positive when the face points away from the origin, which is a fair
    // test just for shapes that surround the origin without hollows.
    bad += !(glm::length(face) > 0.0f) || glm::dot(face, centre) <= 0.0f;
  }
  return bad;
}

// The extents are half sizes: cylinder and capsule reach y 1 and are 2 tall, the other shapes fit
// a cube of side 1. Both the finest and the coarsest mesh are measured.
TEST(PrimitiveMesh, UnitShapesHaveTheirDocumentedSizeAndFaceOutward) {
  struct Case {
    Primitive shape;
    glm::vec3 extent;  // half size on each axis
  };
  for (const Case& c : {Case{Primitive::Box, {0.5f, 0.5f, 0.5f}},
                        Case{Primitive::Sphere, {0.5f, 0.5f, 0.5f}},
                        Case{Primitive::Cylinder, {0.5f, 1, 0.5f}},
                        Case{Primitive::Capsule, {0.5f, 1, 0.5f}},
                        Case{Primitive::RoundedBox, {0.5f, 0.5f, 0.5f}},
                        Case{Primitive::Cone, {0.5f, 0.5f, 0.5f}}}) {
   for (int segments : {24, 6}) {  // the finest and the coarsest (two rings a hemisphere)
    SCOPED_TRACE(std::to_string(int(c.shape)) + " with " + std::to_string(segments) + " segments");
    const Mesh mesh = BuildPrimitiveMesh(c.shape, segments);
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    // Six sides reach the full radius along x but fall short of it across z.
    const float sag = segments == 6 ? 0.5f * (1.0f - std::cos(3.14159265f / 6)) : 0.0f;
    // With six segments the allowance is 0.5 * (1 - cos 30°), about 0.067, because the polygon's
    // flat sides lie inside the circle. With 24 it is 0.
    EXPECT_NEAR(glm::distance(hi, c.extent), 0.0f, sag + 1e-4f);
    EXPECT_NEAR(glm::distance(lo, -c.extent), 0.0f, sag + 1e-4f);
    EXPECT_EQ(FlatOrInward(mesh), 0);
   }
  }
}

TEST(PrimitiveMesh, TheBevelledBoxIsClosedFacesOutwardAndFillsTheUnitBox) {
  const Mesh mesh = BuildChamferedBox(0.12f);
  // Two triangles for each of 6 sides, two for each of 12 bevels and one for each of 8 corners: 12
  // + 24 + 8 = 44.
  ASSERT_EQ(mesh.indices.size(), 3u * 44);
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const MeshVertex& v : mesh.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  EXPECT_NEAR(glm::distance(hi, glm::vec3(0.5f)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(lo, glm::vec3(-0.5f)), 0.0f, 1e-6f);
  // Closed: every edge between two corners is used once each way.
  EXPECT_EQ(FlatOrInward(mesh), 0);
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    // Counts directed edges by vertex index. In a closed mesh with consistent winding, neighbours
    // run along their common edge in opposite directions, so each direction occurs once. Since
    // indices are compared and not positions, neighbouring triangles must also share their
    // vertices.
    for (int k = 0; k < 3; ++k) ++edges[{mesh.indices[i + k], mesh.indices[i + (k + 1) % 3]}];
  }
  for (const auto& [edge, uses] : edges) {
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
  }
}

// This is the mesh for shapes seen just from above. It must lie at the full shape's top height and
// span its full width, or the shape would change size when the renderer switches to it.
TEST(PrimitiveMesh, TheTopFaceIsTheUpperSideAloneFacingUp) {
  struct Case {
    Primitive shape;
    float top;
    size_t triangles;
  };
  for (const Case& c : {Case{Primitive::Box, 0.5f, 2}, Case{Primitive::RoundedBox, 0.5f, 2},
                        Case{Primitive::Cylinder, 1.0f, 16}}) {
    SCOPED_TRACE(int(c.shape));
    // The 16 segments matter for the cylinder alone, whose top gets one triangle per segment; the
    // two box shapes have two triangles.
    const Mesh mesh = BuildTopFace(c.shape, 16);
    ASSERT_EQ(mesh.indices.size(), 3 * c.triangles);
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& v : mesh.vertices) {
      EXPECT_NEAR(v.position.y, c.top, 1e-6f);
      EXPECT_NEAR(glm::distance(v.normal, glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
      lo = std::min(lo, v.position.x);
      hi = std::max(hi, v.position.x);
    }
    EXPECT_NEAR(lo, -0.5f, 1e-4f);
    EXPECT_NEAR(hi, 0.5f, 1e-4f);
    for (size_t i = 0; i < mesh.indices.size(); i += 3)
      EXPECT_GT(FaceOf(mesh, i).y, 0.0f) << "triangle " << i / 3 << " faces down";
  }
}

}  // namespace
}  // namespace fe
