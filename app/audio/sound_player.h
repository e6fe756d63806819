#pragma once
// Sound on SDL2_mixer: the synthesized clips (clip_synth.h) played through sources.
//
// A source is the game's sound emitter, named by an integer id; each gets its own mixer
// channel the first time it is used, so a new Play on a source cuts off what that source was
// playing while other sources carry on. A muted source keeps playing silently, so unmuting
// brings back a looping tune where it is. Only one player may be open at a time (the mixer
// is process-wide). Open fails, and the game runs muted, when no audio device opens.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Mix_Chunk;

namespace fe {

class SoundPlayer {
 public:
  /// Opens the audio device and synthesizes the clips; nullptr and `error` when it cannot.
  static std::unique_ptr<SoundPlayer> Open(std::string* error);
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  /// True when a clip of exactly this name exists.
  bool HasClip(const std::string& name) const;
  /// Names of all clips, in a fixed order.
  std::vector<std::string> ClipNames() const;
  /// Length of a clip in seconds; 0 when there is no such clip.
  float ClipSeconds(const std::string& name) const;

  /// Starts `clip` from its beginning on the source, cutting off whatever it played.
  /// An unknown clip stops the source and plays nothing.
  void Play(int sourceId, const std::string& clip, bool loop);
  /// Stops the source.
  void Stop(int sourceId);
  /// Mutes or unmutes the source; a muted source keeps playing silently.
  void SetMuted(int sourceId, bool muted);
  /// Volume of the source, 0..1 (1 by default).
  void SetVolume(int sourceId, float volume);
  /// True while the source plays (muted or not).
  bool IsPlaying(int sourceId) const;
  /// True when the source is muted.
  bool IsMuted(int sourceId) const;
  /// The source is gone: stops it and gives its channel to the next new source.
  void Release(int sourceId);

 private:
  struct Clip {
    Mix_Chunk* chunk = nullptr;
    float seconds = 0;
  };
  struct Source {
    int channel = -1;
    bool muted = false;
    float volume = 1;
  };

  SoundPlayer() = default;
  Source* SourceFor(int sourceId);  // allocates a channel on first use; nullptr when full
  void ApplyVolume(const Source& source);

  std::vector<std::string> order_;
  std::unordered_map<std::string, Clip> clips_;
  std::unordered_map<int, Source> sources_;
  std::unordered_set<std::string> unknownLogged_;
  int channelCount_ = 0;
  int usedChannels_ = 0;
  std::vector<int> freeChannels_;  // channels of released sources, reused first
  bool audioOpen_ = false;
  bool sdlAudio_ = false;
};

}  // namespace fe
