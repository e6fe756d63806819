#pragma once
// Service slots: state that lives as long as one engine (across scene changes), one value per
// type, made on first use and destroyed with the engine. Game-wide services keep their state here
// rather than in statics, so two engines in one process (tests, benchmarks) never share it.
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Services {
 public:
  /// The engine's T, default-made on first use.
  template <class T>
  T& Get() {
    if (T* found = Find<T>()) return *found;
    auto value = std::make_shared<T>();
    T& out = *value;
    slots_.push_back({Key<T>(), std::move(value)});
    return out;
  }
  /// The engine's T if one was made, else none.
  template <class T>
  T* Find() const {
    for (const Slot& s : slots_)
      if (s.key == Key<T>()) return static_cast<T*>(s.value.get());
    return nullptr;
  }
  /// Replaces the engine's T with a fresh one (a new run in the same engine).
  template <class T>
  T& Reset() {
    Drop<T>();
    return Get<T>();
  }
  template <class T>
  void Drop() {
    std::erase_if(slots_, [](const Slot& s) { return s.key == Key<T>(); });
  }
  /// Every slot, newest first (the engine's teardown).
  void Clear() {
    while (!slots_.empty()) slots_.pop_back();
  }

 private:
  template <class T>
  static const void* Key() {
    static const char key = 0;
    return &key;
  }
  struct Slot {
    const void* key;
    std::shared_ptr<void> value;
  };
  std::vector<Slot> slots_;
};

}  // namespace eng
