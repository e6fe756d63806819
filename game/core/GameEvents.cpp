// The event hub: handlers in subscription order, each with an id to unsubscribe by.
#include "core/GameEvents.h"

#include <algorithm>

namespace game {

void GameEvents::Awake() { InstanceOf<GameEvents>(engine()) = eng::Ref<GameEvents>(this); }

void GameEvents::OnDestroy() {
  eng::Ref<GameEvents>& current = InstanceOf<GameEvents>(engine());
  if (current.get() == this) current.Reset();
}

GameEvents::HandlerId GameEvents::SubscribeFoodDelivered(Handler handler) {
  const HandlerId id = next_++;
  onFoodDelivered_.emplace_back(id, std::move(handler));
  return id;
}

void GameEvents::UnsubscribeFoodDelivered(HandlerId id) {
  onFoodDelivered_.erase(std::remove_if(onFoodDelivered_.begin(), onFoodDelivered_.end(),
                                        [id](const auto& h) { return h.first == id; }),
                         onFoodDelivered_.end());
}

void GameEvents::FoodDelivered() {
  const auto handlers = onFoodDelivered_;  // a handler may unsubscribe itself
  for (const auto& h : handlers)
    if (h.second) h.second();
}

void RegisterGameEvents(eng::ComponentRegistry& r) { r.Register<GameEvents>("GameEvents"); }

}  // namespace game
