#pragma once
#include <cstdint>

namespace eng {

/// Frame clock. Scaled values follow timeScale; inside a fixed step deltaTime reads fixedDeltaTime.
struct Time {
  double time = 0;             ///< scaled seconds since start
  double unscaledTime = 0;     ///< real seconds since start
  float deltaTime = 0;         ///< scaled seconds of this frame (0.02 inside a fixed step)
  float unscaledDeltaTime = 0;
  float timeScale = 1;         ///< a change applies from the next frame
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  double fixedTime = 0;        ///< scaled time of the last fixed step
  std::uint64_t frameCount = 0;
  int targetFrameRate = -1;    ///< a request to the front end; -1 means the platform default
  bool inFixedStep = false;
};

}  // namespace eng
