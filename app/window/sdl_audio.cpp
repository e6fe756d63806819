/*
 * Hands each call with its source number unchanged to the owned player and keeps no state of its
 * own; without a player, both queries answer false.
 */
#include "window/sdl_audio.h"

namespace app {

SdlAudio::SdlAudio(std::unique_ptr<fe::SoundPlayer> player) : player_(std::move(player)) {}
// Destroys the owned player too, so a pointer taken from player() must not outlive this object.
SdlAudio::~SdlAudio() = default;

bool SdlAudio::HasClip(const std::string& clip) const { return player_ && player_->HasClip(clip); }

void SdlAudio::Play(int source, const std::string& clip, bool loop) {
  if (player_) player_->Play(source, clip, loop);
}

void SdlAudio::Stop(int source) {
  if (player_) player_->Stop(source);
}

void SdlAudio::SetMuted(int source, bool muted) {
  if (player_) player_->SetMuted(source, muted);
}

void SdlAudio::Release(int source) {
  if (player_) player_->Release(source);
}

bool SdlAudio::IsPlaying(int source) const { return player_ && player_->IsPlaying(source); }

}  // namespace app
