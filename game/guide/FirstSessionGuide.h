#pragma once
// The first session's guide: five steps that teach one round of the loop (pick up goods at a
// production point, stock the shelf, serve at the desk, collect the money, buy a tile). Each step
// waits for its own event in the running store, names a target and a short hint, and offers a
// walking path there along the floor that keeps clear of every unlock tile it does not target
// (stepping on one spends coins). The step is saved at once, so a restart resumes it; the guide
// ends for good once a tile is bought after money from a sale was collected.
//
// It watches the store and never changes it; the front end draws what View() says.
#include <engine/engine.h>
#include <engine/nav/nav_world.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

enum class GuideStep : int { PickUp = 1, Stock = 2, Serve = 3, Collect = 4, BuyTile = 5, Finished = 6 };

/// Short name of a step ("pickUp", ..., "finished"), as the driver reports it.
const char* GuideStepName(GuideStep step);
/// The hint the player reads for a step.
const char* GuideStepHint(GuideStep step);

/// What the guide shows this frame.
struct GuideView {
  bool active = false;            ///< false once finished, or with no store running
  GuideStep step = GuideStep::PickUp;
  std::string hint;
  std::string targetName;         ///< the object the step points at ("" when none is open)
  bool hasTarget = false;
  glm::vec3 target{0.0f};
  bool targetIsTile = false;      ///< the target is the unlock tile the step means to buy
  /// From the shopkeeper to the target; clear of every untargeted unlock tile when
  /// `avoidsTiles` (false only when the floor left no way round them).
  std::vector<glm::vec3> path;
  bool avoidsTiles = false;
};

class FirstSessionGuide : public eng::EngineSystem {
 public:
  FirstSessionGuide();
  ~FirstSessionGuide() override;

  void AfterSceneLoad(eng::Engine& engine) override;
  void BeforeSceneUnload(eng::Engine& engine) override;
  void FrameStep(eng::Engine& engine) override;

  const GuideView& View() const { return view_; }
  /// Coins from sales collected this run while the guide was on (money the M key, rewards or
  /// the spin bring never counts).
  int EarnedThisRun() const { return earned_; }

  /// The guide of an engine, or nullptr when it runs without one.
  static FirstSessionGuide* Of(eng::Engine& engine);

  /// Its own walking surface (the store's with the untargeted tiles solid), null before its
  /// first path; stored beside the scene's as `<scene>.guide.nav` by store_navmeshes.
  const eng::nav::NavWorld* Surface() const { return floor_.get(); }
  /// Tile columns of that surface baked when it was last built (the rest were stored).
  int SurfaceTilesBaked() const { return floorTilesBaked_; }

 private:
  struct Watch;  // what the store looked like last frame
  GuideStep LoadStep(eng::Engine& engine);
  void SaveStep(eng::Engine& engine, GuideStep step);
  void Advance(eng::Engine& engine, const Watch& now);
  void Aim(eng::Engine& engine, const Watch& now);
  void PlanPath(eng::Engine& engine, const Watch& now);

  GuideView view_;
  GuideStep step_ = GuideStep::PickUp;
  bool loaded_ = false;
  int earned_ = 0;
  std::unique_ptr<Watch> last_;
  std::unique_ptr<Watch> spare_;  // the one before last_, filled again next frame (no allocation)
  // The components the steps read, found by one scan of the scene and kept until its object
  // list changes, so a frame walks a few references instead of every object.
  struct Found;
  std::unique_ptr<Found> found_;
  Found& Candidates(eng::Engine& engine);
  // A private walking surface with the untargeted tiles as solid boxes, rebuilt when the
  // store's own surface or the set of tiles changes.
  std::unique_ptr<eng::nav::NavWorld> floor_;
  // What floor_ was built for: the bake, the store's surface revision and the tiles in it.
  std::uint64_t floorBake_ = 0, floorSurface_ = 0;
  std::vector<int> floorTiles_, tilesNow_;
  bool floorBuilt_ = false;
  int floorTilesBaked_ = 0;
  // The stored surface of a first session in this scene (every tile still there), read once.
  std::vector<std::uint8_t> storedFloor_;
  bool storedFloorRead_ = false;
  glm::vec3 plannedFrom_{1e30f};
  glm::vec3 plannedTo_{1e30f};
};

}  // namespace game
