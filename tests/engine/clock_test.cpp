#include "engine/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace std::chrono_literals;

// The moment a local wall-clock reading names, through the C library directly.
std::chrono::system_clock::time_point Local(int year, int month, int day, int h, int m, int s) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(LocalTime, WritesLocalWallClockWithoutFraction) {
  const auto moment = Local(2024, 12, 23, 18, 18, 5) + 999ms;
  EXPECT_EQ(eng::FormatLocalTime(moment), "2024-12-23T18:18:05");
  EXPECT_EQ(eng::FormatLocalTime(Local(2024, 2, 29, 0, 0, 0)), "2024-02-29T00:00:00");
}

TEST(LocalTime, ReadsBackWhatItWrites) {
  const auto now = eng::SystemLocalClock().Now();
  const auto back = eng::ParseLocalTime(eng::FormatLocalTime(now));
  ASSERT_TRUE(back.has_value());
  // Whole seconds are stored: a restored moment is up to one second earlier.
  EXPECT_LE(*back, now);
  EXPECT_GT(*back, now - 1s);
  EXPECT_EQ(eng::ParseLocalTime("2024-12-23T18:18:05"), Local(2024, 12, 23, 18, 18, 5));
}

TEST(LocalTime, RejectsAnythingButTheExactForm) {
  const char* bad[] = {
      "",
      "2024-12-23",
      "2024-12-23 18:18:05",  // space instead of T
      "2024-12-23T18:18:05Z", // trailing text
      "2024-12-23T18:18:5",   // missing digit
      " 2024-12-23T18:18:05",
      "2024-1-023T18:18:05",
      "+024-12-23T18:18:05",
      "2024-13-01T00:00:00",
      "2024-00-10T00:00:00",
      "2023-02-29T00:00:00", // not a leap year
      "2024-04-31T00:00:00",
      "2024-12-23T24:00:00",
      "2024-12-23T23:60:00",
      "2024-12-23T23:59:60",
      "12/23/2024 6:18:05 PM", // culture-formatted text from elsewhere
      "0000-01-01T00:00:00",
  };
  for (const char* text : bad) EXPECT_FALSE(eng::ParseLocalTime(text).has_value()) << text;
}

TEST(FakeLocalClock, MovesOnlyWhenTold) {
  const auto start = Local(2024, 1, 1, 12, 0, 0);
  eng::FakeLocalClock clock(start);
  EXPECT_EQ(clock.Now(), start);
  clock.Advance(90.5);
  EXPECT_EQ(clock.Now(), start + 90500ms);
  clock.Advance(-0.5);
  EXPECT_EQ(eng::FormatLocalTime(clock.Now()), "2024-01-01T12:01:30");
  clock.Set(start);
  EXPECT_EQ(clock.Now(), start);
}

} // namespace
