#pragma once
// A short controller rumble for the device vibrations, where SDL finds a game controller that
// can rumble; otherwise every request is ignored.
struct _SDL_GameController;

namespace fe {

class Rumble {
 public:
  Rumble();
  ~Rumble();
  Rumble(const Rumble&) = delete;
  Rumble& operator=(const Rumble&) = delete;
  /// Rumbles for `milliseconds`, or does nothing without a controller.
  void Play(int milliseconds);

 private:
  _SDL_GameController* controller_ = nullptr;
  bool sdl_ = false;
};

}  // namespace fe
