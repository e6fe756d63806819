// The ad service: the ad id document, the four formats, the rewarded-ad steps and the older component.
#include "ads/service/GAdManager.h"

#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/net.h>

#include <nlohmann/json.hpp>

#include "ads/service/AdsTiming.h"
#include "ads/panels/NewUI_Manager.h"
#include "ads/service/RewardDispatch.h"

namespace game {

// Find may return null, so this can be called before any service has woken. The pointer is read
// from the slot on each call and callers test it: AdsTiming and WatchAdFor both handle null.
GAdManager* GAdManager::inst(eng::Engine& engine) {
  const AdServiceSlot* slot = engine.services().Find<AdServiceSlot>();
  return slot ? slot->inst.get() : nullptr;
}

const std::string& GAdManager::defaultJsonURL(eng::Engine& engine) {
  return engine.services().Get<AdServiceSlot>().defaultJsonURL;
}

// Awake reads this setting once, when the first service wakes, so it has to be set before then. A
// later call changes the slot but not a fetch already started.
void GAdManager::SetDefaultJsonURL(eng::Engine& engine, std::string url) {
  engine.services().Get<AdServiceSlot>().defaultJsonURL = std::move(url);
}

// Both the reference and the flag must be cleared, because Awake goes inert if either is set. Only
// the slot's record is dropped; the old service's game object is not destroyed here. The slot
// itself stays, which is what preserves defaultJsonURL.
void GAdManager::ResetForNewRun(eng::Engine& engine) {
  AdServiceSlot& slot = engine.services().Get<AdServiceSlot>();
  slot.inst = {};
  slot.created = false;
  engine.services().Drop<OlderAdSlot>();
}

// ---- the ad id document ------------------------------------------------------------------------

bool PlausibleAdId(const std::string& id) {
  if (id.size() < 3 || id.size() > 200) return false;
  for (unsigned char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '/' || c == ':' || c == '~';
    if (!ok) return false;
  }
  return true;
}

// `error` must not be null, since every failing path writes through it. `out` also serves as
// input: its present values are what absent keys fall back to.
bool ReadAdIds(const std::string& body, AdIds& out, std::string* error) {
  nlohmann::json doc;
  std::string why;
  if (!eng::ParseJson(body, doc, &why)) {
    *error = "not JSON: " + why;
    return false;
  }
  if (!doc.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  // Work happens on a copy that is assigned to `out` only at the end, so a document rejected
  // halfway through leaves the caller's ids untouched.
  AdIds ids = out;
  int adIdsFound = 0;  // "Native" is read but names no ad that is loaded
  auto text = [&](const char* key, std::string& field, bool adId) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (!it->is_string()) {
      eng::Log::Warning("Ad id document: \"{}\" is not a string; ignored", key);
      return;
    }
    field = it->get<std::string>();
    // Presence is counted, not usefulness: an empty string under "rewardid" still makes the
    // document acceptable, and UsableId turns that one format away later. A document holding only
    // "Native" and waits counts 0 and is refused.
    if (adId) ++adIdsFound;
  };
  auto number = [&](const char* key, int& field) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    std::string e;
    int v = 0;
    // nlohmann keeps a value written as 2.0 as a float, so it fails the first test and the field
    // keeps its old value. ReadInt then refuses integers that do not fit an int.
    if (!it->is_number_integer() || !eng::ReadInt(*it, v, &e)) {
      eng::Log::Warning("Ad id document: \"{}\" is not a 32-bit integer; ignored", key);
      return;
    }
    field = v;
  };
  text("Bannerid", ids.Bannerid, true);
  text("Interstetialid", ids.Interstetialid, true);
  text("rewardid", ids.rewardid, true);
  text("Native", ids.Native, false);
  number("Adcount", ids.Adcount);
  number("no", ids.no);
  text("AppOpenid", ids.AppOpenid, true);
  // A bad wait keeps the default: the schedule must never show ads back to back or never at all.
  auto seconds = [&](const char* key, float& field, float fallback) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    const bool numeric = it->is_number() && !it->is_boolean();
    const double v = numeric ? it->get<double>() : 0.0;
    // The range is tested in negated form so that a NaN, which fails every comparison, is refused
    // too. Both ends are allowed: for "InterstitialFirst", 5 and 45 are taken as they are, while 3
    // or "45" in quotes gives the default 120. An absent key never gets this far and leaves the
    // field alone.
    if (!numeric || !(v >= InterstitialPacing::kMinSeconds && v <= InterstitialPacing::kMaxSeconds)) {
      eng::Log::Warning("Ad id document: \"{}\" is not a number of seconds from {} to {}; {} s is used", key,
                        InterstitialPacing::kMinSeconds, InterstitialPacing::kMaxSeconds, fallback);
      field = fallback;
      return;
    }
    field = float(v);
  };
  const InterstitialPacing defaults;
  seconds("InterstitialFirst", ids.pacing.first, defaults.first);
  seconds("InterstitialSecond", ids.pacing.second, defaults.second);
  seconds("InterstitialLater", ids.pacing.later, defaults.later);
  if (adIdsFound == 0) {
    *error = "none of \"Bannerid\", \"Interstetialid\", \"rewardid\", \"AppOpenid\" is there";
    return false;
  }
  out = ids;
  return true;
}

// ---- the service ---------------------------------------------------------------------------------

eng::AdNetwork* GAdManager::Network() const { return engine().GetSystem<eng::AdNetwork>(); }

// Wraps a handler for the ad network, whose reports may arrive outside the game loop. The
// type_identity_t parameter keeps the compiler from deducing A from the handler, so callers name
// the argument types, as in Loop<eng::AdError>, and can pass a plain lambda.
template <class... A>
std::function<void(A...)> GAdManager::Loop(std::type_identity_t<std::function<void(GAdManager&, A...)>> handler) {
  eng::Ref<GAdManager> self(this);
  // The shared pointer keeps the queue alive for a report that arrives late. The service itself is
  // held only through a Ref, so a pending report does not prolong its life.
  std::shared_ptr<eng::MainThreadQueue> queue = engine().mainThreadShared();
  return [queue, self, handler = std::move(handler)](A... args) {
    // Arguments are copied into the posted task because the reporting call has returned by the
    // time it runs. Whether the service still exists is asked when the task runs, not when it is
    // posted, as it may be destroyed in between.
    queue->Post([self, handler, args...]() {
      if (GAdManager* m = self.get()) handler(*m, args...);
    });
  };
}

void GAdManager::Awake() {
  AdServiceSlot& slot = engine().services().Get<AdServiceSlot>();
  // Either sign of an earlier service makes this one inert. `created` stays set even if that
  // service is gone, so a later scene's copy does not fetch the document again; only
  // ResetForNewRun allows a new start.
  if (slot.created || slot.inst.get()) {
    inert_ = true;
    return;
  }
  slot.inst = eng::Ref<GAdManager>(this);
  engine().DontDestroyOnLoad(&gameObject());
  const std::string url = jsonURL.empty() ? slot.defaultJsonURL : jsonURL;
  StartCoroutine(LoadAdIdsFromJson(url, [this](AdIds ids) { OnAdIdsLoaded(std::move(ids)); }));
  slot.created = true;
  eng::Log::Info("Awake: " + gameObject().name);
}

void GAdManager::Start() {
  if (inert_) return;
  // The completion report is not waited for: the loads start when the document arrives.
  if (eng::AdNetwork* net = Network()) net->Initialize([] {});
}

// Both parameters are taken by value because the coroutine suspends while the request runs, and
// references could dangle by then. Each failure records its reason in documentStatus_ and ends
// without the callback, so no format is loaded. There is no retry.
eng::Routine GAdManager::LoadAdIdsFromJson(std::string url, std::function<void(AdIds)> callback) {
  if (url.empty()) {
    documentStatus_ = "failed: no address set";
    eng::Log::Warning("Ad id document: no address set; no ads in this run");
    co_return;
  }
  auto request = eng::HttpGet(engine(), url);
  while (!request->done) co_await eng::NextFrame();
  if (!request->result.ok) {
    documentStatus_ = "failed: " + request->result.error;
    eng::Log::Warning("Ad id document {} could not be read ({}); no ads in this run", url, request->result.error);
    co_return;
  }
  AdIds ids;
  std::string error;
  if (!ReadAdIds(request->result.body, ids, &error)) {
    documentStatus_ = "failed: " + error;
    eng::Log::Warning("Ad id document {} is unusable ({}); no ads in this run", url, error);
    co_return;
  }
  documentStatus_ = "loaded";
  adIds = ids;
  if (callback) callback(ids);
}

// Copies the ids into the fields the loaders read, so this must come before the four load calls.
// The new pacing reaches an interval already running through AdsTiming::FollowPacing: with 100 s
// left of a 120 s wait, a new wait of 60 s leaves 40 s. Each loader checks its own id, so one bad
// id does not stop the other formats.
void GAdManager::OnAdIdsLoaded(AdIds ids) {
  BannerID = ids.Bannerid;
  InterID = ids.Interstetialid;
  RewardID = ids.rewardid;
  NativeID = ids.Native;
  AppOpenID = ids.AppOpenid;
  ADNO = ids.Adcount;
  pacing = ids.pacing;
  eng::Log::Info("Native" + NativeID);
  LoadAd();
  LoadInterstitialAd();
  LoadAppOpenAd();
  LoadRewardedAd();
}

namespace {
/// A format is loaded only with an id of plausible form; the others are logged and left empty.
bool UsableId(const char* format, const std::string& id) {
  if (PlausibleAdId(id)) return true;
  if (id.empty()) eng::Log::Warning("No {} ad unit id in the ad id document; the {} ad is not loaded", format, format);
  else eng::Log::Warning("The {} ad unit id \"{}\" is not of a usable form; the {} ad is not loaded", format, id.substr(0, 60), format);
  return false;
}
}  // namespace

void GAdManager::LoadAd() {
  eng::AdNetwork* net = Network();
  if (!net || !UsableId("banner", BannerID)) return;
  // An existing view is kept and only loaded again, so a changed BannerID takes effect only once
  // the view is recreated through RequestBannerAd. The second test covers a creation that gave no
  // view.
  if (!bannerView) RequestBannerAd();
  eng::Log::Info("Loading banner ad.");
  if (bannerView) bannerView->Load(eng::AdRequest{});
}

void GAdManager::RequestBannerAd() {
  eng::Log::Info("Creating banner view");
  if (bannerView) DestroyBannerAd();
  if (eng::AdNetwork* net = Network()) bannerView = net->CreateBanner(BannerID);
}

void GAdManager::DestroyBannerAd() {
  if (!bannerView) return;
  eng::Log::Info("Destroying banner view.");
  bannerView->Destroy();
  bannerView.reset();
}

void GAdManager::ListenToAdEvents() {
  if (!bannerView) return;
  eng::AdEvents ev;
  ev.loaded = Loop<std::string>([](GAdManager& m, std::string response) {
    m.isBannerLoad = true;
    eng::Log::Info("Banner view loaded an ad with response : " + response);
  });
  ev.loadFailed = Loop<eng::AdError>([](GAdManager&, eng::AdError e) {
    eng::Log::Error("Banner view failed to load an ad with error : " + e.message);
  });
  ev.paid = Loop<eng::AdValue>([](GAdManager&, eng::AdValue v) {
    eng::Log::Info("Banner view paid {} {}.", v.valueMicros, v.currencyCode);
  });
  ev.impression = Loop<>([](GAdManager&) { eng::Log::Info("Banner view recorded an impression."); });
  ev.clicked = Loop<>([](GAdManager&) { eng::Log::Info("Banner view was clicked."); });
  ev.opened = Loop<>([](GAdManager&) { eng::Log::Info("Banner view full screen content opened."); });
  ev.closed = Loop<>([](GAdManager&) { eng::Log::Info("Banner view full screen content closed."); });
  bannerView->SetEvents(std::move(ev));
}

// The old ad is dropped before the network and the id are checked, so an unusable id leaves no app
// open ad at all. A successful load shows the ad straight away, from the game loop.
void GAdManager::LoadAppOpenAd() {
  if (appOpenAd) {
    appOpenAd->Destroy();
    appOpenAd.reset();
  }
  eng::AdNetwork* net = Network();
  if (!net || !UsableId("app open", AppOpenID)) return;
  eng::Log::Info("Loading the app open ad.");
  net->Load(eng::AdFormat::AppOpen, AppOpenID, eng::AdRequest{},
            Loop<std::shared_ptr<eng::Ad>, std::optional<eng::AdError>>(
                [](GAdManager& m, std::shared_ptr<eng::Ad> ad, std::optional<eng::AdError> error) {
                  if (error || !ad) {
                    eng::Log::Error("app open ad failed to load an ad with error : " + (error ? error->message : std::string("no ad")));
                    return;
                  }
                  eng::Log::Info("App open ad loaded with response : " + ad->ResponseInfo());
                  m.appOpenAd = ad;
                  m.ShowAppOpenAd();
                  // Its listeners do nothing.
                }));
}

void GAdManager::ShowAppOpenAd() {
  if (appOpenAd && appOpenAd->CanShowAd()) appOpenAd->Show();
}

// Drops the held ad first, so InterstitialReady is false until the new load succeeds. After a
// failed load the slot stays empty until this is called again.
void GAdManager::LoadInterstitialAd() {
  if (interstitialAd) {
    interstitialAd->Destroy();
    interstitialAd.reset();
  }
  eng::AdNetwork* net = Network();
  if (!net || !UsableId("interstitial", InterID)) return;
  eng::Log::Info("Loading the interstitial ad.");
  net->Load(eng::AdFormat::Interstitial, InterID, eng::AdRequest{},
            Loop<std::shared_ptr<eng::Ad>, std::optional<eng::AdError>>(
                [](GAdManager& m, std::shared_ptr<eng::Ad> ad, std::optional<eng::AdError> error) {
                  if (error || !ad) {
                    eng::Log::Error("interstitial ad failed to load an ad with error : " + (error ? error->message : std::string("no ad")));
                    return;
                  }
                  eng::Log::Info("Interstitial ad loaded with response : " + ad->ResponseInfo());
                  m.interstitialAd = ad;
                  // RegisterEventHandlers: a closed or failed showing loads the next one.
                  eng::AdEvents ev;
                  // The handlers are given to the ad itself, so a shared pointer in them would
                  // make the ad keep itself alive. The weak one avoids that cycle.
                  std::weak_ptr<eng::Ad> weak = ad;
                  auto reloadIfCurrent = [weak](GAdManager& mm) {
                    // A late report from an ad that has already been replaced must not destroy its
                    // successor, so only the current ad triggers a reload. If the ad has expired
                    // and none is held, both sides are null and a load starts as well.
                    if (mm.interstitialAd == weak.lock()) mm.LoadInterstitialAd();
                  };
                  ev.closed = m.Loop<>(reloadIfCurrent);
                  ev.failedToOpen = m.Loop<eng::AdError>([reloadIfCurrent](GAdManager& mm, eng::AdError) { reloadIfCurrent(mm); });
                  ad->SetEvents(std::move(ev));
                }));
}

void GAdManager::ShowInterstitialAd() {
  // Readiness is tested again here because AdsTiming checks it before its 5-second countdown and
  // calls this only afterwards. An ad that can no longer be shown is passed over quietly.
  if (interstitialAd && interstitialAd->CanShowAd()) interstitialAd->Show();
}

void GAdManager::LoadRewardedAd() {
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  eng::AdNetwork* net = Network();
  if (!net || !UsableId("rewarded", RewardID)) return;
  eng::Log::Info("Loading the rewarded ad.");
  net->Load(eng::AdFormat::Rewarded, RewardID, eng::AdRequest{},
            Loop<std::shared_ptr<eng::Ad>, std::optional<eng::AdError>>(
                [](GAdManager& m, std::shared_ptr<eng::Ad> ad, std::optional<eng::AdError> error) {
                  if (error || !ad) {
                    eng::Log::Error("Rewarded ad failed to load an ad with error : " + (error ? error->message : std::string("no ad")));
                    return;
                  }
                  m.rewardedAd = ad;
                  eng::AdEvents ev;
                  ev.paid = m.Loop<eng::AdValue>([](GAdManager&, eng::AdValue v) {
                    eng::Log::Info("Rewarded ad paid {} {}.", v.valueMicros, v.currencyCode);
                  });
                  ev.impression = m.Loop<>([](GAdManager&) { eng::Log::Info("Rewarded ad recorded an impression."); });
                  ev.clicked = m.Loop<>([](GAdManager&) { eng::Log::Info("Rewarded ad was clicked."); });
                  ev.opened = m.Loop<>([](GAdManager&) { eng::Log::Info("Rewarded ad full screen content opened."); });
                  ev.closed = m.Loop<>([](GAdManager& mm) {
                    // Reward1 refuses every request while this flag is set, so both ways a showing
                    // can end, closing and failing to open, must clear it. Each then loads a fresh
                    // ad for the next request.
                    mm.rewardedOnScreen_ = false;
                    mm.LoadRewardedAd();
                    eng::Log::Info("Rewarded ad full screen content closed.");
                  });
                  ev.failedToOpen = m.Loop<eng::AdError>([](GAdManager& mm, eng::AdError e) {
                    mm.rewardedOnScreen_ = false;
                    mm.LoadRewardedAd();
                    eng::Log::Error("Rewarded ad failed to open full screen content with error : " + e.message);
                  });
                  ad->SetEvents(std::move(ev));
                }));
}

// Does nothing when no ad is ready and does not tell the caller; WatchAdFor makes the same checks
// beforehand so that it can show the notice instead.
void GAdManager::Reward1(int no) {
  // While a rewarded ad is on screen a second request would change what the first one pays.
  if (rewardedOnScreen_) {
    eng::Log::Info("A rewarded ad is on screen; the request for reward {} is ignored", no);
    return;
  }
  if (!RewardedReady()) return;
  rewardno = no;
  // Set before Show, so a report that the ad failed to open can only come after it and clear it.
  rewardedOnScreen_ = true;
  // The reward number is fixed with this showing: whatever is asked later, this showing pays `no`,
  // and pays it once.
  auto showing = std::make_shared<RewardShowing>();
  showing->number = no;
  rewardedAd->Show(Loop<eng::AdReward>([showing](GAdManager& m, eng::AdReward reward) { m.OnRewardEarned(*showing, reward); }));
}

// Payment depends on the showing's own record, not on rewardno or the on-screen flag. If
// Reward1(3) closes and Reward1(5) begins before the first report is handled, that report still
// pays 3.
void GAdManager::OnRewardEarned(RewardShowing& showing, const eng::AdReward& reward) {
  if (showing.paid) {
    eng::Log::Warning("A second reward report for one rewarded ad (reward {}) is ignored", showing.number);
    return;
  }
  // Marked before the reward is dispatched, so a report handled while the dispatch is running
  // would already find it paid.
  showing.paid = true;
  ++rewardsPaid_;
  DispatchReward(engine(), showing.number);
  eng::Log::Info("Rewarded ad rewarded the user. Type: {}, amount: {}.", reward.type, reward.amount);
}

// True means the ad was asked to show, not that the reward was earned; the payment comes later
// through OnRewardEarned. A rewarded ad already on screen also leads to the notice and false.
// Without a HUD the result is just false.
bool WatchAdFor(eng::Engine& engine, int rewardNo) {
  GAdManager* ads = GAdManager::inst(engine);
  if (ads && ads->RewardedReady() && !ads->RewardedOnScreen()) {
    ads->Reward1(rewardNo);
    return true;
  }
  if (auto* hud = engine.FindObjectOfType<NewUI_Manager>()) hud->OpenNoAdsNotice();
  return false;
}

// ---- the older component -------------------------------------------------------------------------

MyAdManager* MyAdManager::Instance(eng::Engine& engine) {
  const OlderAdSlot* slot = engine.services().Find<OlderAdSlot>();
  // The slot holds the base type OlderAdRequests, so the cast yields null when some other kind of
  // component is recorded there.
  return slot ? dynamic_cast<MyAdManager*>(slot->component.get()) : nullptr;
}

// Unlike GAdManager, a duplicate destroys its whole game object, including any other components on
// it. No separate flag is kept, so once the recorded instance is gone the next one to wake takes
// its place.
void MyAdManager::Awake() {
  if (Instance(engine())) {
    engine().Destroy(&gameObject());
    return;
  }
  engine().services().Get<OlderAdSlot>().component = eng::Ref<OlderAdRequests>(this);
  engine().DontDestroyOnLoad(&gameObject());
}

void MyAdManager::ShowInterstitialAd() {
  if (interstitial && interstitial->CanShowAd()) interstitial->Show();
}

void MyAdManager::ShowRewardVideo() { eng::Log::Info("RewardAds"); }

void MyAdManager::RequestBanner() {
  if (auto* net = engine().GetSystem<eng::AdNetwork>()) bannerView = net->CreateBanner(bannerId);
}

// Also registers AdsTiming and the HUD manager, so one call covers the whole ad group and those
// two need no separate registration.
void RegisterAds(eng::ComponentRegistry& r) {
  r.Register<GAdManager>("GAdManager")
      .Field("jsonURL", &GAdManager::jsonURL)
      .Op("ShowInterstitialAd", &GAdManager::ShowInterstitialAd)
      .Op("Reward1", &GAdManager::Reward1);
  r.Register<MyAdManager>("MyAdManager")
      .Field("appId", &MyAdManager::appId)
      .Field("bannerId", &MyAdManager::bannerId)
      .Field("intertestialId", &MyAdManager::intertestialId)
      .Field("rewardId", &MyAdManager::rewardId)
      .Op("ShowInterstitialAd", &MyAdManager::ShowInterstitialAd)
      .Op("ShowRewardVideo", &MyAdManager::ShowRewardVideo);
  RegisterAdsTiming(r);
  RegisterNewUI_Manager(r);
}

}  // namespace game
