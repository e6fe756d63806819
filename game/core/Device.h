#pragma once
// Device vibration. The desktop has no motor: a vibration is counted (tests read the count) and
// otherwise ignored.
namespace game {

struct Vibration {
  static inline int count = 0;       ///< vibrations requested since start
  static inline int lastMillis = 0;  ///< length of the last one (0 = the default strength)
};

inline void Vibrate(int milliseconds = 0) {
  ++Vibration::count;
  Vibration::lastMillis = milliseconds;
}

}  // namespace game
