#pragma once
// The ad network: banner, interstitial, app-open and rewarded ads. A load reports once, with an ad
// or an error; a loaded full-screen ad can be shown once; its events (opened, closed, failed to
// open, paid, impression, clicked) and the rewarded ad's earned-reward report may arrive on any
// thread. Wrap each handler with OnLoop so it runs on the game loop.
//
// TestAdNetwork stands in for a real network: loads take time and may fail per format, a shown
// full-screen ad stays on screen until it is closed, and a rewarded ad reports its reward only
// when watched to the end. Its callbacks come from a worker thread of its own.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/engine.h"

namespace eng {

enum class AdFormat { Banner = 0, Interstitial = 1, AppOpen = 2, Rewarded = 3 };
/// "banner", "interstitial", "appOpen", "rewarded".
const char* AdFormatName(AdFormat format);
std::optional<AdFormat> AdFormatFromName(const std::string& name);

struct AdError {
  std::string message;
};
struct AdValue {
  std::int64_t valueMicros = 0;
  std::string currencyCode;
};
struct AdReward {
  std::string type;
  double amount = 0;
};
/// An ad request; the game sends empty ones (no keywords, no extras).
struct AdRequest {};

/// Handlers of one ad's events; the network may call them on any thread.
struct AdEvents {
  std::function<void()> opened, closed, impression, clicked;
  std::function<void(const AdError&)> failedToOpen;
  std::function<void(const AdValue&)> paid;
  // Banner only.
  std::function<void(const std::string& response)> loaded;
  std::function<void(const AdError&)> loadFailed;
};

class Ad {
 public:
  virtual ~Ad() = default;
  virtual AdFormat Format() const = 0;
  virtual const std::string& UnitId() const = 0;
  virtual std::string ResponseInfo() const = 0;
  /// Loaded, not yet shown, not destroyed.
  virtual bool CanShowAd() const = 0;
  /// Shows a full-screen ad; `onReward` is the earned-reward report of a rewarded ad.
  virtual void Show(std::function<void(const AdReward&)> onReward = {}) = 0;
  /// A banner: loads and then shows itself at the bottom of the screen.
  virtual void Load(const AdRequest&) {}
  virtual void Destroy() = 0;

  void SetEvents(AdEvents events) {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    events_ = std::move(events);
  }
  AdEvents Events() const {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    return events_;
  }

 private:
  mutable std::mutex eventsMutex_;
  AdEvents events_;
};

class AdNetwork : public EngineSystem {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;
  /// Starts the network; `done` may come on any thread.
  virtual void Initialize(std::function<void()> done) = 0;
  /// Interstitial, app-open or rewarded; `done` reports once, on any thread.
  virtual void Load(AdFormat format, const std::string& unitId, const AdRequest& request, LoadCallback done) = 0;
  /// A banner view of the standard size (320x50) at the bottom centre, not yet loaded.
  virtual std::shared_ptr<Ad> CreateBanner(const std::string& unitId) = 0;
};

/// `handler`, made to run on the game loop whichever thread calls it.
template <class... A>
std::function<void(A...)> OnLoop(const std::shared_ptr<MainThreadQueue>& queue, std::type_identity_t<std::function<void(A...)>> handler) {
  if (!handler) return {};
  return [queue, handler = std::move(handler)](A... args) {
    queue->Post([handler, args...]() { handler(args...); });
  };
}

struct TestAdSettings {
  double fillRate = 1;    ///< chance that a load gives an ad (0..1)
  double latency = 0.5;   ///< seconds from load to its report
  std::string error;      ///< when set, every load fails with this text
};

/// How the test network delivers the earned reward of a rewarded ad watched to the end.
enum class RewardDelivery { Normal, Late, Twice };  // before closed / after closed / reported twice

class TestAdNetwork : public AdNetwork, public std::enable_shared_from_this<TestAdNetwork> {
 public:
  explicit TestAdNetwork(std::uint32_t seed = 7);
  ~TestAdNetwork() override;

  void Initialize(std::function<void()> done) override;
  void Load(AdFormat format, const std::string& unitId, const AdRequest& request, LoadCallback done) override;
  std::shared_ptr<Ad> CreateBanner(const std::string& unitId) override;
  void FrameStep(Engine& engine) override;

  // Settings (driver, tests) -------------------------------------------------------------------
  TestAdSettings& Settings(AdFormat format) { return settings_[std::size_t(format)]; }
  double rewardSeconds = 5;  ///< watching time before a rewarded ad has earned its reward
  RewardDelivery rewardDelivery = RewardDelivery::Normal;
  std::string rewardType = "coins";
  double rewardAmount = 1;

  // What is on screen -------------------------------------------------------------------------
  struct OnScreen {
    AdFormat format;
    std::string unitId;
    double watched = 0;       ///< seconds on screen
    bool rewardEarned = false;
  };
  const std::optional<OnScreen>& Showing() const { return showing_; }
  /// The unit id of the banner on screen, if one is.
  std::optional<std::string> BannerShown() const;
  /// Seconds left before a rewarded ad on screen has earned its reward (0 once earned).
  double RewardSecondsLeft() const;
  /// The ad on screen was watched to the end: a rewarded ad earns its reward, then it closes.
  bool FinishShowing();
  /// The user closes the ad on screen now; a rewarded ad not watched to the end pays nothing.
  bool CloseShowing();
  /// A click on the ad on screen (or the banner when none is).
  void Click();
  int LoadsStarted(AdFormat format) const { return loads_[std::size_t(format)]; }
  int Shown(AdFormat format) const { return shown_[std::size_t(format)]; }

  // Used by the network's own ads.
  void ShowAd(const std::shared_ptr<Ad>& ad, std::function<void(const AdReward&)> onReward);
  void BannerLoad(const std::shared_ptr<Ad>& banner);
  void BannerDestroyed(const Ad* banner);

 private:
  struct Pending {
    double due;
    std::function<void()> call;    // runs on the worker thread
    std::function<void()> onLoop;  // the network's own bookkeeping, on the loop, just before
  };
  void Schedule(double delay, std::function<void()> call);
  void Close(bool rewardDue);
  void DeliverReward();
  /// Runs the calls on the worker thread and waits for them (the game's handlers only post to the loop).
  void RunOnWorker(std::vector<std::function<void()>> calls);
  void WorkerLoop();

  std::array<TestAdSettings, 4> settings_;
  std::array<int, 4> loads_{}, shown_{};
  std::mt19937 random_;
  double now_ = 0;
  std::vector<Pending> pending_;
  std::optional<OnScreen> showing_;
  std::shared_ptr<Ad> showingAd_;
  std::function<void(const AdReward&)> showingReward_;
  bool rewardDelivered_ = false;
  std::weak_ptr<Ad> banner_;
  bool bannerVisible_ = false;

  std::thread worker_;
  std::mutex workerMutex_;
  std::condition_variable workerWake_, workerDone_;
  std::vector<std::function<void()>> workerJobs_;
  bool workerBusy_ = false;
  bool workerStop_ = false;
};

}  // namespace eng
