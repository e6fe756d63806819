// The effect player and the saved music and sound switches.
#include "core/AudioManager.h"

#include <engine/prefs.h>

#include "core/SavedKeys.h"

namespace game {

// Set by the first manager to wake and kept across scenes. Callers go through get() and do nothing
// when there is no manager.
eng::Ref<AudioManager> AudioManager::Instance;

void PlaySound(const std::string& name) {
  if (auto* manager = AudioManager::Instance.get()) manager->Play(name);
}

void AudioManager::Awake() {
  if (Instance) {
    // A later manager (every store scene holds one) switches itself off before its sources wake:
    // its music would otherwise start on awake, unmuted whatever the switch says, for the frame
    // until the removal is done.
    gameObject().SetActive(false);
    engine().Destroy(&gameObject());
    return;
  }
  Instance = eng::Ref<AudioManager>(this);
  engine().DontDestroyOnLoad(&gameObject());
  // The toggles keep a key only while their switch is off, so a key found here means one toggle
  // restores the saved state. This relies on both switches starting as on, and on the sources and
  // images being assigned before Awake.
  if (engine().prefs().HasKey(keys::Music)) MusicToggle();
  if (engine().prefs().HasKey(keys::Sound)) SoundToggle();
}

// Effects share one source, so a new name replaces the clip of the one before. A name missing from
// audioClips leaves `found` empty, and that replaces the clip too, rather than the last sound
// being repeated.
void AudioManager::Play(const std::string& name) {
  eng::AudioSource* source = soundAudioSource.get();
  if (!source) return;
  std::string found;
  for (const std::string& clip : audioClips)
    if (clip == name) {
      found = clip;
      break;
    }
  if (source->clip != found) source->clip = found;
  source->Play();
}

// `wasOn` doubles as the new mute value: switching off from on gives wasOn = true, which mutes the
// source, shows the off sprite and writes the key. The next press gives false and undoes all
// three.
void AudioManager::MusicToggle() {
  const bool wasOn = musicToggle;
  musicToggle = !musicToggle;
  if (auto* image = musicBtnImage.get()) image->sprite = wasOn ? musicOff : musicOn;
  if (auto* music = musicAudioSource.get()) music->SetMute(wasOn);
  if (wasOn) engine().prefs().SetString(keys::Music, "");
  else engine().prefs().DeleteKey(keys::Music);
}

void AudioManager::SoundToggle() {
  const bool wasOn = soundToggle;
  soundToggle = !soundToggle;
  if (auto* image = soundBtnImage.get()) image->sprite = wasOn ? soundOff : soundOn;
  if (auto* sound = soundAudioSource.get()) sound->SetMute(wasOn);
  // Effects played by the scenes' own sources follow the same switch; entries whose source is gone
  // are skipped.
  for (auto& other : otherSounds)
    if (auto* s = other.get()) s->SetMute(wasOn);
  if (wasOn) engine().prefs().SetString(keys::Sound, "");
  else engine().prefs().DeleteKey(keys::Sound);
}

// The manager outlives the scene its images came from, so each scene's settings hand over their
// own. The sprites are drawn from the current switches without toggling, which leaves the saved
// keys alone.
void AudioManager::AttachButtons(eng::Ref<eng::Image> music, eng::Ref<eng::Image> sound) {
  musicBtnImage = music;
  soundBtnImage = sound;
  if (auto* image = musicBtnImage.get()) image->sprite = musicToggle ? musicOn : musicOff;
  if (auto* image = soundBtnImage.get()) image->sprite = soundToggle ? soundOn : soundOff;
}

void AudioManager::AdoptEffectSource(eng::AudioSource& source) {
  // Sources of earlier scenes are gone: keep the list to live ones.
  std::erase_if(otherSounds, [](const eng::Ref<eng::AudioSource>& s) { return !s; });
  otherSounds.push_back(eng::Ref<eng::AudioSource>(&source));
  // SoundToggle reaches only sources already in the list, so a newcomer has to take on the current
  // state here or it would play while sound is off.
  source.SetMute(!soundToggle);
}

// Adoption happens once, at waking, and needs a manager that is already awake; without one the
// source keeps its own mute setting.
void EffectSource::Awake() {
  auto* manager = AudioManager::Instance.get();
  auto* source = gameObject().GetComponent<eng::AudioSource>();
  if (manager && source) manager->AdoptEffectSource(*source);
}

void SettingsToggles::Start() {
  if (auto* manager = AudioManager::Instance.get()) manager->AttachButtons(musicBtnImage, soundBtnImage);
}

// Passes the press to the surviving manager, since the one placed in this scene may have removed
// itself in Awake.
void SettingsToggles::MusicToggle() {
  if (auto* manager = AudioManager::Instance.get()) manager->MusicToggle();
}

void SettingsToggles::SoundToggle() {
  if (auto* manager = AudioManager::Instance.get()) manager->SoundToggle();
}

void RegisterAudioManager(eng::ComponentRegistry& r) {
  r.Register<AudioManager>("AudioManager")
      .Field("audioClips", &AudioManager::audioClips)
      .Field("soundAudioSource", &AudioManager::soundAudioSource)
      .Field("musicAudioSource", &AudioManager::musicAudioSource)
      .Field("otherSounds", &AudioManager::otherSounds)
      .Field("musicOn", &AudioManager::musicOn)
      .Field("musicOff", &AudioManager::musicOff)
      .Field("soundOn", &AudioManager::soundOn)
      .Field("soundOff", &AudioManager::soundOff)
      .Field("musicBtnImage", &AudioManager::musicBtnImage)
      .Field("soundBtnImage", &AudioManager::soundBtnImage)
      .Op("MusicToggle", &AudioManager::MusicToggle)
      .Op("SoundToggle", &AudioManager::SoundToggle);
  r.Register<EffectSource>("EffectSource");
  r.Register<SettingsToggles>("SettingsToggles")
      .Field("musicBtnImage", &SettingsToggles::musicBtnImage)
      .Field("soundBtnImage", &SettingsToggles::soundBtnImage)
      .Op("MusicToggle", &SettingsToggles::MusicToggle)
      .Op("SoundToggle", &SettingsToggles::SoundToggle);
}

}  // namespace game
