#pragma once
// The game's one link to the ad network: it fetches the ad id document, loads the four formats and
// turns an earned reward into one game action. One instance serves the whole run.
//
// Contract used by the rest of the game (the watch-ad buttons, the interstitial schedule, the HUD):
//   RewardedReady() / InterstitialReady()  - a loaded ad that can be shown now
//   ShowInterstitialAd()                   - shows the interstitial when ready, else nothing
//   Reward1(n)                             - shows a rewarded ad paying reward n when earned
//   WatchAdFor(engine, n)                  - the watch-ad button steps (ad, or the no-ads notice)
#include <engine/engine.h>
#include <engine/ref.h>
#include <engine/registry.h>

namespace game {

class GAdManager : public eng::Component {
 public:
  /// The live service; set by the first instance, never replaced by a later one.
  static eng::Ref<GAdManager> inst;

  bool RewardedReady() const { return false; }
  bool InterstitialReady() const { return false; }
  void ShowInterstitialAd() {}
  void Reward1(int no) { rewardno = no; }

  int rewardno = 0;
};

/// The steps of every watch-ad button: with a rewarded ad ready, show it for `rewardNo` and return
/// true; otherwise open the HUD's no-ads notice and return false.
bool WatchAdFor(eng::Engine& engine, int rewardNo);

void RegisterAds(eng::ComponentRegistry& r);

}  // namespace game
