#pragma once
// Keeps a tile (an unlock point, a hiring desk) hidden until the unlock tiles it waits for are
// bought, so a fresh store shows the next one or two things to buy rather than every price at
// once. Decided at start from the saved keys alone, so a restart shows the same tiles; a tile
// whose last condition is met during play appears with a pop and draws the view to it.
//
// The rules stand on an object of their own (one component per hidden tile), so the tiles'
// scene entries stay as they are. A tile that holds progress of its own (part paid, bought, or
// its `shownByKey` saved) always shows, so a save from before a tile waited for anything keeps
// what its player had.
#include <engine/engine.h>
#include <engine/registry.h>
#include <engine/scene_tree.h>

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace game {

class RevealAfter : public eng::Component {
 public:
  eng::Ref<eng::GameObject> tile;                 ///< the tile kept hidden
  std::vector<eng::Ref<eng::GameObject>> after;  ///< unlock tiles bought before it shows
  std::string shownByKey;  ///< optional saved key that shows the tile whatever `after` says

  /// The tile may show: every tile of `after` is bought, or it holds progress of its own.
  bool Ready() const;
  /// The tile waits, hidden.
  bool Hiding() const;
  /// The saved keys that mark the tiles of `after` bought (read when the rule wakes).
  const std::vector<std::string>& BoughtKeys() const { return boughtKeys_; }

  void Awake() override;
  /// Shows the tile once it is ready.
  void Update() override;

 private:
  bool OwnProgress() const;
  std::vector<std::string> boughtKeys_;
};

/// Where the view should look after a tile appeared, for a short while.
struct TileAttention {
  static constexpr double kSeconds = 2.5;  ///< how long the view keeps the new tile in frame
  std::string name;
  glm::vec3 at{0.0f};
  double since = -1e9;  ///< scaled time it appeared
};
/// The newest tile that appeared within TileAttention::kSeconds, if any.
bool RecentlyRevealed(eng::Engine& engine, TileAttention* out);

/// The saved key that marks an unlock tile bought ("<srNo>Unlocked"), or "" when `go` holds no
/// unlock point.
std::string BoughtKeyOf(const eng::GameObject& go);
/// The serial number of the unlock point on `go`; false when there is none.
bool UnlockSerialOf(const eng::GameObject& go, int* srNo);

/// Scene check over the reveal order: every rule names its tile, one rule a tile, the tile starts
/// active in the file (the rule decides), every condition names an unlock tile other than the
/// tile itself, and buying every tile as it shows, from a fresh save, reaches every tile (no tile
/// waits for one that comes after it).
bool CheckRevealOrder(eng::Engine& engine, const eng::SceneTree& scene, std::string* error);

void RegisterRevealAfter(eng::ComponentRegistry& registry);

}  // namespace game
