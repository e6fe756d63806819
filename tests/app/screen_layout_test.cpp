// The shop's picture on phone screens, in each store, fresh and with everything bought, at four
// screen sizes: every world label (prices, shelf counts, "+N") lies clear of every HUD rectangle,
// of the other labels and of the screen's edge; the close follow keeps the shopkeeper clear of
// the HUD and at least 48 px tall at 540x960 (in proportion on higher screens). Also the label
// layout on its own (moved, shrunk or faded, never cut) and empty shelf slots drawn dark.
#include <engine/engine.h>
#include <engine/prefs.h>
#include <engine/visual.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "core/GameManager.h"
#include "driver/driver.h"
#include "expansion/BuyPointFamily.h"
#include "render/camera_math.h"
#include "runtime/game_runtime.h"
#include "window/hud_rects.h"
#include "window/label_layout.h"
#include "window/scene_render.h"
#include "window/world_overlay.h"

namespace app {
namespace {

// Touching counts: a label must keep a gap to what it avoids.
bool Meets(const glm::vec4& a, const glm::vec4& b) {
  return a.x <= b.x + b.z && b.x <= a.x + a.z && a.y <= b.y + b.w && b.y <= a.y + a.w;
}
bool StrictlyInside(const glm::vec4& r, glm::ivec2 screen) {
  return r.x > 0 && r.y > 0 && r.x + r.z < float(screen.x) && r.y + r.w < float(screen.y);
}
std::string Show(const glm::vec4& r) {
  return "(" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.z)) + "x" +
         std::to_string(int(r.w)) + ")";
}

constexpr glm::ivec2 kSizes[] = {{540, 960}, {1170, 2532}, {2532, 1170}, {640, 1136}};
constexpr const char* kStores[] = {"Game", "Store_2", "Store_3"};

class ScreenLayoutTest : public ::testing::Test {
 protected:
  // A fresh save in `store`; with `everything` every unlock point of the three stores is marked
  // bought before the store opens.
  void Open(const std::string& store, bool everything) {
    std::string error;
    game_ = std::make_unique<app_test::HeadlessGame>("screen-layout");  // a save of its own
    overlay_ = WorldOverlay();
    ASSERT_TRUE(game_->Start(&error)) << error;
    rt_ = &game_->runtime();
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) rt_->Frame(GameRuntime::kFrameSeconds);
    ASSERT_EQ(engine().ActiveSceneName(), "Game");
    if (everything) {
      std::vector<game::BuyPointEntry> points;
      ASSERT_TRUE(game::CollectBuyPoints(DefaultDataDir(), {"Game", "Store_2", "Store_3"}, points, &error)) << error;
      for (const auto& p : points) engine().prefs().SetString(std::to_string(p.srNo) + "Unlocked", "True");
    }
    if (everything || store != "Game") {
      const nlohmann::json answer = Command(R"({"cmd":"load","scene":")" + store + "\"}");
      ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    }
    ASSERT_EQ(engine().ActiveSceneName(), store);
    if (everything) {
      ASSERT_TRUE(Command(R"({"cmd":"state"})")["unlockPoints"].empty()) << "all bought";
    }
  }
  eng::Engine& engine() { return rt_->engine(); }
  nlohmann::json Command(const std::string& line) {
    Driver driver(*rt_);
    bool quit = false;
    return driver.Handle(line, quit);
  }
  // One window frame at `screen`: the game ticks, the list is filled, the overlay added and the
  // labels laid out, as the window does.
  void Frame(glm::ivec2 screen) {
    if (engine().screen().width != screen.x || engine().screen().height != screen.y)
      engine().screen().SetSize(screen.x, screen.y);
    rt_->Frame(GameRuntime::kFrameSeconds);
    FillRenderList(engine(), list_);
    overlay_.Apply(engine(), list_, screen, GameRuntime::kFrameSeconds);
    HudCoverRects(engine(), cover_);
    LayOutWorldLabels(list_, screen, cover_, &placed_);
  }
  // Every label of this frame against every HUD rectangle and the screen's edge.
  void ExpectLabelsClear(glm::ivec2 screen, const std::string& where) {
    for (size_t i = 0; i < placed_.size(); ++i)
      for (size_t j = i + 1; j < placed_.size(); ++j)
        EXPECT_FALSE(RectsOverlap(placed_[i], placed_[j])) << where << ": labels " << Show(placed_[i]) << " and " << Show(placed_[j]) << " overlap";
    for (const glm::vec4& label : placed_) {
      EXPECT_TRUE(StrictlyInside(label, screen)) << where << ": label " << Show(label) << " meets the edge";
      for (const glm::vec4& hud : cover_)
        EXPECT_FALSE(Meets(label, hud)) << where << ": label " << Show(label) << " meets HUD " << Show(hud);
    }
  }
  // The shopkeeper from the feet to the top of the head, on screen.
  glm::vec4 KeeperOnScreen(glm::ivec2 screen) {
    eng::GameObject* keeper = engine().FindIncludingInactive("Player");
    eng::GameObject* head = nullptr;
    if (keeper)
      for (eng::Transform* child : keeper->transform().Children())
        if (child->gameObject().name == "Head") head = &child->gameObject();
    EXPECT_TRUE(keeper && head);
    if (!keeper || !head) return glm::vec4(0.0f);
    const glm::mat4 vp = fe::ViewProjection(list_.camera, screen);
    glm::vec2 feet, top;
    EXPECT_TRUE(fe::WorldToScreen(vp, keeper->transform().Position(), screen, &feet));
    EXPECT_TRUE(fe::WorldToScreen(vp, head->transform().Position() + glm::vec3(0, 0.35f, 0), screen, &top));
    return {std::min(feet.x, top.x), std::min(feet.y, top.y), std::abs(top.x - feet.x), std::abs(top.y - feet.y)};
  }

  std::unique_ptr<app_test::HeadlessGame> game_;
  GameRuntime* rt_ = nullptr;
  WorldOverlay overlay_;
  fe::RenderList list_;
  std::vector<glm::vec4> cover_, placed_;
};

TEST_F(ScreenLayoutTest, WorldLabelsNeverMeetTheHudOrTheEdgeInAnyStoreAtAnySize) {
  for (const char* store : kStores)
    for (bool everything : {false, true}) {
      SCOPED_TRACE(std::string(store) + (everything ? " everything bought" : " fresh"));
      Open(store, everything);
      if (HasFatalFailure()) return;
      auto* ledger = engine().FindObjectsOfType<game::GameManager>().front();
      // The shopkeeper's start, then beside each shelf, production and unlock point, so the view
      // passes over the whole floor; money arriving shows "+N" over the shopkeeper.
      std::vector<glm::vec3> spots{engine().FindIncludingInactive("Player")->transform().Position()};
      for (eng::GameObject* go : engine().Objects())
        if (go->ActiveInHierarchy() && (go->tag.starts_with("Shelf") || go->name.ends_with("Spawner")))
          spots.push_back(go->transform().Position() + glm::vec3(0, 0, -3));
      const auto state = Command(R"({"cmd":"state"})");  // kept: the loop walks into it
      for (const auto& point : state["unlockPoints"])  // beside, not on it
        spots.push_back({point["position"][0].get<float>() - 3.5f, 0, point["position"][2].get<float>()});
      int shown = 0, outlinedRises = 0;
      bool priceShown = false;
      for (glm::ivec2 screen : kSizes)
        for (const glm::vec3& spot : spots) {
          const std::string where = std::string(store) + " " + std::to_string(screen.x) + "x" + std::to_string(screen.y) +
                                    " at " + std::to_string(int(spot.x)) + "," + std::to_string(int(spot.z));
          Command(R"({"cmd":"teleport","x":)" + std::to_string(spot.x) + R"(,"z":)" + std::to_string(spot.z) + "}");
          for (int i = 0; i < 100; ++i) {
            if (i == 60) ledger->collectedMoney += 15;
            Frame(screen);
            if (i % 10 != 9) continue;
            ExpectLabelsClear(screen, where);
            shown += int(placed_.size());
            int darkCopies = 0;
            for (const fe::HudItem& item : list_.labels)
              if (const auto* t = std::get_if<fe::HudText>(&item.item)) {
                priceShown |= t->icon && !t->text.empty();
                // "+15" in a dark outline: eight dark, solid copies round the bright digits.
                darkCopies += t->text == "+15" && t->color.a > 0.5f &&
                              glm::dot(glm::vec3(t->color), glm::vec3(0.3f, 0.59f, 0.11f)) < 0.25f;
              }
            outlinedRises += darkCopies >= 8;
          }
          if (HasFailure()) return;
        }
      EXPECT_GT(shown, 0) << "some labels are shown at all";
      EXPECT_GT(outlinedRises, 0) << "money arriving rises as \"+15\" with a dark outline";
      EXPECT_EQ(priceShown, !everything) << "a fresh store shows priced tiles with the icon of what they open; a full one none";
    }
}

TEST_F(ScreenLayoutTest, TheShopkeeperIsAtLeast48PixelsTallAt540x960AndInProportionAndClearOfTheHudAtEverySize) {
  for (const char* store : kStores)
    for (bool everything : {false, true}) {
      Open(store, everything);
      if (HasFatalFailure()) return;
      for (glm::ivec2 screen : kSizes) {
        SCOPED_TRACE(std::string(store) + (everything ? " everything bought " : " fresh ") + std::to_string(screen.x) +
                     "x" + std::to_string(screen.y));
        for (int i = 0; i < 180; ++i) Frame(screen);
        const glm::vec4 keeper = KeeperOnScreen(screen);
        // 48 px on a 960-pixel-high picture, as much more as the picture is higher.
        EXPECT_GE(keeper.w, 48.0f * std::max(1.0f, float(screen.y) / 960.0f));
        EXPECT_TRUE(StrictlyInside(keeper, screen)) << Show(keeper);
        for (const glm::vec4& hud : cover_) EXPECT_FALSE(Meets(keeper, hud)) << Show(keeper) << " under " << Show(hud);
        // The guide's target, when a short walk away (a fresh first store: the apple point), is
        // in the free part too; a farther one comes into view on the way there.
        glm::vec3 target;
        const glm::vec3 me = engine().FindIncludingInactive("Player")->transform().Position();
        if (std::string(store) == "Game" && !everything) {
          ASSERT_TRUE(overlay_.GuideTarget(engine(), &target));
        }
        if (overlay_.GuideTarget(engine(), &target) && glm::distance(glm::vec2(target.x, target.z), glm::vec2(me.x, me.z)) < 10) {
          glm::vec2 at;
          ASSERT_TRUE(fe::WorldToScreen(fe::ViewProjection(list_.camera, screen), target, screen, &at));
          const glm::vec4 spot(at.x - 1, at.y - 1, 2, 2);
          EXPECT_TRUE(StrictlyInside(spot, screen)) << Show(spot);
          for (const glm::vec4& hud : cover_) EXPECT_FALSE(Meets(spot, hud)) << Show(spot) << " under " << Show(hud);
        }
      }
    }
}

// The layout alone: one label on a 400x300 screen with one button in the middle.
TEST(LabelLayout, ALabelMovesOffAButtonAndInFromTheEdgeShrinksWhenWedgedAndFadesWhenBuried) {
  constexpr glm::ivec2 kScreen{400, 300};
  fe::CameraView eye;  // at the origin looking along +z
  const glm::mat4 vp = fe::ViewProjection(eye, kScreen);
  auto pointAt = [&](glm::vec2 pixel) {
    // The world point 10 units ahead that projects onto `pixel`.
    const glm::vec2 ndc = pixel / glm::vec2(kScreen) * 2.0f - 1.0f;
    const glm::vec4 far = glm::inverse(vp) * glm::vec4(ndc, 0.5f, 1);
    const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w);
    return dir * (10.0f / dir.z);
  };
  const glm::vec4 button(150, 120, 100, 60);
  struct Case {
    const char* what;
    glm::vec2 at;
    std::vector<glm::vec4> cover;
    bool shown;
  };
  const Case cases[] = {
      {"in the open: stays on its point", {60, 60}, {button}, true},
      {"on the button: moved off it", {200, 150}, {button}, true},
      {"at the left edge: pulled in", {2, 150}, {button}, true},
      {"at the top edge: pulled in", {300, 299}, {button}, true},
      {"in a gap narrower than it: shrinks or moves, never overlaps", {200, 150},
       {{0, 0, 400, 140}, {0, 160, 400, 140}}, true},
      {"under a button far larger than it: fades out", {200, 150}, {{20, 20, 360, 260}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fe::RenderList list;
    list.camera = eye;
    fe::WorldText& label = list.worldTexts.emplace_back();
    label.text = "1200";
    label.position = pointAt(c.at);
    label.fontPx = 28;
    label.coin = true;
    label.backing = {0, 0, 0, 0.7f};
    std::vector<glm::vec4> placed;
    LayOutWorldLabels(list, kScreen, c.cover, &placed);
    EXPECT_TRUE(list.worldTexts.empty());
    ASSERT_EQ(placed.size(), c.shown ? 1u : 0u);
    if (!c.shown) {
      EXPECT_TRUE(list.labels.empty());
      continue;
    }
    const glm::vec4 r = placed[0];
    EXPECT_TRUE(StrictlyInside(r, kScreen)) << Show(r);
    for (const glm::vec4& b : c.cover) EXPECT_FALSE(Meets(r, b)) << Show(r);
    const glm::vec2 centre = glm::vec2(r) + glm::vec2(r.z, r.w) * 0.5f;
    EXPECT_LT(glm::distance(centre, c.at), 2.5f * r.w + 1) << "stays near its point";
    // Every drawn piece lies within the footprint.
    for (const fe::HudItem& item : list.labels) {
      const glm::vec4 piece = std::visit([](const auto& i) { return i.rect; }, item.item);
      EXPECT_TRUE(piece.x >= r.x - 0.01f && piece.y >= r.y - 0.01f && piece.x + piece.z <= r.x + r.z + 0.01f &&
                  piece.y + piece.w <= r.y + r.w + 0.01f)
          << Show(piece) << " outside " << Show(r);
    }
  }
}

TEST(LabelLayout, PricesCarryACoinSignAndAnIconAndRisingMoneyAnOutline) {
  constexpr glm::ivec2 kScreen{540, 960};
  fe::RenderList list;
  list.camera.position = {0, 0, -10};
  fe::WorldText& price = list.worldTexts.emplace_back();
  price.text = "250";
  price.coin = true;
  price.backing = {0.1f, 0.1f, 0.1f, 0.8f};
  price.icon = "\xee\xa3\x8b";  // what it opens, in the icon font
  fe::WorldText& rise = list.worldTexts.emplace_back();
  rise.text = "+15";
  rise.position = {0, -2, 0};
  rise.outline = {0, 0.2f, 0, 1};
  LayOutWorldLabels(list, kScreen, {});
  int dollars = 0, coins = 0, riseCopies = 0, outlineCopies = 0, icons = 0;
  for (const fe::HudItem& item : list.labels) {
    if (const auto* t = std::get_if<fe::HudText>(&item.item)) {
      dollars += t->text == "$";
      icons += t->icon && t->text == "\xee\xa3\x8b";
      if (t->text == "+15") {
        ++riseCopies;
        outlineCopies += t->color == glm::vec4(0, 0.2f, 0, 1);
      }
    } else if (const auto* r = std::get_if<fe::HudRect>(&item.item)) {
      coins += r->rect.z == r->rect.w && r->cornerRadius * 2 >= r->rect.z - 0.01f;  // round
    }
  }
  EXPECT_EQ(dollars, 1) << "one coin sign, on the price";
  EXPECT_EQ(icons, 1) << "the icon of what the price opens";
  EXPECT_EQ(coins, 2) << "the coin's rim and face";
  EXPECT_EQ(outlineCopies, 8) << "an outline all round the digits";
  EXPECT_EQ(riseCopies, 9);
}

// An empty shelf slot is a dark recess in the shelf top: a pale disc would read as stock.
TEST_F(ScreenLayoutTest, EmptyShelfSlotsAreDrawnDark) {
  for (const char* store : kStores) {
    SCOPED_TRACE(store);
    Open(store, false);
    if (HasFatalFailure()) return;
    int slots = 0;
    for (eng::GameObject* go : engine().Objects()) {
      const auto* look = go->tag.starts_with("Shelf") ? go->GetComponent<eng::Visual>() : nullptr;
      if (!look) continue;
      for (const eng::Visual::Part& part : look->parts) {
        if (part.shape != eng::Visual::Shape::Cylinder || part.size.y > 0.05f) continue;  // a flat disc: a slot
        ++slots;
        const glm::vec4 c = part.ownColor ? part.color : look->color;
        EXPECT_LT(glm::dot(glm::vec3(c), glm::vec3(0.3f, 0.59f, 0.11f)), 0.5f) << go->name << " has a pale slot";
      }
    }
    EXPECT_GE(slots, 8) << "at least one shelf's eight slots";
  }
}

}  // namespace
}  // namespace app
