#pragma once
// The money ledger of a store scene: one balance for all stores, saved under "MoneyAmount" after
// every change, shown on the HUD; runs the cash briefcase and speed shoes pickup offers and the
// development keys (P wipes saves, R reloads, M adds 500).
#include <engine/engine.h>
#include <engine/registry.h>

#include <string>
#include <vector>

namespace game {

class CanvasUiManager;

class GameManager : public eng::Component {
 public:
  int collectedMoney = 0;
  eng::Ref<CanvasUiManager> _CanvasUiManager;
  std::vector<glm::vec4> customerColors;   ///< skin colours for customers
  std::vector<std::string> customerHats;   ///< hat shapes for customers
  eng::Ref<eng::GameObject> CashBrief;     ///< briefcase pickup, shown during its offer window
  eng::Ref<eng::GameObject> RVPlayerSpeed; ///< speed shoes pickup, shown during its offer window

  static constexpr int kDefaultMoney = 100;

  void AddMoney(int amount);
  void LessMoney();
  void LessMoneyinBulk(int amount);
  void ShowAndSave();

  void Start() override;
  void Update() override;

 private:
  eng::Routine CashBriefRoutine();
  eng::Routine SpeedShoesRoutine();
  eng::Routine PlayTimeRoutine();
};

void RegisterGameManager(eng::ComponentRegistry& registry);

}  // namespace game
