/*
 * Builds short sound clips from arithmetic alone and packs PCM into WAV images. Each recipe
 * function sizes a Mix, layers notes and noise bursts into it by addition, and ends in ToPcm,
 * which scales the loudest sample to that clip's peak. SynthesizeClips runs the recipes at one
 * clamped rate and pairs each result with a name. No buffer is shared between clips, and the noise
 * seeds are fixed.
 */
#include "audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>

namespace fe {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Equal temperament around note 69 at 440 Hz: twelve steps double the pitch, so 81 gives 880 Hz.
float Midi(int note) { return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f); }

// A float mix buffer; a looping buffer wraps note tails round to its start.
struct Mix {
  std::vector<float> s;
  int rate;
  bool wrap = false;

  // At least one sample is allocated even for a zero length, because Add takes the index modulo
  // the size when wrapping. At 44100 Hz, 0.14 seconds gives about 6174 samples.
  Mix(float seconds, int sampleRate, bool loops = false)
      : s(size_t(std::max(1.0f, seconds * float(sampleRate))), 0.0f), rate(sampleRate),
        wrap(loops) {}
  void Add(size_t i, float v) {
    if (wrap) s[i % s.size()] += v;
    else if (i < s.size()) s[i] += v;
  }
};

// One note: a pitch gliding exponentially from `f0` to `f1` over `glide` seconds, a sum of
// harmonics, a linear attack, an exponential decay and a short fade at its end (no clicks).
struct Note {
  float start = 0, length = 0.2f;
  float f0 = 440, f1 = 0, glide = 0;  // f1 0: steady pitch
  float amp = 1, attack = 0.004f, decay = 0.2f;
  std::array<float, 6> harmonics{1.0f};
};

void AddNote(Mix& mix, const Note& n) {
  const size_t first = size_t(std::max(0.0f, n.start) * float(mix.rate));
  const size_t count = size_t(n.length * float(mix.rate));
  // The fade takes 12 ms, 529 samples at 44100 Hz, but at most half of a very short note.
  const size_t fade = std::min(count / 2, size_t(0.012f * float(mix.rate)));
  // Phase is summed sample by sample, not computed as frequency times time, so a gliding pitch
  // moves the wave smoothly without jumps.
  float phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const float t = float(i) / float(mix.rate);
    float f = n.f0;
    // The glide covers equal pitch ratios in equal times and then holds f1. From 320 to 900 Hz
    // over 0.06 s, the halfway point is 320 * sqrt(900 / 320), about 537 Hz.
    if (n.f1 > 0 && n.glide > 0) f = n.f0 * std::pow(n.f1 / n.f0, std::min(t / n.glide, 1.0f));
    phase += kTwoPi * f / float(mix.rate);
    // The amount removed is a whole number of turns, which stays whole when multiplied by k + 1,
    // so no harmonic jumps.
    if (phase > kTwoPi * 64) phase -= kTwoPi * 64;  // keep float precision over long notes
    float v = 0;
    for (size_t k = 0; k < n.harmonics.size(); ++k) {
      if (n.harmonics[k] != 0.0f) v += n.harmonics[k] * std::sin(phase * float(k + 1));
    }
    float env = std::min(t / n.attack, 1.0f) * std::exp(-t / n.decay);
    // With a fade of 529 samples the factor runs from 529/530 down to 1/530 on the last sample.
    if (i + fade >= count) env *= float(count - i) / float(fade + 1);
    mix.Add(first + i, n.amp * env * v);
  }
}

// A burst of low-passed noise (thumps, clicks, the rattle of a till).
void AddNoise(Mix& mix, float start, float length, float amp, float decay, float smoothing,
              uint32_t seed) {
  const size_t first = size_t(start * float(mix.rate));
  const size_t count = size_t(length * float(mix.rate));
  float low = 0;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and map to the range from -1 up to, but not including,
    // 1.
    const float white = float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    // A one-pole low-pass: a smoothing of 0.85 moves 15% of the way to the new value each sample
    // and sounds dull, while 0.2 moves 80% and stays bright.
    low += (white - low) * (1.0f - smoothing);
    const float t = float(i) / float(mix.rate);
    const float tail = float(count - i) / float(count);
    mix.Add(first + i, amp * low * std::exp(-t / decay) * tail);
  }
}

std::vector<int16_t> ToPcm(const Mix& mix, float peak) {
  float max = 0;
  for (float v : mix.s) max = std::max(max, std::abs(v));
  // Scaling to the peak means note amplitudes matter only relative to each other within a clip. An
  // all-zero mix takes gain 0 instead of dividing by zero.
  const float gain = max > 0 ? peak / max : 0.0f;
  std::vector<int16_t> pcm(mix.s.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = int16_t(std::lround(std::clamp(mix.s[i] * gain, -1.0f, 1.0f) * 32767.0f));
  }
  return pcm;
}

std::vector<int16_t> Pop(int rate) {
  Mix m(0.14f, rate);
  AddNote(m, {.length = 0.13f, .f0 = 320, .f1 = 900, .glide = 0.06f, .decay = 0.035f,
              .harmonics = {1.0f, 0.15f}});
  return ToPcm(m, 0.6f);
}

std::vector<int16_t> Thud(int rate, float high, float low, float decay, uint32_t seed) {
  Mix m(decay * 4.0f, rate);
  AddNote(m, {.length = decay * 3.8f, .f0 = high, .f1 = low, .glide = decay * 1.5f,
              .attack = 0.002f, .decay = decay, .harmonics = {1.0f, 0.2f}});
  AddNoise(m, 0, decay * 0.8f, 0.35f, decay * 0.25f, 0.85f, seed);
  return ToPcm(m, 0.75f);
}

std::vector<int16_t> Ding(int rate, int first, int second) {
  Mix m(0.5f, rate);
  const std::array<float, 6> bell{1.0f, 0.3f, 0.12f};
  AddNote(m, {.start = 0, .length = 0.09f, .f0 = Midi(first), .decay = 0.1f, .harmonics = bell});
  AddNote(m, {.start = 0.07f, .length = 0.42f, .f0 = Midi(second), .decay = 0.13f,
              .harmonics = bell});
  return ToPcm(m, 0.5f);
}

std::vector<int16_t> Arpeggio(int rate) {
  Mix m(0.75f, rate);
  float t = 0;
  for (int note : {72, 76, 79, 84}) {
    AddNote(m, {.start = t, .length = note == 84 ? 0.45f : 0.3f, .f0 = Midi(note), .amp = 0.8f,
                .decay = note == 84 ? 0.18f : 0.12f, .harmonics = {1.0f, 0.0f, 0.11f, 0.0f, 0.04f}});
    t += 0.085f;
  }
  return ToPcm(m, 0.6f);
}

std::vector<int16_t> Tick(int rate, float freq, float decay, uint32_t seed) {
  Mix m(decay * 6.0f, rate);
  AddNote(m, {.length = decay * 5.5f, .f0 = freq, .attack = 0.001f, .decay = decay,
              .harmonics = {1.0f, 0.25f}});
  AddNoise(m, 0, 0.006f, 0.4f, 0.002f, 0.2f, seed);
  return ToPcm(m, 0.45f);
}

std::vector<int16_t> Fanfare(int rate) {
  Mix m(1.35f, rate);
  const std::array<float, 6> brass{1.0f, 0.5f, 0.33f, 0.22f, 0.14f, 0.08f};
  float t = 0;
  for (int note : {67, 72, 76}) {
    AddNote(m, {.start = t, .length = 0.11f, .f0 = Midi(note), .amp = 0.7f, .attack = 0.012f,
                .decay = 0.3f, .harmonics = brass});
    t += 0.1f;
  }
  for (int note : {60, 72, 76, 79, 84}) {
    // The chord starts at about 0.3 s, after the three pickup notes, and its length is cut to end
    // with the buffer, so changing one 1.35 means changing both.
    AddNote(m, {.start = t, .length = 1.35f - t, .f0 = Midi(note), .amp = note == 60 ? 0.8f : 0.5f,
                .attack = 0.02f, .decay = 0.55f, .harmonics = brass});
  }
  return ToPcm(m, 0.7f);
}

std::vector<int16_t> Till(int rate) {
  Mix m(0.6f, rate);
  AddNoise(m, 0, 0.07f, 0.5f, 0.03f, 0.3f, 77);
  const std::array<float, 6> bell{1.0f, 0.25f, 0.1f};
  AddNote(m, {.start = 0.05f, .length = 0.55f, .f0 = Midi(91), .amp = 0.6f, .decay = 0.18f,
              .harmonics = bell});
  AddNote(m, {.start = 0.05f, .length = 0.55f, .f0 = Midi(96), .amp = 0.5f, .decay = 0.16f,
              .harmonics = bell});
  return ToPcm(m, 0.55f);
}

// A prize wheel slowing down: ticks further and further apart.
std::vector<int16_t> WheelTicks(int rate) {
  Mix m(3.2f, rate);
  float t = 0, gap = 0.05f;
  uint32_t seed = 5;
  while (t < 3.0f) {
    AddNote(m, {.start = t, .length = 0.04f, .f0 = 1150, .attack = 0.001f, .decay = 0.007f});
    AddNoise(m, t, 0.005f, 0.3f, 0.002f, 0.2f, seed += 11);
    t += gap;
    // Each gap is 9% longer than the one before: 0.05, 0.0545, 0.0594 s and so on. The last tick
    // starts near 2.84 s, which leaves room for its 0.04 s.
    gap *= 1.09f;
  }
  return ToPcm(m, 0.4f);
}

// Eight bars in C at 96 beats a minute: bass, a marimba arpeggio and a flute-like tune.
std::vector<int16_t> Tune(int rate) {
  constexpr float beat = 60.0f / 96.0f;
  struct Bar {
    int bass;
    int chord[3];
    int melody[4];  // quarter notes, -1 rests
  };
  const Bar bars[] = {
      {48, {60, 64, 67}, {72, 76, 79, 76}},  // C
      {45, {57, 60, 64}, {72, -1, 69, 72}},  // Am
      {41, {57, 60, 65}, {77, 76, 74, 72}},  // F
      {43, {55, 59, 62}, {71, 74, 79, -1}},  // G
      {48, {60, 64, 67}, {76, 79, 84, 79}},  // C
      {40, {55, 59, 64}, {79, -1, 76, 71}},  // Em
      {41, {57, 60, 65}, {72, 74, 77, 76}},  // F
      {43, {55, 59, 62}, {74, -1, -1, -1}},  // G, leading back to the top
  };
  constexpr int barCount = int(sizeof bars / sizeof bars[0]);
  // Eight bars of 2.5 s make 20 s. The last arpeggio note starts at 19.6875 s and lasts 0.32 s, so
  // its final 7.5 ms wrap round onto the start.
  Mix m(beat * 4 * barCount, rate, /*loops=*/true);
  for (int b = 0; b < barCount; ++b) {
    const Bar& bar = bars[b];
    const float t0 = float(b) * 4 * beat;
    for (int half = 0; half < 2; ++half) {
      AddNote(m, {.start = t0 + float(half) * 2 * beat, .length = 1.1f, .f0 = Midi(bar.bass),
                  .amp = 0.5f, .attack = 0.01f, .decay = 0.6f, .harmonics = {1.0f, 0.3f}});
    }
    static constexpr int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int e = 0; e < 8; ++e) {
      AddNote(m, {.start = t0 + float(e) * beat * 0.5f, .length = 0.32f,
                  .f0 = Midi(bar.chord[pattern[e]]), .amp = 0.22f, .attack = 0.003f,
                  .decay = 0.16f, .harmonics = {1.0f, 0.0f, 0.0f, 0.06f}});
    }
    for (int q = 0; q < 4; ++q) {
      if (bar.melody[q] < 0) continue;
      AddNote(m, {.start = t0 + float(q) * beat, .length = beat * 0.95f,
                  .f0 = Midi(bar.melody[q]), .amp = 0.32f, .attack = 0.025f, .decay = 0.5f,
                  .harmonics = {1.0f, 0.12f, 0.04f}});
    }
  }
  return ToPcm(m, 0.25f);
}

// Shifts write the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v & 0xFFFF));
  Put16(out, uint16_t(v >> 16));
}

}  // namespace

std::vector<SynthClip> SynthesizeClips(int sampleRate) {
  // An out-of-range rate is pulled to the nearest limit, and the clips don't say which rate was
  // used, so a caller passing one must apply the same limits when encoding.
  const int r = std::clamp(sampleRate, 8000, 192000);
  std::vector<SynthClip> clips;
  clips.push_back({"FoodCollect", Pop(r)});
  clips.push_back({"FoodPlace", Thud(r, 150, 55, 0.055f, 1)});
  clips.push_back({"PlaceFood", Thud(r, 260, 120, 0.035f, 2)});
  clips.push_back({"MoneyCollect", Ding(r, 83, 88)});    // B5, E6
  clips.push_back({"MoneyCollect1", Ding(r, 88, 95)});   // E6, B6
  clips.push_back({"Upgrade", Arpeggio(r)});
  clips.push_back({"BuyPoint", Tick(r, 1800, 0.008f, 3)});
  clips.push_back({"BuyPonit3", Tick(r, 1250, 0.011f, 4)});
  clips.push_back({"Unlock", Fanfare(r)});
  clips.push_back({"Register", Till(r)});
  clips.push_back({"Spin", WheelTicks(r)});
  clips.push_back({"Music", Tune(r), true});
  return clips;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& mono, int sampleRate) {
  const auto dataBytes = uint32_t(mono.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 is 36.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, uint32_t(sampleRate));
  Put32(out, uint32_t(sampleRate) * 2);
  Put16(out, 2);   // block align
  Put16(out, 16);  // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (int16_t s : mono) Put16(out, uint16_t(s));
  return out;
}

}  // namespace fe
