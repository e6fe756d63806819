// The index load-time checks read: answers in tree order across classes, split by root, and paths
// from the roots it was given.
#include <gmock/gmock.h>

#include <engine/engine.h>
#include <engine/physics.h>
#include <engine/scene_tree.h>

#include <string>
#include <vector>

namespace {

struct Shelf : eng::Component {};
struct FridgeShelf : Shelf {};  // another class of the same kind
struct Lamp : eng::Component {};

std::vector<std::string> Names(const std::vector<Shelf*>& found) {
  std::vector<std::string> out;
  for (const Shelf* s : found) out.push_back(s->gameObject().name);
  return out;
}

TEST(SceneTree, FindsAKindInTreeOrderAcrossClassesAndSplitsItByRoot) {
  eng::Engine engine;
  // shop: s1 (Shelf), f1 (FridgeShelf) with child s2 (Shelf, Lamp); yard: f2 (FridgeShelf), s3 (Shelf, off)
  eng::GameObject* outside = engine.NewDetached("outside");
  eng::GameObject* shop = engine.NewDetached("shop");
  shop->transform().SetParent(&outside->transform(), false);
  auto add = [&](const std::string& name, eng::GameObject* parent) {
    eng::GameObject* go = engine.NewDetached(name);
    go->transform().SetParent(&parent->transform(), false);
    return go;
  };
  add("s1", shop)->AddComponent<Shelf>();
  eng::GameObject* f1 = add("f1", shop);
  f1->AddComponent<FridgeShelf>();
  eng::GameObject* s2 = add("s2", f1);
  s2->AddComponent<Lamp>();
  s2->AddComponent<Shelf>();
  eng::GameObject* yard = engine.NewDetached("yard");
  add("f2", yard)->AddComponent<FridgeShelf>();
  eng::GameObject* s3 = add("s3", yard);
  s3->AddComponent<Shelf>();
  s3->SetActive(false);

  const eng::SceneTree tree({shop, nullptr, yard});
  EXPECT_THAT(Names(tree.All<Shelf>()), testing::ElementsAre("s1", "f1", "s2", "f2", "s3"));
  const auto byRoot = tree.AllByRoot<Shelf>();
  ASSERT_EQ(byRoot.size(), 3u);
  EXPECT_THAT(Names(byRoot[0]), testing::ElementsAre("s1", "f1", "s2"));
  EXPECT_TRUE(byRoot[1].empty());
  EXPECT_THAT(Names(byRoot[2]), testing::ElementsAre("f2", "s3"));
  EXPECT_EQ(tree.All<FridgeShelf>().size(), 2u);
  EXPECT_TRUE(tree.Any<Lamp>());
  EXPECT_FALSE(tree.Any<eng::Collider>());

  // One question per class, whatever the number of components of that class.
  int asked = 0;
  const auto shelvesOrLamps = tree.Where([&](const eng::Component& c) {
    ++asked;
    return dynamic_cast<const Shelf*>(&c) || dynamic_cast<const Lamp*>(&c);
  });
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(shelvesOrLamps.size(), 6u);
  EXPECT_EQ(&shelvesOrLamps[2]->gameObject(), s2);  // s2's lamp, then its shelf
  EXPECT_EQ(&shelvesOrLamps[3]->gameObject(), s2);

  // Paths start at the root given, not above it.
  EXPECT_EQ(tree.PathOf(*s2), "/shop/f1/s2");
  EXPECT_EQ(tree.PathOf(*yard), "/yard");
  EXPECT_EQ(eng::SceneTree({outside}).PathOf(*s2), "/outside/shop/f1/s2");
}

}  // namespace
