#pragma once
// The HUD coin burst: coin images pop up one after another 0.05 s apart, fly together to
// winMoveObj, and 2 s later vanish back to their places, ready for the next burst. Cash rewards
// and the daily spin's prize start it; it never touches the balance.
#include <engine/engine.h>
#include <engine/registry.h>

#include <vector>

namespace game {

class MoneyEffect : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> All_coin_img;  ///< the burst's images, in showing order
  int cnt = 0;                                          ///< next image to show; the count while flying
  eng::Ref<eng::GameObject> winMoveObj;                 ///< where the coins fly to
  std::vector<glm::vec2> anchoredPositions;             ///< the images' layout positions

  /// Shows the next image and carries the burst on; does nothing while the coins fly.
  void CoinObjectOn();

  void Start() override;
  /// A burst cut short by switching the HUD off would leave cnt stuck; it starts clean instead.
  void OnEnable() override;
  void Update() override;

 private:
  eng::Routine CoinActiveTime();
  void PutBack();
  struct Flight {
    glm::vec2 from, to;
    float duration;
  };
  std::vector<Flight> flights_;
  float flightAge_ = -1;  // < 0 when no flight runs
};

/// The scene's coin burst for a cash reward: one that shows now first (the HUD's own), else one
/// that is switched off, so a reward never pays silently because its burst was found among
/// active objects only.
MoneyEffect* FindCoinBurst(eng::Engine& engine);

void RegisterMoneyEffect(eng::ComponentRegistry& registry);

}  // namespace game
