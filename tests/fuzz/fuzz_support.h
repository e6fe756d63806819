#pragma once
// Shared by the fuzz targets: a scratch folder of their own, removed at exit, a quiet log, one
// headless game for a session, and the filter that leaves slow commands out.
#include <engine/json_read.h>
#include <engine/log.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "runtime/game_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

/// A fresh folder under the temporary folder, removed when the fuzzer exits.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "shopgame-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) std::abort();
}

/// One headless game (progress in memory) kept for the fuzzer's whole session.
inline app::GameRuntime& TheRuntime() {
  static std::unique_ptr<app::GameRuntime> runtime = [] {
    app::Options options;
    options.headless = true;
    std::string error;
    auto made = app::GameRuntime::Create(options, &error);
    if (!made) {
      eng::Log::SetConsoleEnabled(true);
      eng::Log::Error("fuzz set-up: " + error);
      std::abort();
    }
    return made;
  }();
  return *runtime;
}

/// Commands that run a long stretch of simulated time are slow, not interesting: a line asking
/// for more than a few seconds (directly, in a recorded "cmd", or as a recording's frame) is
/// left out, unless it asks for so much that it must be refused.
inline bool TooSlow(const std::string& line) {
  nlohmann::json cmd;
  std::string error;
  if (!eng::ParseJson(line, cmd, &error) || !cmd.is_object()) return false;
  auto between = [](const nlohmann::json& j, const char* key, double low, double high) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    return v > low && v <= high;
  };
  auto slow = [&](const nlohmann::json& j) { return between(j, "n", 300, 1e6) || between(j, "seconds", 5, 2e4); };
  if (slow(cmd) || between(cmd, "f", 600, 1e9) || between(cmd, "end", 600, 1e9)) return true;
  auto nested = cmd.find("cmd");
  return nested != cmd.end() && nested->is_object() && slow(*nested);
}

/// The text with its slow lines left out (every other line as it was, each ended by "\n").
inline std::string WithoutSlowLines(const std::string& text) {
  std::istringstream all(text);
  std::string kept, line;
  while (std::getline(all, line))
    if (!TooSlow(line)) kept += line + '\n';
  return kept;
}

}  // namespace fuzz
