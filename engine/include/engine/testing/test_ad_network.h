#pragma once
// TestAdNetwork stands in for a real network: loads take time and may fail per format, a shown
// full-screen ad stays on screen until it is closed, and a rewarded ad reports its reward only
// when watched to the end. Its callbacks come from a worker thread of its own. It lives in the
// engine_testing library: the program runs with it too (it has no real network), the engine
// itself never needs it.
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
#include <vector>

#include "engine/ads.h"

namespace eng {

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
