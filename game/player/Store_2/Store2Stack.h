#pragma once
// Store 2's shopkeeper carries items of both shop sections in one list of objects (Player's
// collectedFood); these helpers reach the item on such an object, whichever section it is from.
#include <engine/object.h>

#include <type_traits>

#include "core/Sections.h"
#include "production/FoodFamily.h"

namespace game {

/// The two sections of store 2, whose shopkeeper keeps the stack in its Player component.
template <class S>
inline constexpr bool kStore2Section = std::is_same_v<S, Section2A> || std::is_same_v<S, Section2B>;

/// Calls fn with the Food or Food_Part2 on the object; false when it holds neither.
template <class Fn>
bool WithStore2Item(eng::GameObject& object, Fn&& fn) {
  if (auto* first = object.GetComponent<Food>()) {
    fn(*first);
    return true;
  }
  if (auto* second = object.GetComponent<Food_Part2>()) {
    fn(*second);
    return true;
  }
  return false;
}

}  // namespace game
