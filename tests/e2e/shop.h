#pragma once
// One driver session on a save folder with the commands the end-to-end tests share; a test's own
// wrapper adds what only it needs on top.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "driver_process.h"
#include "state_json.h"

namespace e2e {

class Shop {
 public:
  /// An empty `save` starts without --save-dir; `flags` go to the game after the driver's own.
  explicit Shop(const std::string& save = "", std::vector<std::string> flags = {})
      : game_(save, std::move(flags)) {}

  DriverProcess& game() { return game_; }
  nlohmann::json Send(const nlohmann::json& cmd) { return game_.SendJson(cmd); }
  nlohmann::json State() { return Send({{"cmd", "state"}}); }
  void Step(double seconds) { Send({{"cmd", "step"}, {"seconds", seconds}}); }
  void Frames(int n) { Send({{"cmd", "frames"}, {"n", n}}); }
  nlohmann::json Teleport(double x, double z) {
    return Send({{"cmd", "teleport"}, {"x", x}, {"z", z}});
  }
  /// To a state position [x, y, z] (y ignored).
  nlohmann::json Teleport(const nlohmann::json& position) {
    return Teleport(X(position), Z(position));
  }
  nlohmann::json Tap(const std::string& object) {
    return Send({{"cmd", "tap"}, {"object", object}});
  }
  nlohmann::json Call(const std::string& type, const std::string& op) {
    return Send({{"cmd", "call"}, {"type", type}, {"op", op}});
  }
  nlohmann::json Inspect(const std::string& name) {
    return Send({{"cmd", "inspect"}, {"name", name}});
  }
  nlohmann::json Key(const std::string& key) { return Send({{"cmd", "key"}, {"key", key}}); }
  /// A joystick gesture (`dx`, `dy` in -100..100) held for `seconds`.
  nlohmann::json Walk(double dx, double dy, double seconds) {
    return Send({{"cmd", "walk"}, {"dx", dx}, {"dy", dy}, {"seconds", seconds}});
  }
  /// The saved values.
  nlohmann::json Prefs() { return Send({{"cmd", "prefs"}})["prefs"]; }

  /// Out of the loading screen (it resumes into store 1) into `scene`, then `settle` seconds more.
  void Open(const std::string& scene, double settle = 0.5) {
    Step(9.1);
    if (scene != "Game") Send({{"cmd", "load"}, {"scene", scene}});
    Step(settle);
  }
  /// Development money: +500 a press of M, one press a frame.
  void AddCoins(int presses) {
    for (int i = 0; i < presses; ++i) {
      Key("M");
      Step(0.05);
    }
  }
  /// Steps `slice` seconds at a time until `done(state)` holds or `seconds` have passed; the last state.
  template <class Pred>
  nlohmann::json WaitFor(double seconds, Pred done, double slice = 0.1) {
    nlohmann::json s = State();
    for (double t = 0; t < seconds && !done(s); t += slice) {
      Step(slice);
      s = State();
    }
    return s;
  }
  /// How many of `good` the shopkeeper carries.
  int Carried(const std::string& good) {
    const nlohmann::json s =
        State();  // kept: a loop over a temporary's member would read freed memory
    int n = 0;
    for (const auto& g : s["player"]["carry"]) n += g == good;
    return n;
  }
  /// Shows a tile that waits for earlier ones, as if they were bought; true if it was hidden.
  bool Reveal(const std::string& tile) { return Send({{"cmd", "reveal"}, {"tile", tile}})["ok"].get<bool>(); }
  /// Stands on an unlock point until it is paid and gone, then steps off the floor it opened;
  /// false if it is still there after its price. A point still hidden is shown first (Reveal).
  bool Pay(const std::string& point) {
    Reveal(point);
    const nlohmann::json p = Named(State()["unlockPoints"], point);
    if (p.is_null()) return false;
    Teleport(p["position"]);
    for (int i = 0; i <= p["remaining"].get<int>() / 5 + 10; i += 10) {
      Frames(10);
      if (Named(State()["unlockPoints"], point).is_null()) {
        Teleport(X(p["position"]) + 3, Z(p["position"]) - 3.5);
        Frames(2);
        return true;
      }
    }
    return false;
  }

 private:
  DriverProcess game_;
};

}  // namespace e2e
