#pragma once
// What the autopilot sees of the running store: the driver's state answer read into plain structs,
// plus the few things a player sees on screen that the state leaves out (the trash bin, which
// stores are bought). Rebuilt at every decision.
#include <engine/engine.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace app::autopilot {

/// Distance over the floor, height left out.
inline float Flat(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

struct Shelf {
  std::string name, food;
  int count = 0, capacity = 0;
  glm::vec3 position{0}, stand{0};  ///< stand: the floor spot inside its volume
  int Room() const { return capacity - count; }
};

struct Spawner {
  std::string name, food;
  glm::vec3 position{0};
  bool waiting = false;
};

struct Desk {
  std::string name;
  int queue = 0, pile = 0;
  bool serving = false;  ///< a customer is at the counter
  bool staffed = false;  ///< a cashier serves it
  glm::vec3 stand{0};    ///< where a server stands (in the volume that also collects the pile)
};

struct UnlockPoint {
  std::string name, unlocks;
  int srNo = 0, price = 0, remaining = 0;
  glm::vec3 position{0};
};

struct HiringDesk {
  std::string name;
  int srNo = 0;
  glm::vec3 position{0};
  bool hired = false, open = false, capacityFull = false, speedFull = false;
  int hirePrice = 0, capacityPrice = 0, speedPrice = 0;
  bool hireEnabled = false, capacityEnabled = false, speedEnabled = false;
};

/// A store of the store menu: its scene, price, menu button and whether it is bought.
struct StoreEntry {
  std::string scene, button;
  int price = 0;
  bool bought = false;
};

struct World {
  std::string scene;
  double time = 0;
  int money = 0;
  glm::vec3 player{0};
  std::vector<std::string> carry;
  int capacity = 0;
  std::vector<Shelf> shelves;  ///< active ones only
  std::vector<Spawner> spawners;
  std::vector<Desk> desks;
  std::vector<UnlockPoint> points;
  std::vector<HiringDesk> hiring;
  std::vector<glm::vec3> trashBins;
  std::vector<StoreEntry> stores;  ///< the store menu's paid stores, in menu order
  bool menuOpen = false;
  bool settingsOpen = false;

  bool InStore() const { return scene == "Game" || scene == "Store_2" || scene == "Store_3"; }
  int Carried(const std::string& food) const;
  /// Room on the active shelves that take `food`.
  int RoomFor(const std::string& food) const;
};

/// Reads the state answer (and the scene for what the answer leaves out).
World ReadWorld(eng::Engine& engine, const nlohmann::json& state);

/// Store numbers as the report names them: "Game" is 1, "Store_2" 2, "Store_3" 3, else 0.
int StoreNumber(const std::string& scene);

}  // namespace app::autopilot
