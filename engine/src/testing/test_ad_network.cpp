/*
 * Simulates an ad network with no real ads behind it, in step with the engine's frames. Loading,
 * showing, clicking and closing change state at once or queue a Pending entry with a due time;
 * FrameStep moves the clock, applies the due entries' loop-side changes and then runs their
 * callbacks as one batch. Natively that batch runs on a worker thread while the frame waits for
 * it, so game handlers are called off the loop thread. One full-screen ad can be showing at a
 * time, next to at most one visible banner.
 */
#include "engine/testing/test_ad_network.h"

#include <algorithm>

#include "engine/testing/worker_delay.h"

namespace eng {

namespace {

class TestAd : public Ad {
 public:
  TestAd(std::weak_ptr<TestAdNetwork> network, AdFormat format, std::string unitId, int serial)
      : network_(std::move(network)), format_(format), unitId_(std::move(unitId)), serial_(serial) {}
  AdFormat Format() const override { return format_; }
  const std::string& UnitId() const override { return unitId_; }
  std::string ResponseInfo() const override {
    return std::string("{test network, ") + AdFormatName(format_) + " #" + std::to_string(serial_) + ", unit " + unitId_ + "}";
  }
  // An ad is good for one showing: ShowAd sets shown and nothing clears it again.
  bool CanShowAd() const override { return loaded && !shown && !destroyed; }
  void Show(std::function<void(const AdReward&)> onReward) override {
    if (auto net = network_.lock()) net->ShowAd(self.lock(), std::move(onReward));
  }
  // Only a banner loads through its own object, and it can do so repeatedly; for other formats
  // this does nothing, as TestAdNetwork::Load creates them.
  void Load(const AdRequest&) override {
    if (format_ != AdFormat::Banner || destroyed) return;
    if (auto net = network_.lock()) net->BannerLoad(self.lock());
  }
  void Destroy() override {
    if (destroyed) return;
    destroyed = true;
    if (format_ == AdFormat::Banner)
      if (auto net = network_.lock()) net->BannerDestroyed(this);
  }

  bool loaded = false, shown = false, destroyed = false;
  // Set by MakeAd so that Show and Load can pass the network a shared_ptr to this ad. A strong
  // pointer here would be a cycle and the ad would never be freed.
  std::weak_ptr<Ad> self;

 private:
  // Weak, so an ad may outlive its network; Show and Load then do nothing.
  std::weak_ptr<TestAdNetwork> network_;
  AdFormat format_;
  std::string unitId_;
  int serial_;
};

std::shared_ptr<TestAd> MakeAd(std::weak_ptr<TestAdNetwork> net, AdFormat format, const std::string& unit, int serial) {
  auto ad = std::make_shared<TestAd>(std::move(net), format, unit, serial);
  ad->self = ad;
  return ad;
}

}  // namespace

TestAdNetwork::TestAdNetwork(std::uint32_t seed) : random_(seed) {
#if !defined(__EMSCRIPTEN__)
  worker_ = std::thread([this] { WorkerLoop(); });
#endif
}

TestAdNetwork::~TestAdNetwork() {
#if !defined(__EMSCRIPTEN__)  // the browser build has no worker
  {
    std::lock_guard<std::mutex> lock(workerMutex_);
    workerStop_ = true;
  }
  workerWake_.notify_all();
  worker_.join();
#endif
}

void TestAdNetwork::WorkerLoop() {
  std::unique_lock<std::mutex> lock(workerMutex_);
  for (;;) {
    workerWake_.wait(lock, [&] { return workerStop_ || !workerJobs_.empty(); });
    // Stopping needs an empty job list too, so jobs already handed over still run before the
    // thread ends.
    if (workerJobs_.empty() && workerStop_) return;
    std::vector<std::function<void()>> jobs;
    jobs.swap(workerJobs_);
    // The jobs run without the mutex, so a slow handler does not hold it.
    lock.unlock();
    WorkerDelayForTests();
    for (auto& job : jobs) job();
    lock.lock();
    // Cleared under the lock and only after the whole batch has run, because RunOnWorker takes it
    // as the sign that every callback has returned.
    workerBusy_ = false;
    workerDone_.notify_all();
  }
}

void TestAdNetwork::RunOnWorker(std::vector<std::function<void()>> calls) {
  if (calls.empty()) return;
#if defined(__EMSCRIPTEN__)
  // The browser has one thread: the calls run here, and the game's handlers post to the loop's
  // queue, so they still arrive in the next drain as they do natively.
  for (auto& call : calls) call();
#else
  std::unique_lock<std::mutex> lock(workerMutex_);
  workerJobs_ = std::move(calls);
  workerBusy_ = true;
  workerWake_.notify_all();
  // Waiting keeps headless runs repeatable: every report of this frame is on the loop's queue
  // before the next frame drains it.
  workerDone_.wait(lock, [&] { return !workerBusy_; });
#endif
}

void TestAdNetwork::Schedule(double delay, std::function<void()> call) {
  Pending p;
  // A negative delay counts as zero. Even a zero delay does not call back from inside the caller:
  // the entry waits for a FrameStep.
  p.due = now_ + std::max(0.0, delay);
  p.call = std::move(call);
  pending_.push_back(std::move(p));
}

void TestAdNetwork::Initialize(std::function<void()> done) {
  if (done) Schedule(0, std::move(done));
}

void TestAdNetwork::Load(AdFormat format, const std::string& unitId, const AdRequest&, LoadCallback done) {
  // The outcome is settled now and only reported after the latency, so later changes to the
  // settings do not affect a load under way.
  const TestAdSettings s = Settings(format);
  const int serial = ++loads_[std::size_t(format)];
  std::optional<AdError> error;
  if (!s.error.empty()) error = AdError{s.error};
  else if (unitId.empty()) error = AdError{"Invalid ad unit id."};
  else if (std::uniform_real_distribution<double>(0, 1)(random_) >= s.fillRate) error = AdError{"No fill."};
  std::shared_ptr<TestAd> ad;
  if (!error) ad = MakeAd(weak_from_this(), format, unitId, serial);
  Pending p;
  p.due = now_ + std::max(0.0, s.latency);
  p.call = [ad, error, done = std::move(done)] {
    if (done) done(ad, error);
  };
  // FrameStep runs this before it hands the batch to the worker, so CanShowAd can already be true
  // inside the done callback.
  if (ad) p.onLoop = [ad] { ad->loaded = true; };
  pending_.push_back(std::move(p));
}

std::shared_ptr<Ad> TestAdNetwork::CreateBanner(const std::string& unitId) {
  auto banner = MakeAd(weak_from_this(), AdFormat::Banner, unitId, 0);
  return banner;
}

void TestAdNetwork::BannerLoad(const std::shared_ptr<Ad>& banner) {
  const TestAdSettings s = Settings(AdFormat::Banner);
  const int serial = ++loads_[0];
  std::optional<AdError> error;
  if (!s.error.empty()) error = AdError{s.error};
  else if (banner->UnitId().empty()) error = AdError{"Invalid ad unit id."};
  else if (std::uniform_real_distribution<double>(0, 1)(random_) >= s.fillRate) error = AdError{"No fill."};
  // The queued entry does not keep the banner alive: if the game drops it before the latency is
  // over, no event is sent.
  std::weak_ptr<Ad> weak = banner;
  Pending p;
  p.due = now_ + std::max(0.0, s.latency);
  p.call = [weak, error, serial] {
    auto b = weak.lock();
    if (!b) return;
    AdEvents ev = b->Events();
    if (error) {
      if (ev.loadFailed) ev.loadFailed(*error);
    } else if (ev.loaded) {
      ev.loaded("{test network, banner #" + std::to_string(serial) + ", unit " + b->UnitId() + "}");
    }
  };
  // A loaded banner shows itself at the bottom of the screen.
  if (!error)
    p.onLoop = [this, weak] {
      // A banner destroyed while its load was pending must not come on screen.
      if (auto b = std::static_pointer_cast<TestAd>(weak.lock()); b && !b->destroyed) {
        banner_ = weak;
        bannerVisible_ = true;
      }
    };
  pending_.push_back(std::move(p));
}

void TestAdNetwork::BannerDestroyed(const Ad* banner) {
  auto current = banner_.lock();
  // Destroying a banner that another one has replaced on screen leaves the visible one alone.
  if (current.get() == banner) {
    banner_.reset();
    bannerVisible_ = false;
  }
}

std::optional<std::string> TestAdNetwork::BannerShown() const {
  auto b = banner_.lock();
  if (!b || !bannerVisible_) return std::nullopt;
  return b->UnitId();
}

void TestAdNetwork::ShowAd(const std::shared_ptr<Ad>& adBase, std::function<void(const AdReward&)> onReward) {
  auto ad = std::static_pointer_cast<TestAd>(adBase);
  if (!ad) return;
  std::weak_ptr<Ad> weak = adBase;
  if (!ad->CanShowAd() || showing_) {
    // The reasons are tried in order, so an ad shown before gets the first message even while
    // another ad is on screen.
    const AdError error{ad->shown ? "The ad has already been shown." : showing_ ? "Another ad is on screen." : "The ad is not ready."};
    Schedule(0, [weak, error] {
      if (auto a = weak.lock())
        if (auto f = a->Events().failedToOpen) f(error);
    });
    return;
  }
  ad->shown = true;
  ++shown_[std::size_t(ad->Format())];
  // The screen is taken at once, which makes a second Show in the same frame fail; the opened,
  // impression and paid events follow with a later batch.
  showing_ = OnScreen{ad->Format(), ad->UnitId(), 0, false};
  showingAd_ = adBase;
  showingReward_ = std::move(onReward);
  rewardDelivered_ = false;
  Schedule(0, [weak] {
    auto a = weak.lock();
    if (!a) return;
    // The handlers are read when the call runs, so those set between Show and that moment still
    // count.
    const AdEvents ev = a->Events();
    if (ev.opened) ev.opened();
    if (ev.impression) ev.impression();
    if (ev.paid) ev.paid(AdValue{1500, "USD"});
  });
}

double TestAdNetwork::RewardSecondsLeft() const {
  if (!showing_ || showing_->format != AdFormat::Rewarded || showing_->rewardEarned) return 0;
  // With rewardSeconds at 5 and 2 seconds watched, 3 are left.
  return std::max(0.0, rewardSeconds - showing_->watched);
}

void TestAdNetwork::DeliverReward() {
  // FrameStep may have delivered when the time was reached, and Close asks again; the flag keeps
  // it to one delivery per showing. RewardDelivery::Twice queues two calls within that one
  // delivery.
  if (!showingReward_ || rewardDelivered_) return;
  rewardDelivered_ = true;
  const AdReward reward{rewardType, rewardAmount};
  auto call = showingReward_;
  const int times = rewardDelivery == RewardDelivery::Twice ? 2 : 1;
  for (int i = 0; i < times; ++i) Schedule(0, [call, reward] { call(reward); });
}

bool TestAdNetwork::FinishShowing() {
  if (!showing_) return false;
  // Counts the ad as watched to the end whatever the time so far, whereas CloseShowing pays only a
  // reward already earned.
  if (showing_->format == AdFormat::Rewarded) showing_->rewardEarned = true;
  Close(true);
  return true;
}

bool TestAdNetwork::CloseShowing() {
  if (!showing_) return false;
  Close(showing_->rewardEarned);
  return true;
}

void TestAdNetwork::Close(bool rewardDue) {
  const bool rewarded = showing_->format == AdFormat::Rewarded;
  // A reward reported before closing (the normal order) went out when it was earned.
  if (rewarded && rewardDue && rewardDelivery != RewardDelivery::Late) DeliverReward();
  std::weak_ptr<Ad> weak = showingAd_;
  Schedule(0, [weak] {
    if (auto a = weak.lock())
      if (auto f = a->Events().closed) f();
  });
  if (rewarded && rewardDue && rewardDelivery == RewardDelivery::Late) {
    // The report comes a second after the close.
    const bool delivered = rewardDelivered_;
    if (!delivered && showingReward_) {
      rewardDelivered_ = true;
      // A copy, since showingReward_ is emptied below, long before the call is due.
      auto call = showingReward_;
      const AdReward reward{rewardType, rewardAmount};
      Schedule(1.0, [call, reward] { call(reward); });
    }
  }
  // Cleared last because the steps above read this state; from here on another ad can be shown.
  showing_.reset();
  showingAd_.reset();
  showingReward_ = {};
}

void TestAdNetwork::Click() {
  // A full-screen ad covers the banner, so it takes the click.
  std::shared_ptr<Ad> target = showingAd_ ? showingAd_ : banner_.lock();
  if (!target) return;
  std::weak_ptr<Ad> weak = target;
  Schedule(0, [weak] {
    if (auto a = weak.lock())
      if (auto f = a->Events().clicked) f();
  });
}

void TestAdNetwork::FrameStep(Engine& engine) {
  // Unscaled time, so ads and latencies go on while the game is paused by its time scale.
  const double dt = engine.time().unscaledTime - now_;
  now_ = engine.time().unscaledTime;
  // Comes before the pending pass: a reward earned in this frame is queued as due now and goes out
  // in the same frame's batch.
  if (showing_ && showing_->format == AdFormat::Rewarded && !showing_->rewardEarned) {
    showing_->watched += dt;
    if (showing_->watched >= rewardSeconds) {
      showing_->rewardEarned = true;
      if (rewardDelivery != RewardDelivery::Late) DeliverReward();
    }
  } else if (showing_) {
    showing_->watched += dt;
  }
  std::vector<std::function<void()>> due;
  std::vector<Pending> later;
  for (auto& p : pending_) {
    // The small slack keeps rounding in the sums from pushing an entry one frame later.
    if (p.due <= now_ + 1e-9) {
      if (p.onLoop) p.onLoop();
      if (p.call) due.push_back(std::move(p.call));
    } else {
      later.push_back(std::move(p));
    }
  }
  // Replaced before the calls run, so whatever they schedule joins the new list and waits for the
  // next step.
  pending_ = std::move(later);
  RunOnWorker(std::move(due));
}

}  // namespace eng
