#pragma once
// The driver protocol: one JSON command per line in, one JSON answer per line out, so that a
// script (or a test) can play the game headless. Every answer is {"ok":true,...} or
// {"ok":false,"error":"..."}; a bad line gets an error answer and the game carries on.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <string>

#include "runtime/game_runtime.h"

namespace app {

/// The key a driver command or a recording may press, by its README name ("P", "R", "M",
/// "space"); 0 for any other.
char DriverKey(const std::string& name);

class Driver {
 public:
  explicit Driver(GameRuntime& runtime) : rt_(runtime) {}
  /// Answers one command line; sets `quit` on {"cmd":"quit"}.
  nlohmann::json Handle(const std::string& line, bool& quit);
  /// Reads commands until quit or end of input.
  void Run(std::istream& in, std::ostream& out);

  /// The "state" answer; later subsystems add their own fields through StateExtension.
  nlohmann::json State();
  using StateExtension = std::function<void(eng::Engine&, nlohmann::json&)>;
  static void AddStateExtension(StateExtension extension);
  /// Called with every command that may change the game (not state, step and the other reads)
  /// before it runs: a recording keeps them with their frame.
  void OnCommand(std::function<void(const nlohmann::json&)> hook) { onCommand_ = std::move(hook); }

 private:
  nlohmann::json Step(long frames);
  nlohmann::json Tap(const std::string& name);
  nlohmann::json Walk(glm::vec2 drag, double seconds);
  nlohmann::json Teleport(float x, float z);
  nlohmann::json Call(const nlohmann::json& cmd);
  nlohmann::json Inspect(const std::string& name);
  nlohmann::json Prefs();
  nlohmann::json Log();
  nlohmann::json List();

  GameRuntime& rt_;
  std::function<void(const nlohmann::json&)> onCommand_;
};

}  // namespace app
