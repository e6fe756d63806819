/*
 * Pins the exact text the engine's number and time formatters produce, mostly through tables of a
 * value and its expected string. The formatters differ in how they round: padded and fixed-decimal
 * output sends ties away from zero, RoundToEven sends them to the even neighbour, and time spans
 * cut fractions off. The last test switches the process to a comma-decimal locale and expects the
 * same texts.
 */
#include "engine/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

struct DoubleCase {
  double value;
  const char* expected;
};

TEST(TextFormat, Pad2RoundsHalfAwayFromZeroThenPads) {
  // Rounding comes before padding, so 9.999 becomes 10 and needs no zero. The sign does not count
  // towards the two digits: -5 gives "-05".
  const DoubleCase cases[] = {
      {5, "05"},       {125, "125"},   {-5, "-05"},  {0, "00"},
      {5.5, "06"},     {4.49, "04"},   {-5.5, "-06"}, // ties go away from zero on both sides
      {59.5, "60"},    {9.999, "10"},  {-0.4, "00"},  // rounds to zero: no sign
      {2.5, "03"},     {1e15, "1000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::FormatPad2(c.value), c.expected) << c.value;
}

TEST(TextFormat, IntegersPadAndKeepTheirSign) {
  EXPECT_EQ(eng::FormatD2(7), "07");
  EXPECT_EQ(eng::FormatD2(-7), "-07");
  EXPECT_EQ(eng::FormatD2(123), "123");
  // The magnitude 2147483648 does not fit in an int, so negating the value before printing would
  // overflow.
  EXPECT_EQ(eng::FormatD2(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(eng::FormatInt(-40), "-40");
  EXPECT_EQ(eng::FormatInt(1234567), "1234567"); // no grouping
}

TEST(TextFormat, FloatIsShortestRoundTrip) {
  struct Case {
    float value;
    const char* expected;
  };
  // The digits are the fewest that read back as the same float. 1234567 stays plain while 1e7
  // takes an exponent; at the small end 0.0001 stays plain and 1.5e-5 does not.
  const Case cases[] = {
      {17.0f, "17"},          {19.5f, "19.5"},        {1.0f / 3.0f, "0.33333334"},
      {-0.25f, "-0.25"},      {0.1f, "0.1"},          {0.0001f, "0.0001"},
      {1234567.0f, "1234567"}, {1e7f, "1E+07"},       {1.5e-5f, "1.5E-05"},
      {0.0f, "0"},            {100.0f, "100"},        {16777216.0f, "1.6777216E+07"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::FormatFloat(c.value), c.expected) << c.expected;
}

TEST(TextFormat, FixedDecimalsRoundHalfAwayFromZero) {
  // 1e20 is beyond the 64-bit integer range, so the whole part cannot pass through such an
  // integer. A negative value that rounds to zero loses its sign.
  const DoubleCase f0[] = {
      {56.5, "57"}, {99.6, "100"}, {-56.5, "-57"}, {0.5, "1"}, {0.49, "0"}, {-0.4, "0"},
      {1e20, "100000000000000000000"},
  };
  for (const auto& c : f0) EXPECT_EQ(eng::FormatF0(c.value), c.expected) << c.value;

  // Rounding can carry into the whole part, as in 9.995 to "10.00".
  const DoubleCase f2[] = {
      {17, "17.00"},     {1.005, "1.01"}, // as written, not as the nearest double 1.00499…
      {2.675, "2.68"},   {0.125, "0.13"}, {-1.005, "-1.01"}, {0.004, "0.00"},
      {0.005, "0.01"},   {9.995, "10.00"}, {-0.001, "0.00"}, {123456.789, "123456.79"},
  };
  for (const auto& c : f2) EXPECT_EQ(eng::FormatF2(c.value), c.expected) << c.value;

  EXPECT_EQ(eng::FormatFixed(3.14159, 3), "3.142");
  EXPECT_EQ(eng::FormatFixed(2.5, -1), "3"); // decimals clamp to zero
}

TEST(TextFormat, NonFiniteNumbersPrintAsWords) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(eng::FormatPad2(nan), "NaN");
  EXPECT_EQ(eng::FormatF2(inf), "Infinity");
  EXPECT_EQ(eng::FormatF0(-inf), "-Infinity");
  EXPECT_EQ(eng::FormatFloat(static_cast<float>(nan)), "NaN");
}

TEST(TextFormat, RoundToEvenBreaksTiesToEven) {
  const std::pair<double, double> cases[] = {
      {0.5, 0}, {1.5, 2},   {2.5, 2}, {3.5, 4},  {-2.5, -2},
      {-3.5, -4}, {2.4, 2}, {2.6, 3}, {-2.6, -3},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(eng::RoundToEven(in), out) << in;
}

TEST(TextFormat, TimeSpanDropsDaysAndTruncatesParts) {
  // The first value is one day, 2 h, 3 min and 4.9 s: the day is dropped and 4.9 is cut to 04, not
  // rounded to 05.
  const DoubleCase cases[] = {
      {86400 + 2 * 3600 + 3 * 60 + 4.9, "02:03:04"},
      {59.999, "00:00:59"},
      {3600, "01:00:00"},
      {86399, "23:59:59"},
      {86400, "00:00:00"},
      {-5, "00:00:00"}, // a deadline already passed shows no time left
  };
  for (const auto& c : cases) EXPECT_EQ(eng::FormatTimeSpan(c.value), c.expected) << c.value;
  // Only the length is checked: eight characters, as in hh:mm:ss.
  EXPECT_EQ(eng::FormatTimeSpan(1e300).size(), 8u); // absurd lengths must not overflow
  const eng::TimeSpanParts parts = eng::SplitTimeSpan(3 * 86400 + 61.5);
  EXPECT_EQ(parts.days, 3);
  EXPECT_EQ(parts.minutes, 1);
  EXPECT_EQ(parts.seconds, 1);
}

TEST(TextFormat, IgnoresTheCLocale) {
  // A comma-decimal locale must not leak into the texts; skipped where none is installed.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string the pointer refers to.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(eng::FormatFloat(19.5f), "19.5");
  EXPECT_EQ(eng::FormatF2(1234.5), "1234.50");
  // The locale belongs to the whole process, so later tests in the same run would inherit it if it
  // were not put back.
  std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
