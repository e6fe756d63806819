#pragma once
// Device vibration. Requests go to the engine's haptics (the window rumbles a controller where
// there is one); they are also counted here, which is what the game's tests read.
#include <engine/effects.h>

namespace game {

struct Vibration {
  static inline int count = 0;       ///< vibrations requested since start
  static inline int lastMillis = 0;  ///< length of the last one (0 = the default strength)
};

/// One vibration of `milliseconds` (0: the platform's default short one).
inline void Vibrate(eng::Engine& engine, int milliseconds = 0) {
  ++Vibration::count;
  Vibration::lastMillis = milliseconds;
  if (eng::Haptics* haptics = eng::HapticsOf(engine)) haptics->Vibrate(milliseconds);
}

/// Counted only, for callers without an engine at hand.
inline void Vibrate(int milliseconds = 0) {
  ++Vibration::count;
  Vibration::lastMillis = milliseconds;
}

}  // namespace game
