#include "driver/driver_ads.h"

#include <engine/testing/test_ad_network.h>
#include <engine/hud.h>
#include <engine/json_read.h>

#include <cmath>

#include "ads/service/AdsTiming.h"
#include "ads/service/GAdManager.h"
#include "ads/panels/NewUI_Manager.h"

namespace app {

using nlohmann::json;

namespace {

json AdsFail(const std::string& message) { return {{"ok", false}, {"error", message}}; }

json AdsState(eng::Engine& engine) {
  json ads = json::object();
  game::GAdManager* service = game::GAdManager::inst(engine);
  auto* net = engine.GetSystem<eng::TestAdNetwork>();
  ads["service"] = service != nullptr;
  ads["document"] = service ? json(service->DocumentStatus()) : json(nullptr);
  ads["url"] = service ? json(service->jsonURL.empty() ? game::GAdManager::defaultJsonURL(engine) : service->jsonURL) : json(nullptr);
  ads["loaded"] = {{"banner", service && service->bannerView && net && net->BannerShown().has_value()},
                   {"interstitial", service && service->InterstitialReady()},
                   {"appOpen", service && service->appOpenAd && service->appOpenAd->CanShowAd()},
                   {"rewarded", service && service->RewardedReady()}};
  ads["rewardno"] = service ? service->rewardno : 0;
  ads["rewardsPaid"] = service ? service->RewardsPaid() : 0;
  ads["rewardedOnScreen"] = service && service->RewardedOnScreen();
  json showing = nullptr;
  json banner = nullptr;
  json shown = json::object();
  if (net) {
    if (const auto& s = net->Showing()) {
      showing = {{"format", eng::AdFormatName(s->format)},
                 {"unit", s->unitId},
                 {"watched", s->watched},
                 {"rewardEarned", s->rewardEarned},
                 {"rewardSecondsLeft", net->RewardSecondsLeft()}};
    }
    if (auto unit = net->BannerShown()) banner = *unit;
    for (eng::AdFormat f : {eng::AdFormat::Banner, eng::AdFormat::Interstitial, eng::AdFormat::AppOpen, eng::AdFormat::Rewarded})
      shown[eng::AdFormatName(f)] = net->Shown(f);
  }
  ads["showing"] = showing;
  ads["banner"] = banner;
  ads["shown"] = shown;
  json schedule = nullptr;
  if (auto* timing = engine.FindObjectOfType<game::AdsTiming>()) {
    const eng::Text* time = timing->txtTime.get();
    schedule = {{"isTime", timing->isTime},
                {"adTimer", timing->adTimer},
                {"countdownActive", timing->isCountdownActive},
                {"countdownTimer", timing->countdownTimer},
                {"countdownVisible", time && time->gameObject().ActiveInHierarchy()},
                {"countdownText", time ? json(time->text) : json(nullptr)},
                {"count", timing->count},
                {"holds", timing->Holds()},
                {"cooling", timing->Cooling()}};
  }
  ads["schedule"] = schedule;
  return ads;
}

}  // namespace

json AdsCommand(eng::Engine& engine, const json& cmd) {
  auto* net = engine.GetSystem<eng::TestAdNetwork>();
  if (!net) return AdsFail("ads: no test ad network in this run");
  const eng::JsonFields fields(cmd);
  std::string error;
  // Settings of one format, or of all four with "format":"all".
  if (fields.Has("format")) {
    std::string name;
    if (!fields.String("format", name, &error)) return AdsFail("ads: " + error);
    std::vector<eng::AdFormat> formats;
    if (name == "all") formats = {eng::AdFormat::Banner, eng::AdFormat::Interstitial, eng::AdFormat::AppOpen, eng::AdFormat::Rewarded};
    else if (auto f = eng::AdFormatFromName(name)) formats = {*f};
    else return AdsFail("ads: format must be banner, interstitial, appOpen, rewarded or all");
    double fill = -1, latency = -1;
    std::string failure;
    const bool hasFill = fields.Has("fill"), hasLatency = fields.Has("latency"), hasError = fields.Has("error");
    if (hasFill && !fields.Number("fill", 0, 1, fill, &error)) return AdsFail("ads: " + error);
    if (hasLatency && !fields.Number("latency", 0, 3600, latency, &error)) return AdsFail("ads: " + error);
    if (hasError && !fields.String("error", failure, &error)) return AdsFail("ads: " + error);
    if (failure.size() > 200) return AdsFail("ads: error text longer than 200 bytes");
    for (eng::AdFormat f : formats) {
      eng::TestAdSettings& s = net->Settings(f);
      if (hasFill) s.fillRate = fill;
      if (hasLatency) s.latency = latency;
      if (hasError) s.error = failure;
    }
  } else if (fields.Has("fill") || fields.Has("latency") || fields.Has("error")) {
    return AdsFail("ads: fill, latency and error need a \"format\"");
  }
  if (fields.Has("reward")) {
    std::string mode;
    if (!fields.String("reward", mode, &error)) return AdsFail("ads: " + error);
    if (mode == "normal") net->rewardDelivery = eng::RewardDelivery::Normal;
    else if (mode == "late") net->rewardDelivery = eng::RewardDelivery::Late;
    else if (mode == "twice") net->rewardDelivery = eng::RewardDelivery::Twice;
    else return AdsFail("ads: reward must be normal, late or twice");
  }
  if (fields.Has("rewardSeconds")) {
    double seconds = 0;
    if (!fields.Number("rewardSeconds", 0, 3600, seconds, &error)) return AdsFail("ads: " + error);
    net->rewardSeconds = seconds;
  }
  if (fields.Has("action")) {
    std::string action;
    if (!fields.String("action", action, &error)) return AdsFail("ads: " + error);
    if (action == "finish") {
      if (!net->FinishShowing()) return AdsFail("ads: no ad on screen");
    } else if (action == "close") {
      if (!net->CloseShowing()) return AdsFail("ads: no ad on screen");
    } else if (action == "click") {
      net->Click();
    } else {
      return AdsFail("ads: action must be finish, close or click");
    }
  }
  return {{"ok", true}, {"ads", AdsState(engine)}};
}

void AddAdsState(eng::Engine& engine, json& state) {
  state["ads"] = AdsState(engine);
  json panels = json::array();
  bool paused = false;
  if (auto* hud = engine.FindObjectOfType<game::NewUI_Manager>()) {
    for (const std::string& name : hud->OpenPanels()) panels.push_back(name);
    paused = hud->isPaused;
  }
  state["panels"] = panels;
  state["isPaused"] = paused;
}

}  // namespace app
