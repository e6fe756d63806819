#include "autopilot/input_log.h"

#include <cstdint>
#include <cstdio>

namespace app {

using nlohmann::json;

bool InputLog::Open(const std::filesystem::path& file, unsigned seed, const std::string& mode, std::string* error) {
  out_.open(file, std::ios::binary | std::ios::trunc);
  if (!out_) {
    *error = "cannot write the recording " + file.string();
    return false;
  }
  Write({{"replay", 1}, {"seed", seed}, {"mode", mode}});
  return true;
}

void InputLog::Pointer(eng::Engine& engine, const char* action, glm::vec2 p) {
  eng::Input& in = engine.input();
  if (action[0] == 'd') in.PointerDown(p);
  else if (action[0] == 'm') in.PointerMove(p);
  else in.PointerUp(p);
  if (Recording()) Write({{"f", engine.time().frameCount}, {"pointer", action}, {"x", p.x}, {"y", p.y}});
}

void InputLog::Key(eng::Engine& engine, char key) {
  engine.input().PressKey(key);
  if (Recording()) Write({{"f", engine.time().frameCount}, {"key", std::string(1, key)}});
}

void InputLog::Command(eng::Engine& engine, const json& command) {
  if (!Recording()) return;
  Write({{"f", engine.time().frameCount}, {"cmd", command}});
  out_.flush();  // a driver session that is killed keeps every command it ran
}

void InputLog::Finish(eng::Engine& engine, const std::string& digest) {
  if (!Recording()) return;
  Write({{"end", engine.time().frameCount}, {"digest", digest}});
  out_.close();
}

void InputLog::Write(const json& line) {
  out_ << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

std::string DigestOf(const json& state) {
  // The daily spin's cooldown runs on the wall clock, not the simulation: a run and its replay
  // claim the same prize at the same frame but a few seconds of real time apart.
  json kept = state;
  if (kept.contains("spin") && kept["spin"].is_object())
    for (const char* wall : {"timeToFree", "lastClaim", "timerText"}) kept["spin"].erase(wall);
  const std::string text = kept.dump(-1, ' ', false, json::error_handler_t::replace);
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace app
