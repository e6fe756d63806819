#include "core/GameManager.h"

#include <engine/prefs.h>

#include "ads/UISpeed.h"
#include "core/CanvasUiManager.h"
#include "core/SavedKeys.h"

namespace game {

void GameManager::Start() {
  _CanvasUiManager = eng::Ref<CanvasUiManager>(engine().FindObjectOfType<CanvasUiManager>());
  collectedMoney = engine().prefs().GetInt(keys::MoneyAmount, kDefaultMoney);
  if (auto* ui = _CanvasUiManager.get()) ui->SetMoneyText(collectedMoney);
  StartCoroutine(CashBriefRoutine());
  StartCoroutine(SpeedShoesRoutine());
  engine().time().targetFrameRate = 60;
  StartCoroutine(PlayTimeRoutine());
}

void GameManager::Update() {
  const eng::Input& in = engine().input();
  if (in.KeyDown('P')) engine().prefs().DeleteAll();
  if (in.KeyDown('R')) engine().LoadScene(engine().ActiveSceneBuildIndex());
  if (in.KeyDown('M')) {
    collectedMoney += 500;
    ShowAndSave();
  }
}

void GameManager::AddMoney(int amount) {
  collectedMoney += amount;
  ShowAndSave();
}

void GameManager::LessMoney() {
  collectedMoney -= 5;
  ShowAndSave();
}

void GameManager::LessMoneyinBulk(int amount) {
  collectedMoney -= amount;
  ShowAndSave();
}

void GameManager::ShowAndSave() {
  if (auto* ui = _CanvasUiManager.get()) ui->SetMoneyText(collectedMoney);
  engine().prefs().SetInt(keys::MoneyAmount, collectedMoney);
}

eng::Routine GameManager::CashBriefRoutine() {
  for (;;) {
    co_await eng::Wait(60);
    if (auto* brief = CashBrief.get()) brief->SetActive(true);
    co_await eng::Wait(10);
    if (auto* brief = CashBrief.get()) brief->SetActive(false);
  }
}

eng::Routine GameManager::SpeedShoesRoutine() {
  for (;;) {
    // While a speed boost runs the shoes stay away for its length and a further minute.
    const UISpeed* boost = engine().FindObjectOfType<UISpeed>();
    if (boost && boost->isSpeed) {
      co_await eng::Wait(100);
      co_await eng::Wait(60);
    } else {
      co_await eng::Wait(60);
    }
    if (auto* shoes = RVPlayerSpeed.get()) shoes->SetActive(true);
    co_await eng::Wait(10);
    if (auto* shoes = RVPlayerSpeed.get()) shoes->SetActive(false);
  }
}

eng::Routine GameManager::PlayTimeRoutine() {
  // Play-time milestones; nothing hangs on them yet.
  for (double wait : {180.0, 180.0, 240.0, 300.0, 300.0}) co_await eng::Wait(wait);
}

void RegisterGameManager(eng::ComponentRegistry& r) {
  r.Register<GameManager>("GameManager")
      .Field("customerColors", &GameManager::customerColors)
      .Field("customerHats", &GameManager::customerHats)
      .Field("CashBrief", &GameManager::CashBrief)
      .Field("RVPlayerSpeed", &GameManager::RVPlayerSpeed)
      .Op("AddMoney", &GameManager::AddMoney)
      .Op("LessMoney", &GameManager::LessMoney)
      .Op("LessMoneyinBulk", &GameManager::LessMoneyinBulk)
      .Op("ShowAndSave", &GameManager::ShowAndSave);
}

}  // namespace game
