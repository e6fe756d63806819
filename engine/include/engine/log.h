// The engine's log: one process-wide logger over spdlog.
//
// Console output goes to standard error only: standard output belongs to the JSON driver
// protocol, so nothing written here may ever reach it. A LogCapture records every line with its
// level, for tests and for the debug driver that reports the game's log lines.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

namespace detail {
class CaptureSink;
}

/// Severity of one log line.
enum class LogLevel { Info, Warning, Error };

/// One line as it was written, without time stamp or level prefix.
struct LogLine {
  LogLevel level;   ///< severity the line was written with
  std::string text; ///< the message text
};

/// Process-wide log; safe to call from any thread.
class Log {
public:
  /// Writes a fixed text line; braces in it are printed as they are.
  static void Info(std::string_view text);
  /// Writes a fixed text warning line.
  static void Warning(std::string_view text);
  /// Writes a fixed text error line.
  static void Error(std::string_view text);

  /// Writes a line formatted with fmt ("{}" placeholders).
  template <typename... Args>
    requires(sizeof...(Args) > 0)
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  /// Writes a warning formatted with fmt.
  template <typename... Args>
    requires(sizeof...(Args) > 0)
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
  }
  /// Writes an error formatted with fmt.
  template <typename... Args>
    requires(sizeof...(Args) > 0)
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  /// Writes one line at the given level; control characters in it (line breaks, ESC...) are
  /// written escaped ("\n", "\x1b"), so no text can forge a line or drive the terminal.
  static void Write(LogLevel level, std::string_view text);
  /// The text as Write puts it in the log.
  static std::string Escape(std::string_view text);

  /// Creates the logger now and makes it spdlog's default, so that direct spdlog calls elsewhere
  /// also go to standard error instead of spdlog's standard-output default. Called lazily by
  /// every write; the program calls it first thing so nothing slips through before.
  static void Install();

  /// Turns the standard error output on or off; captures keep receiving every line.
  static void SetConsoleEnabled(bool enabled);
};

/// Records the lines written while it exists (RAII). Several may be alive at once; each sees
/// the lines written since it was created. It is a ring: past `capacity` lines not yet taken, the
/// oldest is dropped (and counted), so a capture nobody empties stays the same size.
class LogCapture {
public:
  static constexpr std::size_t kDefaultCapacity = 2000;
  /// Longer lines are cut to this many bytes (with "..." at the end).
  static constexpr std::size_t kMaxLineBytes = 4096;

  explicit LogCapture(std::size_t capacity = kDefaultCapacity);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// Returns the lines recorded since the last take (or since creation) and forgets them;
  /// `dropped`, if given, gets how many lines the ring lost since the last take.
  std::vector<LogLine> TakeLines(std::size_t* dropped = nullptr);
  /// True if a line not yet taken has exactly this text.
  bool Contains(std::string_view text) const;
  /// True if a line not yet taken has this level and contains this fragment.
  bool ContainsFragment(LogLevel level, std::string_view fragment) const;

private:
  friend class detail::CaptureSink;
  void Record(LogLevel level, std::string_view text);

  mutable std::mutex mutex;
  std::size_t capacity;
  std::size_t dropped = 0;
  std::deque<LogLine> lines;
};

} // namespace eng
