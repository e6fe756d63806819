// HUD layout and taps: anchor and pivot maths, canvas scaling, hit tests and button clicks.
#include <gmock/gmock.h>

#include <engine/hud.h>

#include <utility>
#include <vector>

#include "scene_test_context.h"

namespace core_test {
namespace {

using ::testing::ElementsAre;

/// A canvas whose reference resolution is `reference` on the default 540 x 960 screen.
eng::Canvas* MakeCanvas(SceneTestContext& c, const std::string& name, glm::vec2 reference = {540, 960},
                        int sortOrder = 0) {
  // With the default reference equal to the screen size the canvas scale is 1, so a test can read
  // canvas units as pixels. A reference of 1080 x 1920 on the same screen gives 0.5.
  eng::GameObject* go = c.Make(name);
  auto* canvas = go->AddComponent<eng::Canvas>();
  canvas->referenceResolution = reference;
  canvas->sortOrder = sortOrder;
  go->AddComponent<eng::RectTransform>();
  return canvas;
}

// The tables in this file fill this struct by position: anchorMin, anchorMax, pivot, position,
// sizeDelta. All five are vec2, so swapping two members would still compile and quietly change
// what every case means.
struct Widget {
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0}, sizeDelta{100, 100};
};

// Passing image = false leaves the widget without an Image, which gives the hit test nothing to
// hit unless the caller adds something else.
eng::RectTransform* MakeWidget(SceneTestContext& c, const std::string& name, eng::GameObject* parent, const Widget& w,
                               int layer = 5, bool image = true) {
  eng::GameObject* go = c.Make(name, parent);
  go->layer = layer;
  auto* rt = go->AddComponent<eng::RectTransform>();
  rt->anchorMin = w.anchorMin;
  rt->anchorMax = w.anchorMax;
  rt->pivot = w.pivot;
  rt->anchoredPosition = w.position;
  rt->sizeDelta = w.sizeDelta;
  if (image) go->AddComponent<eng::Image>();
  return rt;
}

// Both vectors are x, y, width, height. The tolerance of a thousandth of a pixel absorbs float
// rounding, and the component index in the message tells which of the four is off.
void ExpectRect(glm::vec4 actual, glm::vec4 expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << "component " << i;
}

// The size is the anchor span times the parent's size plus sizeDelta; the pivot point lies between
// the anchors at the pivot's fraction, moved by the position. In the off-centre case the width is
// 0.5 * 540 + 0 = 270 and the pivot point is (135 + 5, 480 - 5) = (140, 475). With the pivot at
// the top left, the rect's lower corner is then (140, 375).
TEST(CoreHud, AnchorsPivotAndSizeDeltaPlaceAWidgetInItsParent) {
  struct Case {
    const char* what;
    Widget w;
    glm::vec4 rect;  // x, y, w, h in pixels on a 540 x 960 canvas at scale 1
  } cases[] = {
      {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}}, {220, 455, 100, 50}},
      {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
      {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {430, 890, 100, 50}},
      {"stretched to fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {0, 0, 540, 960}},
      {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {20, 20, 500, 920}},
      {"bottom bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-20, 80}}, {10, 30, 520, 80}},
      {"off-centre pivot in a stretch", {{0.25f, 0.5f}, {0.75f, 0.5f}, {0, 1}, {5, -5}, {0, 100}}, {140, 375, 270, 100}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SceneTestContext c;
    eng::Canvas* canvas = MakeCanvas(c, "hud");
    eng::RectTransform* rt = MakeWidget(c, "w", &canvas->gameObject(), k.w);
    ExpectRect(rt->ScreenRect(), k.rect);
    // Position() has to report the pivot's pixel, not the rect's corner or centre. The expected
    // rect gives it back: (140, 375) plus (0, 1) times (270, 100) is (140, 475) in the off-centre
    // case.
    const glm::vec2 pivotPixel = glm::vec2(k.rect.x, k.rect.y) + k.w.pivot * glm::vec2(k.rect.z, k.rect.w);
    EXPECT_NEAR(rt->Position().x, pivotPixel.x, 1e-3);
    EXPECT_NEAR(rt->Position().y, pivotPixel.y, 1e-3);
  }
}

// Each axis gives a ratio of screen to reference, and match blends the logarithms of the two. For
// 540 x 1920 against 1080 x 1920 the ratios are 0.5 and 1, whose base-2 logs are -1 and 0; halfway
// is -0.5, and 2 to that power is 0.7071. A plain average would give 0.75 and fail the case.
TEST(CoreHud, CanvasScaleFactorBlendsWidthAndHeight) {
  struct Case {
    glm::ivec2 screen;
    glm::vec2 reference;
    float match;
    float factor;
  } cases[] = {
      {{540, 960}, {1080, 1920}, 0.5f, 0.5f},      // half size either way
      {{1080, 1920}, {1080, 1920}, 0.3f, 1.0f},    // at the reference
      {{540, 1920}, {1080, 1920}, 0.0f, 0.5f},     // follows the width
      {{540, 1920}, {1080, 1920}, 1.0f, 1.0f},     // follows the height
      {{540, 1920}, {1080, 1920}, 0.5f, 0.7071f},  // halfway in log space
      {{0, 0}, {1080, 1920}, 0.5f, 1.0f},          // no screen yet: unscaled
      {{540, 960}, {0, 1920}, 0.5f, 1.0f},         // no reference: unscaled
  };
  // With matchShorterSide the screen's shorter side is divided by the reference's shorter side, so
  // turning the device changes nothing: 1170 / 1080 = 1.0833 for both orientations. The height
  // ratio of the upright phone, 2532 / 1920, would be about 1.32.
  struct ShorterCase {
    glm::ivec2 screen;
    float factor;
  } shorter[] = {
      {{540, 960}, 0.5f},     // the reference's shape: as matching either way
      {{1170, 2532}, 1.0833f},  // a tall phone: its width, not its height
      {{2532, 1170}, 1.0833f},  // the same phone turned: the same size
  };
  for (const ShorterCase& k : shorter) {
    SCOPED_TRACE(testing::Message() << k.screen.x << "x" << k.screen.y << " shorter side");
    SceneTestContext c;
    c.engine().screen().SetSize(k.screen.x, k.screen.y);
    eng::Canvas* canvas = MakeCanvas(c, "hud", {1080, 1920});
    canvas->matchShorterSide = true;
    EXPECT_NEAR(canvas->ScaleFactor(), k.factor, 1e-4);
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.screen.x << "x" << k.screen.y << " match " << k.match);
    SceneTestContext c;
    c.engine().screen().SetSize(k.screen.x, k.screen.y);
    eng::Canvas* canvas = MakeCanvas(c, "hud", k.reference);
    canvas->matchWidthOrHeight = k.match;
    EXPECT_NEAR(canvas->ScaleFactor(), k.factor, 1e-4);
  }
}

TEST(CoreHud, SizesAreCanvasUnitsAndSetPositionPutsThePivotOnThePixel) {
  SceneTestContext c;  // 540 x 960 screen, 1080 x 1920 canvas: one unit is half a pixel
  eng::Canvas* canvas = MakeCanvas(c, "hud", {1080, 1920});
  ASSERT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  // The panel spans the canvas width with its pivot at the bottom centre. At scale 0.5 its 100
  // units of offset and 400 of height come out as 50 and 200 pixels.
  eng::RectTransform* panel = MakeWidget(c, "panel", &canvas->gameObject(), {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 400}});
  // The knob's pivot sits on the panel's centre, pixel (270, 150). The 200-unit square is 100
  // pixels wide, so its corner lies a quarter of that to the left and three quarters below, at
  // (245, 75).
  eng::RectTransform* knob = MakeWidget(c, "knob", &panel->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0, 0}, {200, 200}});
  EXPECT_EQ(knob->Size(), glm::vec2(200, 200));
  ExpectRect(panel->ScreenRect(), {0, 50, 540, 200});
  ExpectRect(knob->ScreenRect(), {270 - 25, 150 - 75, 100, 100});

  // SetPosition takes screen pixels although anchoredPosition is in canvas units. The parent is
  // offset and the scale is not 1, so a conversion that forgot either would miss the target.
  knob->SetPosition({100, 300});
  EXPECT_NEAR(knob->Position().x, 100, 1e-3);
  EXPECT_NEAR(knob->Position().y, 300, 1e-3);
  EXPECT_EQ(knob->Size(), glm::vec2(200, 200)) << "moving keeps the size";
}

// The room left for a widget is the safe area less the margin on each side and less the strips
// kept clear at the bottom and top. A widget larger than that is scaled down first, then slid
// inside. For the tall panel the room is 960 - 10 - (50 + 10) = 890 pixels, so 1780 units get
// scale 0.5 and the bottom edge rests at 60.
TEST(CoreHud, AWidgetFittedToTheScreenShrinksAndSlidesInsideTheSafeAreaWithItsChildren) {
  struct Case {
    const char* what;
    glm::vec4 safe;    // x, y, w, h of the safe area on a 540 x 960 screen
    Widget w;          // on a canvas at scale 1, fitMargin 10, fitBottomClear 50
    glm::vec4 rect;    // where it ends up
    float scale;       // pixels per unit under it
  } cases[] = {
      {"fits already: unchanged", {0, 0, 540, 960}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}}, {70, 330, 400, 300}, 1},
      {"too tall: scaled to the height above the bottom strip", {0, 0, 540, 960}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 1780}},
       {270 - 75, 60, 150, 890}, 0.5f},
      {"too wide: scaled to the width", {0, 0, 540, 960}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1040, 200}}, {10, 430, 520, 100}, 0.5f},
      {"sticking out at the top: slid down", {0, 0, 540, 960}, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {200, 100}}, {170, 850, 200, 100}, 1},
      {"at the bottom: lifted over the strip", {0, 0, 540, 960}, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {200, 100}}, {170, 60, 200, 100}, 1},
      {"a notch: inside the safe area", {0, 0, 540, 900}, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {200, 100}}, {170, 790, 200, 100}, 1},
  };
  // With the top strip kept clear as well (fitTopClear 90): slid down below it, or shrunk to fit.
  const Case underTop[] = {
      {"at the top: below the strip", {0, 0, 540, 960}, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {200, 100}}, {170, 760, 200, 100}, 1},
      {"too tall: between the strips", {0, 0, 540, 960}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 1600}},
       {270 - 50, 60, 100, 800}, 0.5f},
  };
  // Both tables go through the same checks; each case is paired with its top clearance, 0 for the
  // first table and 90 for the second. With 90 the upper limit drops to 960 - 90 - 10 = 860, which
  // puts a 100-pixel widget at y 760.
  std::vector<std::pair<Case, float>> all;
  for (const Case& k : cases) all.emplace_back(k, 0.0f);
  for (const Case& k : underTop) all.emplace_back(k, 90.0f);
  for (const auto& [k, topClear] : all) {
    SCOPED_TRACE(k.what);
    SceneTestContext c;
    c.engine().screen().safeArea = k.safe;
    eng::Canvas* canvas = MakeCanvas(c, "hud");
    eng::RectTransform* panel = MakeWidget(c, "panel", &canvas->gameObject(), k.w);
    panel->fitToScreen = true;
    panel->fitMargin = 10;
    panel->fitBottomClear = 50;
    panel->fitTopClear = topClear;
    // A close button in the panel's top-right corner stays in its corner, scaled with it.
    eng::RectTransform* close = MakeWidget(c, "close", &panel->gameObject(), {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40}});
    ExpectRect(panel->ScreenRect(), k.rect);
    EXPECT_NEAR(close->ScaleFactor(), k.scale, 1e-4);
    const glm::vec4 r = k.rect;
    // The button's far edges lie 10 + 40 = 50 units in from the panel's top-right corner, and
    // those units shrink with the panel. In the tall case at scale 0.5 that is 25 pixels, and the
    // button is 20 pixels square.
    ExpectRect(close->ScreenRect(), {r.x + r.z - 50 * k.scale, r.y + r.w - 50 * k.scale, 40 * k.scale, 40 * k.scale});
    EXPECT_EQ(close->Size(), glm::vec2(40, 40)) << "sizes stay in the widget's own units";
  }
}

TEST(CoreHud, HitTestListsTopmostFirstWithLayersAndSkipsWhatCannotBeHit) {
  SceneTestContext c;
  eng::Canvas* popupCanvas = MakeCanvas(c, "popups", {540, 960}, 1);  // made first, drawn last
  eng::Canvas* hud = MakeCanvas(c, "hud");
  const Widget full{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
  const Widget centre{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}};
  MakeWidget(c, "back", &hud->gameObject(), full, 5);
  eng::RectTransform* front = MakeWidget(c, "front", &hud->gameObject(), centre, 6);
  // The badge is a child of "front", so it is drawn over it and must be listed before it, even
  // though its layer number is lower. Layers are reported with a hit and do not sort the list.
  MakeWidget(c, "badge", &front->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}}, 5);
  MakeWidget(c, "label", &hud->gameObject(), centre, 5, false)->gameObject().AddComponent<eng::Text>();  // not a target
  MakeWidget(c, "hidden", &hud->gameObject(), centre, 5)->gameObject().SetActive(false);
  MakeWidget(c, "glass", &hud->gameObject(), centre, 5)->gameObject().GetComponent<eng::Image>()->raycastTarget = false;
  MakeWidget(c, "popup", &popupCanvas->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20}}, 7);

  // Name and layer are joined into one string so that a single ElementsAre checks the order and
  // the layers together.
  auto names = [](const std::vector<eng::HudHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.object->name + "@" + std::to_string(h.layer));
    return out;
  };
  EXPECT_THAT(names(eng::HudHitTest(c.engine(), {270, 480})), ElementsAre("popup@7", "badge@5", "front@6", "back@5"));
  // This point is inside the centre square, which runs from (170, 380) to (370, 580), but outside
  // the badge, which starts at (245, 455), and outside the smaller popup.
  EXPECT_THAT(names(eng::HudHitTest(c.engine(), {200, 420})), ElementsAre("front@6", "back@5"));
  EXPECT_THAT(names(eng::HudHitTest(c.engine(), {10, 10})), ElementsAre("back@5"));
  EXPECT_TRUE(eng::HudHitTest(c.engine(), {-5, 10}).empty());

  // Switching a canvas off takes all its widgets out of the test, while the popup on the other
  // canvas is still hit.
  hud->gameObject().SetActive(false);
  EXPECT_THAT(names(eng::HudHitTest(c.engine(), {270, 480})), ElementsAre("popup@7"));
}

/// A HUD with one button in the middle and a plain panel at the bottom, and the click system on.
class ButtonScene {
 public:
  // The listener captures this, so a ButtonScene must stay where it was built; a copy would go on
  // counting clicks in the original. The frame at the end runs before a test sends its first
  // pointer event.
  ButtonScene() {
    c.engine().AddSystem(std::make_shared<eng::HudEventSystem>());
    eng::Canvas* hud = MakeCanvas(c, "hud");
    eng::RectTransform* rt = MakeWidget(c, "buy", &hud->gameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    button = rt->gameObject().AddComponent<eng::Button>();
    button->listeners.push_back([this] { ++clicks; });
    MakeWidget(c, "panel", &hud->gameObject(), {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}});
    c.Frames(1);
  }
  // The pointer event is only recorded by the input; the frame that follows lets the click system
  // act on it. Press and Release therefore fall in different frames.
  void Press(glm::vec2 at) {
    c.engine().input().PointerDown(at);
    c.Frames(1);
  }
  void Release(glm::vec2 at) {
    c.engine().input().PointerUp(at);
    c.Frames(1);
  }
  // The button covers (170, 430) to (370, 530) and the panel the lowest 100 pixels, so the two
  // points cannot hit the same widget.
  inline static const glm::vec2 kOnButton{270, 480};
  inline static const glm::vec2 kOnPanel{270, 50};

  SceneTestContext c;
  eng::Button* button;
  int clicks = 0;
};

TEST(CoreHud, PressAndReleaseOnOneButtonClicks) {
  ButtonScene s;
  s.Press(ButtonScene::kOnButton);
  EXPECT_EQ(s.clicks, 0) << "a press alone is no click";
  s.Release(ButtonScene::kOnButton + glm::vec2(50, 10));  // still on the button
  EXPECT_EQ(s.clicks, 1);
  s.c.Frames(3);
  EXPECT_EQ(s.clicks, 1);

  // A tap shorter than a frame still clicks.
  s.c.engine().input().PointerDown(ButtonScene::kOnButton);
  s.c.engine().input().PointerUp(ButtonScene::kOnButton);
  s.c.Frames(2);
  EXPECT_EQ(s.clicks, 2);
}

TEST(CoreHud, ReleaseElsewhereOrOnAButtonThatCannotBeUsedDoesNotClick) {
  struct Case {
    const char* what;
    glm::vec2 press, release;
    // Runs after the scene's first frame and before the press; it is null for the cases that only
    // differ in where the pointer goes.
    std::function<void(ButtonScene&)> before;
  } cases[] = {
      {"released on the panel", ButtonScene::kOnButton, ButtonScene::kOnPanel, nullptr},
      {"pressed on the panel", ButtonScene::kOnPanel, ButtonScene::kOnButton, nullptr},
      {"released off the screen", ButtonScene::kOnButton, {-100, -100}, nullptr},
      {"not interactable", ButtonScene::kOnButton, ButtonScene::kOnButton,
       [](ButtonScene& s) { s.button->interactable = false; }},
      {"button component disabled", ButtonScene::kOnButton, ButtonScene::kOnButton,
       [](ButtonScene& s) { s.button->SetEnabled(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ButtonScene s;
    if (k.before) k.before(s);
    s.Press(k.press);
    s.Release(k.release);
    EXPECT_EQ(s.clicks, 0);
  }
}

// No listener is added here: the calls on the counter must come from the bindings in the scene
// data alone. The whole list is compared, so a second call of Add would fail as well.
TEST(CoreHud, ASceneBindingCallsTheOperationWithItsArgument) {
  SceneTestContext c;
  c.UseFixtureData();
  c.engine().AddSystem(std::make_shared<eng::HudEventSystem>());
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  c.Frames(1);
  eng::RectTransform* rt = c.engine().Find("buyButton")->GetComponent<eng::RectTransform>();
  // The press point is worked out from the button's actual rect, so the fixture's layout can
  // change without breaking the test.
  const glm::vec4 r = rt->ScreenRect();
  const glm::vec2 centre(r.x + r.z / 2, r.y + r.w / 2);
  c.engine().input().PointerDown(centre);
  c.Frames(1);
  c.engine().input().PointerUp(centre);
  c.Frames(1);
  auto* counter = c.engine().Find("counter")->GetComponent<Probe>();
  EXPECT_EQ(counter->added, (std::vector<int>{5}));
  EXPECT_EQ(counter->pings, 1);
}

TEST(CoreHud, AClickOnAButtonWhoseTargetIsGoneWarnsAndCarriesOn) {
  SceneTestContext c;
  c.UseFixtureData();
  ASSERT_TRUE(c.engine().LoadSceneImmediate("Main"));
  auto* button = c.engine().Find("buyButton")->GetComponent<eng::Button>();
  int listened = 0;
  button->listeners.push_back([&] { ++listened; });
  c.engine().Destroy(c.engine().Find("counter"));
  // Destroy only marks the counter; it takes this frame for the binding's target to be really
  // gone.
  c.Frames(1);
  eng::LogCapture log;
  button->Click();
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "buyButton"));
  // The binding that failed must not keep the code listeners from being called.
  EXPECT_EQ(listened, 1);
}

// The button sits two levels under "inner", and "outer" carries a Probe too, so a search that
// stopped at the direct parent or went straight to the root would give a different answer.
TEST(CoreHud, ABindingWithoutAnObjectCallsTheNearestAncestorCarryingTheType) {
  SceneTestContext c;
  eng::GameObject* outer = c.Make("outer");
  outer->AddComponent<Probe>();
  eng::GameObject* inner = c.Make("inner", outer);
  auto* nearest = inner->AddComponent<Probe>();
  eng::GameObject* panel = c.Make("panel", inner);
  auto* button = c.Make("close", panel)->AddComponent<eng::Button>();
  eng::ButtonBinding bind;
  bind.fromAncestor = true;
  bind.type = "Probe";
  bind.op = "Add";
  bind.arg = 3;
  button->onClick.push_back(bind);
  c.Frames(1);
  button->Click();
  EXPECT_EQ(nearest->added, (std::vector<int>{3}));
  EXPECT_TRUE(outer->GetComponent<Probe>()->added.empty());

  eng::LogCapture log;  // nothing above carries the type: a warning, no call
  bind.type = "Recorder";
  bind.op = "Ping";
  // The button holds its own copy of the binding, so changing bind above has no effect until the
  // list is replaced. Replacing it also drops the Probe binding.
  button->onClick = {bind};
  button->Click();
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "close"));
}

}  // namespace
}  // namespace core_test
