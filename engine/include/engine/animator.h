#pragma once
// Animation parameters: booleans and triggers, read by the renderer and by tests.
//
// A parameter is named by an AnimParam, a 64-bit hash of its name made once (at compile time for
// a literal), so the per-frame calls ("Run" every step for every walker) build no string and
// search no map. The string forms stay for names read from scene files and for tests; they hash
// the same way, so both forms reach the same parameter.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace eng {

/// The id of an animation parameter, made from its name.
class AnimParam {
 public:
  constexpr explicit AnimParam(std::string_view name) : id_(Hash(name)) {}
  constexpr std::uint64_t Id() const { return id_; }
  constexpr bool operator==(const AnimParam&) const = default;

 private:
  // FNV-1a: stable across builds and compilers; a clash between two of one animator's few
  // names is out of reach in 64 bits.
  static constexpr std::uint64_t Hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    return h;
  }
  std::uint64_t id_;
};

class Animator : public Component {
 public:
  void SetBool(AnimParam param, bool value) { Slot(bools_, param) = value; }
  bool GetBool(AnimParam param) const {
    const bool* value = Find(bools_, param);
    return value && *value;
  }
  void SetTrigger(AnimParam param) { ++Slot(triggers_, param); }
  void ResetTrigger(AnimParam param) { Slot(triggers_, param) = 0; }
  /// How many times a trigger was set since it was last reset.
  int TriggerCount(AnimParam param) const {
    const int* count = Find(triggers_, param);
    return count ? *count : 0;
  }

  void SetBool(std::string_view name, bool value) { SetBool(AnimParam(name), value); }
  bool GetBool(std::string_view name) const { return GetBool(AnimParam(name)); }
  void SetTrigger(std::string_view name) { SetTrigger(AnimParam(name)); }
  void ResetTrigger(std::string_view name) { ResetTrigger(AnimParam(name)); }
  int TriggerCount(std::string_view name) const { return TriggerCount(AnimParam(name)); }

 private:
  // A handful of parameters each: a flat list searched in order beats any map.
  template <class V>
  using Params = std::vector<std::pair<std::uint64_t, V>>;
  template <class V>
  static V& Slot(Params<V>& params, AnimParam param) {
    for (auto& [id, value] : params)
      if (id == param.Id()) return value;
    return params.emplace_back(param.Id(), V{}).second;
  }
  template <class V>
  static const V* Find(const Params<V>& params, AnimParam param) {
    for (const auto& [id, value] : params)
      if (id == param.Id()) return &value;
    return nullptr;
  }
  Params<bool> bools_;
  Params<int> triggers_;
};

}  // namespace eng
