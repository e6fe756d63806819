#pragma once
// A component that opens a window of its own over the HUD (a hiring desk's), so the ad schedule
// can ask whether any window is open without knowing the folders that own them.

namespace game {

class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual bool WindowOpen() const = 0;
};

}  // namespace game
