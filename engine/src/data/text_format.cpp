// Rounding works on decimal digits rather than on the binary value: a value of 1.005 is meant
// as 1.005 by whoever typed it, and people expect it to show "1.01".
#include "engine/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fmt/format.h>

namespace eng {

namespace {

constexpr int kSignificantDigits = 15;

// Scientific digits of `value` into `buffer`: `precision` digits after the point, or with none
// given the fewest that read back as the same float. The web build's C++ library has no
// floating-point to_chars; fmt (locale-free) stands in there, and its exact digits are the same.
std::string_view Scientific(char (&buffer)[64], double value, int precision) {
#if defined(__EMSCRIPTEN__)
  const auto n = fmt::format_to_n(buffer, sizeof buffer - 1, "{:.{}e}", value, precision).size;
  return std::string_view(buffer, std::min(n, sizeof buffer - 1));
#else
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, precision);
  return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
#endif
}
std::string_view ShortestScientific(char (&buffer)[64], float value) {
#if defined(__EMSCRIPTEN__)
  // The web page runs in the C locale, so strtof reads fmt's '.' back.
  for (int precision = 0;; ++precision) {
    const std::string_view text = Scientific(buffer, value, precision);
    buffer[text.size()] = '\0';
    if (precision >= 9 || std::strtof(buffer, nullptr) == value) return text;
  }
#else
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
#endif
}

const char* NonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// Integer and fraction digits of |value| rounded half away from zero at `decimals` places.
struct FixedDigits {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

FixedDigits RoundDecimal(double value, int decimals) {
  // "d.dddddddddddddde±XX": 15 significant digits and a decimal exponent.
  char buffer[64];
  const std::string_view text = Scientific(buffer, std::fabs(value), kSignificantDigits - 1);
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, kSignificantDigits - 1));
  const std::size_t e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  int point = exponent + 1; // digits before the decimal point
  const int keep = point + decimals;
  std::string kept;
  if (keep >= kSignificantDigits) {
    kept = digits + std::string(static_cast<std::size_t>(keep - kSignificantDigits), '0');
  } else if (keep >= 0) {
    kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
      auto it = kept.rbegin();
      while (it != kept.rend() && *it == '9') *it++ = '0';
      if (it == kept.rend()) {
        kept.insert(kept.begin(), '1'); // 9.99 → 10.0: one more whole digit
        ++point;
      } else {
        ++*it;
      }
    }
  } // else: everything is below the last kept place and rounds to zero

  FixedDigits out;
  if (keep < 0) {
    out.whole = "0";
    out.fraction.assign(static_cast<std::size_t>(decimals), '0');
  } else if (point <= 0) {
    out.whole = "0";
    out.fraction = std::string(static_cast<std::size_t>(-point), '0') + kept;
  } else {
    out.whole = kept.substr(0, static_cast<std::size_t>(point));
    out.fraction = kept.substr(static_cast<std::size_t>(point));
  }
  const bool nonZero = std::any_of(kept.begin(), kept.end(), [](char c) { return c != '0'; });
  out.negative = value < 0 && nonZero;
  return out;
}

std::string PadWhole(std::string digits, std::size_t width) {
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

} // namespace

std::string FormatPad2(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const FixedDigits digits = RoundDecimal(value, 0);
  return (digits.negative ? "-" : "") + PadWhole(digits.whole, 2);
}

std::string FormatD2(int value) {
  // Through 64 bits so that the smallest int has a magnitude.
  const long long wide = value;
  return (wide < 0 ? "-" : "") + PadWhole(std::to_string(std::llabs(wide)), 2);
}

std::string FormatInt(int value) { return std::to_string(value); }

std::string FormatFloat(float value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // Shortest round-trip digits in scientific form, then laid out ourselves.
  char buffer[64];
  const std::string_view text = ShortestScientific(buffer, value);
  const bool negative = text[0] == '-';
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  if (exponent >= 7 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    out += PadWhole(std::to_string(std::abs(exponent)), 2);
  } else if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return out;
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  decimals = std::clamp(decimals, 0, 20);
  const FixedDigits digits = RoundDecimal(value, decimals);
  std::string out = (digits.negative ? "-" : "") + digits.whole;
  if (decimals > 0) out += "." + digits.fraction;
  return out;
}

std::string FormatF0(double value) { return FormatFixed(value, 0); }

std::string FormatF2(double value) { return FormatFixed(value, 2); }

double RoundToEven(double value) {
  if (!std::isfinite(value)) return value;
  const double halfAway = std::round(value);
  if (std::fabs(value - std::trunc(value)) != 0.5) return halfAway;
  return 2.0 * std::round(value / 2.0);
}

TimeSpanParts SplitTimeSpan(double seconds) {
  TimeSpanParts parts;
  // Negative, NaN and endless durations read as no time left.
  if (!(seconds > 0) || !std::isfinite(seconds)) return parts;
  const double whole = std::floor(seconds);
  const double days = std::floor(whole / 86400.0);
  // fmod keeps the arithmetic in range for durations too long for any integer type.
  const double inDay = std::fmod(whole, 86400.0);
  parts.days = days < 9.2e18 ? static_cast<long long>(days) : std::numeric_limits<long long>::max();
  parts.hours = static_cast<int>(inDay / 3600.0);
  parts.minutes = static_cast<int>(std::fmod(inDay, 3600.0) / 60.0);
  parts.seconds = static_cast<int>(std::fmod(inDay, 60.0));
  return parts;
}

std::string FormatTimeSpan(double seconds) {
  const TimeSpanParts parts = SplitTimeSpan(seconds);
  return fmt::format("{:02}:{:02}:{:02}", parts.hours, parts.minutes, parts.seconds);
}

} // namespace eng
