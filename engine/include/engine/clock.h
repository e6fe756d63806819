// Local date and time: an injectable wall clock (cooldowns and once-a-day events read it), and the
// one text form timestamps are stored in: local "yyyy-MM-ddTHH:mm:ss", culture-free.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// The wall clock the game reads; tests and headless runs substitute a fake one.
class LocalClock {
public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~LocalClock() = default;
  /// The current moment.
  virtual TimePoint Now() const = 0;
};

/// The real system clock.
class SystemLocalClock final : public LocalClock {
public:
  TimePoint Now() const override;
};

/// A clock that only moves when told to.
class FakeLocalClock final : public LocalClock {
public:
  /// Starts at the given moment (the epoch by default).
  explicit FakeLocalClock(TimePoint start = {});
  TimePoint Now() const override;
  /// Jumps to a moment, forwards or back.
  void Set(TimePoint moment);
  /// Moves by a number of seconds (negative goes back).
  void Advance(double seconds);

private:
  TimePoint now;
};

/// A clock that follows a count of seconds from a fixed start: headless runs read the simulated
/// time through it, so that what the wall clock decides (cooldowns, once-a-day events) repeats.
class SimulatedLocalClock final : public LocalClock {
public:
  SimulatedLocalClock(TimePoint start, std::function<double()> seconds);
  TimePoint Now() const override;

private:
  TimePoint start;
  std::function<double()> seconds;
};

/// The moment a headless run's clock starts at: 2026-06-01T12:00:00Z.
LocalClock::TimePoint HeadlessClockStart();

/// Writes the moment in local time as "yyyy-MM-ddTHH:mm:ss", dropping the fraction of a second.
/// Returns "" if the moment cannot be expressed as a local date (far outside the calendar).
std::string FormatLocalTime(LocalClock::TimePoint moment);

/// Reads back exactly the form FormatLocalTime writes, as local time. Anything else (other
/// separators, missing digits, spaces, trailing text, a day that does not exist) gives nullopt.
/// A time that falls in a daylight-saving gap is moved on as the C library normalises it.
std::optional<LocalClock::TimePoint> ParseLocalTime(std::string_view text);

} // namespace eng
