#pragma once
// Device effects: vibration and particle bursts.
//   Haptics         an engine system that takes vibration requests. It counts them (headless runs
//                   and tests read the count); the window hands each to `output`, which rumbles a
//                   game controller where SDL has one.
//   ParticleEffect  a one-shot spray of small primitives. Play() starts it; the renderer draws
//                   the spray while it runs; headless runs only record that it played.
#include <functional>

#include "engine/engine.h"
#include "engine/registry.h"

namespace eng {

class Haptics : public EngineSystem {
 public:
  static constexpr int kDefaultMillis = 40;  ///< length of the platform's default short vibration

  /// One vibration; 0 asks for the default short one.
  void Vibrate(int milliseconds = 0);
  int Count() const { return count_; }
  int LastMillis() const { return lastMillis_; }  ///< as requested (0 = default)
  void Reset() { count_ = lastMillis_ = 0; }

  std::function<void(int milliseconds)> output;  ///< set by the window; empty headless

 private:
  int count_ = 0;
  int lastMillis_ = 0;
};

/// The engine's haptics, or nullptr when it has none.
Haptics* HapticsOf(Engine& engine);

class ParticleEffect : public Component {
 public:
  float duration = 0.8f;          ///< seconds a burst lasts
  int count = 14;                 ///< particles per burst
  float speed = 5.0f;             ///< outward speed, units per second
  float size = 0.25f;             ///< particle size
  glm::vec4 color{1, 0.85f, 0.2f, 1};

  /// Starts a burst now (scaled time); a burst already running starts over.
  void Play();
  bool IsPlaying() const;
  /// Seconds since the burst started (scaled time), or a negative value before the first Play.
  float Age() const;
  int PlayCount() const { return plays_; }

 private:
  double startedAt_ = -1;
  int plays_ = 0;
};

void RegisterEffectComponents(ComponentRegistry& registry);

}  // namespace eng
