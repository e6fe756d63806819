#pragma once
// The scene's event hub with its one notification.
#include <engine/engine.h>
#include <engine/registry.h>

#include "core/InstanceSlot.h"

#include <functional>
#include <utility>
#include <vector>

namespace game {

/// A scene-wide hub; nothing in the shop uses its notification yet.
class GameEvents : public eng::Component {
 public:
  using Handler = std::function<void()>;
  using HandlerId = int;
  /// The engine's hub: the last one that woke, while it lives.
  static GameEvents* current(eng::Engine& engine) { return InstanceOf<GameEvents>(engine).get(); }
  HandlerId SubscribeFoodDelivered(Handler handler);
  void UnsubscribeFoodDelivered(HandlerId id);
  /// Calls every subscribed handler, in subscription order.
  void FoodDelivered();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<HandlerId, Handler>> onFoodDelivered_;
  HandlerId next_ = 1;
};

void RegisterGameEvents(eng::ComponentRegistry& registry);

}  // namespace game
