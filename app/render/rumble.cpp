/*
 * Opens the first game controller SDL lists when constructed, keeps it for its lifetime and shakes
 * it on request.
 */
#include "render/rumble.h"

#include <SDL.h>

namespace fe {

Rumble::Rumble() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  sdl_ = true;
  for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
    if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
}

Rumble::~Rumble() {
  if (controller_) SDL_GameControllerClose(controller_);
  // Only after a successful start, since SDL counts each subsystem's users.
  if (sdl_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Rumble::Play(int milliseconds) {
  if (controller_ && milliseconds > 0)
    SDL_GameControllerRumble(controller_, 0x4000, 0xA000, Uint32(milliseconds));
}

}  // namespace fe
