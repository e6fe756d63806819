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

/// One of the running store's upgrade lines (the upgrade menu's capacity or speed step).
/// Six steps a line, paid or by ad; paying all six prices fills it too.
struct UpgradeLine {
  static constexpr int kSteps = 6;
  int level = kSteps;
  int nextPrice = -1;  ///< -1 once full (or the menu is not in the scene)
  bool full = true;    ///< the price list is used up
  bool Done() const { return full || level >= kSteps; }
};

/// A cosmetic of the customise panel not owned yet: its button and price.
struct Cosmetic {
  std::string button;  ///< "Outfit2Button", "Hat1Button"
  bool hat = false;
  int price = 0;
};

/// A full-screen ad on screen.
struct AdShowing {
  std::string format;  ///< "interstitial", "appOpen", "rewarded"
  double watched = 0;
  bool rewardEarned = false;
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
  std::vector<UnlockPoint> points;  ///< the ones showing (a hidden tile cannot be stood on)
  std::vector<HiringDesk> hiring;   ///< the ones showing
  int hiddenTiles = 0;              ///< unlock points and hiring desks still waiting for earlier tiles
  std::vector<glm::vec3> trashBins;
  std::vector<StoreEntry> stores;  ///< the store menu's paid stores, in menu order
  bool menuOpen = false;
  bool settingsOpen = false;
  // Upgrades, ads, the spin and cosmetics.
  UpgradeLine capacityUp, speedUp;  ///< the running store's
  std::vector<std::string> panels;  ///< HUD panels open now
  bool rewardedReady = false;       ///< the test network holds a rewarded ad
  int rewardsPaid = 0;              ///< rewarded ads that paid so far
  int interstitialsShown = 0, appOpensShown = 0;  ///< full-screen ads the network has shown so far
  int outfitsOwned = 0, hatsOwned = 0;
  std::optional<AdShowing> ad;      ///< a full-screen ad on screen
  bool doubleMoneyOffered = false, doubleMoneyRunning = false, speedBoostRunning = false;
  std::vector<glm::vec3> offers;    ///< floor offers showing (the briefcase, the speed shoes)
  bool spinFree = false, spinning = false, spinClaimable = false;
  std::string spinClaimed;          ///< when the last prize was claimed (UTC text), or empty
  std::vector<Cosmetic> cosmetics;  ///< outfits and hats still to buy
  std::vector<std::string> visibleButtons;  ///< HUD buttons of the feature panels showing now

  bool PanelOpen(const std::string& name) const;
  bool Shows(const std::string& button) const;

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
