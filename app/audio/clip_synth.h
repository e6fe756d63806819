#pragma once
// The game's sound effects and music, synthesized in memory so the game ships no audio files.
// Each clip is short mono 16-bit PCM; "Music" is a quiet tune that loops without a seam.

#include <cstdint>
#include <string>
#include <vector>

namespace fe {

/// One synthesized clip.
struct SynthClip {
  std::string name;              ///< the name game code plays it by
  std::vector<int16_t> samples;  ///< mono PCM
  bool music = false;            ///< meant to loop under the game
};

/// Sample rate of the synthesized clips.
constexpr int kSynthSampleRate = 44100;

/// Every clip: "FoodCollect", "FoodPlace", "PlaceFood", "MoneyCollect", "MoneyCollect1",
/// "Upgrade", "BuyPoint", "BuyPonit3", "Unlock", "Register", "Spin" and "Music".
std::vector<SynthClip> SynthesizeClips(int sampleRate = kSynthSampleRate);

/// A RIFF WAVE file image of mono 16-bit PCM.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& mono, int sampleRate);

}  // namespace fe
