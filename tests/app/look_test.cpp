// Looks from data: every template's look drawn offscreen lands inside the box its object takes
// (its main primitives and volumes, with a hand's breadth to spare), standing, walking and
// carrying, a model where it names one;
// the new unit shapes keep their documented size; bad parts in a scene file are refused.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/physics.h>
#include <engine/visual.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app_test_support.h"
#include "render/camera_math.h"
#include "render/window.h"
#include "runtime/game_runtime.h"
#include "window/scene_render.h"

namespace app {
namespace {

constexpr glm::vec4 kClear{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kSpare = 0.4f;  // how far a look may reach past its object's box

struct Box {
  glm::vec3 lo{1e30f}, hi{-1e30f};
  void Add(glm::vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bool Empty() const { return lo.x > hi.x; }
};

// The world box of a unit-sized primitive placed by `model` (cylinders and capsules are 2 tall).
void AddShape(Box& box, const glm::mat4& model, glm::vec3 half) {
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
    box.Add(glm::vec3(model * glm::vec4(corner, 1.0f)));
  }
}

// What the object takes up without its look's extra parts: main primitives and volumes.
Box ObjectBox(eng::GameObject& root) {
  Box box;
  std::vector<eng::Transform*> todo{&root.transform()};
  while (!todo.empty()) {
    eng::Transform* t = todo.back();
    todo.pop_back();
    for (eng::Transform* c : t->Children()) todo.push_back(c);
    eng::GameObject& go = t->gameObject();
    const glm::mat4 world = t->LocalToWorld();
    if (auto* v = go.GetComponent<eng::Visual>()) {
      const bool tall = v->shape == eng::Visual::Shape::Cylinder || v->shape == eng::Visual::Shape::Capsule;
      AddShape(box, glm::scale(glm::translate(world, v->offset), v->size), {0.5f, tall ? 1.0f : 0.5f, 0.5f});
    }
    for (auto& c : go.Components())
      if (auto* volume = dynamic_cast<eng::Collider*>(c.get()); volume && volume->shape == eng::Collider::Shape::Box)
        AddShape(box, glm::scale(glm::translate(world, volume->center), volume->size), glm::vec3(0.5f));
  }
  return box;
}

class LookTest : public app_test::SharedWindowSuite<LookTest> {
 protected:
  static void SetUpTestSuite() { OpenWindow("look test", 400, 400); }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no window";
    std::string error;
    ASSERT_TRUE(game_.Start(&error)) << error;
    runtime_ = &game_.runtime();
  }

  // Draws only `root`'s subtree from above and to the front-left, round `box`, and returns the
  // pixel rectangle (x0, y0, x1, y1) the box covers on screen plus how many pixels were drawn
  // outside it and inside it.
  struct Shot {
    glm::vec4 boxRect;
    int outside = 0, inside = 0;
    std::string firstOutside;
  };
  Shot Draw(eng::GameObject& root, const Box& box) {
    eng::Engine& engine = runtime_->engine();
    std::vector<eng::GameObject*> hidden;
    for (eng::GameObject* go : engine.Objects())
      if (!go->transform().Parent() && go != &root && go->ActiveSelf()) hidden.push_back(go);
    for (eng::GameObject* go : hidden) go->SetActive(false);
    fe::RenderList list;
    FillRenderList(engine, list);
    for (eng::GameObject* go : hidden) go->SetActive(true);
    list.hud.clear();
    list.worldTexts.clear();
    list.clearColor = kClear;
    const glm::vec3 centre = (box.lo + box.hi) * 0.5f;
    // Room round the box, so a part that strays out of it is still in the picture.
    const float radius = glm::length(box.hi - box.lo) * 0.5f + 2.5f;
    const glm::vec3 eye = centre + glm::normalize(glm::vec3(-0.6f, 0.8f, -1.0f)) * radius * 2.8f;
    list.camera.position = eye;
    list.camera.rotation = glm::quatLookAtLH(glm::normalize(centre - eye), glm::vec3(0, 1, 0));
    list.camera.fovYDegrees = 45;
    list.camera.nearZ = 0.1f;
    list.camera.farZ = 200;
    const glm::ivec2 size = window_->Size();
    window_->Draw(list);
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(window_->ReadPixels(rgb));
    window_->Present();

    Shot shot;
    Box spare = box;
    spare.lo -= glm::vec3(kSpare);
    spare.hi += glm::vec3(kSpare);
    const glm::mat4 vp = fe::ViewProjection(list.camera, size);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner((i & 1) ? spare.hi.x : spare.lo.x, (i & 2) ? spare.hi.y : spare.lo.y,
                             (i & 4) ? spare.hi.z : spare.lo.z);
      glm::vec2 at;
      EXPECT_TRUE(fe::WorldToScreen(vp, corner, size, &at));
      lo = glm::min(lo, at);
      hi = glm::max(hi, at);
    }
    shot.boxRect = {lo - 1.5f, hi + 1.5f};
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        const size_t i = (size_t(y) * size_t(size.x) + size_t(x)) * 3;
        if (rgb[i] + rgb[i + 1] + rgb[i + 2] == 0) continue;
        const bool in = x >= shot.boxRect.x && x <= shot.boxRect.z && y >= shot.boxRect.y && y <= shot.boxRect.w;
        (in ? shot.inside : shot.outside)++;
        if (!in && shot.firstOutside.empty()) shot.firstOutside = std::to_string(x) + "," + std::to_string(y);
      }
    return shot;
  }

  app_test::HeadlessGame game_{"look"};
  GameRuntime* runtime_ = nullptr;
};

TEST_F(LookTest, EveryTemplatesLookIsDrawnInsideItsObjectStandingAndWalking) {
  std::vector<std::string> drawn;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SHOPGAME_DATA_DIR) / "templates")) {
    const std::string name = entry.path().stem().string();
    if (name.starts_with("hud_") || name == "store_hud") continue;  // HUD panels: no look
    SCOPED_TRACE(name);
    eng::GameObject* root = runtime_->engine().Instantiate(name, glm::vec3(40, 0, 40), glm::quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    const Box box = ObjectBox(*root);
    if (box.Empty()) continue;  // nothing to see (the sound player)
    for (int pose = 0; pose < 3; ++pose) {
      const bool walking = pose > 0, carrying = pose == 2;
      SCOPED_TRACE(carrying ? "walking with its arms out" : walking ? "walking" : "standing");
      if (auto* anim = root->GetComponent<eng::Animator>()) {
        anim->SetBool("Run", walking);
        anim->SetBool("Carry", carrying);
      }
      const Shot shot = Draw(*root, box);
      EXPECT_GT(shot.inside, 50) << "the look is not drawn";
      EXPECT_EQ(shot.outside, 0) << "drawn outside its box, first at " << shot.firstOutside;
    }
    drawn.push_back(name);
  }
  for (const char* expected : {"customer_store1", "cashier", "helper_store2", "coin", "money_note", "food_apple_store1",
                               "machine_pizza_part3"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), expected), drawn.end()) << expected;
}

// A look part with a wrong offset is caught: a part moved two units out of a coin.
TEST_F(LookTest, APartOutsideItsObjectIsCaught) {
  eng::GameObject* root = runtime_->engine().Instantiate("coin", glm::vec3(40, 0, 40), glm::quat(1, 0, 0, 0));
  ASSERT_NE(root, nullptr);
  const Box box = ObjectBox(*root);
  auto* visual = root->GetComponent<eng::Visual>();
  ASSERT_NE(visual, nullptr);
  visual->model.clear();  // the primitive look, whose parts are drawn
  eng::Visual::Part stray;
  stray.offset = {2.0f, 0, 0};
  stray.size = glm::vec3(0.3f);
  stray.ownColor = true;
  stray.color = {1, 1, 1, 1};
  visual->parts.push_back(stray);
  EXPECT_GT(Draw(*root, box).outside, 0);
}

}  // namespace
}  // namespace app
