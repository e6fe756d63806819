#pragma once
// Plays the game's short effects by name and keeps the saved music and sound switches. One
// instance survives every scene change; a later one removes itself.
#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/hud.h>
#include <engine/registry.h>

#include <string>
#include <vector>

namespace game {

class AudioManager : public eng::Component {
 public:
  std::vector<std::string> audioClips;  ///< the effects; each clip's name is the name game code asks for
  eng::Ref<eng::AudioSource> soundAudioSource;
  eng::Ref<eng::AudioSource> musicAudioSource;
  std::vector<eng::Ref<eng::AudioSource>> otherSounds;
  bool musicToggle = true;
  bool soundToggle = true;
  std::string musicOn, musicOff, soundOn, soundOff;  ///< button faces
  eng::Ref<eng::Image> musicBtnImage, soundBtnImage;

  /// The surviving instance (empty before the first manager wakes).
  static eng::Ref<AudioManager> Instance;

  void Play(const std::string& name);
  void MusicToggle();
  void SoundToggle();
  /// Shows the current switch states on a scene's settings buttons (each store has its own).
  void AttachButtons(eng::Ref<eng::Image> music, eng::Ref<eng::Image> sound);
  /// Takes a store scene's effect source under the sound switch (muted now if sound is off).
  void AdoptEffectSource(eng::AudioSource& source);

  void Awake() override;
};

/// The settings window's two switches in a store scene: they reach the surviving AudioManager.
class SettingsToggles : public eng::Component {
 public:
  eng::Ref<eng::Image> musicBtnImage, soundBtnImage;
  void MusicToggle();
  void SoundToggle();
  void Start() override;
};

/// Puts its object's sound source under the sound switch of the surviving AudioManager: the
/// manager's own sources are in its template, a store's (the desk's till) live in the scene.
class EffectSource : public eng::Component {
 public:
  void Awake() override;
};

/// Plays a named effect through the surviving AudioManager, if there is one.
void PlaySound(const std::string& name);

void RegisterAudioManager(eng::ComponentRegistry& registry);

}  // namespace game
