// The pooled 3D coin flight.
#include "expansion/MoneyAnimation.h"

#include <engine/log.h>
#include <engine/tween.h>

#include <algorithm>

namespace game {

namespace {
constexpr int kMaxPool = 256;  // a bad scene value must not make thousands of coins
}  // namespace

void MoneyAnimation::Start() {
  coinPool.clear();
  if (!Money_3D) {
    eng::Log::Warning("MoneyAnimation on '" + gameObject().name + "' has no Money_3D; no coins will fly");
    return;
  }
  // The pool holds at least one full run of coins: coinAmount 10 with poolSize 4 makes 10, and
  // with poolSize 1000 the cap gives 256.
  const int pool = std::max(coinAmount, std::min(poolSize, kMaxPool));
  for (int i = 0; i < pool; ++i) {
    eng::GameObject* coin = engine().Instantiate(Money_3D.name, transform().Position(), glm::quat(1, 0, 0, 0));
    // A failed copy ends the filling; the coins made so far remain usable.
    if (!coin) return;
    coin->SetActive(false);
    coinPool.emplace_back(coin);
  }
}

// Runs may overlap, and all of them draw on the same pool.
void MoneyAnimation::Animation() { StartCoroutine(SpawnCoins()); }

eng::Routine MoneyAnimation::SpawnCoins() {
  for (int i = 0; i < coinAmount; ++i) {
    // A coin destroyed behind the pool's back (a scene reload) is simply dropped.
    while (!coinPool.empty() && !coinPool.front()) coinPool.pop_front();
    // With every coin in flight the run ends early; coins already flying still land and return.
    if (coinPool.empty()) {
      eng::Log::Warning("Coin pool is empty!");
      co_return;
    }
    eng::Ref<eng::GameObject> coinRef = coinPool.front();
    // Taken out for the whole flight, so an overlapping run cannot launch the same coin twice.
    coinPool.pop_front();
    eng::GameObject* coin = coinRef.get();
    // Without a TopPosition the coin starts from where it last lay.
    if (eng::GameObject* top = TopPosition.get()) coin->transform().SetPosition(top->transform().Position());
    coin->SetActive(true);
    // Read once at launch, so a target that moves later does not bend the flight.
    const glm::vec3 landing = moneyPosition ? moneyPosition->transform().Position() : coin->transform().Position();
    eng::Ref<MoneyAnimation> self(this);
    eng::tween::Jump(coin->transform(), landing, jumpPower, 1, animationDuration)
        .SetEase(eng::Ease::OutSine)
        .OnComplete([self, coinRef] {
          // Coin and pool owner may each be gone by landing time, so both are looked up again.
          eng::GameObject* landed = coinRef.get();
          if (!landed) return;
          landed->SetActive(false);
          if (MoneyAnimation* owner = self.get()) owner->coinPool.push_back(coinRef);
        });
    // Spaces the launches: 10 coins leave over about a second.
    co_await eng::Wait(0.1);
  }
}

void RegisterMoneyAnimation(eng::ComponentRegistry& r) {
  r.Register<MoneyAnimation>("MoneyAnimation")
      .Field("Money_3D", &MoneyAnimation::Money_3D)
      .Field("coinAmount", &MoneyAnimation::coinAmount)
      .Field("poolSize", &MoneyAnimation::poolSize)
      .Field("jumpPower", &MoneyAnimation::jumpPower)
      .Field("animationDuration", &MoneyAnimation::animationDuration)
      .Field("moneyPosition", &MoneyAnimation::moneyPosition)
      .Field("TopPosition", &MoneyAnimation::TopPosition)
      .Op("Animation", &MoneyAnimation::Animation);
}

}  // namespace game
