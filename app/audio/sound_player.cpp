/*
 * Plays the synthesized clips on SDL_mixer channels, one channel for each source id. Open starts
 * the audio system, opens the device and loads the clips through in-memory WAV images, and the
 * destructor undoes as much of that as was reached. Play and the mute and volume setters go
 * through SourceFor, which finds or assigns a channel, while Stop and the queries only look one
 * up. Released channels wait in a list for the next new id.
 */
#include "audio/sound_player.h"

#include "audio/clip_synth.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

bool gPlayerOpen = false;
constexpr int kMaxSources = 256;

}  // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::Open(std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
  };
  if (gPlayerOpen) return fail("a sound player is already open");
  std::unique_ptr<SoundPlayer> p(new SoundPlayer());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return fail(std::string("no audio: ") + SDL_GetError());
  }
  // Each flag is set right after its step succeeds, because a later failure destroys p and the
  // destructor reads the flags to know what to undo.
  p->sdlAudio_ = true;
  if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    return fail(std::string("no audio device opens: ") + Mix_GetError());
  }
  p->audioOpen_ = true;
  gPlayerOpen = true;

  for (SynthClip& clip : SynthesizeClips()) {
    const std::vector<uint8_t> wav = EncodeWav(clip.samples, kSynthSampleRate);
    // The 1 makes the loader close the stream. The chunk holds its own converted audio, so wav can
    // be dropped at the end of the turn.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!chunk) {
      SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "clip %s not loaded: %s", clip.name.c_str(),
                  Mix_GetError());
      continue;
    }
    p->order_.push_back(clip.name);
    p->clips_[clip.name] = {chunk, float(clip.samples.size()) / float(kSynthSampleRate)};
  }
  p->channelCount_ = Mix_AllocateChannels(16);
  return p;
}

SoundPlayer::~SoundPlayer() {
  if (audioOpen_) {
    // Channels must stop before their chunks are freed, and both come before the device closes.
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_) Mix_FreeChunk(clip.chunk);
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    gPlayerOpen = false;
  }
  if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundPlayer::HasClip(const std::string& name) const { return clips_.count(name) != 0; }

std::vector<std::string> SoundPlayer::ClipNames() const { return order_; }

float SoundPlayer::ClipSeconds(const std::string& name) const {
  const auto it = clips_.find(name);
  return it == clips_.end() ? 0.0f : it->second.seconds;
}

SoundPlayer::Source* SoundPlayer::SourceFor(int sourceId) {
  auto it = sources_.find(sourceId);
  if (it != sources_.end()) return &it->second;
  if (!freeChannels_.empty()) {
    Source& source = sources_[sourceId];
    source.channel = freeChannels_.back();
    freeChannels_.pop_back();
    // A reused channel still has the volume of its former source, so it must be set again here.
    ApplyVolume(source);
    return &source;
  }
  if (usedChannels_ >= kMaxSources) {
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "sound source %d ignored: %d sources in use", sourceId,
                kMaxSources);
    return nullptr;
  }
  if (usedChannels_ >= channelCount_) {
    // Channels double from 16 to 32 and on up to 256. If the mixer gives no more, the source gets
    // none.
    channelCount_ = Mix_AllocateChannels(std::min(kMaxSources, std::max(16, channelCount_ * 2)));
    if (usedChannels_ >= channelCount_) return nullptr;
  }
  Source& source = sources_[sourceId];
  source.channel = usedChannels_++;
  ApplyVolume(source);
  return &source;
}

void SoundPlayer::ApplyVolume(const Source& source) {
  // The stored volume survives muting: 0.5 maps to 64 of 128, goes to 0 while muted and returns to
  // 64 afterwards.
  const int volume = source.muted ? 0 : int(std::lround(source.volume * MIX_MAX_VOLUME));
  Mix_Volume(source.channel, volume);
}

void SoundPlayer::Play(int sourceId, const std::string& clip, bool loop) {
  Source* source = SourceFor(sourceId);
  if (!source) return;
  const auto it = clips_.find(clip);
  if (it == clips_.end()) {
    Mix_HaltChannel(source->channel);
    if (unknownLogged_.insert(clip).second) {
      SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "no sound clip named \"%s\"", clip.c_str());
    }
    return;
  }
  // Playing on a busy channel halts it first, so the clip restarts from its beginning.
  if (Mix_PlayChannel(source->channel, it->second.chunk, loop ? -1 : 0) < 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "cannot play %s: %s", clip.c_str(), Mix_GetError());
  }
}

void SoundPlayer::Release(int sourceId) {
  const auto it = sources_.find(sourceId);
  if (it == sources_.end()) return;
  Mix_HaltChannel(it->second.channel);
  freeChannels_.push_back(it->second.channel);
  // Erasing comes last because the channel is read through the iterator. It also forgets mute and
  // volume, so the same id starts afresh at full volume.
  sources_.erase(it);
}

void SoundPlayer::Stop(int sourceId) {
  const auto it = sources_.find(sourceId);
  if (it != sources_.end()) Mix_HaltChannel(it->second.channel);
}

void SoundPlayer::SetMuted(int sourceId, bool muted) {
  if (Source* source = SourceFor(sourceId)) {
    source->muted = muted;
    ApplyVolume(*source);
  }
}

void SoundPlayer::SetVolume(int sourceId, float volume) {
  if (Source* source = SourceFor(sourceId)) {
    // NaN has no order for clamp to use, so it and the infinities become full volume.
    source->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    ApplyVolume(*source);
  }
}

bool SoundPlayer::IsPlaying(int sourceId) const {
  const auto it = sources_.find(sourceId);
  return it != sources_.end() && Mix_Playing(it->second.channel) != 0;
}

bool SoundPlayer::IsMuted(int sourceId) const {
  const auto it = sources_.find(sourceId);
  return it != sources_.end() && it->second.muted;
}

}  // namespace fe
