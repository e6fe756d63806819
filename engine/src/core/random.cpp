// Our own mappings from mt19937 words to ranges. std::uniform_*_distribution is avoided on
// purpose: its output differs between standard libraries, ours must not.
#include "engine/random.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace eng {

namespace detail {

std::uint32_t UniformBelow(std::mt19937& engine, std::uint64_t span) {
  // Reject the top partial block of 2^32 so every residue is equally likely.
  const std::uint64_t words = std::uint64_t{1} << 32;
  const std::uint64_t limit = words - words % span;
  std::uint64_t word = engine();
  while (word >= limit) word = engine();
  return static_cast<std::uint32_t>(word % span);
}

float UnitInclusive(std::mt19937& engine) {
  constexpr float kSteps = 16777215.0f; // 2^24 - 1
  return static_cast<float>(engine() >> 8) / kSteps;
}

} // namespace detail

namespace {

std::uint32_t ClockSeed() {
  static std::atomic<std::uint32_t> counter{0};
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // Mix so that seeds made in the same tick differ by more than one low bit.
  std::uint64_t x = ticks ^ (std::uint64_t{counter.fetch_add(1)} * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return static_cast<std::uint32_t>(x);
}

struct EngineRandomState {
  std::uint32_t seed;
  std::mt19937 engine;
  EngineRandomState() : seed(ClockSeed()), engine(seed) {}
};

EngineRandomState& EngineState() {
  static EngineRandomState state;
  return state;
}

int RangeHalfOpen(std::mt19937& engine, int min, int max) {
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  const std::int64_t value = static_cast<std::int64_t>(min) + detail::UniformBelow(engine, span);
  return static_cast<int>(value);
}

} // namespace

void Random::InitState(std::uint32_t seed) {
  EngineState().seed = seed;
  EngineState().engine.seed(seed);
}

std::uint32_t Random::Seed() { return EngineState().seed; }

int Random::Range(int min, int max) {
  if (min == max) return min;
  if (min > max) std::swap(min, max);
  return RangeHalfOpen(EngineState().engine, min, max);
}

float Random::Range(float min, float max) {
  const float t = detail::UnitInclusive(EngineState().engine);
  const double value = static_cast<double>(min) + (static_cast<double>(max) - min) * t;
  // Rounding to float must not step outside the ends.
  const float lo = std::min(min, max);
  const float hi = std::max(min, max);
  return std::clamp(static_cast<float>(value), lo, hi);
}

float Random::Value() { return detail::UnitInclusive(EngineState().engine); }

SystemRandom::SystemRandom() : engine(ClockSeed()) {}

SystemRandom::SystemRandom(std::uint32_t seed) : engine(seed) {}

std::optional<int> SystemRandom::Next(int min, int max) {
  if (min > max) return std::nullopt;
  if (min == max) return min;
  return RangeHalfOpen(engine, min, max);
}

double SystemRandom::NextDouble() {
  // 53 random bits from two words: uniform in [0, 1) and exact in a double.
  const std::uint64_t high = engine() >> 5; // 27 bits
  const std::uint64_t low = engine() >> 6;  // 26 bits
  return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}

} // namespace eng
