/*
 * Supplies the local clock in several forms and turns its moments into text and back. The system
 * clock reads real time, the fake one moves only when told to, and the simulated one adds a
 * caller's seconds to a fixed start. FormatLocalTime and ParseLocalTime share one 19-character
 * layout in the machine's time zone, so the same text can mean different moments on machines in
 * different zones.
 */
#include "engine/clock.h"

#include <cstdio>
#include <ctime>

namespace eng {

LocalClock::TimePoint SystemLocalClock::Now() const { return std::chrono::system_clock::now(); }

FakeLocalClock::FakeLocalClock(TimePoint start) : now(start) {}

LocalClock::TimePoint FakeLocalClock::Now() const { return now; }

void FakeLocalClock::Set(TimePoint moment) { now = moment; }

void FakeLocalClock::Advance(double seconds) {
  // The cast drops any fraction below the system clock's tick; negative seconds move the clock
  // back.
  now += std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(seconds));
}

SimulatedLocalClock::SimulatedLocalClock(TimePoint start, std::function<double()> seconds)
    : start(start), seconds(std::move(seconds)) {}

LocalClock::TimePoint SimulatedLocalClock::Now() const {
  // With no seconds function the clock stands still at its start.
  return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                     std::chrono::duration<double>(seconds ? seconds() : 0.0));
}

LocalClock::TimePoint HeadlessClockStart() {
  return LocalClock::TimePoint{} + std::chrono::seconds(1780315200);  // 2026-06-01T12:00:00Z
}

std::string FormatLocalTime(LocalClock::TimePoint moment) {
  // floor, not a cast: a moment just before the epoch belongs to the previous second.
  const auto whole = std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(whole.count());
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  const long year = 1900L + local.tm_year;
  // The layout has room for four year digits; other years give an empty string, as a failed
  // conversion does.
  if (year < 0 || year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04ld-%02d-%02dT%02d:%02d:%02d", year, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

namespace {

// Reads exactly `count` ASCII digits at `pos`; no signs, no spaces.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  // The caller must have checked that the text reaches pos + count. On failure out is left unset.
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, or the index leaves the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

std::optional<LocalClock::TimePoint> ParseLocalTime(std::string_view text) {
  // 0123456789012345678
  // yyyy-MM-ddTHH:mm:ss
  if (text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) ||
      !ReadDigits(text, 8, 2, day) || !ReadDigits(text, 11, 2, hour) ||
      !ReadDigits(text, 14, 2, minute) || !ReadDigits(text, 17, 2, second))
    return std::nullopt;
  // The month is tested before DaysInMonth uses it. These checks also matter because mktime would
  // not refuse February 30 but roll it over into March.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;

  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1; // let the C library decide whether daylight saving applies
  local.tm_wday = -1;  // mktime sets it on success only
  const std::time_t seconds = std::mktime(&local);
  // -1 is also 1969-12-31T23:59:59 UTC; tm_wday tells a real failure apart.
  if (seconds == static_cast<std::time_t>(-1) && local.tm_wday < 0) return std::nullopt;
  return LocalClock::TimePoint(std::chrono::seconds(seconds));
}

} // namespace eng
