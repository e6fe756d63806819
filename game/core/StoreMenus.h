#pragma once
// Store selection: the loading scene resumes the last store behind a fixed 9 s progress bar; the
// store menu's buttons enter store 1 (free) or buy stores 2 and 3 once from the shared balance.
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <memory>
#include <string>

namespace game {

class GameManager;

/// Stores "LastScene" and flushes at once: the next start of the game resumes there.
void SaveLastScene(eng::Engine& engine, const std::string& sceneName);

class LOADING_Shopwick : public eng::Component {
 public:
  eng::Ref<eng::Text> Progress_text;
  static constexpr double kLoadSeconds = 9.0;
  static constexpr const char* kFallbackScene = "Game";

  void SaveCurrentScene(const std::string& sceneName) { SaveLastScene(engine(), sceneName); }
  void Start() override;

 private:
  eng::Routine Load();
};

class Grocer_Store1 : public eng::Component {
 public:
  void GameScene();
  void SaveCurrentScene(const std::string& sceneName) { SaveLastScene(engine(), sceneName); }
};

/// What tells the paid stores apart: data, not code.
struct PaidStore {
  const char* sceneName;
  int price;
  const char* visitedKey;
};

/// A menu entry for a store bought once with money (Cafe_Store2, Pizza_Store3).
class PaidStoreMenu : public eng::Component {
 public:
  explicit PaidStoreMenu(const PaidStore& store) : store_(store) {}
  eng::Ref<GameManager> _GameManager;
  eng::Ref<eng::Button> storeButton;  ///< the store's button (Cafe_Store / Pizza_Store)
  eng::Ref<eng::GameObject> btnSelect; ///< shown once the store is bought
  eng::Ref<eng::Text> priceText;       ///< "$3000 to open" until bought, then says it is open

  void GameScene();
  void UpdateCafeStoreButton();
  void SaveCurrentScene(const std::string& sceneName) { SaveLastScene(engine(), sceneName); }
  bool Bought() const;

  void Start() override;
  void Update() override { UpdateCafeStoreButton(); }

 private:
  const PaidStore& store_;
};

inline constexpr PaidStore kStore2{"Store_2", 3000, "HasVisitedStore_2"};
inline constexpr PaidStore kStore3{"Store_3", 2000, "HasVisitedStore_3"};

class Cafe_Store2 : public PaidStoreMenu {
 public:
  Cafe_Store2() : PaidStoreMenu(kStore2) {}
};

class Pizza_Store3 : public PaidStoreMenu {
 public:
  Pizza_Store3() : PaidStoreMenu(kStore3) {}
};

void RegisterStoreMenus(eng::ComponentRegistry& registry);

}  // namespace game
