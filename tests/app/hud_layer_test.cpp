// Which pixels of the kept HUD picture a new frame's HUD needs redrawn.

#include "render/hud_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include <string>
#include <vector>

namespace fe {
namespace {

// The fill starts at the full width, so a case that shortens it, such as 40 of 100, differs from
// the base quad in that field alone.
OverlayQuad Panel(float x, float y, float w, float h, glm::vec4 color = {1, 1, 1, 1}) {
  OverlayQuad q;
  q.rect = {x, y, w, h};
  q.color = color;
  q.fillWidth = w;
  return q;
}

// Texture and serial are separate arguments because the cases below change one and keep the other,
// and either change alone must cause a redraw.
OverlayQuad Label(float x, float y, unsigned texture, uint64_t serial) {
  OverlayQuad q = Panel(x, y, 60, 30);
  q.texture = texture;
  q.textSerial = serial;
  return q;
}

constexpr glm::ivec2 kScreen{540, 960};

TEST(HudDamage, RedrawsAroundWhatChangedAndNothingWhenNothingDid) {
  // The label lies inside the first panel and the last panel is far from both, so each expected
  // box shows which quad was counted as changed.
  const std::vector<OverlayQuad> before = {Panel(10, 10, 100, 50), Label(20, 20, 7, 1), Panel(300, 800, 200, 100)};
  struct Case {
    std::string what;
    std::vector<OverlayQuad> after;
    // The box runs from x0, y0 up to but not including x1, y1.
    PixelBox redrawn;
  };
  std::vector<Case> cases;
  cases.push_back({"the same", before, {}});
  auto recoloured = before;
  recoloured[2].color = {1, 0, 0, 1};
  // The panel spans 300 to 500 across and 800 to 900 down; one pixel more on each side gives the
  // expected box.
  cases.push_back({"a panel's colour", recoloured, {299, 799, 501, 901}});
  // A number going up: its label gets another texture of the same size.
  auto relabelled = before;
  relabelled[1].textSerial = 2;
  // Only the label's own 20 to 80 by 20 to 50 is redrawn, plus the margin, and not the whole panel
  // under it.
  cases.push_back({"a label's text", relabelled, {19, 19, 81, 51}});
  // GL may hand a freed texture's name to another text: the upload tells them apart.
  auto renamed = before;
  renamed[1].texture = 8;
  cases.push_back({"a label's texture", renamed, {19, 19, 81, 51}});
  auto moved = before;
  moved[0].rect.x = 200;
  // The old place ends at x 110 and the new one runs from 200 to 300. One box spans both, so the
  // untouched gap between them is redrawn too.
  cases.push_back({"a moved panel: where it was and where it is", moved, {9, 9, 301, 61}});
  auto filled = before;
  filled[0].fillWidth = 40;
  // The whole quad is redrawn, 10 to 110 plus the margin, and not just the part from 50 on where
  // the fill went away.
  cases.push_back({"a bar's fill", filled, {9, 9, 111, 61}});
  auto added = before;
  added.push_back(Panel(400, 400, 20, 20));
  cases.push_back({"a new panel", added, {399, 399, 421, 421}});
  // A quad that is no longer in the list still damages the place it last took, or its old pixels
  // would stay in the kept picture.
  cases.push_back({"a panel gone", {before[0], before[1]}, {299, 799, 501, 901}});
  // Off the screen's edge the box is cut to the screen.
  auto offEdge = before;
  offEdge[2].rect = {500, 900, 100, 100};
  // The old and new places together reach 601 by 1001 with the margin, which is cut to 540 by 960.
  cases.push_back({"a panel past the corner", offEdge, {299, 799, 540, 960}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Update compares with the list of the call before, so each case needs its own tracker to
    // begin with a first frame.
    HudDamage damage;
    EXPECT_EQ(damage.Update(before, kScreen), (PixelBox{0, 0, 540, 960})) << "a first frame draws it all";
    const PixelBox box = damage.Update(c.after, kScreen);
    EXPECT_EQ(box, c.redrawn) << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
    EXPECT_TRUE(damage.Update(c.after, kScreen).Empty()) << "once drawn it is kept";
  }
}

TEST(HudDamage, ANewScreenSizeOrALostPictureRedrawsItAll) {
  const std::vector<OverlayQuad> hud = {Panel(10, 10, 100, 50)};
  HudDamage damage;
  damage.Update(hud, kScreen);
  EXPECT_EQ(damage.Update(hud, {1080, 1920}), (PixelBox{0, 0, 1080, 1920}));
  // After Reset the same quads at the same size count as a first frame again.
  damage.Reset();
  EXPECT_EQ(damage.Update(hud, {1080, 1920}), (PixelBox{0, 0, 1080, 1920}));
  EXPECT_TRUE(damage.Update(hud, {1080, 1920}).Empty());
  EXPECT_TRUE(damage.Update({}, kScreen) == (PixelBox{0, 0, 540, 960})) << "an empty HUD on a new size";
}

// Every pixel of the screen lies in exactly one box of the HUD's or of the rest.
TEST(HudBoxes, TheHudsBoxesAndTheRestCoverTheScreenOnce) {
  struct Case {
    std::string what;
    std::vector<OverlayQuad> hud;
    // For the case joined by a third, the first two quads span 10 to 60 and 100 to 150, and the
    // third spans 40 to 120 and meets both, so the count is 1.
    size_t boxes;  // after merging
  };
  const std::vector<Case> cases = {
      {"no HUD", {}, 0},
      {"one panel", {Panel(10, 10, 100, 50)}, 1},
      {"a label on its panel", {Panel(10, 10, 100, 50), Label(20, 20, 7, 1)}, 1},
      {"side by side, apart", {Panel(10, 10, 100, 50), Panel(300, 10, 100, 50), Panel(10, 800, 520, 100)}, 3},
      // Two that do not meet until a third joins them: all three become one.
      {"joined by a third", {Panel(10, 10, 50, 50), Panel(100, 100, 50, 50), Panel(40, 40, 80, 80)}, 1},
      {"past the edges", {Panel(-20, -20, 60, 60), Panel(500, 900, 100, 100)}, 2},
      {"the whole screen", {Panel(-5, -5, 600, 1000)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PixelBox> hud = MergedBoxes(c.hud, kScreen);
    EXPECT_EQ(hud.size(), c.boxes);
    for (const OverlayQuad& q : c.hud) {
      // One merged box has to hold the whole quad; being covered by several boxes together is not
      // enough.
      const PixelBox p = QuadPixels(q, kScreen);
      EXPECT_TRUE(std::any_of(hud.begin(), hud.end(), [&](const PixelBox& b) {
        return b.x0 <= p.x0 && b.y0 <= p.y0 && b.x1 >= p.x1 && b.y1 >= p.y1;
      })) << "each quad lies in a box";
    }
    std::vector<PixelBox> all = Uncovered(hud, kScreen);
    all.insert(all.end(), hud.begin(), hud.end());
    // One counter for each pixel: a 0 left at the end is a gap between the boxes, and a 2 is an
    // overlap.
    std::vector<uint8_t> times(size_t(kScreen.x) * size_t(kScreen.y), 0);
    for (const PixelBox& b : all) {
      // These stop the test at once, because a box past the screen would make the loop below write
      // outside the counters.
      ASSERT_FALSE(b.Empty());
      ASSERT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= kScreen.x && b.y1 <= kScreen.y);
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) ++times[size_t(y) * size_t(kScreen.x) + size_t(x)];
    }
    EXPECT_EQ(std::count(times.begin(), times.end(), 1), std::ptrdiff_t(times.size()));
  }
}

}  // namespace
}  // namespace fe
