// The shipped HUD as drawn: the music and sound buttons show their on/off state, and the store
// menu's OPEN badge leaves the store's name and price readable.
#include <gtest/gtest.h>

#include "game/game_test_context.h"
#include "window/scene_render.h"

namespace testing_game {
namespace {

class HudSwitchTest : public GameTest {
 protected:
  void SetUp() override { LaunchIntoStore(); }
  // The ON/OFF word drawn inside a button's rect, or "" when there is none.
  std::string StateShownOn(const fe::RenderList& list, const std::string& button) {
    const glm::vec4 b = Object(button)->GetComponent<eng::RectTransform>()->ScreenRect();
    for (const fe::HudItem& item : list.hud) {
      // Gives null for entries that are not text, such as the rectangles, and those are passed
      // over.
      const auto* t = std::get_if<fe::HudText>(&item.item);
      if (!t || (t->text != "ON" && t->text != "OFF")) continue;
      // The word's centre decides, so a word slightly wider than its button still counts as being
      // on it. The first match in the list is returned.
      const glm::vec2 c(t->rect.x + t->rect.z / 2, t->rect.y + t->rect.w / 2);
      if (c.x > b.x && c.x < b.x + b.z && c.y > b.y && c.y < b.y + b.w) return t->text;
    }
    return "";
  }
  glm::vec4 ColourOf(const fe::RenderList& list, const std::string& button) {
    const glm::vec4 b = Object(button)->GetComponent<eng::RectTransform>()->ScreenRect();
    // The comparison is exact, so this finds the button's background only when it is drawn with
    // the very rectangle the button reports.
    for (const fe::HudItem& item : list.hud)
      if (const auto* r = std::get_if<fe::HudRect>(&item.item); r && r->rect == b) return r->color;
    // No real colour is negative. If neither lookup finds the button, both give this value and the
    // check that the colours differ fails.
    return glm::vec4(-1);
  }
};

TEST_F(HudSwitchTest, MusicAndSoundButtonsShowOnAndOffDistinctly) {
  Tap("SettingsButton");
  fe::RenderList list;
  app::FillRenderList(engine(), list);
  EXPECT_EQ(StateShownOn(list, "MusicButton"), "ON");
  EXPECT_EQ(StateShownOn(list, "SoundButton"), "ON");
  const glm::vec4 onColour = ColourOf(list, "MusicButton");

  Tap("MusicButton");
  // The same list is filled again, so a word left over from the fill before would show up here as
  // a wrong state.
  app::FillRenderList(engine(), list);
  EXPECT_EQ(StateShownOn(list, "MusicButton"), "OFF");
  EXPECT_EQ(StateShownOn(list, "SoundButton"), "ON");
  EXPECT_NE(ColourOf(list, "MusicButton"), onColour) << "an off switch is drawn greyed";
  EXPECT_EQ(StateShownOn(list, "ReloadButton"), "") << "only switches get a state";

  // Now the two swap: sound goes off and music comes back on, which shows that each button follows
  // its own setting.
  Tap("SoundButton");
  Tap("MusicButton");
  app::FillRenderList(engine(), list);
  EXPECT_EQ(StateShownOn(list, "MusicButton"), "ON");
  EXPECT_EQ(StateShownOn(list, "SoundButton"), "OFF");
}

TEST_F(HudSwitchTest, TheOnAndOffWordsStayTextWhereLastFramesIconsWere) {
  // Last frame's list, all icons: each entry is refilled in place, keeping its kind.
  fe::RenderList list;
  // The words should land in entries whose icon flag is still set. A refill that wrote only the
  // text would leave the flag on.
  for (int i = 0; i < 400; ++i) list.hud.push_back({fe::HudText{.text = "x", .icon = true}});
  Tap("SettingsButton");
  app::FillRenderList(engine(), list);
  int words = 0;
  for (const fe::HudItem& item : list.hud)
    if (const auto* t = std::get_if<fe::HudText>(&item.item); t && (t->text == "ON" || t->text == "OFF")) {
      EXPECT_FALSE(t->icon) << t->text << " is drawn in the icon font";
      ++words;
    }
  // One word for music and one for sound. Without this count the test would also pass when no word
  // was found and the icon check had not run.
  EXPECT_EQ(words, 2);
}

TEST_F(HudSwitchTest, TheOpenBadgeCoversNeitherTheStoreNameNorItsPrice) {
  Tap("StoreButton");
  // Rectangles that only touch along an edge do not overlap here.
  auto overlap = [](glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
  };
  struct Store {
    const char *button, *name, *price;
  };
  for (const Store& store : {Store{"Cafe_Store", "CafeLabel", "CafePrice"}, Store{"Pizza_Store", "PizzaLabel", "PizzeriaPrice"}}) {
    SCOPED_TRACE(store.button);
    eng::GameObject* badge = nullptr;
    // Both stores' badges have the same name, so each is looked for among its own button's
    // children and not by name in the whole scene.
    for (eng::Transform* child : Object(store.button)->transform().Children())
      if (child->gameObject().name == "btnSelect") badge = &child->gameObject();
    // The badge is used right below, so a missing one has to end the test here.
    ASSERT_NE(badge, nullptr);
    const glm::vec4 b = badge->GetComponent<eng::RectTransform>()->ScreenRect();
    for (const char* label : {store.name, store.price}) {
      ASSERT_NE(Object(label), nullptr) << label;
      EXPECT_FALSE(overlap(b, Object(label)->GetComponent<eng::RectTransform>()->ScreenRect())) << label;
    }
  }
  // A label without text would also be clear of the badge, so the prices themselves are checked
  // too.
  EXPECT_NE(TextOf("CafePrice").find("3000"), std::string::npos);
  EXPECT_NE(TextOf("PizzeriaPrice").find("2000"), std::string::npos);
}

}  // namespace
}  // namespace testing_game
