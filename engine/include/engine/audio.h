#pragma once
// Sound sources play clips by name through a backend: SDL_mixer in the window, a silent recorder
// in headless runs and tests.
#include <cstddef>
#include <deque>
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
  /// The source is gone for good (its component was destroyed): stop it and forget its state.
  virtual void Release(int source) { Stop(source); }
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
  void Release(int source) override;
  /// The last kHistoryLimit plays, oldest first: a long headless run keeps a fixed amount.
  const std::deque<Played>& History() const { return history_; }
  static constexpr std::size_t kHistoryLimit = 1024;
  /// Sources the recorder holds state for (released ones are forgotten).
  std::size_t SourceCount() const { return channels_.size(); }
  void ClearHistory() { history_.clear(); }

 private:
  struct Channel {
    int source;
    bool playing = false;
    bool muted = false;
  };
  Channel& Get(int source);
  std::vector<Channel> channels_;
  std::deque<Played> history_;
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
  void OnDestroy() override;

 private:
  int sourceId_;
};

}  // namespace eng
