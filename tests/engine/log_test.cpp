/*
 * Logs lines through eng::Log and checks what LogCapture objects keep and which stream the console
 * output goes to. A line reaches the captures alive at that moment and, while the console is
 * enabled, standard error. TakeLines hands over a capture's lines and empties that capture alone.
 * The console switch is shared by the whole process, so each test that turns it off turns it on
 * again.
 */
#include "engine/log.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <thread>

namespace {

using eng::LogLevel;

TEST(Log, CaptureRecordsLevelAndTextUntilTaken) {
  eng::LogCapture capture;
  eng::Log::Info("Shop opened");
  eng::Log::Warning("Unbalanced {braces} stay as written");
  // 2.25 is exact in binary, so one decimal is a tie that rounds to the even digit: 2.2, not 2.3.
  eng::Log::Error("Customer {} left after {:.1f} s", 7, 2.25);

  EXPECT_TRUE(capture.Contains("Shop opened"));
  EXPECT_TRUE(capture.ContainsFragment(LogLevel::Error, "left after 2.2"));
  EXPECT_FALSE(capture.ContainsFragment(LogLevel::Info, "left after"));

  const auto lines = capture.TakeLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[1].text, "Unbalanced {braces} stay as written");
  EXPECT_EQ(lines[2].level, LogLevel::Error);
  EXPECT_EQ(lines[2].text, "Customer 7 left after 2.2 s");

  EXPECT_TRUE(capture.TakeLines().empty()); // a take forgets what it returned
  eng::Log::Info("later");
  EXPECT_EQ(capture.TakeLines().size(), 1u);
}

TEST(Log, EachCaptureSeesLinesFromItsCreationOn) {
  // The optional lets the test destroy this capture midway with reset, and in_place builds it
  // without a copy or move.
  std::optional<eng::LogCapture> outer(std::in_place);
  eng::Log::Info("before inner");
  {
    eng::LogCapture inner;
    eng::Log::Info("both");
    const auto innerLines = inner.TakeLines();
    ASSERT_EQ(innerLines.size(), 1u);
    EXPECT_EQ(innerLines[0].text, "both");
  }
  eng::Log::Info("after inner"); // must not touch the destroyed capture
  // All three lines are here, "both" included, although the inner capture already took its own
  // copy.
  EXPECT_EQ(outer->TakeLines().size(), 3u);
  outer.reset();
  eng::Log::Info("nobody listening");
}

TEST(Log, NothingReachesStandardOutput) {
  // Standard output carries the driver's JSON lines; the log belongs on standard error.
  eng::Log::Install();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  eng::Log::Warning("to stderr only");
  spdlog::info("direct spdlog call"); // spdlog's own default would print to stdout
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("to stderr only"), std::string::npos);
  EXPECT_NE(err.find("direct spdlog call"), std::string::npos);
}

TEST(Log, ConsoleCanBeSilencedWhileCapturesStillRecord) {
  eng::LogCapture capture;
  eng::Log::SetConsoleEnabled(false);
  testing::internal::CaptureStderr();
  eng::Log::Info("quiet line");
  const std::string err = testing::internal::GetCapturedStderr();
  // Restored before the checks, so a failing one cannot leave the console off for later tests.
  eng::Log::SetConsoleEnabled(true);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(capture.Contains("quiet line"));
}

TEST(Log, LinesFromManyThreadsAllArrive) {
  eng::LogCapture capture;
  eng::Log::SetConsoleEnabled(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) eng::Log::Info("thread {} line {}", t, i);
    });
  // All writers must finish before the lines are taken, or the count could fall short of 4 x 200 =
  // 800.
  for (auto& thread : threads) thread.join();
  eng::Log::SetConsoleEnabled(true);
  EXPECT_EQ(capture.TakeLines().size(), 800u);
}

TEST(Log, ACaptureIsARingThatCountsTheLinesItDropped) {
  eng::LogCapture capture(3);
  eng::Log::SetConsoleEnabled(false);
  for (int i = 1; i <= 5; ++i) eng::Log::Info("line {}", i);
  eng::Log::Info(std::string(eng::LogCapture::kMaxLineBytes + 100, 'x'));
  eng::Log::SetConsoleEnabled(true);
  // A value the ring cannot produce here, so the check proves that TakeLines wrote the count.
  std::size_t dropped = 99;
  auto lines = capture.TakeLines(&dropped);
  EXPECT_EQ(dropped, 3u) << "lines 1 to 3 went, the newest stay";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "line 4");
  EXPECT_EQ(lines[1].text, "line 5");
  // The cut text is three bytes longer than the limit itself.
  EXPECT_EQ(lines[2].text.size(), eng::LogCapture::kMaxLineBytes + 3) << "a long line is cut";
  eng::Log::Info("after the take");
  lines = capture.TakeLines(&dropped);
  EXPECT_EQ(dropped, 0u) << "the count starts again at each take";
  EXPECT_EQ(lines.size(), 1u);
}

} // namespace
