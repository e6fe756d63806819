// The loading scene and the store selection.
#include "core/StoreMenus.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/SavedKeys.h"

namespace game {

// Leads the player into a store, either by resuming the saved one behind a timed progress bar or
// from the menu entries. Both ways meet in the LastScene key: a menu entry saves it just before
// loading its scene, and Load reads it at the next start. Paid stores also share the ledger's
// balance and keep one visited key each, which decides between charging and free entry.
void SaveLastScene(eng::Engine& engine, const std::string& sceneName) {
  engine.prefs().SetString(keys::LastScene, sceneName);
  engine.prefs().Save();
}

// ---- loading scene ---------------------------------------------------------------------------

void LOADING_Shopwick::Start() { StartCoroutine(Load()); }

eng::Routine LOADING_Shopwick::Load() {
  eng::Prefs& prefs = engine().prefs();
  std::string scene = prefs.HasKey(keys::LastScene) ? prefs.GetString(keys::LastScene, kFallbackScene) : kFallbackScene;
  // A saved name that is no store of this game would leave the bar waiting forever.
  if (engine().BuildIndexOf(scene) <= 0 || scene == engine().ActiveSceneName()) {
    eng::Log::Warning("Saved LastScene '" + scene + "' names no store scene; loading " + kFallbackScene + ".");
    scene = kFallbackScene;
  }
  auto load = engine().LoadSceneAsync(scene);
  // Keeps the loaded scene from taking over before the bar is full; the timer branch below lifts
  // this.
  load->allowSceneActivation = false;
  double timer = 0;
  while (true) {
    // Tested before the frame's time is added, so the text reaches 100% and stays for a frame
    // before the scene may switch.
    if (timer >= kLoadSeconds) {
      load->allowSceneActivation = true;
      co_return;
    }
    timer += engine().time().deltaTime;
    // The clamp holds the last step at 100%, as the timer can pass the end by part of a frame: 4.5
    // s shows 50%, 9.02 s shows 100%.
    const double fraction = std::clamp(timer / kLoadSeconds, 0.0, 1.0);
    if (auto* text = Progress_text.get()) text->text = std::to_string(std::lround(fraction * 100)) + "%";
    co_await eng::NextFrame();
  }
}

// ---- store menu ------------------------------------------------------------------------------

void Grocer_Store1::GameScene() {
  SaveCurrentScene("Game");
  engine().LoadScene("Game");
}

// A missing key reads as 0, so a store counts as unbought until GameScene stores the 1.
bool PaidStoreMenu::Bought() const { return engine().prefs().GetInt(store_.visitedKey, 0) == 1; }

void PaidStoreMenu::Start() {
  _GameManager = eng::Ref<GameManager>(engine().FindObjectOfType<GameManager>());
  if (Bought()) {
    if (auto* select = btnSelect.get()) select->SetActive(true);
    if (auto* button = storeButton.get()) button->interactable = true;
  }
}

void PaidStoreMenu::UpdateCafeStoreButton() {
  auto* button = storeButton.get();
  if (!button) return;
  const GameManager* ledger = _GameManager.get();
  // A bought store stays open to the player even with a balance of 0. An unbought one needs a
  // ledger holding at least the price, so without a ledger its button is off.
  button->interactable = (ledger && ledger->collectedMoney >= store_.price) || Bought();
  if (eng::Text* label = priceText.get())
    label->text = Bought() ? std::string("bought, enter for free") : "$" + std::to_string(store_.price) + " to open";
}

void PaidStoreMenu::GameScene() {
  if (!Bought()) {
    GameManager* ledger = _GameManager.get();
    if (!ledger || ledger->collectedMoney < store_.price) {
      // Never enter a locked store for free: charge nothing and stay.
      eng::Log::Info("No Money Available");
      return;
    }
    // The price is taken only on this first entry: with 3500 in the ledger, a 3000 store leaves
    // 500, and later visits skip the whole block.
    ledger->LessMoneyinBulk(store_.price);
    UpdateCafeStoreButton();
    engine().prefs().SetInt(store_.visitedKey, 1);
    // LessMoneyinBulk has already put the lower balance in the prefs, so this flush covers the
    // payment and the visited mark together.
    engine().prefs().Save();
  }
  SaveCurrentScene(store_.sceneName);
  engine().LoadScene(store_.sceneName);
}

void RegisterStoreMenus(eng::ComponentRegistry& r) {
  r.Register<LOADING_Shopwick>("LOADING_Shopwick").Field("Progress_text", &LOADING_Shopwick::Progress_text);
  r.Register<Grocer_Store1>("Grocer_Store1").Op("GameScene", &Grocer_Store1::GameScene);
  // Both paid menus register the same base members; only the button's field name differs,
  // Cafe_Store here and Pizza_Store below.
  r.Register<Cafe_Store2>("Cafe_Store2")
      .Field("Cafe_Store", &PaidStoreMenu::storeButton)
      .Field("btnSelect", &PaidStoreMenu::btnSelect)
      .Field("priceText", &PaidStoreMenu::priceText)
      .Op("GameScene", &PaidStoreMenu::GameScene)
      .Op("UpdateCafeStoreButton", &PaidStoreMenu::UpdateCafeStoreButton);
  r.Register<Pizza_Store3>("Pizza_Store3")
      .Field("Pizza_Store", &PaidStoreMenu::storeButton)
      .Field("btnSelect", &PaidStoreMenu::btnSelect)
      .Field("priceText", &PaidStoreMenu::priceText)
      .Op("GameScene", &PaidStoreMenu::GameScene)
      .Op("UpdateCafeStoreButton", &PaidStoreMenu::UpdateCafeStoreButton);
}

}  // namespace game
