#pragma once
// The engine's sound backend in the window: sources play through SDL_mixer (fe::SoundPlayer).
#include <engine/audio.h>

#include <memory>
#include <string>

#include "audio/sound_player.h"

namespace app {

class SdlAudio : public eng::AudioBackend {
 public:
  /// Takes an opened player; a null one makes every call a no-op (nothing plays).
  explicit SdlAudio(std::unique_ptr<fe::SoundPlayer> player);
  ~SdlAudio() override;

  bool HasClip(const std::string& clip) const override;
  void Play(int source, const std::string& clip, bool loop) override;
  void Stop(int source) override;
  void SetMuted(int source, bool muted) override;
  bool IsPlaying(int source) const override;
  void Release(int source) override;

  /// The player underneath (volume, clip lengths).
  fe::SoundPlayer* player() const { return player_.get(); }

 private:
  std::unique_ptr<fe::SoundPlayer> player_;
};

}  // namespace app
