/*
 * Tracks what sources are playing without producing sound: a channel per source id holds the
 * playing and muted flags, and a bounded history records plays. Each AudioSource takes its own id
 * at construction and passes its calls to the engine's audio under that id.
 */
#include "engine/audio.h"

#include "engine/engine.h"

namespace eng {

SilentAudio::Channel& SilentAudio::Get(int source) {
  for (auto& c : channels_)
    if (c.source == source) return c;
  // Asking about an unknown source creates its channel, so a mute set before the first Play is
  // kept.
  channels_.push_back({source});
  return channels_.back();
}

void SilentAudio::Play(int source, const std::string& clip, bool) {
  Channel& c = Get(source);
  c.playing = !clip.empty();
  // Dropping the oldest entry before adding one keeps the history within kHistoryLimit.
  if (history_.size() >= kHistoryLimit) history_.pop_front();
  history_.push_back({source, clip, c.muted});
}

void SilentAudio::Release(int source) {
  std::erase_if(channels_, [source](const Channel& c) { return c.source == source; });
}

void SilentAudio::Stop(int source) { Get(source).playing = false; }
void SilentAudio::SetMuted(int source, bool muted) { Get(source).muted = muted; }

bool SilentAudio::IsPlaying(int source) const {
  // Unlike Get, this adds no channel; an unknown source reads as silent.
  for (auto& c : channels_)
    if (c.source == source) return c.playing;
  return false;
}

namespace {
int NextSourceId() {
  static int next = 1;
  return next++;
}
}  // namespace

AudioSource::AudioSource() : sourceId_(NextSourceId()) {}

void AudioSource::Awake() {
  engine().audio().SetMuted(sourceId_, mute);
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::Play() {
  if (clip.empty() || !engine().audio().HasClip(clip)) return;
  // The mute field may have been set directly since the last call.
  engine().audio().SetMuted(sourceId_, mute);
  engine().audio().Play(sourceId_, clip, loop);
}

void AudioSource::OnDestroy() { engine().audio().Release(sourceId_); }

void AudioSource::Stop() { engine().audio().Stop(sourceId_); }
bool AudioSource::IsPlaying() const { return engine().audio().IsPlaying(sourceId_); }

void AudioSource::SetMute(bool muted) {
  mute = muted;
  engine().audio().SetMuted(sourceId_, muted);
}

}  // namespace eng
