// One spdlog logger with two sinks: coloured standard error for people, and a capture sink that
// hands each line to every live LogCapture.
#include "engine/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace eng {

namespace detail {

// Forwards lines to the live captures. The capture list has its own lock so a capture can be
// destroyed on one thread while another logs.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
  void Add(LogCapture* capture) {
    std::lock_guard lock(listMutex);
    captures.push_back(capture);
  }
  void Remove(LogCapture* capture) {
    std::lock_guard lock(listMutex);
    captures.erase(std::remove(captures.begin(), captures.end(), capture), captures.end());
  }

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                           : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                              : LogLevel::Info;
    const std::string_view text(msg.payload.data(), msg.payload.size());
    std::lock_guard lock(listMutex);
    for (LogCapture* capture : captures) capture->Record(level, text);
  }
  void flush_() override {}

private:
  std::mutex listMutex;
  std::vector<LogCapture*> captures;
};

} // namespace detail

namespace {

struct LogState {
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
  std::shared_ptr<detail::CaptureSink> capture;
  std::shared_ptr<spdlog::logger> logger;
};

// Never destroyed: lines written from static destructors at exit must still find a logger.
LogState& State() {
  static LogState* state = [] {
    auto* s = new LogState;
    s->console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    s->console->set_pattern("[%H:%M:%S.%e] [%l] %v");
    s->capture = std::make_shared<detail::CaptureSink>();
    s->logger = std::make_shared<spdlog::logger>(
        "shopgame", spdlog::sinks_init_list{s->console, s->capture});
    s->logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(s->logger);
    return s;
  }();
  return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
  case LogLevel::Warning: return spdlog::level::warn;
  case LogLevel::Error: return spdlog::level::err;
  case LogLevel::Info: break;
  }
  return spdlog::level::info;
}

} // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

namespace {
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
}  // namespace

std::string Log::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsControl(c)) {
      out.push_back(ch);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view text) {
  // Text from outside (a document's field, an address, a file name) may hold line breaks or
  // terminal escapes: escaped here, so one call is one line and prints nothing but text.
  std::string escaped;
  if (std::any_of(text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); })) {
    escaped = Escape(text);
    text = escaped;
  }
  // Passed as a plain string, never as a format: fixed lines may contain braces.
  State().logger->log(ToSpd(level), spdlog::string_view_t(text.data(), text.size()));
}

void Log::Install() { State(); }

void Log::SetConsoleEnabled(bool enabled) {
  State().console->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

LogCapture::LogCapture(std::size_t capacity) : capacity(std::max<std::size_t>(capacity, 1)) {
  State().capture->Add(this);
}

LogCapture::~LogCapture() { State().capture->Remove(this); }

std::vector<LogLine> LogCapture::TakeLines(std::size_t* droppedOut) {
  std::lock_guard lock(mutex);
  std::vector<LogLine> taken(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  lines.clear();
  if (droppedOut) *droppedOut = dropped;
  dropped = 0;
  return taken;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const LogLine& line) { return line.text == text; });
}

bool LogCapture::ContainsFragment(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex);
  return std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) {
    return line.level == level && line.text.find(fragment) != std::string::npos;
  });
}

void LogCapture::Record(LogLevel level, std::string_view text) {
  std::string kept(text.substr(0, kMaxLineBytes));
  if (text.size() > kMaxLineBytes) kept += "...";
  std::lock_guard lock(mutex);
  if (lines.size() >= capacity) {
    lines.pop_front();
    ++dropped;
  }
  lines.push_back(LogLine{level, std::move(kept)});
}

} // namespace eng
