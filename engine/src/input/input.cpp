#include "engine/input.h"

namespace eng {

void Input::PointerDown(glm::vec2 position) {
  pointer_ = position;
  down_ = true;
  held_ = true;
}

void Input::PointerUp(glm::vec2 position) {
  pointer_ = position;
  if (down_) {
    // Down and up in one frame: the frame still sees the press; the release comes next frame.
    releasePending_ = true;
    return;
  }
  up_ = held_;
  held_ = false;
}

void Input::EndFrame() {
  down_ = false;
  up_ = false;
  keysDown_.clear();
  if (releasePending_) {
    releasePending_ = false;
    up_ = true;
    held_ = false;
  }
}

}  // namespace eng
