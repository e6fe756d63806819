#pragma once
// Every input a run feeds the game, with the frame it went in at: pointer presses, moves and
// releases, keys, and driver commands. With a file open each one is written as a JSON line, so the
// run can be played back frame for frame (see replay.h). Without a file it only forwards.
#include <engine/engine.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace app {

class InputLog {
 public:
  /// Opens `file` for writing; false with a message when it cannot be created.
  bool Open(const std::filesystem::path& file, unsigned seed, const std::string& mode, std::string* error);
  bool Recording() const { return out_.is_open(); }

  void PointerDown(eng::Engine& engine, glm::vec2 p) { Pointer(engine, "down", p); }
  void PointerMove(eng::Engine& engine, glm::vec2 p) { Pointer(engine, "move", p); }
  void PointerUp(eng::Engine& engine, glm::vec2 p) { Pointer(engine, "up", p); }
  void Key(eng::Engine& engine, char key);
  /// A driver command line, run before the frame it is written with.
  void Command(eng::Engine& engine, const nlohmann::json& command);
  /// The last line: the frame the run ended at and the digest of its state.
  void Finish(eng::Engine& engine, const std::string& digest);

 private:
  void Pointer(eng::Engine& engine, const char* action, glm::vec2 p);
  void Write(const nlohmann::json& line);
  std::ofstream out_;
};

/// A short digest (64-bit FNV-1a, hex) of a state answer, for checking that two runs match
/// (the daily spin's wall-clock fields left out).
std::string DigestOf(const nlohmann::json& state);

}  // namespace app
