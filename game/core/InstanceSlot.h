#pragma once
// One remembered instance of a component type per engine (the shopkeeper, store 3's desk, the
// event hub): kept in the engine's service slots, so two engines never see each other's.
#include <engine/engine.h>
#include <engine/ref.h>

namespace game {

template <class T>
struct InstanceSlot {
  eng::Ref<T> ref;
};

/// The engine's remembered T (empty until one is remembered, or once it is gone).
template <class T>
eng::Ref<T>& InstanceOf(eng::Engine& engine) {
  return engine.services().Get<InstanceSlot<T>>().ref;
}

}  // namespace game
