#include "guide/FirstSessionGuide.h"

#include <engine/log.h>
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/prefs.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/GameManager.h"
#include "core/SavedKeys.h"
#include "core/Sections.h"
#include "customers/CustomerFamily.h"
#include "customers/Store_1/Customers_Store1.h"
#include "customers/Store_Part2/Customers_Part2.h"
#include "customers/Store_3/Customers_Part3.h"
#include "expansion/BuyPointFamily.h"
#include "player/CarrierFamily.h"
#include "movement/PlayerController.h"
#include "player/Shopkeeper.h"
#include "production/FoodFamily.h"
#include "production/Store_1/Production_Store1.h"
#include "production/Store_2/Production_Part2.h"
#include "production/Store_3/Production_Part3.h"

namespace game {

namespace {

// Kept between the shopkeeper's body and an unlock tile's volume on top of the surface's own
// clearance, so walking the path never grazes a tile.
constexpr float kTileMargin = 0.3f;
// The path is planned again once the shopkeeper or the target moved this far.
constexpr float kReplanDistance = 0.3f;

template <class F>
void ForEachSection(F&& f) {
  f(static_cast<Section1*>(nullptr));
  f(static_cast<Section2A*>(nullptr));
  f(static_cast<Section2B*>(nullptr));
  f(static_cast<Section3*>(nullptr));
}

glm::vec3 PointOf(const eng::GameObject* go) { return go ? go->transform().Position() : glm::vec3(0.0f); }

float YawDegrees(const eng::Transform& t) {
  const glm::vec3 f = t.Rotation() * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

float FlatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

const char* GuideStepName(GuideStep step) {
  switch (step) {
    case GuideStep::PickUp: return "pickUp";
    case GuideStep::Stock: return "stock";
    case GuideStep::Serve: return "serve";
    case GuideStep::Collect: return "collect";
    case GuideStep::BuyTile: return "buyTile";
    case GuideStep::Finished: return "finished";
  }
  return "finished";
}

const char* GuideStepHint(GuideStep step) {
  switch (step) {
    case GuideStep::PickUp: return "Stand on the pad to pick up goods";
    case GuideStep::Stock: return "Bring them to the shelf";
    case GuideStep::Serve: return "Serve the customer at the desk";
    case GuideStep::Collect: return "Collect your money at the desk";
    case GuideStep::BuyTile: return "Stand on a tile to buy it";
    case GuideStep::Finished: return "";
  }
  return "";
}

/// One frame's look at the running store: only what the steps need.
struct FirstSessionGuide::Watch {
  struct Tile {
    int srNo = 0;
    std::string name;
    glm::vec3 position{0.0f};
    eng::nav::NavBox box;  // the tile's volume, grown by the margin
    int remaining = 0;
  };
  struct Place {
    std::string name;
    glm::vec3 at{0.0f};
    void Set(const std::string& n, glm::vec3 p) {
      name = n;  // into the room it has
      at = p;
    }
  };
  bool store = false;
  glm::vec3 me{0.0f};
  int money = 0;
  int carried = 0;
  std::string carriedGood;
  int stocked = 0;   // items on every customers' shelf
  int notes = 0;     // money notes waiting on every desk
  std::vector<Tile> tiles;
  // Targets: the point feeding the emptiest shelf, the shelf for the carried good, the serving
  // spot of the desk with money (else one with a customer waiting, else the first).
  bool hasPoint = false, hasShelf = false, hasDesk = false, deskHasMoney = false, customerWaits = false;
  bool shelfEmpty = false;  // a customers' shelf holds nothing
  Place point, shelf, desk;

  // Back to a fresh look; the tiles list and the strings keep their room.
  void Reset() {
    store = false;
    me = glm::vec3(0.0f);
    money = carried = stocked = notes = 0;
    carriedGood.clear();
    hasPoint = hasShelf = hasDesk = deskHasMoney = customerWaits = shelfEmpty = false;
    point.name.clear();
    shelf.name.clear();
    desk.name.clear();
    point.at = shelf.at = desk.at = glm::vec3(0.0f);
  }
};

struct FirstSessionGuide::Found {
  std::size_t objectCount = 0;
  const eng::GameObject* newest = nullptr;
  eng::Ref<eng::Component> keeper, ledger;
  struct Entry {
    eng::Ref<eng::Component> component;
    int section = -1;  ///< which of ForEachSection's sections its family belongs to, if any
  };
  std::vector<Entry> shelves, desks, tiles;
  // This frame's live members of each family with their section; kept for their capacity.
  std::vector<std::pair<const eng::Component*, int>> liveShelves, liveDesks, liveTiles;
};

FirstSessionGuide::Found& FirstSessionGuide::Candidates(eng::Engine& engine) {
  const std::vector<eng::GameObject*>& objects = engine.Objects();
  const eng::GameObject* newest = objects.empty() ? nullptr : objects.back();
  if (found_ && found_->objectCount == objects.size() && found_->newest == newest) return *found_;
  // Casting only the families the steps read (by their type names); inactive ones too, since a
  // tile or shelf may open later.
  found_ = std::make_unique<Found>();
  found_->objectCount = objects.size();
  found_->newest = newest;
  for (eng::GameObject* go : objects)
    for (const auto& c : go->Components()) {
      const std::string& type = c->TypeName();
      if (type.starts_with("FoodPlaceManager")) found_->shelves.push_back({eng::Ref<eng::Component>(c.get())});
      else if (type.starts_with("BillingDesk")) found_->desks.push_back({eng::Ref<eng::Component>(c.get())});
      else if (type.starts_with("BuyPoint")) found_->tiles.push_back({eng::Ref<eng::Component>(c.get())});
      else if (!found_->ledger && type == "GameManager") found_->ledger = eng::Ref<eng::Component>(c.get());
      else if (!found_->keeper && type.starts_with("PlayerController") && go->ActiveInHierarchy())
        found_->keeper = eng::Ref<eng::Component>(c.get());
    }
  // Each family's section, cast once here so a frame needs no cast.
  int index = 0;
  ForEachSection([&](auto* section) {
    using S = std::remove_pointer_t<decltype(section)>;
    const int me = index++;
    for (Found::Entry& e : found_->shelves)
      if (e.section < 0 && dynamic_cast<const typename S::ShelfT*>(e.component.get())) e.section = me;
    for (Found::Entry& e : found_->desks)
      if (e.section < 0 && dynamic_cast<const typename S::DeskT*>(e.component.get())) e.section = me;
    for (Found::Entry& e : found_->tiles)
      if (e.section < 0 && dynamic_cast<const BuyPointT<S>*>(e.component.get())) e.section = me;
  });
  return *found_;
}

FirstSessionGuide::FirstSessionGuide() = default;
FirstSessionGuide::~FirstSessionGuide() = default;

FirstSessionGuide* FirstSessionGuide::Of(eng::Engine& engine) { return engine.GetSystem<FirstSessionGuide>(); }

void FirstSessionGuide::AfterSceneLoad(eng::Engine&) {
  last_.reset();
  found_.reset();
  floor_.reset();
  floorBuilt_ = false;
  storedFloorRead_ = false;
  storedFloor_.clear();
  plannedFrom_ = plannedTo_ = glm::vec3(1e30f);
}

void FirstSessionGuide::BeforeSceneUnload(eng::Engine& engine) { AfterSceneLoad(engine); }

GuideStep FirstSessionGuide::LoadStep(eng::Engine& engine) {
  eng::Prefs& prefs = engine.prefs();
  if (prefs.HasKey(keys::GuideStep)) {
    const int saved = prefs.GetInt(keys::GuideStep, 1);
    if (saved >= int(GuideStep::PickUp) && saved <= int(GuideStep::Finished)) return GuideStep(saved);
    eng::Log::Warning("saved guide step {} is out of range; the guide starts again", saved);
    SaveStep(engine, GuideStep::PickUp);
    return GuideStep::PickUp;
  }
  // A save from before the five steps: its player already bought an unlock (the old arrow's
  // mark, or any tile marked open), so the first session is behind them.
  bool played = prefs.GetInt(keys::GuideArrowDone, 0) != 0;
  for (const eng::PrefEntry& entry : prefs.Entries()) played = played || entry.key.ends_with("Unlocked");
  const GuideStep step = played ? GuideStep::Finished : GuideStep::PickUp;
  SaveStep(engine, step);
  return step;
}

void FirstSessionGuide::SaveStep(eng::Engine& engine, GuideStep step) {
  step_ = step;
  engine.prefs().SetInt(keys::GuideStep, int(step));
}

void FirstSessionGuide::FrameStep(eng::Engine& engine) {
  if (!loaded_) {
    // The loading scene has no shopkeeper: the key is read once the first store runs.
    if (!engine.FindObjectOfType<PlayerControllerBase>()) {
      view_ = GuideView{};
      return;
    }
    step_ = LoadStep(engine);
    loaded_ = true;
  }
  view_.active = false;
  view_.step = step_;
  if (step_ == GuideStep::Finished) {
    view_ = GuideView{};
    view_.step = step_;
    floor_.reset();
    return;
  }
  Found& found = Candidates(engine);
  const auto live = [](const eng::Ref<eng::Component>& ref) -> eng::Component* {
    eng::Component* c = ref.get();
    return c && c->Enabled() && c->gameObject().ActiveInHierarchy() ? c : nullptr;
  };
  const auto* keeper = dynamic_cast<const PlayerControllerBase*>(live(found.keeper));
  const auto* ledger = dynamic_cast<const GameManager*>(live(found.ledger));
  // The live members of each family with their section.
  using Member = std::pair<const eng::Component*, int>;
  std::vector<Member>& shelves = found.liveShelves;
  std::vector<Member>& desks = found.liveDesks;
  std::vector<Member>& tiles = found.liveTiles;
  const auto gather = [&](const std::vector<Found::Entry>& entries, std::vector<Member>& out) {
    out.clear();
    for (const Found::Entry& e : entries)
      if (const eng::Component* c = live(e.component); c && e.section >= 0) out.emplace_back(c, e.section);
  };
  gather(found.shelves, shelves);
  gather(found.desks, desks);
  gather(found.tiles, tiles);
  if (!keeper) {
    last_.reset();
    view_ = GuideView{};
    view_.step = step_;
    return;
  }
  // Last frame's spare watch is filled again in place, so its strings and lists keep their room.
  std::unique_ptr<Watch> now = spare_ ? std::move(spare_) : std::make_unique<Watch>();
  Watch& w = *now;
  w.Reset();
  std::size_t tileCount = 0;
  w.store = true;
  w.me = keeper->transform().Position();
  if (ledger) w.money = ledger->collectedMoney;
  const eng::GameObject& keeperGo = keeper->gameObject();
  // The cafe's shopkeeper keeps both sections' goods on one stack of its own.
  if (const Player* cafe = keeperGo.GetComponent<Player>())
    for (const auto& item : cafe->collectedFood)
      if (const eng::GameObject* food = item.get()) {
        ++w.carried;
        if (const auto* a = food->GetComponent<Food>()) w.carriedGood = a->foodName;
        else if (const auto* b = food->GetComponent<Food_Part2>()) w.carriedGood = b->foodName;
      }
  ForEachSection([&](auto* section) {
    using S = std::remove_pointer_t<decltype(section)>;
    if (const auto* carrier = keeperGo.GetComponent<typename S::CarrierT>())
      for (const auto& item : carrier->collectedFood)
        if (const auto* food = item.get()) {
          ++w.carried;
          w.carriedGood = food->foodName;
        }
  });
  int fewest = std::numeric_limits<int>::max();
  int deskNeed = -1;
  int sectionIndex = 0;
  ForEachSection([&](auto* section) {
    using S = std::remove_pointer_t<decltype(section)>;
    const int me = sectionIndex++;
    for (const auto& [c, in] : shelves) {
      if (in != me) continue;
      const auto* shelf = static_cast<const typename S::ShelfT*>(c);
      if (!shelf->gameObject().tag.starts_with("Shelf")) continue;  // machines' inputs
      w.stocked += shelf->Count();
      w.shelfEmpty = w.shelfEmpty || shelf->Count() == 0;
      if (!w.hasShelf && w.carried > 0 && shelf->shelfFoodName == w.carriedGood && !shelf->IsFull()) {
        w.hasShelf = true;
        w.shelf.Set(shelf->gameObject().name, shelf->transform().TransformPoint({0, 0, -1.6f}));
      }
      if (shelf->Count() < fewest && !shelf->availableFoodSpawners.empty())
        if (const auto* point = shelf->availableFoodSpawners.front().get()) {
          fewest = shelf->Count();
          w.hasPoint = true;
          w.point.Set(point->gameObject().name, point->transform().Position());
        }
    }
    for (const auto& [c, in] : desks) {
      if (in != me) continue;
      const auto* desk = static_cast<const typename S::DeskT*>(c);
      w.notes += int(desk->money.size());
      // The desk that needs the shopkeeper most: money waiting, else a customer at the counter.
      const bool withMoney = !desk->money.empty();
      const int need = withMoney ? 2 : desk->customer ? 1 : 0;
      if (w.hasDesk && need <= deskNeed) continue;
      deskNeed = need;
      const eng::GameObject* spot = desk->cashierPos.get();
      w.hasDesk = true;
      w.deskHasMoney = withMoney;
      w.customerWaits = desk->customer;
      w.desk.Set(desk->gameObject().name, PointOf(spot ? spot : &desk->gameObject()));
    }
    for (const auto& [c, in] : tiles) {
      if (in != me) continue;
      const auto* tile = static_cast<const BuyPointT<S>*>(c);
      const eng::GameObject& go = tile->gameObject();
      if (go.IsMarkedForDestroy()) continue;
      if (tileCount == w.tiles.size()) w.tiles.emplace_back();
      Watch::Tile& t = w.tiles[tileCount++];
      t.srNo = tile->srNo;
      t.name = go.name;
      t.position = go.transform().Position();
      t.remaining = tile->purchaseAmount;
      glm::vec3 size(2.0f, 2.0f, 2.0f), centre(0.0f, 1.0f, 0.0f);
      for (const auto& part : go.Components())
        if (const auto* volume = dynamic_cast<const eng::Collider*>(part.get()); volume && volume->isTrigger) {
          size = volume->size;
          centre = volume->center;
          break;
        }
      t.box.center = go.transform().TransformPoint(centre);
      t.box.halfExtents = glm::vec3(size.x * 0.5f + kTileMargin, std::max(size.y * 0.5f, 1.5f), size.z * 0.5f + kTileMargin);
      t.box.yawDegrees = YawDegrees(go.transform());
    }
  });
  w.tiles.resize(tileCount);
  std::sort(w.tiles.begin(), w.tiles.end(), [](const Watch::Tile& a, const Watch::Tile& b) { return a.srNo < b.srNo; });

  if (last_) Advance(engine, w);
  if (step_ == GuideStep::Finished) {
    view_ = GuideView{};
    view_.step = step_;
    floor_.reset();
    last_.reset();
    return;
  }
  Aim(engine, w);
  PlanPath(engine, w);
  spare_ = std::move(last_);
  last_ = std::move(now);
}

// Each step moves on only on its own event, seen as a change since the last frame.
void FirstSessionGuide::Advance(eng::Engine& engine, const Watch& now) {
  const Watch& was = *last_;
  switch (step_) {
    case GuideStep::PickUp:
      if (now.carried > 0) SaveStep(engine, GuideStep::Stock);
      break;
    case GuideStep::Stock:
      if (now.stocked > was.stocked && now.carried < was.carried) SaveStep(engine, GuideStep::Serve);
      break;
    case GuideStep::Serve:
      if (now.notes > was.notes) SaveStep(engine, GuideStep::Collect);
      break;
    case GuideStep::Collect:
      // A pile taken off a desk: the notes fly to the shopkeeper as money from a sale.
      if (now.notes < was.notes) SaveStep(engine, GuideStep::BuyTile);
      break;
    case GuideStep::BuyTile: {
      // A tile gone while the store stays is a tile bought. Tiles bought before this step (with
      // the starting coins or the development key's) do not end the guide.
      for (const Watch::Tile& t : was.tiles) {
        const bool still = std::any_of(now.tiles.begin(), now.tiles.end(),
                                       [&](const Watch::Tile& n) { return n.srNo == t.srNo; });
        if (!still) {
          SaveStep(engine, GuideStep::Finished);
          eng::Log::Info("guide: first tile bought with money from sales ({}); the guide is done", t.name);
          return;
        }
      }
      break;
    }
    case GuideStep::Finished: break;
  }
}

void FirstSessionGuide::Aim(eng::Engine&, const Watch& w) {
  view_.active = true;
  view_.step = step_;
  view_.hint = GuideStepHint(step_);
  view_.hasTarget = false;
  view_.targetIsTile = false;
  view_.targetName.clear();
  auto aimAt = [&](const Watch::Place& place) {
    view_.hasTarget = true;
    view_.target = place.at;
    view_.targetName = place.name;
  };
  // Where one round of the loop goes next from what the shopkeeper holds and the store shows,
  // with the hint of the step that place teaches: a customer still shopping at an empty shelf
  // needs goods before anyone can be served.
  auto loop = [&] {
    if (w.hasDesk && (w.deskHasMoney || w.customerWaits)) {
      aimAt(w.desk);
      view_.hint = GuideStepHint(w.deskHasMoney ? GuideStep::Collect : GuideStep::Serve);
    } else if (w.carried > 0 && w.hasShelf) {
      aimAt(w.shelf);
      view_.hint = GuideStepHint(GuideStep::Stock);
    } else if (w.shelfEmpty && w.hasPoint) {
      aimAt(w.point);
      view_.hint = GuideStepHint(GuideStep::PickUp);
    } else if (w.hasDesk) {
      aimAt(w.desk);
      view_.hint = GuideStepHint(GuideStep::Serve);
    }
  };
  switch (step_) {
    case GuideStep::PickUp:
      if (w.hasPoint) aimAt(w.point);
      break;
    case GuideStep::Stock:
      if (w.carried > 0 && w.hasShelf) {
        aimAt(w.shelf);
      } else if (w.hasPoint) {  // the goods went elsewhere (or a restart dropped them): fetch more first
        aimAt(w.point);
        view_.hint = GuideStepHint(GuideStep::PickUp);
      }
      break;
    case GuideStep::Serve:
    case GuideStep::Collect:
      loop();
      break;
    case GuideStep::BuyTile: {
      const Watch::Tile* cheapest = nullptr;
      for (const Watch::Tile& t : w.tiles)
        if (t.remaining > 0 && (!cheapest || t.remaining < cheapest->remaining)) cheapest = &t;
      if (cheapest && cheapest->remaining <= w.money) {
        aimAt({cheapest->name, cheapest->position});
        view_.targetIsTile = true;
      } else {
        loop();
        view_.hint = "Sell more to buy a tile";
      }
      break;
    }
    case GuideStep::Finished: break;
  }
}

void FirstSessionGuide::PlanPath(eng::Engine& engine, const Watch& w) {
  if (!view_.hasTarget) {
    view_.path.clear();
    view_.avoidsTiles = false;
    return;
  }
  eng::NavigationSystem* nav = eng::Navigation(engine);
  const eng::nav::NavWorld* store = nav ? nav->World() : nullptr;
  if (!store) {
    view_.path = {w.me, view_.target};
    view_.avoidsTiles = false;
    return;
  }
  // The untargeted tiles join the store's solid boxes in the guide's own surface.
  tilesNow_.clear();
  for (const Watch::Tile& t : w.tiles)
    if (!(view_.targetIsTile && t.name == view_.targetName)) tilesNow_.push_back(t.srNo);
  bool rebuilt = false;
  if (!floorBuilt_ || floorBake_ != nav->BakeCount() || floorSurface_ != store->SurfaceRevision() ||
      floorTiles_ != tilesNow_) {
    floorBuilt_ = true;
    floorBake_ = nav->BakeCount();
    floorSurface_ = store->SurfaceRevision();
    floorTiles_ = tilesNow_;
    std::vector<eng::nav::NavBox> floors, solids;
    for (const eng::NavSurface* s : engine.FindObjectsOfType<eng::NavSurface>())
      if (s->Enabled()) floors.push_back(s->WorldBox());
    for (const eng::NavObstacle* o : engine.FindObjectsOfType<eng::NavObstacle>())
      if (o->Enabled()) solids.push_back(o->WorldBox());
    for (const Watch::Tile& t : w.tiles)
      if (!(view_.targetIsTile && t.name == view_.targetName)) solids.push_back(t.box);
    std::string error;
    // Stored: this surface as a first session sees it, else the scene's own (whose columns no
    // tile reaches fit); the columns that changed are baked.
    if (!storedFloorRead_ && !nav->storeDir.empty())
      storedFloor_ = eng::nav::ReadStoreFile(nav->storeDir / (engine.ActiveSceneName() + ".guide.nav"));
    storedFloorRead_ = true;
    eng::nav::NavStore stored;
    stored.bytes = storedFloor_.empty() ? std::span<const std::uint8_t>(nav->StoredBytes()) : storedFloor_;
    floor_ = floors.empty() ? nullptr : eng::nav::NavWorld::Build(floors, solids, nav->settings, &error, &stored);
    floorTilesBaked_ = stored.bakedTiles;
    if (!floor_ && !floors.empty()) eng::Log::Warning("guide: no walking surface round the tiles ({})", error);
    rebuilt = true;
  }
  if (!rebuilt && FlatDistance(w.me, plannedFrom_) < kReplanDistance &&
      FlatDistance(view_.target, plannedTo_) < kReplanDistance)
    return;
  plannedFrom_ = w.me;
  plannedTo_ = view_.target;
  eng::nav::NavPath path;
  if (floor_) path = floor_->FindPath(w.me, view_.target);
  view_.avoidsTiles = path.complete && !path.corners.empty();
  if (!view_.avoidsTiles) {
    // No way round the tiles (or the shopkeeper stands in a tile's margin): the store's own path.
    const eng::nav::NavPath plain = store->FindPath(w.me, view_.target);
    if (!plain.corners.empty() && (path.corners.empty() || plain.complete)) path = plain;
  }
  view_.path = path.corners.empty() ? std::vector<glm::vec3>{w.me, view_.target} : path.corners;
}

}  // namespace game
