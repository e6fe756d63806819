// Number and time texts as the game shows them. Culture-free: "." is always the decimal
// separator and nothing depends on the C locale. Rounding that shows on screen ("{0:00}", F0, F2)
// is half away from zero on the number's 15 significant decimal digits, so 1.005 shows "1.01"
// and 56.5 shows "57"; RoundToEven is the separate ties-to-even round() of game arithmetic.
#pragma once

#include <string>

namespace eng {

/// "{0:00}": whole number, half away from zero, at least two digits, minus first (-5 → "-05").
/// A value that rounds to zero prints "00" without a sign.
std::string FormatPad2(double value);
/// "{0:D2}": at least two digits, minus first (-7 → "-07").
std::string FormatD2(int value);
/// Default integer text: plain digits, leading "-", no grouping.
std::string FormatInt(int value);
/// Default float text: shortest digits that read back to the same float (19.5 → "19.5",
/// 17 → "17"); E notation ("1E+07", "1E-05") outside 0.0001 ≤ |x| < 10,000,000.
std::string FormatFloat(float value);
/// "F<decimals>": fixed decimals, half away from zero (decimals clamped to 0..20).
std::string FormatFixed(double value, int decimals);
/// "F0": whole number, half away from zero (56.5 → "57", 99.6 → "100").
std::string FormatF0(double value);
/// "F" / "F2": two decimals (17 → "17.00").
std::string FormatF2(double value);
/// round(): to the nearest whole number, ties to even (2.5 → 2, 3.5 → 4, -2.5 → -2).
double RoundToEven(double value);

/// A duration split the way time-span parts read: days, then hours 0–23, minutes, seconds.
struct TimeSpanParts {
  long long days = 0; ///< whole days
  int hours = 0;      ///< 0–23
  int minutes = 0;    ///< 0–59
  int seconds = 0;    ///< 0–59, truncated
};

/// Splits a duration in seconds, each part truncated; negative, NaN or infinite give zeros.
TimeSpanParts SplitTimeSpan(double seconds);
/// "HH:MM:SS" from the time-span parts, days dropped (1 d 2 h 3 min 4.9 s → "02:03:04").
std::string FormatTimeSpan(double seconds);

} // namespace eng
