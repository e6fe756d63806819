/*
 * Pins down how the engine draws random numbers, through the static eng::Random calls and through
 * eng::SystemRandom objects. The static calls share one generator, so each test that uses them
 * seeds it with InitState first, and the order of draws decides what each one returns. A
 * SystemRandom object is seeded by its constructor, from a given number or without one.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

std::vector<int> Draw(int count, int min, int max) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(eng::Random::Range(min, max));
  return values;
}

TEST(Random, SameSeedGivesSameSequence) {
  eng::Random::InitState(42);
  const auto first = Draw(100, 0, 1000);
  // Drawn after the 100 integers, so the replay must reach the same point in the stream for this
  // to match as well.
  const float value = eng::Random::Value();
  eng::Random::InitState(42);
  EXPECT_EQ(Draw(100, 0, 1000), first);
  EXPECT_EQ(eng::Random::Value(), value);
  // Still 42 after 101 more draws: this is the seed last given, not the moving state.
  EXPECT_EQ(eng::Random::Seed(), 42u);
  eng::Random::InitState(43);
  EXPECT_NE(Draw(100, 0, 1000), first);
}

TEST(Random, SequenceForASeedNeverChanges) {
  // Recorded headless runs replay only if these stay fixed on every machine and library.
  eng::Random::InitState(12345);
  EXPECT_EQ(Draw(8, 0, 100), (std::vector<int>{90, 81, 85, 53, 84, 37, 10, 58}));
  eng::SystemRandom seeded(12345);
  // For one seed, the object's first draw equals the first static draw above, 90.
  EXPECT_EQ(seeded.Next(0, 100), 90);
}

TEST(Random, IntRangeIsHalfOpenAndCoversEveryValue) {
  eng::Random::InitState(7);
  std::set<int> seen;
  // With five possible values, 2000 draws miss one with negligible odds, and the fixed seed makes
  // the outcome repeatable.
  for (int v : Draw(2000, -2, 3)) {
    EXPECT_GE(v, -2);
    EXPECT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
}

TEST(Random, IntRangeEdges) {
  eng::Random::InitState(7);
  EXPECT_EQ(eng::Random::Range(0, 0), 0); // guard empty lists: this is not an index
  EXPECT_EQ(eng::Random::Range(5, 5), 5);
  std::set<int> swapped;
  for (int v : Draw(500, 5, 2)) swapped.insert(v); // swapped: [2, 5)
  EXPECT_EQ(swapped, (std::set<int>{2, 3, 4}));
  for (int v : Draw(500, INT_MIN, INT_MAX)) EXPECT_LT(v, INT_MAX); // span wider than int
  EXPECT_EQ(eng::Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

TEST(Random, FloatRangeStaysInsideBothEnds) {
  eng::Random::InitState(9);
  for (int i = 0; i < 2000; ++i) {
    const float v = eng::Random::Range(-1.5f, 2.5f);
    EXPECT_GE(v, -1.5f);
    EXPECT_LE(v, 2.5f);
    const float unit = eng::Random::Value();
    EXPECT_GE(unit, 0.0f);
    EXPECT_LE(unit, 1.0f);
    const float reversed = eng::Random::Range(3.0f, 1.0f);
    EXPECT_GE(reversed, 1.0f);
    EXPECT_LE(reversed, 3.0f);
  }
  EXPECT_EQ(eng::Random::Range(4.0f, 4.0f), 4.0f);
}

TEST(SystemRandom, NextIsHalfOpenAndRejectsReversedBounds) {
  eng::SystemRandom random(3);
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    const auto v = random.Next(10, 14);
    ASSERT_TRUE(v.has_value());
    seen.insert(*v);
  }
  EXPECT_EQ(seen, (std::set<int>{10, 11, 12, 13}));
  EXPECT_EQ(random.Next(6, 6), 6);
  // Reversed bounds give an empty optional here, whereas Random::Range swaps them.
  EXPECT_EQ(random.Next(7, 6), std::nullopt);
  for (int i = 0; i < 100; ++i) {
    const double d = random.NextDouble();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
  }
}

TEST(SystemRandom, ClockSeededGeneratorsMadeTogetherDiffer) {
  eng::SystemRandom a;
  eng::SystemRandom b;
  std::vector<int> fromA, fromB;
  for (int i = 0; i < 16; ++i) {
    // Sixteen draws from 2^30 values will not agree by chance, so equal lists would mean equal
    // seeds.
    fromA.push_back(*a.Next(0, 1 << 30));
    fromB.push_back(*b.Next(0, 1 << 30));
  }
  EXPECT_NE(fromA, fromB);
}

} // namespace
