#pragma once
// Sound sources play clips by name through a backend: SDL_mixer in the window, a silent recorder
// in headless runs and tests.
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual bool HasClip(const std::string& clip) const = 0;
  virtual void Play(int source, const std::string& clip, bool loop) = 0;
  virtual void Stop(int source) = 0;
  virtual void SetMuted(int source, bool muted) = 0;
  virtual bool IsPlaying(int source) const = 0;
};

/// Plays nothing and remembers what would have played. Every clip name exists; a clip counts as
/// playing from Play until Stop.
class SilentAudio : public AudioBackend {
 public:
  struct Played {
    int source;
    std::string clip;
    bool muted;
  };
  bool HasClip(const std::string& clip) const override { return !clip.empty(); }
  void Play(int source, const std::string& clip, bool loop) override;
  void Stop(int source) override;
  void SetMuted(int source, bool muted) override;
  bool IsPlaying(int source) const override;
  const std::vector<Played>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  struct Channel {
    int source;
    bool playing = false;
    bool muted = false;
  };
  Channel& Get(int source);
  std::vector<Channel> channels_;
  std::vector<Played> history_;
};

/// A sound source on a scene object: one clip at a time.
class AudioSource : public Component {
 public:
  AudioSource();
  std::string clip;  ///< clip name; "" for none
  bool mute = false;  ///< applied by SetMute at once, or by the next Play
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool IsPlaying() const;
  void SetMute(bool muted);
  int SourceId() const { return sourceId_; }

  void Awake() override;
  void OnDisable() override { Stop(); }

 private:
  int sourceId_;
};

}  // namespace eng
