// Random numbers: the engine-wide generator the game draws from on the loop, and separately
// seeded generators. Both are std::mt19937 with our own mapping to ranges, so a seed gives the
// same numbers on every machine and library version (headless runs and replays rely on it).
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace eng {

/// The engine-wide generator. Loop thread only. Until InitState is called it is seeded from the
/// clock, so headless runs and tests seed it explicitly.
class Random {
public:
  /// Restarts the sequence from this seed.
  static void InitState(std::uint32_t seed);
  /// The seed of the current sequence (for logging a run so it can be repeated).
  static std::uint32_t Seed();
  /// Uniform in [min, max); min == max gives min; min > max is swapped, giving [max, min).
  static int Range(int min, int max);
  /// Uniform in [min, max], both ends inclusive; min > max gives [max, min].
  static float Range(float min, float max);
  /// Uniform in [0, 1], both ends inclusive.
  static float Value();
};

/// A generator of its own, like the runtime's clock-seeded one. Not thread-safe.
class SystemRandom {
public:
  /// Seeds from the clock mixed with a process counter, so two made at once still differ.
  SystemRandom();
  /// Seeds with a fixed value: the same seed gives the same numbers.
  explicit SystemRandom(std::uint32_t seed);

  /// Uniform in [min, max); min == max gives min. min > max is an error and gives std::nullopt
  /// (the runtime throws there); nothing is drawn in that case.
  std::optional<int> Next(int min, int max);
  /// Uniform in [0, 1).
  double NextDouble();

private:
  std::mt19937 engine;
};

namespace detail {
/// Uniform in [0, span) from a 32-bit generator, without modulo bias; span in [1, 2^32].
std::uint32_t UniformBelow(std::mt19937& engine, std::uint64_t span);
/// Uniform in [0, 1] on a grid of 2^24 steps: exact in a float, both ends reachable.
float UnitInclusive(std::mt19937& engine);
} // namespace detail

} // namespace eng
