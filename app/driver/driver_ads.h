#pragma once
// The driver's view of the ad service: the "ads" command (test network settings, the ad on screen,
// how the earned reward is delivered) and state.ads / state.panels.
#include <engine/engine.h>
#include <nlohmann/json.hpp>

namespace app {

/// {"cmd":"ads", ...}; answers {"ok":true,"ads":{...}} or {"ok":false,"error":...}.
nlohmann::json AdsCommand(eng::Engine& engine, const nlohmann::json& cmd);
/// Adds "ads" (loaded formats, the ad on screen, the banner, the interstitial schedule) and
/// "panels" (the HUD panels open now, and the pause).
void AddAdsState(eng::Engine& engine, nlohmann::json& state);

}  // namespace app
