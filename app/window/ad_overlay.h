#pragma once
// What the test ad network shows in the window: a banner strip along the bottom edge, and the
// full-screen ads over the game - interstitial and app-open with a close button, rewarded with a
// countdown to its reward and a close that ends it early. Built from HUD objects on a canvas of
// its own above the game's, so the window's renderer draws it like any HUD and its buttons take
// the touches meant for the game underneath.
#include <engine/testing/test_ad_network.h>
#include <engine/engine.h>

#include <memory>

namespace app {

class AdOverlay : public eng::EngineSystem {
 public:
  explicit AdOverlay(std::shared_ptr<eng::TestAdNetwork> network) : network_(std::move(network)) {}
  void FrameStep(eng::Engine& engine) override;

 private:
  void Build(eng::Engine& engine);
  std::shared_ptr<eng::TestAdNetwork> network_;
  eng::Ref<eng::GameObject> root_, banner_, full_, title_, unit_, countdown_, closeLabel_, card_;
};

/// Adds the overlay for the engine's test ad network, if it has one.
void AddAdOverlay(eng::Engine& engine);

}  // namespace app
