#pragma once
// The game's one link to the ad network: it fetches the ad id document, loads the four formats and
// turns an earned reward into one game action. One instance serves the whole run.
//
// Contract used by the rest of the game (the watch-ad buttons, the interstitial schedule, the HUD):
//   RewardedReady() / InterstitialReady()  - a loaded ad that can be shown now
//   ShowInterstitialAd()                   - shows the interstitial when ready, else nothing
//   Reward1(n)                             - shows a rewarded ad paying reward n when earned
//   WatchAdFor(engine, n)                  - the watch-ad button steps (ad, or the no-ads notice)
//
// Every network report is handed to the game loop (the engine's main-thread queue) before it
// touches anything here.
#include <engine/ads.h>
#include <engine/engine.h>
#include <engine/ref.h>
#include <engine/registry.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "core/OlderAds.h"

namespace game {

/// Seconds of play before each interstitial countdown: before the first, before the second, and
/// before every later one.
struct InterstitialPacing {
  float first = 120;
  float second = 90;
  float later = 30;
  /// The wait before the next countdown once `adCount` countdowns have run (negative: as many).
  float Delay(int adCount) const { return adCount == 0 ? first : adCount == 1 ? second : later; }
  /// A number the document may set: at least 5 s (no ad wall) and at most a day.
  static constexpr float kMinSeconds = 5;
  static constexpr float kMaxSeconds = 86400;
};

/// The ad id document: one flat JSON object. Absent keys leave their field as it is.
struct AdIds {
  std::string Bannerid;
  std::string Interstetialid;
  std::string rewardid;
  std::string Native;
  int Adcount = 0;
  int no = 0;
  std::string AppOpenid;
  /// "InterstitialFirst", "InterstitialSecond", "InterstitialLater": seconds, each optional.
  InterstitialPacing pacing;
};

/// Reads `body` into `out`. False with a reason when it is not a JSON object or holds none of the
/// four ad unit ids; a key of the wrong type is skipped with a warning.
bool ReadAdIds(const std::string& body, AdIds& out, std::string* error);
/// An ad unit id worth sending to the network: 3 to 200 characters of letters, digits and "-_./:~".
bool PlausibleAdId(const std::string& id);

class GAdManager;

/// The ad service's state in one engine: kept across scene loads (the service outlives them),
/// made fresh with each engine.
struct AdServiceSlot {
  eng::Ref<GAdManager> inst;  ///< the live service: the first instance, never replaced by a later one
  bool created = false;       ///< set once the first instance has started the document fetch
  std::string defaultJsonURL; ///< where the document is read from when `jsonURL` is empty
};

class GAdManager : public eng::Component {
 public:
  /// The engine's live service, or none.
  static GAdManager* inst(eng::Engine& engine);
  /// The program's setting: where the document is read from when `jsonURL` is empty.
  static const std::string& defaultJsonURL(eng::Engine& engine);
  static void SetDefaultJsonURL(eng::Engine& engine, std::string url);
  /// A new run in the same engine: forget the last run's service (the program's setting stays).
  static void ResetForNewRun(eng::Engine& engine);

  AdIds adIds;
  /// The interstitial schedule's waits: the defaults until the document brings its own.
  InterstitialPacing pacing;
  std::string BannerID, InterID, RewardID, NativeID, AppOpenID;
  std::string jsonURL;
  std::shared_ptr<eng::Ad> bannerView;
  std::shared_ptr<eng::Ad> interstitialAd;
  std::shared_ptr<eng::Ad> rewardedAd;
  std::shared_ptr<eng::Ad> appOpenAd;
  int rewardno = 0;
  int ADNO = 0;
  bool isBannerLoad = false;

  bool RewardedReady() const { return rewardedAd && rewardedAd->CanShowAd(); }
  bool InterstitialReady() const { return interstitialAd && interstitialAd->CanShowAd(); }
  bool IsAdAvailable() const { return appOpenAd != nullptr; }

  void OnAdIdsLoaded(AdIds ids);
  void LoadAd();
  void RequestBannerAd();
  void DestroyBannerAd();
  void ListenToAdEvents();
  void LoadAppOpenAd();
  void ShowAppOpenAd();
  void LoadInterstitialAd();
  void ShowInterstitialAd();
  void LoadRewardedAd();
  void Reward1(int no);

  /// True from the show of a rewarded ad until it closes or fails to open; Reward1 waits for it.
  bool RewardedOnScreen() const { return rewardedOnScreen_; }
  /// "waiting", "loaded" or "failed: why" - the ad id document's fate in this run.
  const std::string& DocumentStatus() const { return documentStatus_; }
  /// A second instance: it does nothing.
  bool Inert() const { return inert_; }
  int RewardsPaid() const { return rewardsPaid_; }

  void Awake() override;
  void Start() override;

 private:
  struct RewardShowing {
    int number = 0;
    bool paid = false;
  };
  eng::Routine LoadAdIdsFromJson(std::string url, std::function<void(AdIds)> callback);
  void OnRewardEarned(RewardShowing& showing, const eng::AdReward& reward);
  eng::AdNetwork* Network() const;
  /// `handler` made to run on the loop, and only while this service lives.
  template <class... A>
  std::function<void(A...)> Loop(std::type_identity_t<std::function<void(GAdManager&, A...)>> handler);

  bool inert_ = false;
  bool rewardedOnScreen_ = false;
  int rewardsPaid_ = 0;
  std::string documentStatus_ = "waiting";
};

/// The steps of every watch-ad button: with a rewarded ad ready, show it for `rewardNo` and return
/// true; otherwise open the HUD's no-ads notice and return false.
bool WatchAdFor(eng::Engine& engine, int rewardNo);

/// The older ad component a few buttons still call first: it never holds an interstitial, and its
/// rewarded request only writes a log line.
class MyAdManager : public OlderAdRequests {
 public:
  /// The engine's live instance (the first that woke), or none.
  static MyAdManager* Instance(eng::Engine& engine);
  std::string appId, bannerId, intertestialId, rewardId;
  std::shared_ptr<eng::Ad> interstitial;
  std::shared_ptr<eng::Ad> bannerView;

  void ShowInterstitialAd() override;
  void ShowRewardVideo() override;
  void RequestBanner();
  void RequestRewardBasedVideo() {}

  void Awake() override;
};

void RegisterAds(eng::ComponentRegistry& r);

}  // namespace game
