#pragma once
// The two requests the HUD canvas and the hiring desk make of the older ad component. The ad
// folder provides the component (MyAdManager); it puts itself in the engine's slot when it wakes,
// so the core asks through this without knowing the ad folder.
#include <engine/engine.h>
#include <engine/ref.h>

namespace game {

// A base of the component rather than a side interface: scene scans cast every component, and a
// single line of bases keeps that cast cheap.
class OlderAdRequests : public eng::Component {
 public:
  virtual void ShowInterstitialAd() = 0;
  virtual void ShowRewardVideo() = 0;
};

/// The engine's older ad component: the first one that woke, for as long as it lives.
struct OlderAdSlot {
  eng::Ref<OlderAdRequests> component;
};

/// The engine's older ad component, or none.
inline OlderAdRequests* OlderAds(eng::Engine& engine) {
  const OlderAdSlot* slot = engine.services().Find<OlderAdSlot>();
  return slot ? slot->component.get() : nullptr;
}

}  // namespace game
