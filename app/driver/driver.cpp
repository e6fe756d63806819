/*
 * Turns a stream of JSON command lines into actions on a running game and gives one JSON answer
 * per line. Run reads a line and hands it to Handle, which checks the fields, carries out the
 * command and returns the answer, with "ok" false and a reason when it refuses. Commands act on
 * the live engine: some feed input, some run frames of a fixed length, others only read the scene.
 * Key and pointer commands run no frame themselves, so a script follows them with a step; tap,
 * walk and load run the frames they need. The state answer is built afresh from the scene's
 * objects on each request, section by section, and is then passed to the registered extensions.
 */
#include "driver/driver.h"
#include "driver/driver_json.h"
#include "driver/driver_expansion.h"
#include "driver/driver_staff.h"
#include "driver/driver_helpers.h"
#include "driver/driver_upgrades.h"
#include "driver/driver_ads.h"
#include "driver/driver_guide.h"

#include <engine/hud.h>
#include <engine/json_read.h>
#include <engine/prefs.h>
#include <engine/registry.h>

#include <climits>
#include <cmath>
#include <istream>
#include <set>
#include <ostream>

#include "away/AwayIncome.h"
#include "core/AnimParams.h"
#include "core/CanvasUiManager.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "player/CarrierFamily.h"
#include "movement/PlayerController.h"
#include "player/Shopkeeper.h"
#include "production/ConverterMachine.h"
#include "production/FoodFamily.h"

#include <engine/animator.h>
#include <engine/navigation.h>

namespace app {

using nlohmann::json;

namespace {
// The list is a local static, built on first use, so an extension can be registered from another
// file's static initialiser without depending on the order of initialisation. All Driver objects
// of the process share it.
std::vector<Driver::StateExtension>& Extensions() {
  static std::vector<Driver::StateExtension> list;
  return list;
}

// The one form of a refusal, returned as a command's whole answer. Scripts tell it from a result
// by "ok", so the key has to be in both.
json Fail(const std::string& message) { return {{"ok", false}, {"error", message}}; }

// Limits of one command (see the README's driver section). Larger work is refused, never cut.
constexpr int kMaxFrames = 60 * 60 * 60;            // one simulated hour of frames per command
// With frames of 1/60 s, 3600 s rounds to 216000 frames, exactly kMaxFrames, which Step still
// accepts. If only this limit grew, long steps would pass the field check and be refused in Step
// instead.
constexpr double kMaxSeconds = 3600;                // the same hour for step and walk
// Applied on both sides of zero: the accepted range is -1e6 to 1e6.
constexpr double kMaxCoordinate = 1e6;              // pointer pixels, drag pixels, world x and z
// The newline is not counted, so a line of exactly 1048576 bytes still passes.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;  // one command line

/// Answers are written with bad UTF-8 replaced: text copied from input or the log may hold any bytes.
std::string Dump(const json& j) { return eng::DumpJson(j); }

/// One line of at most kMaxLineBytes; a longer one is read to its end and reported as too long.
bool ReadLine(std::istream& in, std::string& line, bool& tooLong) {
  // Bytes past the limit are dropped as they arrive, so memory stays bounded however long the line
  // is, while reading on to the newline keeps the next call at the start of a command.
  line.clear();
  tooLong = false;
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    // Kept as an int so that a 0xFF byte is not mistaken for the end of input.
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // Reading from the buffer directly skips the stream's own bookkeeping, so the end has to be
      // marked by hand.
      in.setstate(std::ios::eofbit);
      // A last line without a newline still counts: for the input "abc" and then the end, this
      // call returns true with "abc" and the next one returns false.
      return !line.empty() || tooLong;
    }
    if (c == '\n') return true;
    if (line.size() < kMaxLineBytes) line.push_back(char(c));
    else tooLong = true;
  }
}

// ---- the shop floor in the state answer ----------------------------------------------------------
// Every section's shelves, customers, desks and production points, so that a script can find its way
// around a store without knowing its layout. Inactive shelves and points are listed too (marked).

json PositionOf(const eng::Ref<eng::GameObject>& ref) {
  // A reference without an object gives null, which a script can tell from a real position at the
  // origin.
  const eng::GameObject* go = ref.get();
  return go ? Vec(go->transform().Position()) : json(nullptr);
}

// Empty references are skipped, so the answer can hold fewer names than the list has entries.
template <class Item>
json ItemNames(const std::vector<eng::Ref<Item>>& items) {
  json names = json::array();
  for (const auto& ref : items)
    if (const Item* item = ref.get()) names.push_back(item->foodName);
  return names;
}

// Appends one section's objects to the lists that State has already created. S supplies the
// section's money tag and food type; the lists are shared by all sections, so "type" is what tells
// their entries apart.
template <class S>
void AddSection(eng::Engine& engine, json& s) {
  for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true)) {
    s["shelves"].push_back({{"name", shelf->gameObject().name},
                            {"type", shelf->TypeName()},
                            {"shelfFoodName", shelf->shelfFoodName},
                            {"count", shelf->Count()},
                            {"capacity", shelf->collectFoodCapacity},
                            {"active", shelf->gameObject().ActiveInHierarchy()},
                            {"position", Vec(shelf->transform().Position())},
                            {"helperPos", PositionOf(shelf->HelperPos)}});
  }
  for (auto* customer : engine.FindObjectsOfType<game::CustomerT<S>>()) {
    s["customers"].push_back({{"name", customer->gameObject().name},
                              {"type", customer->TypeName()},
                              {"position", Vec(customer->transform().Position())},
                              {"buyFoodCapacity", customer->buyFoodCapacity},
                              {"items", ItemNames(customer->collectedFoods)},
                              {"phase", customer->Phase()}});
  }
  for (auto* desk : engine.FindObjectsOfType<game::BillingDeskT<S>>()) {
    // The money-collection volume: on the desk's own object where it carries the section's tag
    // (store 2 requires it), else the one object with that tag.
    eng::GameObject* area = &desk->gameObject();
    // The search can find nothing, in which case "moneyArea" stays null.
    if (area->tag != S::info.moneyTag) area = engine.FindWithTag(S::info.moneyTag);
    json areaPos = nullptr;
    if (area) {
      // The collider's centre is preferred because a volume may sit away from its object's origin,
      // and a script has to walk into the volume.
      auto* volume = area->GetComponent<eng::Collider>();
      areaPos = Vec(volume ? volume->WorldCenter() : area->transform().Position());
    }
    // "queue" and "pile" are counts, not lists. "serving" is the reverse of the desk's
    // isCounterEmpty flag.
    s["desks"].push_back({{"name", desk->gameObject().name},
                          {"type", desk->TypeName()},
                          {"queue", desk->customersForBilling.size()},
                          {"pile", desk->money.size()},
                          {"moneyPosCount", desk->moneyPosCount},
                          {"serving", !desk->isCounterEmpty},
                          {"cashierPos", PositionOf(desk->cashierPos)},
                          {"moneyArea", areaPos}});
  }
  for (auto* point : engine.FindObjectsOfType<game::FoodSpawnerT<S>>(true)) {
    // Which good: the item made last, else the shelf that lists this point (no probe copies here).
    std::string food;
    // True only while the item made last is marked goToPlayer and still hangs under this point.
    // Once it has been moved to another parent the point counts as empty, even though foodObj may
    // still refer to it.
    bool waiting = false;
    if (eng::GameObject* made = point->foodObj.get()) {
      if (auto* item = made->GetComponent<typename S::FoodT>()) {
        food = item->foodName;
        waiting = item->goToPlayer && made->transform().Parent() == &point->transform();
      }
    }
    // Reached when the point has no item, or one without this section's food component. The loops
    // do not stop at a match, so if several shelves list the point the last one found names the
    // food; if none does, "food" is an empty string.
    if (food.empty())
      for (auto* shelf : engine.FindObjectsOfType<game::FoodPlaceManagerT<S>>(true))
        for (const auto& listed : shelf->availableFoodSpawners)
          if (listed.get() == point) food = shelf->shelfFoodName;
    s["spawners"].push_back({{"name", point->gameObject().name},
                             {"type", point->TypeName()},
                             {"food", food},
                             {"active", point->gameObject().ActiveInHierarchy()},
                             {"position", Vec(point->transform().Position())},
                             {"waiting", waiting}});
  }
}

// ---- converter machines in the state answer ------------------------------------------------------
// Each machine (inactive ones too, marked): idle or not, its input shelves' counts and its output
// points in the order it fills them, each with whether an item waits there.

template <class M>
void AddMachinesOf(eng::Engine& engine, json& list) {
  using OutFood = typename M::OutputFood;
  // M is one exact machine type, and its OutputFood, not a section's food type, is looked up on
  // the output items, since a machine may take goods from one section and deliver to another.
  for (auto* machine : engine.FindObjectsOfType<M>(true)) {
    json inputs = json::array();
    for (auto* shelf : machine->InputShelves())
      inputs.push_back({{"name", shelf->gameObject().name},
                        {"shelfFoodName", shelf->shelfFoodName},
                        {"count", shelf->Count()},
                        {"capacity", shelf->collectFoodCapacity},
                        {"position", Vec(shelf->transform().Position())},
                        {"helperPos", PositionOf(shelf->HelperPos)}});
    json outputs = json::array();
    // Empty references are left out, so a position in "outputs" need not match the index in
    // foodSpawners. Scripts should match "currentOutput" by name.
    for (const auto& ref : machine->foodSpawners) {
      auto* point = ref.get();
      if (!point) continue;
      const eng::GameObject* made = point->foodObj.get();
      const auto* item = made ? made->template GetComponent<OutFood>() : nullptr;
      // The test on item comes first because it also covers a missing object: item is null
      // whenever made is, so made is not followed then.
      outputs.push_back({{"name", point->gameObject().name},
                         {"position", Vec(point->transform().Position())},
                         {"waiting", item && item->goToPlayer && made->transform().Parent() == &point->transform()}});
    }
    // Null when the machine has no current output point; the name is read only if there is one.
    const auto* current = machine->currentFoodSpawner.get();
    list.push_back({{"name", machine->gameObject().name},
                    {"class", machine->TypeName()},
                    {"active", machine->gameObject().ActiveInHierarchy()},
                    {"position", Vec(machine->transform().Position())},
                    {"canEat", machine->canEat},
                    {"inputs", inputs},
                    {"outputs", outputs},
                    {"currentOutput", current ? json(current->gameObject().name) : json(nullptr)}});
  }
}

// Each machine type needs its own call here, since every set of template arguments is a separate
// class; a new one without a call would be absent from the answer. The calls also fix the order in
// which the types are listed.
json Machines(eng::Engine& engine) {
  json list = json::array();
  AddMachinesOf<game::ConverterMachineT<game::Section1, game::Section1, 1>>(engine, list);
  AddMachinesOf<game::ConverterMachineT<game::Section2A, game::Section2A, 1>>(engine, list);
  AddMachinesOf<game::ConverterMachineT<game::Section2B, game::Section2B, 2>>(engine, list);
  // The one type listed whose first two arguments are different sections.
  AddMachinesOf<game::ConverterMachineT<game::Section2A, game::Section2B, 2>>(engine, list);
  AddMachinesOf<game::ConverterMachineT<game::Section3, game::Section3, 1>>(engine, list);
  AddMachinesOf<game::ConverterMachineT<game::Section3, game::Section3, 2>>(engine, list);
  return list;
}

/// The shopkeeper's carry stack (food names, bottom first) and its capacity.
bool CarryState(eng::Engine& engine, json& carry, int& capacity) {
  // Returns false when no shopkeeper with a carry stack is found; capacity is then left as the
  // caller set it. The three shopkeeper classes are tried in turn because each keeps its stack in
  // its own way.
  carry = json::array();
  if (auto* keeper = engine.FindObjectOfType<game::Player>()) {
    // This stack holds plain game objects, so the food name comes from whichever of the two food
    // components the object has. Objects with neither are skipped and do not show in the carry
    // list.
    for (const auto& ref : keeper->collectedFood) {
      const eng::GameObject* go = ref.get();
      if (!go) continue;
      if (auto* a = go->GetComponent<game::Food>()) carry.push_back(a->foodName);
      else if (auto* b = go->GetComponent<game::Food_Part2>()) carry.push_back(b->foodName);
    }
    capacity = keeper->maxFoodPlayerCarry;
    return true;
  }
  // Generic because the two shopkeepers below may hold carriers of different types; it relies only
  // on collectedFood and maxFoodPlayerCarry. A missing carrier counts as no carry state.
  auto fromCarrier = [&](auto* carrier) {
    if (!carrier) return false;
    carry = ItemNames(carrier->collectedFood);
    capacity = carrier->maxFoodPlayerCarry;
    return true;
  };
  // The first shopkeeper found decides: if its carrier is missing the result is false, and the
  // next class is not tried.
  if (auto* keeper = engine.FindObjectOfType<game::Player_Store1>()) return fromCarrier(keeper->_PlayerManager.get());
  if (auto* keeper = engine.FindObjectOfType<game::Player_Store3>()) return fromCarrier(keeper->_PlayerManager.get());
  return false;
}
}  // namespace

// Returns 0 for a name it does not know, which Handle reports as an error. Names are
// case-sensitive: "P" gives 'P', "p" gives 0.
char DriverKey(const std::string& name) {
  if (name == "space") return ' ';
  if (name == "P" || name == "R" || name == "M") return name[0];
  return 0;
}

// Extensions run at the end of every State call in the order they were added, so a later one sees,
// and can replace, what earlier ones wrote.
void Driver::AddStateExtension(StateExtension extension) { Extensions().push_back(std::move(extension)); }

// Ends on the quit command or at the end of input. Each answer is flushed at once, because a
// script at the other end of a pipe waits for it before sending its next command.
void Driver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  bool quit = false, tooLong = false;
  while (!quit && ReadLine(in, line, tooLong)) {
    // Tested before anything else, because line then holds only the first part of the command and
    // must not be parsed.
    if (tooLong) {
      out << Dump(Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes")) << '\n' << std::flush;
      continue;
    }
    // One answer for every line, a blank one too: a script counting answers stays in step.
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      out << Dump(Fail("empty line: expected {\"cmd\": ...}")) << '\n' << std::flush;
      continue;
    }
    // Handle sets quit while building the answer, so the answer to quit is still written before
    // the loop ends.
    out << Dump(Handle(line, quit)) << '\n' << std::flush;
  }
}

// Carries out one command. Fields are checked before the command acts, so a refusal over a bad
// field leaves the game as it was, apart from what onCommand_ does.
json Driver::Handle(const std::string& line, bool& quit) {
  json cmd;
  std::string error;
  if (!eng::ParseJson(line, cmd, &error)) return Fail("not a JSON object: " + error);
  if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return Fail("expected {\"cmd\": ...}");
  const std::string name = cmd["cmd"].get<std::string>();
  eng::Engine& engine = rt_.engine();
  // Commands that do not reach onCommand_. Step and frames are among them although they advance
  // the game. For all others the hook runs before the fields are checked, so it also receives
  // commands that are then refused, unknown names included.
  static const std::set<std::string> kReads = {"step", "frames", "state", "inspect", "prefs", "log", "list"};
  if (onCommand_ && !kReads.count(name)) onCommand_(cmd);
  const eng::JsonFields fields(cmd);
  // Each reader names the command and the field with its range when it refuses.
  auto number = [&](const char* key, double lo, double hi, double& out) {
    if (fields.Number(key, lo, hi, out, &error)) return true;
    error = name + ": " + error;
    return false;
  };
  auto coordinate = [&](const char* key, double& out) { return number(key, -kMaxCoordinate, kMaxCoordinate, out); };
  auto text = [&](const char* key, std::string& out) {
    if (fields.String(key, out, &error)) return true;
    error = name + ": " + error;
    return false;
  };
  // An exception becomes a failed answer, so one bad command does not end the session. What the
  // command did before the throw is not undone.
  try {
    if (name == "step") {
      double s = 0;
      if (!number("seconds", 0, kMaxSeconds, s)) return Fail(error);
      // Rounds to the nearest whole frame: with frames of 1/60 s, 0.5 s runs 30 frames, 0.02 s
      // (1.2 frames) runs one, and 0.005 s (0.3 frames) runs none yet still answers ok.
      return Step(std::lround(s / GameRuntime::kFrameSeconds));
    }
    if (name == "frames") {
      int n = 0;
      if (!fields.Int("n", 0, kMaxFrames, n, &error)) return Fail(name + ": " + error);
      return Step(n);
    }
    if (name == "key") {
      std::string key;
      if (!text("key", key)) return Fail(error);
      const char pressed = DriverKey(key);
      if (!pressed) return Fail("unknown key '" + key + "' (P, R, M or space)");
      // Only the press is given here; no frame runs before the answer.
      engine.input().PressKey(pressed);
      return {{"ok", true}};
    }
    if (name == "pointer") {
      double x = 0, y = 0;
      std::string action;
      // Fields are read left to right and the first bad one stops the test, so the error names
      // that field.
      if (!text("action", action) || !coordinate("x", x) || !coordinate("y", y)) return Fail(error);
      const glm::vec2 p(x, y);
      if (action == "down") engine.input().PointerDown(p);
      else if (action == "move") engine.input().PointerMove(p);
      else if (action == "up") engine.input().PointerUp(p);
      else return Fail("pointer action must be down, move or up");
      return {{"ok", true}};
    }
    if (name == "tap") {
      std::string object;
      if (!text("object", object)) return Fail(error);
      return Tap(object);
    }
    if (name == "call") return Call(cmd);
    if (name == "walk") {
      double dx = 0, dy = 0, s = 0;
      if (!coordinate("dx", dx) || !coordinate("dy", dy) || !number("seconds", 0, kMaxSeconds, s)) return Fail(error);
      return Walk(glm::vec2(dx, dy), s);
    }
    if (name == "teleport") {
      double x = 0, z = 0;
      if (!coordinate("x", x) || !coordinate("z", z)) return Fail(error);
      return Teleport(float(x), float(z));
    }
    if (name == "state") return State();
    if (name == "reveal") return RevealCommand(engine, cmd);  // a hidden tile (driver_expansion.cpp)
    if (name == "clock") return ClockCommand(engine, cmd);  // the local clock (driver_upgrades.cpp)
    if (name == "page") {  // the web page's hidden and shown hooks
      const auto shown = cmd.find("shown");
      if (shown == cmd.end() || !shown->is_boolean()) return Fail("page: \"shown\" must be true or false");
      if (shown->get<bool>()) {
        // The hooks are called directly and no frame follows, so the answer shows what the hook
        // itself left behind.
        game::AwayIncome::PageShown(engine);
      } else {
        game::AwayIncome::PageHidden(engine);
        // Saved after the hook, so that any saved value the hook changes is part of this save. A
        // hidden page may be closed without a further chance to write.
        engine.prefs().Save();
      }
      // Looked up after the hook has run. A scene without this component answers 0 and false, not
      // an error.
      const game::AwayIncome* away = engine.FindObjectOfType<game::AwayIncome>();
      const eng::GameObject* panel = away ? away->panel.get() : nullptr;
      return {{"ok", true},
              {"awayPending", away ? away->Pending() : 0},
              {"awayPanelOpen", panel && panel->ActiveInHierarchy()}};
    }
    if (name == "ads") return AdsCommand(engine, cmd);  // the ad service (driver_ads.cpp)
    if (name == "inspect") {
      std::string object;
      if (!text("name", object)) return Fail(error);
      return Inspect(object);
    }
    if (name == "prefs") return Prefs();
    if (name == "log") return Log();
    if (name == "list") return List();
    if (name == "load") {
      std::string scene;
      if (!text("scene", scene)) return Fail(error);
      // Refused before loading, so a mistyped name leaves the running scene in place.
      if (engine.BuildIndexOf(scene) < 0) return Fail("no scene named '" + scene + "'");
      engine.LoadScene(scene);
      // One frame runs before the answer is built, so the scene name is read after the engine has
      // had a frame to act on the request.
      rt_.Frame(GameRuntime::kFrameSeconds);
      return {{"ok", true}, {"scene", engine.ActiveSceneName()}};
    }
    if (name == "quit") {
      quit = true;
      return {{"ok", true}};
    }
  } catch (const std::exception& e) {
    return Fail(std::string("command failed: ") + e.what());
  }
  // Every known command has returned by now, so only an unknown name gets here.
  return Fail("unknown command '" + name + "'");
}

// Runs whole frames of the fixed length, so the same count always advances the runtime by the same
// steps. The limit is checked here as well because Walk and the step command arrive with a count
// rounded from seconds. Zero frames is valid and just reports the clock.
json Driver::Step(long frames) {
  if (frames < 0 || frames > kMaxFrames) return Fail("at most " + std::to_string(kMaxFrames) + " frames per command");
  for (long i = 0; i < frames; ++i) rt_.Frame(GameRuntime::kFrameSeconds);
  const eng::Time& t = rt_.engine().time();
  return {{"ok", true}, {"time", t.time}, {"frames", t.frameCount}};
}

// Taps through the input system instead of calling the button's operations, so a tap works only
// where a player's would: the button must be active, enabled, interactable and uncovered. An ok
// means the tap was delivered, not that the click had some effect.
json Driver::Tap(const std::string& name) {
  eng::Engine& engine = rt_.engine();
  eng::GameObject* go = engine.Find(name);
  if (!go) {
    // The second search serves only the error message, telling an inactive object from a missing
    // one.
    eng::GameObject* any = engine.FindIncludingInactive(name);
    return Fail(any ? "object '" + name + "' is inactive" : "no object named '" + name + "'");
  }
  auto* button = go->GetComponent<eng::Button>();
  auto* rect = go->GetComponent<eng::RectTransform>();
  if (!button || !rect) return Fail("object '" + name + "' is not a HUD button");
  if (!button->Enabled()) return Fail("button '" + name + "' is disabled");
  if (!button->interactable) return Fail("button '" + name + "' is not interactable");
  // Press and release at the button's centre, as a finger would.
  const glm::vec4 r = rect->ScreenRect();
  // The rectangle is x, y, width, height: with x = 100 and width = 40 the centre lies at 120.
  const glm::vec2 centre(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
  auto hits = eng::HudHitTest(engine, centre);
  // The topmost hit may be a label or picture inside the button, so the test compares the nearest
  // button at or above it. Anything else on top would take the press, so the tap is refused and
  // that object named.
  eng::Button* top = hits.empty() ? nullptr : hits.front().object->GetComponentInParent<eng::Button>();
  if (top != button)
    return Fail("button '" + name + "' is covered by '" + (hits.empty() ? std::string("nothing") : hits.front().object->name) + "'");
  // A frame runs between press and release so that the game sees them apart. The click may load
  // another scene, so nothing looked up earlier is used after these frames.
  engine.input().PointerDown(centre);
  rt_.Frame(GameRuntime::kFrameSeconds);
  engine.input().PointerUp(centre);
  rt_.Frame(GameRuntime::kFrameSeconds);
  return {{"ok", true}};
}

// The drag is in screen pixels from the middle of the screen and is held for the given time; the
// answer is the full state afterwards.
json Driver::Walk(glm::vec2 drag, double seconds) {
  eng::Engine& engine = rt_.engine();
  const glm::vec2 middle(engine.screen().width * 0.5f, engine.screen().height * 0.5f);
  // A real joystick gesture: press, drag, hold, release.
  engine.input().PointerDown(middle);
  // Lets the game take the press at the middle before the pointer moves, so the drag is measured
  // from there.
  rt_.Frame(GameRuntime::kFrameSeconds);
  engine.input().PointerMove(middle + drag);
  json held = Step(std::lround(seconds / GameRuntime::kFrameSeconds));
  // Released before the result of Step is looked at, so a refused hold does not leave the pointer
  // down for later commands.
  engine.input().PointerUp(middle + drag);
  rt_.Frame(GameRuntime::kFrameSeconds);
  if (!held["ok"].get<bool>()) return held;
  return State();
}

// Moves the shopkeeper without running a frame. Only x and z come from the command; the present
// height is the starting guess.
json Driver::Teleport(float x, float z) {
  eng::Engine& engine = rt_.engine();
  auto* player = engine.FindObjectOfType<game::PlayerControllerBase>();
  if (!player || !player->controller) return Fail("no shopkeeper in the running scene");
  glm::vec3 target(x, player->transform().Position().y, z);
  // With a navigation world the target snaps to the nearest point it offers, height included, so
  // the shopkeeper can land some way from the requested x and z. Without one the target is used as
  // given. A failed search returns before anything has moved.
  if (auto* nav = eng::Navigation(engine); nav && nav->World()) {
    auto point = nav->World()->NearestPoint(target);
    if (!point) return Fail("no walkable floor near that point");
    target = *point;
  }
  player->transform().SetPosition(target);
  player->controller->Move({0, -0.01f, 0});  // settle on the floor through the mover
  return State();
}

// Runs a registered operation on the first component of the named type, with no frame afterwards;
// effects that need one show only after a step.
json Driver::Call(const json& cmd) {
  if (!cmd.contains("type") || !cmd["type"].is_string() || !cmd.contains("op") || !cmd["op"].is_string())
    return Fail("call needs \"type\" and \"op\"");
  const std::string type = cmd["type"].get<std::string>();
  const std::string op = cmd["op"].get<std::string>();
  // Kept optional so that a missing argument differs from an explicit 0.
  std::optional<int> arg;
  if (cmd.contains("arg")) {
    int value = 0;
    std::string error;
    if (!eng::JsonFields(cmd).Int("arg", INT_MIN, INT_MAX, value, &error)) return Fail("call: " + error);
    arg = value;
  }
  eng::Engine& engine = rt_.engine();
  // Separates a mistyped type name from a known type that the running scene does not contain.
  if (!engine.registry().Find(type)) return Fail("unknown component type '" + type + "'");
  eng::Component* found = nullptr;
  // Two passes: active objects first, then all of them. An inactive object is used only when no
  // active one carries the type; within a pass the first in the engine's object order wins.
  for (bool includeInactive : {false, true}) {
    for (eng::GameObject* go : engine.Objects()) {
      if (!includeInactive && !go->ActiveInHierarchy()) continue;
      for (auto& c : go->Components())
        if (c->TypeName() == type) {
          found = c.get();
          break;
        }
      if (found) break;
    }
    if (found) break;
  }
  if (!found) return Fail("no " + type + " in the running scene");
  std::string error;
  // Catches a missing argument with a clear message. An operation not found here is passed on to
  // CallOperation, whose error becomes the answer.
  if (const eng::OpInfo* info = found->Type() ? found->Type()->FindOp(op) : nullptr; info && info->takesInt && !arg)
    return Fail("call: " + type + "." + op + " takes a whole number \"arg\"");
  if (!eng::CallOperation(*found, op, arg, &error)) return Fail(error);
  return {{"ok", true}};
}

// Builds the whole answer without running a frame. Parts the scene lacks come out as null or empty
// lists, so the same keys are there in every store.
json Driver::State() {
  eng::Engine& engine = rt_.engine();
  json s = {{"ok", true},
            {"scene", engine.ActiveSceneName()},
            {"time", engine.time().time},
            {"frames", engine.time().frameCount},
            {"timeScale", engine.time().timeScale}};
  auto* ledger = engine.FindObjectOfType<game::GameManager>();
  s["money"] = ledger ? json(ledger->collectedMoney) : json(nullptr);
  auto* ui = engine.FindObjectOfType<game::CanvasUiManager>();
  auto* label = ui ? ui->collectedMoney.get() : nullptr;
  s["moneyText"] = label ? json(label->text) : json(nullptr);
  if (auto* player = engine.FindObjectOfType<game::PlayerControllerBase>()) {
    // Either reference may be empty; "grounded" or "run" is then false.
    auto* mover = player->controller.get();
    auto* anim = player->anim.get();
    s["player"] = {{"position", Vec(player->transform().Position())},
                   {"facing", player->FacingDegrees()},
                   {"speed", player->speed},
                   {"grounded", mover && mover->IsGrounded()},
                   {"run", anim && anim->GetBool(game::anim_params::Run)}};
  } else {
    s["player"] = nullptr;
  }
  json carry;
  int capacity = 0;
  if (CarryState(engine, carry, capacity)) {
    // A carry stack can exist without a player controller. "player" then holds only "carry" and
    // "capacity", so a script should check for "position" before using it.
    if (!s["player"].is_object()) s["player"] = json::object();
    s["player"]["carry"] = carry;
    s["player"]["capacity"] = capacity;
  }
  // Created up front so that a list with no entries is an empty array; AddSection alone would
  // leave the key out.
  for (const char* list : {"shelves", "customers", "desks", "spawners"}) s[list] = json::array();
  AddSection<game::Section1>(engine, s);
  AddSection<game::Section2A>(engine, s);
  AddSection<game::Section2B>(engine, s);
  AddSection<game::Section3>(engine, s);
  s["machines"] = Machines(engine);
  AddUnlockPointsState(engine, s);  // unlock points (driver_expansion.cpp)
  AddFarmerState(engine, s);        // the farmer (driver_expansion.cpp)
  AddCashiersAndDoorsState(engine, s);  // cashiers and doors (driver_staff.cpp)
  AddHelpersState(engine, s);       // helpers and hiring desks (driver_helpers.cpp)
  AddUpgradesState(engine, s);      // upgrades, boosts, spin, outfit, hat (driver_upgrades.cpp)
  AddAdsState(engine, s);           // ads, HUD panels and the pause (driver_ads.cpp)
  AddGuideState(engine, s);         // the first session's guide (driver_guide.cpp)
  const std::string saveError = engine.prefs().SaveError();
  s["saveError"] = saveError.empty() ? json(nullptr) : json(saveError);
  // Last, so that extensions find the finished answer.
  for (auto& ext : Extensions()) ext(engine, s);
  return s;
}

// Finds inactive objects too, unlike Tap, so a script can look at a panel before it opens.
// "active" takes the parents into account; "activeSelf" is the object's own switch.
json Driver::Inspect(const std::string& name) {
  eng::GameObject* go = rt_.engine().FindIncludingInactive(name);
  if (!go) return Fail("no object named '" + name + "'");
  json types = json::array();
  for (auto& c : go->Components()) types.push_back(c->TypeName().empty() ? "?" : c->TypeName());
  json out = {{"ok", true},
              {"name", go->name},
              {"active", go->ActiveInHierarchy()},
              {"activeSelf", go->ActiveSelf()},
              {"tag", go->tag},
              {"layer", go->layer},
              {"position", Vec(go->transform().Position())},
              {"rotation", Vec(go->transform().EulerAngles())},
              {"components", types}};
  // These three keys appear only when the object has the matching component.
  if (auto* text = go->GetComponent<eng::Text>()) out["text"] = text->text;
  if (auto* button = go->GetComponent<eng::Button>()) out["interactable"] = button->interactable;
  if (auto* image = go->GetComponent<eng::Image>()) out["sprite"] = image->sprite;
  return out;
}

json Driver::Prefs() {
  json entries = json::object();
  for (const eng::PrefEntry& e : rt_.engine().prefs().Entries()) {
    json v;
    std::string type;
    // Each value keeps its own JSON type, and "type" names it as well, since a float such as 2.0
    // could otherwise be taken for an int by a script.
    switch (e.type) {
      case eng::PrefType::Int: type = "int", v = std::get<int>(e.value); break;
      case eng::PrefType::Float: type = "float", v = std::get<float>(e.value); break;
      case eng::PrefType::String: type = "string", v = std::get<std::string>(e.value); break;
    }
    entries[e.key] = {{"type", type}, {"value", v}};
  }
  // "committed": every value above is in the save file; else "pending" names the keys that are not.
  const eng::Prefs& prefs = rt_.engine().prefs();
  const std::vector<std::string> pending = prefs.PendingKeys();
  // "committed" also needs a store that persists: one that does not answers false even with
  // nothing pending.
  return {{"ok", true},
          {"prefs", entries},
          {"committed", prefs.Persistent() && pending.empty()},
          {"pending", pending}};
}

json Driver::Log() {
  eng::LogCapture* capture = rt_.log();
  if (!capture) return Fail("the log is captured only with --driver");
  json lines = json::array();
  std::size_t dropped = 0;
  for (const eng::LogLine& l : capture->TakeLines(&dropped)) {
    // Every level other than info and warning is reported as "error".
    const char* level = l.level == eng::LogLevel::Info ? "info" : l.level == eng::LogLevel::Warning ? "warning" : "error";
    lines.push_back({{"level", level}, {"text", l.text}});
  }
  return {{"ok", true}, {"lines", lines}, {"dropped", dropped}};
}

// What a script can tap and call in the running scene: every HUD button (inactive ones too, marked)
// with what its click runs, and every component type present with its registered operations.
json Driver::List() {
  eng::Engine& engine = rt_.engine();
  json buttons = json::array();
  for (eng::Button* button : engine.FindObjectsOfType<eng::Button>(true)) {
    json clicks = json::array();
    for (const eng::ButtonBinding& b : button->onClick) {
      json click = {{"type", b.type}, {"op", b.op}};
      // Present only when the binding passes an argument, so a missing key differs from 0.
      if (b.arg) click["arg"] = *b.arg;
      clicks.push_back(click);
    }
    buttons.push_back({{"name", button->gameObject().name},
                       {"active", button->gameObject().ActiveInHierarchy()},
                       {"interactable", button->interactable},
                       {"onClick", clicks}});
  }
  json operations = json::object();
  for (eng::GameObject* go : engine.Objects()) {
    for (auto& c : go->Components()) {
      const std::string& type = c->TypeName();
      // Each type is described once, however many objects carry it. Types without registered
      // operations are left out, as Call could do nothing with them.
      if (type.empty() || operations.contains(type)) continue;
      const eng::TypeInfo* info = engine.registry().Find(type);
      if (!info || info->ops.empty()) continue;
      json ops = json::array();
      // "arg" is true where Call insists on a whole number.
      for (const auto& [opName, op] : info->ops) ops.push_back({{"op", opName}, {"arg", op.takesInt}});
      operations[type] = ops;
    }
  }
  return {{"ok", true}, {"scene", engine.ActiveSceneName()}, {"buttons", buttons}, {"operations", operations}};
}

}  // namespace app
