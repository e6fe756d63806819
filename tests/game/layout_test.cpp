// The shipped shop floors seen from above: every unlock tile stands on floor of its own, clear of
// anything the shopkeeper or a customer has to stand on or walk into (production pads and machine
// trays, stocking spots, customer points, shelves, desks and their queues, machines, walls), of
// the shelves' stocking volumes, the offer spots and every other tile, and away from where the
// shopkeeper starts. A tile on a tray would make a shopkeeper fetching output pay into the point.
// And the spots people walk to (stocking spots, customer points, trays) stay out of obstacles and
// off the desks' queue and money spots.
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/visual.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "expansion/BuyPointFamily.h"
#include "expansion/OpenTogether.h"
#include "expansion/RevealAfter.h"
#include "game_test_context.h"

namespace testing_game {
namespace {

struct Box {
  float x0, z0, x1, z1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
};

/// The floor rectangle a local box (centre, size) covers once the object's transform is applied.
Box Footprint(const eng::Transform& t, glm::vec3 centre, glm::vec3 size) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (float sx : {-0.5f, 0.5f})
    for (float sz : {-0.5f, 0.5f}) {
      const glm::vec3 p = t.TransformPoint(centre + glm::vec3(sx * size.x, 0, sz * size.z));
      b = {std::min(b.x0, p.x), std::min(b.z0, p.z), std::max(b.x1, p.x), std::max(b.z1, p.z)};
    }
  return b;
}
Box Around(glm::vec3 p, float half) { return {p.x - half, p.z - half, p.x + half, p.z + half}; }

bool HasComponentStarting(const eng::GameObject& go, const std::string& prefix) {
  for (const auto& c : go.Components())
    if (c->TypeName().rfind(prefix, 0) == 0) return true;
  return false;
}
bool Within(const eng::GameObject* go, const std::set<const eng::GameObject*>& roots) {
  for (const eng::Transform* t = &go->transform(); t; t = t->Parent())
    if (roots.count(&t->gameObject())) return true;
  return false;
}
std::string PathOf(const eng::GameObject& go) {
  std::string p = go.name;
  for (const eng::Transform* t = go.transform().Parent(); t; t = t->Parent()) p = t->gameObject().name + "/" + p;
  return p;
}

struct Tile {
  const eng::GameObject* go;
  Box volume;
  std::set<const eng::GameObject*> opens;  ///< its object and what opens with it
  int price = 0;
};

template <class S>
void AddTile(const eng::GameObject& go, std::vector<Tile>& tiles) {
  auto* point = go.GetComponent<game::BuyPointT<S>>();
  auto* volume = go.GetComponent<eng::Collider>();
  if (!point || !volume) return;
  Tile tile{&go, Footprint(go.transform(), volume->center, volume->size), {}, point->purchaseAmount};
  if (const eng::GameObject* target = point->objectToUnlock.get()) tile.opens.insert(target);
  tiles.push_back(tile);
}

// Every unlock tile of the running scene, of whichever store section.
std::vector<Tile> TilesOf(const eng::Engine& engine) {
  std::vector<Tile> tiles;
  for (const eng::GameObject* go : engine.Objects()) {
    AddTile<game::Section1>(*go, tiles);
    AddTile<game::Section2A>(*go, tiles);
    AddTile<game::Section2B>(*go, tiles);
    AddTile<game::Section3>(*go, tiles);
  }
  return tiles;
}

class ShopFloorLayout : public GameTest {};

TEST_F(ShopFloorLayout, EveryUnlockTileStandsClearOfWhatOthersMustReachAndOfEveryOtherTile) {
  LaunchIntoStore();
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    std::string error;
    ASSERT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    std::vector<Tile> tiles = TilesOf(engine());
    ASSERT_GE(tiles.size(), 4u);
    // What opens with a tile's object is its object too (a machine's shelf, a shelf's station).
    for (Tile& tile : tiles)
      for (bool grew = true; grew;) {
        grew = false;
        for (const eng::GameObject* go : engine().Objects())
          if (auto* together = go->GetComponent<game::OpenTogether>(); together && Within(go, tile.opens))
            for (const auto& ref : together->objects)
              if (const eng::GameObject* o = ref.get()) grew |= tile.opens.insert(o).second;
      }

    struct KeepOut {
      const eng::GameObject* go;
      Box box;
      const char* what;
      bool volume;  ///< a trigger: only there once its object is open
    };
    std::vector<KeepOut> keepOut;
    for (const eng::GameObject* go : engine().Objects()) {
      auto* visual = go->GetComponent<eng::Visual>();
      auto* collider = go->GetComponent<eng::Collider>();
      const eng::Transform& t = go->transform();
      if (go->name == "Player") keepOut.push_back({go, Around(t.Position(), 1.0f), "the shopkeeper's start", false});
      if ((go->tag == "Bag" || go->tag == "Shoes") && collider)
        keepOut.push_back({go, Footprint(t, collider->center, collider->size), "an offer spot", false});
      if (go->name == "HelperPos") keepOut.push_back({go, Around(t.Position(), 0.5f), "a stocking spot", false});
      if (go->tag == "CustomerPoint" && collider)
        keepOut.push_back({go, Footprint(t, collider->center, collider->size), "a customer point", false});
      if (HasComponentStarting(*go, "FoodSpawner"))
        keepOut.push_back({go, visual ? Footprint(t, visual->offset, visual->size) : Around(t.Position(), 0.5f),
                           "a production pad or tray", false});
      if (HasComponentStarting(*go, "FoodPlaceManager")) {
        if (visual) keepOut.push_back({go, Footprint(t, visual->offset, visual->size), "a shelf", false});
        if (collider) keepOut.push_back({go, Footprint(t, collider->center, collider->size), "a stocking volume", true});
      }
      if (go->GetComponent<eng::NavObstacle>() && visual)
        keepOut.push_back({go, Footprint(t, visual->offset, visual->size), "an obstacle", false});
      // A desk's area: the desk, its queue and money spots, the volume the shopkeeper collects in.
      for (const eng::Transform* up = &t; up; up = up->Parent())
        if (HasComponentStarting(up->gameObject(), "BillingDesk")) {
          if (visual) keepOut.push_back({go, Footprint(t, visual->offset, visual->size), "a desk area", false});
          if (collider) keepOut.push_back({go, Footprint(t, collider->center, collider->size), "a desk area", false});
          break;
        }
    }

    for (const Tile& tile : tiles) {
      for (const KeepOut& k : keepOut)
        if (tile.volume.Overlaps(k.box) && !(k.volume && Within(k.go, tile.opens)))
          ADD_FAILURE() << tile.go->name << " overlaps " << k.what << " " << PathOf(*k.go);
      for (const Tile& other : tiles)
        if (&other != &tile && tile.volume.Overlaps(other.volume))
          ADD_FAILURE() << tile.go->name << " overlaps the tile " << other.go->name;
    }
  }
}

// A new player walks straight from the start to a production point, to the desk or to the
// cheapest tile (where the guide arrow points): no other tile may lie within the shopkeeper's
// reach of those lines, or the first walk pays the first coins into it.
TEST_F(ShopFloorLayout, NoUnlockTileLiesOnTheStraightWayFromTheStartToWhatANewPlayerWalksTo) {
  // The shopkeeper's half width and a step of slack: a volume this close to the line is touched.
  constexpr float kReach = 1.0f;
  LaunchIntoStore();
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    std::string error;
    ASSERT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    std::vector<Tile> tiles = TilesOf(engine());
    ASSERT_GE(tiles.size(), 4u);
    const eng::GameObject* keeper = engine().FindIncludingInactive("Player");
    ASSERT_NE(keeper, nullptr);
    const glm::vec3 start = keeper->transform().Position();

    struct Goal {
      const eng::GameObject* go;
      const char* what;
    };
    std::vector<Goal> goals;
    for (const eng::GameObject* go : engine().Objects()) {
      // Only what is open at the start: a production point that opens with a tile is reached once it is gone.
      if (!go->ActiveInHierarchy()) continue;
      if (HasComponentStarting(*go, "FoodSpawner")) goals.push_back({go, "a production point"});
      if (go->transform().Parent() && HasComponentStarting(go->transform().Parent()->gameObject(), "BillingDesk"))
        goals.push_back({go, "a desk spot"});
    }
    const Tile* first = nullptr;
    int cheapest = 1 << 30;
    for (const Tile& tile : tiles)
      if (tile.price > 0 && tile.price < cheapest) {
        cheapest = tile.price;
        first = &tile;
      }
    ASSERT_NE(first, nullptr);
    goals.push_back({first->go, "the first tile"});
    ASSERT_GE(goals.size(), 3u);

    auto distance = [](glm::vec2 p, const Box& b) {
      const float dx = std::max({b.x0 - p.x, 0.0f, p.x - b.x1});
      const float dz = std::max({b.z0 - p.y, 0.0f, p.y - b.z1});
      return std::sqrt(dx * dx + dz * dz);
    };
    for (const Goal& goal : goals) {
      const glm::vec3 end = goal.go->transform().Position();
      for (const Tile& tile : tiles) {
        if (tile.go == goal.go) continue;
        float nearest = 1e9f;
        for (int i = 0; i <= 200; ++i) {
          const glm::vec3 p = glm::mix(start, end, float(i) / 200.0f);
          nearest = std::min(nearest, distance({p.x, p.z}, tile.volume));
        }
        EXPECT_GT(nearest, kReach) << tile.go->name << " lies on the way to " << goal.what << " " << PathOf(*goal.go);
      }
    }
  }
}

// Everything someone must stand at or walk up to, every switched-off object counted as open: no
// shelf, customer point, stocking spot or tray lies inside an obstacle (a wall, a station, a machine,
// a desk, another shelf) other than the object it belongs to.
TEST_F(ShopFloorLayout, ShelvesCustomerPointsStockingSpotsAndTraysStandClearOfOtherObstacles) {
  LaunchIntoStore();
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    std::string error;
    ASSERT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    // The object a part belongs to: its scene root (a shelf, a desk, a station, a machine).
    auto rootOf = [](const eng::GameObject* go) {
      const eng::Transform* t = &go->transform();
      while (t->Parent()) t = t->Parent();
      return &t->gameObject();
    };
    struct Part {
      const eng::GameObject* go;
      Box box;
    };
    std::vector<Part> obstacles, reach;
    for (const eng::GameObject* go : engine().Objects()) {
      auto* visual = go->GetComponent<eng::Visual>();
      auto* collider = go->GetComponent<eng::Collider>();
      const eng::Transform& t = go->transform();
      if (go->GetComponent<eng::NavObstacle>() && visual)
        obstacles.push_back({go, Footprint(t, visual->offset, visual->size)});
      if (go->name == "HelperPos") reach.push_back({go, Around(t.Position(), 0.4f)});
      if (go->tag == "CustomerPoint" && collider) reach.push_back({go, Footprint(t, collider->center, collider->size)});
      if (HasComponentStarting(*go, "FoodSpawner")) reach.push_back({go, Around(t.Position(), 0.4f)});
      // A desk's queue, money and cashier spots are walked to as well: nothing else may sit on them.
      if (go->transform().Parent() && HasComponentStarting(*rootOf(go), "BillingDesk"))
        obstacles.push_back({go, Around(t.Position(), 0.4f)});
    }
    for (const Part& r : reach)
      for (const Part& o : obstacles)
        if (rootOf(r.go) != rootOf(o.go) && r.box.Overlaps(o.box))
          ADD_FAILURE() << PathOf(*r.go) << " lies inside " << PathOf(*o.go);
    for (const Part& a : obstacles)
      for (const Part& b : obstacles)
        if (&a < &b && a.go->GetComponent<eng::NavObstacle>() && b.go->GetComponent<eng::NavObstacle>() &&
            rootOf(a.go) != rootOf(b.go) && a.box.Overlaps(b.box))
          ADD_FAILURE() << PathOf(*a.go) << " overlaps " << PathOf(*b.go);
  }
}

// The order tiles show in, from a fresh save and whatever order a player buys in: every tile
// shows in its turn, and at most two wait to be bought at once (a hiring desk counts once it
// shows). Prices may change; this holds for any.
TEST_F(ShopFloorLayout, EveryTileShowsInItsTurnAndAtMostTwoWaitAtOnceWhateverTheBuyingOrder) {
  LaunchIntoStore();
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    std::string error;
    ASSERT_TRUE(engine().LoadSceneImmediate(scene, &error)) << error;
    std::map<std::string, std::vector<std::string>> waits;  // tile -> the unlock tiles it waits for
    for (const game::RevealAfter* rule : engine().FindObjectsOfType<game::RevealAfter>(true)) {
      ASSERT_NE(rule->tile.get(), nullptr);
      std::vector<std::string>& need = waits[rule->tile.get()->name];
      for (const auto& ref : rule->after) need.push_back(ref.get()->name);
    }
    ASSERT_GE(waits.size(), 5u) << "most tiles wait for others";
    std::set<std::string> points, desks;
    for (const Tile& tile : TilesOf(engine())) points.insert(tile.go->name);
    for (const auto& [name, need] : waits)
      if (!points.count(name)) desks.insert(name);
    auto shows = [&](const std::string& name, const std::set<std::string>& bought) {
      const auto it = waits.find(name);
      return it == waits.end() ||
             std::all_of(it->second.begin(), it->second.end(), [&](const std::string& n) { return bought.count(n) > 0; });
    };
    // Every set of bought tiles a player can reach by buying what shows.
    std::set<std::set<std::string>> seen{{}};
    std::vector<std::set<std::string>> todo{{}};
    while (!todo.empty()) {
      const std::set<std::string> bought = todo.back();
      todo.pop_back();
      std::vector<std::string> buyable;
      int showing = 0;
      for (const std::string& p : points)
        if (!bought.count(p) && shows(p, bought)) {
          buyable.push_back(p);
          ++showing;
        }
      for (const std::string& d : desks) showing += shows(d, bought);
      std::string had;
      for (const std::string& b : bought) had += " " + b;
      EXPECT_LE(showing, 2) << "after buying" << had;
      EXPECT_TRUE(bought.size() == points.size() || !buyable.empty()) << "nothing shows after buying" << had;
      for (const std::string& p : buyable) {
        std::set<std::string> next = bought;
        next.insert(p);
        if (seen.insert(next).second) todo.push_back(next);
      }
    }
    EXPECT_TRUE(seen.count(points)) << "every unlock tile is bought in the end";
  }
}

}  // namespace
}  // namespace testing_game
