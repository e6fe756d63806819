#pragma once
// The first pointer (mouse button or first touch) and keys, filled by the front end, the driver or
// a test before each frame; "down" and "up" are true for the one frame they happened in.
#include <glm/glm.hpp>

#include <set>

namespace eng {

class Input {
 public:
  // Feeding (front end, driver, tests) -------------------------------------------------------
  void PointerDown(glm::vec2 position);
  void PointerMove(glm::vec2 position) { pointer_ = position; }
  void PointerUp(glm::vec2 position);
  void PressKey(char key) { keysDown_.insert(Upper(key)); }
  /// Keys held down now (replaces the last set): walking keys are read while held, not pressed.
  template <class Keys>
  void SetKeysHeld(const Keys& keys) {
    keysHeld_.clear();
    for (char k : keys) keysHeld_.insert(Upper(k));
  }
  /// Called by the engine after every frame: clears the one-frame flags.
  void EndFrame();

  // Reading (game) ---------------------------------------------------------------------------
  bool PointerWentDown() const { return down_; }
  bool PointerHeld() const { return held_; }
  bool PointerWentUp() const { return up_; }
  glm::vec2 PointerPosition() const { return pointer_; }
  bool KeyDown(char key) const { return keysDown_.count(Upper(key)) > 0; }
  bool KeyHeld(char key) const { return keysHeld_.count(Upper(key)) > 0; }

  // Keys without a character of their own.
  static constexpr char kLeft = 0x11, kRight = 0x12, kUp = 0x13, kDown = 0x14;

 private:
  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
  glm::vec2 pointer_{0};
  bool down_ = false, held_ = false, up_ = false;
  bool releasePending_ = false;
  std::set<char> keysDown_;
  std::set<char> keysHeld_;
};

}  // namespace eng
