// The daily prize wheel: the free-spin cooldown, the spin and its prize.
#include "ads/spin/DailySpeen.h"

#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "ads/service/GAdManager.h"
#include "ads/service/RewardNumbers.h"
#include "core/GameManager.h"
#include "expansion/MoneyEffect.h"

namespace game {

using TimePoint = eng::LocalClock::TimePoint;

std::string FormatUtcTime(TimePoint moment) {
  const auto whole = std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(whole.count());
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return {};
  const long year = 1900L + utc.tm_year;
  if (year < 0 || year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04ld-%02d-%02dT%02d:%02d:%02dZ", year, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec);
  return text;
}

std::optional<TimePoint> ParseUtcTime(const std::string& text) {
  // Exactly the form written above: 20 characters, digits where digits go.
  static constexpr char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kPattern - 1) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return std::nullopt;
  }
  auto num = [&](std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2), hour = num(11, 2), minute = num(14, 2),
            second = num(17, 2);
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || day < 1) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                        std::chrono::day(unsigned(day))};
  if (!ymd.ok()) return std::nullopt;
  const auto days = std::chrono::sys_days(ymd);
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
      days.time_since_epoch() + std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second)));
}

std::string SpinCooldownText(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  const long long whole = (long long)std::floor(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (whole / 3600) % 24, (whole / 60) % 60, whole % 60);
  return text;
}

int DailySpeen::PrizeMoney(int prize) {
  static constexpr int kPrizes[] = {100, 500, 50, 200, 300, 200};
  return prize >= 0 && prize < 6 ? kPrizes[prize] : 0;
}

namespace {
double SecondsBetween(TimePoint from, TimePoint to) { return std::chrono::duration<double>(to - from).count(); }
void SetInteractable(eng::Ref<eng::Button>& b, bool on) {
  if (eng::Button* button = b.get()) button->interactable = on;
}
float ZAngle(const eng::GameObject& spinner) {
  float z = std::fmod(spinner.transform().EulerAngles().z, 360.0f);
  if (z < 0) z += 360;
  if (z >= 360) z -= 360;
  return z;
}
}  // namespace

double DailySpeen::CooldownLeft(eng::Engine& engine, float cooldown) {
  const std::optional<TimePoint> claimed = ParseUtcTime(engine.prefs().GetString(FreeSpinTimeKey, ""));
  if (!claimed) return 0;
  // A claim in the future (a clock put back, a damaged save) counts as a claim made now: putting
  // the clock back neither frees the spin nor locks it for longer than one cooldown.
  const double since = std::max(0.0, SecondsBetween(*claimed, engine.clock().Now()));
  const double left = double(cooldown) - since;
  return left > 0 ? left : 0;
}

void DailySpeen::ReadCooldown() {
  // A claim time ahead of the clock is moved to now, so a clock put back by a year locks the
  // spin for one cooldown, not for the year.
  const std::optional<TimePoint> claimed = ParseUtcTime(engine().prefs().GetString(FreeSpinTimeKey, ""));
  const TimePoint now = engine().clock().Now();
  if (claimed && *claimed > now) {
    engine().prefs().SetString(FreeSpinTimeKey, FormatUtcTime(now));
    engine().prefs().Save();
  }
  const double left = CooldownLeft(engine(), cooldownTime);
  isCooldownActive = left > 0;
  if (isCooldownActive)
    endTime = engine().clock().Now() +
              std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(left));
  UpdateSpinButtonState();
}

void DailySpeen::UpdateSpinButtonState() {
  if (isCooldownActive) {
    SetInteractable(Free_SpinBtn, false);
  } else {
    SetInteractable(Free_SpinBtn, true);
    if (eng::Text* t = timerText.get()) t->text = "Free";
  }
  if (eng::Text* t = timerText.get()) t->gameObject().SetActive(true);
}

void DailySpeen::OnEnable() {
  // A spin cut short by closing the panel is over: both spin buttons work again.
  isSpinning = false;
  const eng::GameObject* result = RewardScreen.get();
  SetInteractable(RV_Spinbtn, !(result && result->ActiveSelf() && winno >= 0));
  ReadCooldown();
}

void DailySpeen::Start() {
  ReadCooldown();
  LayOutSpinners();
}

void DailySpeen::OnDisable() {
  // The panel closing during the claim's wait must not lose the prize.
  if (claiming_) PayClaim();
}

void DailySpeen::Update() {
  if (isSpinning) {
    const float turn = kTurnRate * engine().time().deltaTime;
    for (auto& s : spinners)
      if (eng::GameObject* go = s.get()) go->transform().localRotation *= eng::QuatFromEuler({0, 0, turn});
    LayOutSpinners();
  }
  if (isCooldownActive) {
    const TimePoint now = engine().clock().Now();
    double left = SecondsBetween(now, endTime);
    if (left > cooldownTime) {
      // The clock went back during the cooldown: the lock never outlasts one full cooldown.
      left = cooldownTime;
      endTime = now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(left));
    }
    if (left <= 0) {
      isCooldownActive = false;
      UpdateSpinButtonState();
    } else {
      SetInteractable(Free_SpinBtn, false);
      if (eng::Text* t = timerText.get()) t->text = SpinCooldownText(left);
    }
  }
}

void DailySpeen::LayOutSpinners() {
  // The sectors' labels go round the wheel's centre: angle 0 is the top, where the pointer is.
  for (auto& s : spinners) {
    eng::GameObject* go = s.get();
    auto* rect = go ? go->GetComponent<eng::RectTransform>() : nullptr;
    if (!rect) continue;
    const float rad = glm::radians(ZAngle(*go));
    rect->anchoredPosition = {-std::sin(rad) * wheelRadius, std::cos(rad) * wheelRadius};
  }
}

void DailySpeen::PlaySound() {
  if (eng::AudioSource* a = audioSource.get()) a->Play();
}

void DailySpeen::StartSpinners() {
  eng::Log::Info("StartSpinner");
  if (isSpinning) return;
  // The free spin is refused while the cooldown runs, whatever calls it.
  if (CooldownLeft(engine(), cooldownTime) > 0) {
    ReadCooldown();
    return;
  }
  PlaySound();
  isSpinning = true;
  SetInteractable(RV_Spinbtn, false);
  SetInteractable(Free_SpinBtn, false);
  StartCoroutine(ResultRoutine());
  UpdateSpinButtonState();
  for (auto& r : rewardList)
    if (eng::GameObject* go = r.get()) go->SetActive(false);
}

void DailySpeen::RV_SpinBtn() { WatchAdFor(engine(), reward::kDailySpin); }

void DailySpeen::StartSpinnersWithAds() {
  if (isSpinning) {
    eng::Log::Info("spin");
    return;
  }
  PlaySound();
  isSpinning = true;
  SetInteractable(RV_Spinbtn, false);
  StartCoroutine(ResultRoutine());
  engine().prefs().SetInt("FreeSpin", 1);
  for (auto& r : rewardList)
    if (eng::GameObject* go = r.get()) go->SetActive(false);
}

eng::Routine DailySpeen::ResultRoutine() {
  co_await eng::WaitRealtime(spinDuration);
  isSpinning = false;
  bool won = false;
  for (std::size_t k = 0; k < spinners.size(); ++k) {
    eng::GameObject* go = spinners[k].get();
    if (!go) continue;
    const float a = ZAngle(*go) / 60.0f;
    const float b = std::nearbyint(a) * 60.0f;  // an exact half goes to the even neighbour
    if (b == 0 || b == 360) {
      winno = int(k);
      won = true;
      if (eng::GameObject* screen = RewardScreen.get()) screen->SetActive(true);
      if (k < rewardList.size())
        if (eng::GameObject* shown = rewardList[k].get()) shown->SetActive(true);
    }
    if (eng::AudioSource* audio = audioSource.get()) audio->Stop();
    go->transform().localRotation = eng::QuatFromEuler({0, 0, b + 30});
  }
  LayOutSpinners();
  // No prize: nothing to claim, so the ad spin is offered again at once.
  if (!won) SetInteractable(RV_Spinbtn, true);
}

void DailySpeen::SpinWinClaim() {
  if (claiming_) return;  // one claim at a time: a second press during the wait pays nothing more
  claiming_ = true;
  if (auto* burst = engine().FindObjectOfType<MoneyEffect>()) burst->CoinObjectOn();
  StartCoroutine(ClaimRoutine());
}

eng::Routine DailySpeen::ClaimRoutine() {
  co_await eng::Wait(1.5);
  if (claiming_) PayClaim();
}

void DailySpeen::PayClaim() {
  claiming_ = false;
  if (winno >= 0 && winno <= 5)
    if (auto* ledger = engine().FindObjectOfType<GameManager>()) ledger->AddMoney(PrizeMoney(winno));
  winno = -1;  // paid: a later claim of the same screen pays nothing
  if (eng::GameObject* screen = RewardScreen.get()) screen->SetActive(false);
  const TimePoint now = engine().clock().Now();
  engine().prefs().SetString(FreeSpinTimeKey, FormatUtcTime(now));
  engine().prefs().Save();
  endTime = now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(cooldownTime));
  isCooldownActive = true;
  SetInteractable(RV_Spinbtn, true);
}

void RegisterDailySpeen(eng::ComponentRegistry& r) {
  using Self = DailySpeen;
  r.Register<DailySpeen>("DailySpeen")
      .Field("resultText", &Self::resultText)
      .Field("Wheel", &Self::Wheel)
      .Field("RewardScreen", &Self::RewardScreen)
      .Field("rewardList", &Self::rewardList)
      .Field("spinners", &Self::spinners)
      .Field("spinDuration", &Self::spinDuration)
      .Field("spinButton", &Self::spinButton)
      .Field("RV_Spinbtn", &Self::RV_Spinbtn)
      .Field("Free_SpinBtn", &Self::Free_SpinBtn)
      .Field("audioSource", &Self::audioSource)
      .Field("timerText", &Self::timerText)
      .Field("cooldownTime", &Self::cooldownTime)
      .Field("wheelRadius", &Self::wheelRadius)
      .Op("StartSpinners", &Self::StartSpinners)
      .Op("RV_SpinBtn", &Self::RV_SpinBtn)
      .Op("StartSpinnersWithAds", &Self::StartSpinnersWithAds)
      .Op("WatchSpin", &Self::WatchSpin)
      .Op("SpinWinClaim", &Self::SpinWinClaim)
      .Op("PlaySound", &Self::PlaySound)
      .Op("UpdateSpinButtonState", &Self::UpdateSpinButtonState);
}

}  // namespace game
