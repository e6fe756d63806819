// The HUD coin burst.
#include "expansion/MoneyEffect.h"

#include <engine/hud.h>
#include <engine/log.h>
#include <engine/random.h>

namespace game {

namespace {
eng::RectTransform* RectOf(const eng::Ref<eng::GameObject>& ref) {
  eng::GameObject* go = ref.get();
  return go ? go->GetComponent<eng::RectTransform>() : nullptr;
}
}  // namespace

// Records where the layout put each image before a flight moves it; a missing image still gets a
// zero entry, so indices match All_coin_img.
void MoneyEffect::Start() {
  anchoredPositions.clear();
  for (const auto& img : All_coin_img) {
    eng::RectTransform* rect = RectOf(img);
    anchoredPositions.push_back(rect ? rect->anchoredPosition : glm::vec2(0));
    if (eng::GameObject* go = img.get()) go->SetActive(false);
  }
}

void MoneyEffect::OnEnable() {
  // With images listed, the sizes differ until Start has recorded the positions, so an enable
  // before that resets nothing.
  if (anchoredPositions.size() == All_coin_img.size() && (cnt != 0 || flightAge_ >= 0)) PutBack();
}

void MoneyEffect::PutBack() {
  for (std::size_t i = 0; i < All_coin_img.size(); ++i) {
    if (eng::RectTransform* rect = RectOf(All_coin_img[i]); rect && i < anchoredPositions.size())
      rect->anchoredPosition = anchoredPositions[i];
    if (eng::GameObject* go = All_coin_img[i].get()) go->SetActive(false);
  }
  flights_.clear();
  // A negative age stops Update from moving the images just put back, and a zero cnt lets
  // CoinObjectOn begin a new burst.
  flightAge_ = -1;
  cnt = 0;
}

void MoneyEffect::CoinObjectOn() {
  if (cnt >= int(All_coin_img.size())) return;
  eng::Log::Info("open");
  if (eng::GameObject* go = All_coin_img[std::size_t(cnt)].get()) go->SetActive(true);
  StartCoroutine(CoinActiveTime());
}

eng::Routine MoneyEffect::CoinActiveTime() {
  co_await eng::Wait(0.05);
  const int n = int(All_coin_img.size());
  // CoinObjectOn shows the next image and starts another run of this coroutine. With 3 images cnt
  // becomes 1, 2, 3 at about 0.05, 0.10 and 0.15 s; at 3 CoinObjectOn returns at once and the last
  // run goes on to the flight.
  if (cnt <= n) {
    ++cnt;
    CoinObjectOn();
  }
  if (cnt != n) co_return;
  // The last image is out: every image flies to the target, each at its own pace.
  glm::vec2 target(0);
  if (eng::GameObject* goal = winMoveObj.get()) {
    if (auto* rect = goal->GetComponent<eng::RectTransform>()) target = rect->Position();
    else target = glm::vec2(goal->transform().Position());
  }
  flights_.clear();
  for (const auto& img : All_coin_img) {
    eng::RectTransform* rect = RectOf(img);
    flights_.push_back({rect ? rect->Position() : glm::vec2(0), target, eng::Random::Range(0.5f, 1.0f)});
  }
  flightAge_ = 0;
  // Flights last 0.5 to 1 s, so this wait outlasts the slowest coin.
  co_await eng::Wait(2);
  eng::Log::Info("s");
  PutBack();
}

void MoneyEffect::Update() {
  if (flightAge_ < 0) return;
  flightAge_ += engine().time().deltaTime;
  for (std::size_t i = 0; i < flights_.size() && i < All_coin_img.size(); ++i) {
    eng::RectTransform* rect = RectOf(All_coin_img[i]);
    if (!rect) continue;
    // The clamp holds a landed coin on the target until PutBack. From x 100 to 300 in 0.8 s, an
    // age of 0.4 s gives u 0.5 and x 200.
    const float u = std::min(1.0f, flightAge_ / flights_[i].duration);
    rect->SetPosition(flights_[i].from + (flights_[i].to - flights_[i].from) * u);
  }
}

MoneyEffect* FindCoinBurst(eng::Engine& engine) {
  MoneyEffect* off = nullptr;
  for (MoneyEffect* burst : engine.FindObjectsOfType<MoneyEffect>(true)) {
    if (burst->gameObject().ActiveInHierarchy()) return burst;
    if (!off) off = burst;
  }
  // Null when the search finds no burst, so callers must check.
  return off;
}

void RegisterMoneyEffect(eng::ComponentRegistry& r) {
  r.Register<MoneyEffect>("MoneyEffect")
      .Field("All_coin_img", &MoneyEffect::All_coin_img)
      .Field("winMoveObj", &MoneyEffect::winMoveObj)
      .Op("CoinObjectOn", &MoneyEffect::CoinObjectOn);
}

}  // namespace game
