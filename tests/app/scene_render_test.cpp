// The scene as the renderer sees it: camera, primitives, world labels and HUD widgets from a
// small engine built in code, without a window.
#include <engine/camera.h>
#include <engine/effects.h>
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/visual.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "window/scene_render.h"

namespace app {
namespace {

void ExpectNear(glm::vec4 a, glm::vec4 b, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f) << what << " [" << i << "]";
}

// A camera, a box, a world label, and a HUD canvas (reference 1080x1920 on a 540x960 screen,
// so one canvas unit is half a pixel) holding a money panel with its label and a button.
class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.screen().SetSize(540, 960);

    camera = engine.CreateObject("Main Camera");
    camera->transform().localPosition = {-8, 20, -22};
    camera->transform().SetEulerAngles({55, 0, 0});
    auto* cam = camera->AddComponent<eng::Camera>();
    cam->fieldOfView = 55;
    cam->background = {0.1f, 0.2f, 0.3f, 1};

    shelf = engine.CreateObject("Shelf");
    shelf->transform().localPosition = {2, 0, 3};
    shelf->transform().SetEulerAngles({0, 90, 0});
    box = shelf->AddComponent<eng::Visual>();
    box->size = {4, 1, 2};
    box->offset = {0, 0.5f, 0};
    box->color = {0.5f, 0.4f, 0.3f, 1};

    auto* hidden = engine.CreateObject("Hidden");
    hidden->AddComponent<eng::Visual>();
    hidden->SetActive(false);
    auto* off = engine.CreateObject("Off");
    off->AddComponent<eng::Visual>()->SetEnabled(false);

    auto* price = engine.CreateObject("PriceLabel");
    price->transform().localPosition = {5, 1, 5};
    auto* priceText = price->AddComponent<eng::Text>();
    priceText->text = "$50";
    priceText->fontSize = 30;

    hud = engine.CreateObject("HUD");
    hud->AddComponent<eng::Canvas>();
    hud->AddComponent<eng::RectTransform>();

    panel = Widget("MoneyPanel", hud);
    auto* panelRect = panel->GetComponent<eng::RectTransform>();
    panelRect->anchorMin = panelRect->anchorMax = {0.5f, 1};
    panelRect->pivot = {0.5f, 1};
    panelRect->anchoredPosition = {0, -40};
    panelRect->sizeDelta = {420, 110};
    auto* panelImage = panel->AddComponent<eng::Image>();
    panelImage->color = {0, 0, 0, 0.6f};
    panelImage->cornerRadius = 50;
    panelImage->fillAmount = 0.75f;

    auto* label = Widget("MoneyLabel", panel);
    auto* labelRect = label->GetComponent<eng::RectTransform>();
    labelRect->anchorMin = {0, 0};
    labelRect->anchorMax = {1, 1};
    labelRect->sizeDelta = {0, 0};
    auto* text = label->AddComponent<eng::Text>();
    text->text = "$100";
    text->fontSize = 64;
    text->bold = true;
    text->alignment = 1;

    buttonObject = Widget("StoreButton", hud);
    buttonImage = buttonObject->AddComponent<eng::Image>();
    buttonImage->color = {0.9f, 0.5f, 0.2f, 1};
    button = buttonObject->AddComponent<eng::Button>();
  }

  eng::GameObject* Widget(const char* name, eng::GameObject* parent) {
    eng::GameObject* go = engine.CreateObject(name, &parent->transform());
    go->AddComponent<eng::RectTransform>();
    return go;
  }

  template <class T>
  const T& Hud(const fe::RenderList& list, std::size_t index) {
    static const T empty{};
    if (index >= list.hud.size()) {
      ADD_FAILURE() << "no HUD item " << index;
      return empty;
    }
    const T* item = std::get_if<T>(&list.hud[index].item);
    if (!item) ADD_FAILURE() << "HUD item " << index << " has another kind";
    return item ? *item : empty;
  }

  eng::Engine engine;
  eng::GameObject* camera = nullptr;
  eng::GameObject* shelf = nullptr;
  eng::Visual* box = nullptr;
  eng::GameObject* hud = nullptr;
  eng::GameObject* panel = nullptr;
  eng::GameObject* buttonObject = nullptr;
  eng::Image* buttonImage = nullptr;
  eng::Button* button = nullptr;
};

TEST_F(SceneRenderTest, TheSceneBecomesOneViewOnePrimitivePerVisualAndItsLabels) {
  const fe::RenderList list = BuildRenderList(engine, {540, 960});

  EXPECT_EQ(list.camera.position, glm::vec3(-8, 20, -22));
  const glm::vec3 forward = list.camera.rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.y, -std::sin(glm::radians(55.0f)), 1e-4f) << "looks down at 55 degrees";
  EXPECT_FLOAT_EQ(list.camera.fovYDegrees, 55);
  ExpectNear(list.clearColor, {0.1f, 0.2f, 0.3f, 1}, "background");

  // Inactive objects and disabled visuals draw nothing.
  ASSERT_EQ(list.items.size(), 1u);
  const fe::DrawItem& item = list.items[0];
  EXPECT_EQ(item.shape, fe::Primitive::Box);
  ExpectNear(item.color, box->color, "box colour");
  // The unit box's +x+y+z corner: scaled by size, lifted by offset, turned 90 degrees about y
  // (local +x points to world -z), then moved to the shelf.
  const glm::vec4 corner = item.model * glm::vec4(0.5f, 0.5f, 0.5f, 1);
  ExpectNear(corner, {2 + 1, 1, 3 - 2, 1}, "box corner");

  ASSERT_EQ(list.worldTexts.size(), 1u);
  EXPECT_EQ(list.worldTexts[0].text, "$50");
  EXPECT_EQ(list.worldTexts[0].position, glm::vec3(5, 1, 5));
  EXPECT_FLOAT_EQ(list.worldTexts[0].fontPx, 30);

  // Depth first in child order: panel, its label, then the button.
  ASSERT_EQ(list.hud.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<fe::HudRect>(list.hud[0].item));
  EXPECT_TRUE(std::holds_alternative<fe::HudText>(list.hud[1].item));
  EXPECT_TRUE(std::holds_alternative<fe::HudRect>(list.hud[2].item));
}

TEST_F(SceneRenderTest, HudWidgetsLandWhereTheirRectsSayAndFollowAResize) {
  const fe::RenderList small = BuildRenderList(engine, {540, 960});
  // Canvas scale 0.5: 420x110 units hang 40 units under the top centre.
  const fe::HudRect& panelRect = Hud<fe::HudRect>(small, 0);
  ExpectNear(panelRect.rect, {270 - 105, 960 - 20 - 55, 210, 55}, "panel");
  EXPECT_FLOAT_EQ(panelRect.cornerRadius, 25);
  EXPECT_FLOAT_EQ(panelRect.fill, 0.75f);
  const fe::HudText& label = Hud<fe::HudText>(small, 1);
  EXPECT_EQ(label.text, "$100");
  ExpectNear(label.rect, panelRect.rect, "label fills its panel");
  EXPECT_FLOAT_EQ(label.fontPx, 32);
  EXPECT_TRUE(label.bold);
  EXPECT_EQ(label.align, 1);

  // At twice the pixels everything doubles and stays anchored to the top centre.
  const fe::RenderList large = BuildRenderList(engine, {1080, 1920});
  EXPECT_EQ(engine.screen().width, 1080);
  ExpectNear(Hud<fe::HudRect>(large, 0).rect, {540 - 210, 1920 - 40 - 110, 420, 110}, "panel");
  EXPECT_FLOAT_EQ(Hud<fe::HudText>(large, 1).fontPx, 64);
}

TEST_F(SceneRenderTest, AButtonThatCannotBePressedIsDrawnDimmed) {
  fe::RenderList list;
  FillRenderList(engine, list);
  ExpectNear(Hud<fe::HudRect>(list, 2).color, buttonImage->color, "interactable");

  button->interactable = false;
  FillRenderList(engine, list);
  const glm::vec4 dimmed = Hud<fe::HudRect>(list, 2).color;
  ExpectNear(dimmed, DimmedColor(buttonImage->color), "not interactable");
  EXPECT_LT(dimmed.a, buttonImage->color.a);
  EXPECT_LT(dimmed.r - dimmed.b, buttonImage->color.r - buttonImage->color.b) << "greyer";
  // The panel is no button: untouched.
  EXPECT_FLOAT_EQ(Hud<fe::HudRect>(list, 0).color.a, 0.6f);
}

TEST_F(SceneRenderTest, AReusedListKeepsNothingFromTheLastFrame) {
  fe::RenderList list;
  FillRenderList(engine, list);
  ASSERT_EQ(list.hud.size(), 3u);

  // Hiding the panel hides its label too; the button moves up to slot 0, and a new top
  // canvas draws after the first one whatever its creation order.
  panel->SetActive(false);
  camera->SetActive(false);
  auto* overlay = engine.CreateObject("Overlay");
  overlay->AddComponent<eng::Canvas>()->sortOrder = 5;
  overlay->AddComponent<eng::RectTransform>();
  overlay->AddComponent<eng::Text>()->text = "Paused";
  hud->GetComponent<eng::Canvas>()->sortOrder = 1;
  FillRenderList(engine, list);

  ASSERT_EQ(list.hud.size(), 2u);
  ExpectNear(Hud<fe::HudRect>(list, 0).color, buttonImage->color, "button");
  EXPECT_EQ(Hud<fe::HudText>(list, 1).text, "Paused");
  ExpectNear(Hud<fe::HudText>(list, 1).rect, {0, 0, 540, 960}, "canvas text spans the screen");
  // No camera left: the default view and background, not the last camera's.
  const fe::RenderList defaults;
  EXPECT_EQ(list.camera.position, defaults.camera.position);
  ExpectNear(list.clearColor, defaults.clearColor, "background");
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.worldTexts.size(), 1u);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(BurstRender, APlayingBurstSpraysItsParticlesOutwardAndFadesThenDrawsNothing) {
  eng::Engine engine;
  auto* go = engine.CreateObject("Burst");
  go->transform().localPosition = {1, 0.5f, 2};
  auto* burst = go->AddComponent<eng::ParticleEffect>();
  burst->count = 6;
  burst->duration = 0.8f;
  fe::RenderList list;
  FillRenderList(engine, list);
  EXPECT_TRUE(list.items.empty()) << "not played yet";
  burst->Play();
  engine.Tick(0.2f);
  FillRenderList(engine, list);
  ASSERT_EQ(list.items.size(), 6u);
  for (const auto& item : list.items) {
    const glm::vec3 at(item.model[3]);
    EXPECT_GT(glm::distance(at, glm::vec3(1, 0.5f, 2)), 0.5f) << "flown out from the burst's place";
    EXPECT_LT(item.color.a, 1.0f);
  }
  for (int i = 0; i < 7; ++i) engine.Tick(0.1f);
  FillRenderList(engine, list);
  EXPECT_TRUE(list.items.empty()) << "over after its duration";
}

}  // namespace
}  // namespace app
