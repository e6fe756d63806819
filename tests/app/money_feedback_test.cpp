// Money arriving, as the window shows it: a coin flies from the shopkeeper and lands on the money
// pill's own coin, beside the digits (not over them), and the pill swells briefly when it lands.
#include <engine/hud.h>
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "game/game_test_context.h"
#include "window/scene_render.h"
#include "window/world_overlay.h"

namespace testing_game {
namespace {

class MoneyFeedbackTest : public GameTest {
 protected:
  void SetUp() override {
    LaunchIntoStore();
    engine().screen().SetSize(kScreen.x, kScreen.y);
    Frame();
  }
  void Frame() {
    Frames(1);
    app::FillRenderList(engine(), list_);
    overlay_.Apply(engine(), list_, kScreen, app::GameRuntime::kFrameSeconds);
  }
  glm::vec4 RectOf(const char* name) { return Object(name)->GetComponent<eng::RectTransform>()->ScreenRect(); }
  // The flying coin drawn this frame (the overlay's gold disc), if one is.
  const fe::HudRect* FlyingCoin() const {
    for (const fe::HudItem& item : list_.hud)
      if (const auto* r = std::get_if<fe::HudRect>(&item.item); r && r->color == glm::vec4(1.0f, 0.76f, 0.03f, 1))
        return r;
    return nullptr;
  }
  // The money pill's panel as drawn this frame: the HUD rect centred on the pill's.
  float PillWidthDrawn(glm::vec4 pill) const {
    float widest = 0;
    const glm::vec2 centre(pill.x + pill.z / 2, pill.y + pill.w / 2);
    for (const fe::HudItem& item : list_.hud)
      if (const auto* r = std::get_if<fe::HudRect>(&item.item))
        if (glm::distance(glm::vec2(r->rect.x + r->rect.z / 2, r->rect.y + r->rect.w / 2), centre) < 1 && r->rect.z >= pill.z * 0.9f)
          widest = std::max(widest, r->rect.z);
    return widest;
  }
  static constexpr glm::ivec2 kScreen{540, 960};
  app::WorldOverlay overlay_;
  fe::RenderList list_;
};

TEST_F(MoneyFeedbackTest, TheCoinLandsBesideTheDigitsAndThePillPulsesOnce) {
  const glm::vec4 pill = RectOf("MoneyPanel"), coin = RectOf("Coin"), digits = RectOf("MoneyLabel");
  EXPECT_FLOAT_EQ(PillWidthDrawn(pill), pill.z) << "no pulse before money arrives";
  Find<game::GameManager>()->AddMoney(15);

  glm::vec4 landing(-1);
  float widest = 0;
  int framesWithCoin = 0;
  for (int i = 0; i < 60; ++i) {  // one second: the flight (0.55 s) and the pulse (0.3 s) end
    Frame();
    if (const fe::HudRect* c = FlyingCoin()) {
      landing = c->rect;
      ++framesWithCoin;
    }
    widest = std::max(widest, PillWidthDrawn(pill));
  }
  ASSERT_GT(framesWithCoin, 10) << "a coin flew";
  const glm::vec2 landed(landing.x + landing.z / 2, landing.y + landing.w / 2);
  EXPECT_NEAR(landed.x, coin.x + coin.z / 2, 6);
  EXPECT_NEAR(landed.y, coin.y + coin.w / 2, 6);
  EXPECT_LT(landing.x + landing.z, digits.x + 4) << "the coin stays off the digits";
  EXPECT_GT(widest, pill.z * 1.08f) << "the pill swells when the money lands";
  EXPECT_LT(widest, pill.z * 1.2f) << "a short pulse, not a jump";
  EXPECT_FLOAT_EQ(PillWidthDrawn(pill), pill.z) << "and settles back";
}

}  // namespace
}  // namespace testing_game
