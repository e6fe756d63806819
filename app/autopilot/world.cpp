#include "autopilot/world.h"

#include <engine/hud.h>

#include "core/StoreMenus.h"

namespace app::autopilot {

using nlohmann::json;

namespace {
glm::vec3 Vec3(const json& v, glm::vec3 fallback = glm::vec3(0)) {
  if (!v.is_array() || v.size() != 3) return fallback;
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}
int Int(const json& o, const char* key) { return o.contains(key) && o[key].is_number() ? o[key].get<int>() : 0; }
bool Bool(const json& o, const char* key) { return o.contains(key) && o[key].is_boolean() && o[key].get<bool>(); }
std::string Str(const json& o, const char* key) {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}
}  // namespace

int StoreNumber(const std::string& scene) {
  if (scene == "Game") return 1;
  if (scene == "Store_2") return 2;
  if (scene == "Store_3") return 3;
  return 0;
}

int World::Carried(const std::string& food) const {
  int n = 0;
  for (const auto& c : carry) n += c == food;
  return n;
}

int World::RoomFor(const std::string& food) const {
  int n = 0;
  for (const auto& s : shelves)
    if (s.food == food) n += s.Room();
  return n;
}

World ReadWorld(eng::Engine& engine, const json& state) {
  World w;
  w.scene = Str(state, "scene");
  w.time = state.value("time", 0.0);
  w.money = state["money"].is_number() ? state["money"].get<int>() : 0;
  if (const json& p = state["player"]; p.is_object()) {
    w.player = Vec3(p["position"]);
    if (p.contains("carry"))
      for (const auto& c : p["carry"]) w.carry.push_back(c.get<std::string>());
    w.capacity = Int(p, "capacity");
  }
  for (const auto& s : state["shelves"]) {
    if (!Bool(s, "active")) continue;
    Shelf shelf{Str(s, "name"), Str(s, "shelfFoodName"), Int(s, "count"), Int(s, "capacity"), Vec3(s["position"]), {}};
    shelf.stand = Vec3(s["helperPos"], shelf.position);
    w.shelves.push_back(shelf);
  }
  for (const auto& s : state["spawners"]) {
    if (!Bool(s, "active")) continue;
    w.spawners.push_back({Str(s, "name"), Str(s, "food"), Vec3(s["position"]), Bool(s, "waiting")});
  }
  std::vector<glm::vec3> cashiers;
  for (const auto& c : state["cashiers"])
    if (Bool(c, "atDesk")) cashiers.push_back(Vec3(c["position"]));
  for (const auto& d : state["desks"]) {
    Desk desk{Str(d, "name"), Int(d, "queue"), Int(d, "pile"), Bool(d, "serving"), false, {}};
    desk.stand = Vec3(d["cashierPos"], Vec3(d["moneyArea"]));
    for (glm::vec3 c : cashiers)
      if (glm::distance(glm::vec2(c.x, c.z), glm::vec2(desk.stand.x, desk.stand.z)) < 2.5f) desk.staffed = true;
    w.desks.push_back(desk);
  }
  for (const auto& p : state["unlockPoints"])
    w.points.push_back({Str(p, "name"), Str(p, "unlocks"), Int(p, "srNo"), Int(p, "price"), Int(p, "remaining"),
                        Vec3(p["position"])});
  for (const auto& h : state["hiring"]) {
    if (!h.contains("srNo")) continue;
    HiringDesk desk;
    desk.name = Str(h, "name");
    desk.srNo = Int(h, "srNo");
    desk.position = Vec3(h["position"]);
    desk.hired = Bool(h, "hired");
    desk.open = Bool(h, "open");
    desk.capacityFull = Bool(h, "capacityFull");
    desk.speedFull = Bool(h, "speedFull");
    desk.hirePrice = Int(h, "hirePrice");
    desk.capacityPrice = Int(h, "capacityPrice");
    desk.speedPrice = Int(h, "speedPrice");
    if (const json& e = h["enabled"]; e.is_object()) {
      desk.hireEnabled = Bool(e, "helperBuybtn");
      desk.capacityEnabled = Bool(e, "helperCapacityBtn");
      desk.speedEnabled = Bool(e, "helperSpeedBtn");
    }
    w.hiring.push_back(desk);
  }
  for (eng::GameObject* bin : engine.FindGameObjectsWithTag("TrashBin")) w.trashBins.push_back(bin->transform().Position());
  // The store menu's paid stores (the scene holds them even while the menu is closed).
  if (auto* cafe = engine.FindObjectOfType<game::Cafe_Store2>(true))
    w.stores.push_back({"Store_2", "Cafe_Store", game::kStore2.price, cafe->Bought()});
  if (auto* pizza = engine.FindObjectOfType<game::Pizza_Store3>(true))
    w.stores.push_back({"Store_3", "Pizza_Store", game::kStore3.price, pizza->Bought()});
  if (eng::GameObject* menu = engine.FindIncludingInactive("storeMenu")) w.menuOpen = menu->ActiveInHierarchy();
  if (eng::GameObject* panel = engine.FindIncludingInactive("settingsPanel")) w.settingsOpen = panel->ActiveInHierarchy();
  return w;
}

}  // namespace app::autopilot
