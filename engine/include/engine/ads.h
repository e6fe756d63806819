#pragma once
// The ad network: banner, interstitial, app-open and rewarded ads. A load reports once, with an ad
// or an error; a loaded full-screen ad can be shown once; its events (opened, closed, failed to
// open, paid, impression, clicked) and the rewarded ad's earned-reward report may arrive on any
// thread. Wrap each handler with OnLoop so it runs on the game loop.
//
// The stand-in network the program and the tests run with is in engine/testing/test_ad_network.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

}  // namespace eng
