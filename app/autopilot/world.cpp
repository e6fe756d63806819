/*
 * Flattens the driver's JSON state answer, plus a few lookups in the live scene, into one World
 * value that the autopilot can read without touching either source again. ReadWorld fills the
 * struct from top to bottom. Some later steps lean on earlier ones: desks need the cashier
 * positions, upgrades need the scene name, and button visibility needs the finished cosmetics
 * list. The small JSON helpers turn missing or mistyped fields into neutral values, and the World
 * queries then work on the filled lists alone.
 */
#include "autopilot/world.h"

#include <engine/hud.h>

#include "core/StoreMenus.h"
#include "custom/Customise.h"

#include <algorithm>

namespace app::autopilot {

using nlohmann::json;

namespace {
// Anything but a three-element array gives the fallback, so callers can chain a second-choice
// position. The elements themselves are not checked, and a non-numeric one makes get throw.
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

// Carry holds one entry per item, so duplicates count: bread, milk, bread gives 2 for bread.
int World::Carried(const std::string& food) const {
  int n = 0;
  for (const auto& c : carry) n += c == food;
  return n;
}

// Adds up the gaps of matching shelves: 4 of 6 filled and 1 of 4 filled give 2 + 3 = 5. Zero means
// either that all are full or that no active shelf takes this food.
int World::RoomFor(const std::string& food) const {
  int n = 0;
  for (const auto& s : shelves)
    if (s.food == food) n += s.Room();
  return n;
}

bool World::PanelOpen(const std::string& name) const {
  return std::find(panels.begin(), panels.end(), name) != panels.end();
}
// Also false for a button ReadWorld never looks up, since visibleButtons holds only names probed
// there.
bool World::Shows(const std::string& button) const {
  return std::find(visibleButtons.begin(), visibleButtons.end(), button) != visibleButtons.end();
}

// The answer is const, and bracket lookup of an absent key in a const json object is undefined.
// Keys read with plain brackets must therefore exist, though they may be null; optional ones go
// through contains, value or the helpers.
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
    // Without a helper spot the shelf's own position serves as the place to stand.
    shelf.stand = Vec3(s["helperPos"], shelf.position);
    w.shelves.push_back(shelf);
  }
  for (const auto& s : state["spawners"]) {
    if (!Bool(s, "active")) continue;
    w.spawners.push_back({Str(s, "name"), Str(s, "food"), Vec3(s["position"]), Bool(s, "waiting")});
  }
  // Gathered before the desks because each desk is compared with every cashier. One still walking
  // to its post is left out, so its desk does not count as staffed yet.
  std::vector<glm::vec3> cashiers;
  for (const auto& c : state["cashiers"])
    if (Bool(c, "atDesk")) cashiers.push_back(Vec3(c["position"]));
  for (const auto& d : state["desks"]) {
    Desk desk{Str(d, "name"), Int(d, "queue"), Int(d, "pile"), Bool(d, "serving"), false, {}};
    // Falls back from the cashier spot to the money area, and to the origin if neither is a
    // position.
    desk.stand = Vec3(d["cashierPos"], Vec3(d["moneyArea"]));
    // Distance is taken over the floor only. A cashier 1 and 2 units off along the axes is about
    // 2.24 away and staffs the desk; one 2 and 2 off is about 2.83 away and does not.
    for (glm::vec3 c : cashiers)
      if (glm::distance(glm::vec2(c.x, c.z), glm::vec2(desk.stand.x, desk.stand.z)) < 2.5f) desk.staffed = true;
    w.desks.push_back(desk);
  }
  for (const auto& p : state["unlockPoints"])
    w.points.push_back({Str(p, "name"), Str(p, "unlocks"), Int(p, "srNo"), Int(p, "price"), Int(p, "remaining"),
                        Vec3(p["position"])});
  if (state.contains("hiddenTiles") && state["hiddenTiles"].is_array()) w.hiddenTiles = int(state["hiddenTiles"].size());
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
    // With no such object the three enabled flags stay false, so the desk offers nothing to press.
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

  const int store = StoreNumber(w.scene);
  for (const auto& u : state["upgrades"]) {
    // Outside the three stores the number is 0, which an entry lacking a store would also read as;
    // the second test keeps those from matching. With no match both lines keep their defaults and
    // count as done.
    if (Int(u, "store") != store || !store) continue;
    auto line = [](const json& l) {
      UpgradeLine out;
      if (!l.is_object()) return out;
      out.level = Int(l, "level");
      // Only an explicit false marks the line as unfinished; a missing or odd value counts as
      // full.
      out.full = !l.contains("full") || !l["full"].is_boolean() || l["full"].get<bool>();
      out.nextPrice = l.contains("nextPrice") && l["nextPrice"].is_number() ? l["nextPrice"].get<int>() : -1;
      // A step without a price cannot be bought, so level 2 with a null nextPrice still ends up
      // full and Done() is true.
      if (out.nextPrice < 0) out.full = true;
      return out;
    };
    w.capacityUp = line(u["capacity"]);
    w.speedUp = line(u["speed"]);
  }
  for (const auto& p : state["panels"])
    if (p.is_string()) w.panels.push_back(p.get<std::string>());
  if (const json& ads = state["ads"]; ads.is_object()) {
    w.rewardedReady = ads.contains("loaded") && Bool(ads["loaded"], "rewarded");
    w.rewardsPaid = Int(ads, "rewardsPaid");
    if (const json& shown = ads["shown"]; shown.is_object()) {
      w.interstitialsShown = Int(shown, "interstitial");
      w.appOpensShown = Int(shown, "appOpen");
    }
    // The optional stays empty unless an ad is on screen, so its presence alone answers whether
    // one is showing.
    if (const json& s = ads["showing"]; s.is_object())
      w.ad = AdShowing{Str(s, "format"), s.value("watched", 0.0), Bool(s, "rewardEarned")};
  }
  if (const json& b = state["boosts"]; b.is_object()) {
    if (b["doubleMoney"].is_object()) {
      w.doubleMoneyOffered = Bool(b["doubleMoney"], "offered");
      w.doubleMoneyRunning = Bool(b["doubleMoney"], "running");
    }
    if (b["speed"].is_object()) w.speedBoostRunning = Bool(b["speed"], "running");
  }
  if (const json& s = state["spin"]; s.is_object()) {
    w.spinFree = Bool(s, "free");
    w.spinning = Bool(s, "spinning");
    w.spinClaimable = Bool(s, "claimable");
    w.spinClaimed = Str(s, "lastClaim");
  }
  for (const char* tag : {"Bag", "Shoes"})
    for (eng::GameObject* offer : engine.FindGameObjectsWithTag(tag))
      if (offer->ActiveInHierarchy()) w.offers.push_back(offer->transform().Position());
  // What the customise panel sells (its buttons are in the scene while the panel is closed).
  auto owned = [&](const char* key, int index) {
    const json& o = state[key];
    // Unknown ownership counts as owned, which keeps the item out of the list of things to buy.
    if (!o.is_object() || !o["owned"].is_array()) return true;
    for (const auto& i : o["owned"])
      if (i.is_number_integer() && i.get<int>() == index) return true;
    return false;
  };
  if (state["outfit"].is_object() && state["outfit"]["owned"].is_array()) w.outfitsOwned = int(state["outfit"]["owned"].size());
  if (state["hat"].is_object() && state["hat"]["owned"].is_array()) w.hatsOwned = int(state["hat"]["owned"].size());
  for (auto* b : engine.FindObjectsOfType<game::UIButtonHandler>(true))
    if (b->clothingPrice > 0 && !owned("outfit", b->clothingIndex))
      w.cosmetics.push_back({"Outfit" + std::to_string(b->clothingIndex) + "Button", false, b->clothingPrice});
  for (auto* b : engine.FindObjectsOfType<game::UI_Hats_BtnHandler>(true))
    if (b->HatsPrice > 0 && !owned("hat", b->HatsIndex))
      w.cosmetics.push_back({"Hat" + std::to_string(b->HatsIndex) + "Button", true, b->HatsPrice});
  // Cheapest first, so the front is the next affordable look. The name breaks price ties and keeps
  // the order independent of the scene's; it compares as text, so Outfit10Button precedes
  // Outfit2Button.
  std::sort(w.cosmetics.begin(), w.cosmetics.end(), [](const Cosmetic& a, const Cosmetic& b) {
    return a.price != b.price ? a.price < b.price : a.button < b.button;
  });
  // A fixed button must be named here before Shows can ever report it.
  for (const char* name : {"OpenUpgradesButton", "OpenSpinButton", "OpenCustomiseButton", "CapacityBuy", "CapacityAd",
                           "SpeedBuy", "SpeedAd", "FreeSpin", "AdSpin", "SpinClaimButton", "BriefcaseWatchAd",
                           "SpeedOfferAd", "DoubleOfferAd", "DoubleMoneyButton", "HatsTab", "OutfitsTab", "NoAdsOk"})
    if (eng::GameObject* go = engine.Find(name); go && go->ActiveInHierarchy()) w.visibleButtons.push_back(name);
  // Runs after the list is built, so buttons of looks already owned are not reported as showing.
  for (const Cosmetic& c : w.cosmetics)
    if (eng::GameObject* go = engine.Find(c.button); go && go->ActiveInHierarchy()) w.visibleButtons.push_back(c.button);
  return w;
}

}  // namespace app::autopilot
