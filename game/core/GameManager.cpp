// The money ledger: balance changes held at the int limits, saving, the pickup offers and the development keys.
#include "core/GameManager.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <climits>
#include <cstdint>

#include "core/BoostState.h"
#include "core/CanvasUiManager.h"
#include "core/SavedKeys.h"

namespace game {

namespace {
/// The balance after a change of `delta`, held at the int limits (with a warning) instead of wrapping.
int ChangedBalance(int balance, std::int64_t delta) {
  // The sum is made in 64 bits so that it can pass the int limits and be tested: 2147483600 + 500
  // gives 2147484100, which is held at 2147483647. Zero is no limit, so 3 - 5 gives -2.
  const std::int64_t wanted = std::int64_t(balance) + delta;
  if (wanted > INT_MAX || wanted < INT_MIN) {
    const int held = wanted > INT_MAX ? INT_MAX : INT_MIN;
    eng::Log::Warning("money: {} {:+} is beyond the balance's range; held at {}", balance, delta, held);
    return held;
  }
  return int(wanted);
}
}  // namespace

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
  // Clears saved values only. collectedMoney stays in memory and is written back by the next
  // change; pressing R before that restarts the ledger at 100.
  if (in.KeyDown('P')) engine().prefs().DeleteAll();
  if (in.KeyDown('R')) engine().LoadScene(engine().ActiveSceneBuildIndex());
  if (in.KeyDown('M')) {
    collectedMoney = ChangedBalance(collectedMoney, 500);
    ShowAndSave();
  }
}

void GameManager::AddMoney(int amount) {
  collectedMoney = ChangedBalance(collectedMoney, amount);
  ShowAndSave();
}

void GameManager::LessMoney() {
  collectedMoney = ChangedBalance(collectedMoney, -5);
  ShowAndSave();
}

void GameManager::LessMoneyinBulk(int amount) {
  // A price is never below zero; a negative one would pay out (INT_MIN would fill the balance).
  if (amount < 0) {
    eng::Log::Warning("money: a charge of {} is below zero; ignored", amount);
    return;
  }
  collectedMoney = ChangedBalance(collectedMoney, -std::int64_t(amount));
  ShowAndSave();
}

void GameManager::ShowAndSave() {
  // The HUD is optional: without one the label is skipped and the balance is still saved.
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
    const SpeedBoostState* boost = engine().FindObjectOfType<SpeedBoostState>();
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
