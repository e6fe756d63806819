// A machine station in every store, played through the driver: fetch its input goods at their
// production points, stock its feed shelves, watch the output appear three seconds (180 frames)
// after the machine saw its empty tray, fill its trays in order, and refill a tray three seconds
// after the shopkeeper takes its item. The shipped scenes keep the stations (and some of the
// production points they need) switched off until unlock points open them; these runs use a copy
// of the game's data in which those objects start switched on.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shop.h"
#include "runtime/game_runtime.h"

namespace e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

/// A copy of the game's data folder whose scenes have the named root objects switched on.
class OpenedData {
 public:
  explicit OpenedData(const std::map<std::string, std::set<std::string>>& opened) : dir_(FreshDir()) {
    fs::copy(app::DefaultDataDir(), dir_, fs::copy_options::recursive);
    for (const auto& [scene, names] : opened) {
      const fs::path file = dir_ / "scenes" / (scene + ".json");
      std::ifstream in(file);
      json doc = json::parse(in);
      std::set<std::string> left = names;
      for (auto& object : doc["objects"])
        if (left.erase(object["name"].get<std::string>())) object["active"] = true;
      EXPECT_TRUE(left.empty()) << scene << " lacks " << json(left).dump();
      std::ofstream(file) << doc.dump(1);
    }
  }
  ~OpenedData() { fs::remove_all(dir_); }
  std::string path() const { return dir_.string(); }

 private:
  fs::path dir_;
};

json Named(const json& list, const std::string& name) {
  for (const auto& entry : list)
    if (entry["name"] == name) return entry;
  ADD_FAILURE() << "nothing named " << name;
  return json::object();
}

/// One machine station and the goods it eats.
struct Station {
  const char* scene;
  const char* machine;
  const char* machineClass;
  std::vector<std::string> inputs;  ///< the goods of its feed shelves, in order
  const char* output;
};

class Session : public Shop {
 public:
  Session(const std::string& save, const std::string& data) : Shop(save, {"--data-dir", data}) {}

  json Machine(const std::string& name) { return Named(State()["machines"], name); }
  /// Stands at a production point of `good` until `n` of them are carried.
  void Fetch(const std::string& good, int n) {
    const json s = State();
    for (const auto& point : s["spawners"])
      if (point["food"] == good && point["active"] == true) {
        Teleport(point["position"]);
        for (int i = 0; i < 60 && Carried(good) < n; ++i) Frames(6);
        // Off the point before the next item comes, a few steps into the shop (the points stand
        // along the side walls).
        const double x = point["position"][0].get<double>();
        Teleport(json::array({x + (x < 0 ? 2.5 : -2.5), 0, point["position"][2]}));
        Frames(30);  // the last pickup jump lands
        ASSERT_EQ(Carried(good), n) << good;
        return;
      }
    FAIL() << "no open production point makes " << good;
  }
  /// Stands where the farmer would at each feed shelf until the carried input is on it; the frame
  /// in which the machine started a cycle, or -1.
  long StockInputs(const Station& st) {
    long started = -1;
    const json inputs = Machine(st.machine)["inputs"];
    for (const auto& input : inputs) {
      const std::string good = input["shelfFoodName"];
      Teleport(input["helperPos"]);
      for (int i = 0; i < 30; ++i) {
        const json s = State();
        if (started < 0 && !Named(s["machines"], st.machine)["canEat"].get<bool>()) started = s["frames"].get<long>();
        int carried = 0;
        for (const auto& g : s["player"]["carry"]) carried += g == good;
        if (carried == 0) break;
        Frames(1);
      }
      EXPECT_EQ(Carried(good), 0) << good << " stocked";
    }
    return started;
  }
  /// Steps one frame at a time until `done(machine)` holds (at most `limit` frames); the frame count.
  template <class Pred>
  long FrameWhen(const std::string& machine, Pred done, int limit = 400) {
    for (int i = 0; i <= limit; ++i) {
      json s = State();
      if (done(Named(s["machines"], machine))) return s["frames"].get<long>();
      Frames(1);
    }
    ADD_FAILURE() << machine << ": not within " << limit << " frames";
    return -1;
  }
};

bool Waiting(const json& machine, int tray) { return machine["outputs"][tray]["waiting"].get<bool>(); }

void PlayStation(const Station& st, const std::set<std::string>& alsoOpen) {
  SCOPED_TRACE(st.machine);
  std::set<std::string> opened = alsoOpen;
  opened.insert(st.machine);
  OpenedData data({{st.scene, opened}});
  const std::string save = FreshDir();
  {
    Session run(save, data.path());
    run.Open(st.scene, 1.5);  // the loading screen resumes the grocer

    json m = run.Machine(st.machine);
    ASSERT_EQ(m["class"], st.machineClass);
    ASSERT_TRUE(m["active"].get<bool>());
    ASSERT_EQ(m["inputs"].size(), st.inputs.size());
    for (std::size_t k = 0; k < st.inputs.size(); ++k) EXPECT_EQ(m["inputs"][k]["shelfFoodName"], st.inputs[k]);
    ASSERT_EQ(m["outputs"].size(), 2u);
    EXPECT_TRUE(m["canEat"].get<bool>());
    EXPECT_FALSE(Waiting(m, 0) || Waiting(m, 1)) << "nothing made without input";

    // Two cycles' worth of input: tray 0 three seconds after the machine saw it empty, then tray 1.
    const int perInput = st.inputs.size() == 1 ? 3 : 2;
    for (const auto& good : st.inputs) run.Fetch(good, perInput);
    const long noticed = run.StockInputs(st);
    ASSERT_GE(noticed, 0) << "the machine started once every feed shelf held an item";
    EXPECT_EQ(run.Machine(st.machine)["currentOutput"], "OutputTray0");
    const long made = run.FrameWhen(st.machine, [](const json& mm) { return Waiting(mm, 0); });
    EXPECT_EQ(made - noticed, 180) << "three seconds at 60 frames a second";
    m = run.Machine(st.machine);
    for (const auto& input : m["inputs"]) EXPECT_EQ(input["count"], perInput - 1);
    const long second = run.FrameWhen(st.machine, [](const json& mm) { return Waiting(mm, 1); });
    EXPECT_EQ(second - made, 181) << "the next cycle starts the frame after";

    // Both trays full: input waits. The shopkeeper takes tray 0's item (standing on its far side
    // from tray 1); three seconds later the machine has made the next one there.
    if (st.inputs.size() == 2) {
      for (const auto& good : st.inputs) run.Fetch(good, 1);
      run.StockInputs(st);
    }
    run.Frames(60);
    m = run.Machine(st.machine);
    ASSERT_TRUE(Waiting(m, 0) && Waiting(m, 1));
    EXPECT_TRUE(m["canEat"].get<bool>()) << "idle while its trays are full";
    for (const auto& input : m["inputs"]) ASSERT_EQ(input["count"], 1);
    json tray0 = m["outputs"][0]["position"], tray1 = m["outputs"][1]["position"];
    const double dx = tray0[0].get<double>() - tray1[0].get<double>(), dz = tray0[2].get<double>() - tray1[2].get<double>();
    run.Teleport(json::array({tray0[0].get<double>() + dx * 0.4, 0, tray0[2].get<double>() + dz * 0.4}));
    const long emptied = run.FrameWhen(st.machine, [](const json& mm) { return !Waiting(mm, 0); }, 5);
    EXPECT_EQ(run.Carried(st.output), 1);
    EXPECT_TRUE(Waiting(run.Machine(st.machine), 1)) << "tray 1 untouched";
    EXPECT_FALSE(run.Machine(st.machine)["canEat"].get<bool>()) << "seen in the frame it emptied";
    const long refilled = run.FrameWhen(st.machine, [](const json& mm) { return Waiting(mm, 0); });
    EXPECT_EQ(refilled - emptied, 180);
    m = run.Machine(st.machine);
    for (const auto& input : m["inputs"]) EXPECT_EQ(input["count"], 0);
    EXPECT_EQ(run.game().Quit(), 0);
  }
  fs::remove_all(save);
}

TEST(MachineStation, TheGrocersChickensTurnCornIntoEggs) {
  PlayStation({"Game", "ChickenMachine", "Chicken", {"Corn"}, "Egg"}, {"CornStation"});
}

TEST(MachineStation, TheCafesLatteMachineTurnsCoffeeAndMilkIntoLatte) {
  PlayStation({"Store_2", "CoffeeAndMilkMachine", "CoffeeAndMilk", {"Coffee", "Milk"}, "Latte"}, {"MilkStation"});
}

TEST(MachineStation, ThePizzeriasOrangePressTurnsOrangesIntoJuice) {
  PlayStation({"Store_3", "OrangeMachine", "Orange", {"Orange"}, "OrangeJuice"}, {});
}

// Every station of every store, open on today's floors: the shopkeeper can stand at each feed
// shelf's stocking spot, on each output tray and at each open shelf's stocking spot (none of them
// lies inside an obstacle or a wall).
TEST(MachineStation, EveryStationsFeedSpotsAndTraysAreOnOpenFloor) {
  const std::map<std::string, std::set<std::string>> stations = {
      {"Game", {"ChickenMachine"}},
      {"Store_2", {"ChickenMachine_Store2", "AppleAndCarrotMachine", "CoffeeAndMilkMachine"}},
      {"Store_3", {"OrangeMachine", "WheatMillMachine", "BlenderMachine", "PizzaMachine"}},
  };
  OpenedData data(stations);
  const std::string save = FreshDir();
  {
    Session run(save, data.path());
    run.Step(9.1);
    for (const auto& [scene, names] : stations) {
      SCOPED_TRACE(scene);
      run.Send({{"cmd", "load"}, {"scene", scene}});
      run.Step(0.5);
      // The output shelves that open with the stations: their stocking spots too.
      const json opened = run.State();
      for (const auto& shelf : opened["shelves"])
        if (shelf["active"] == true) {
          run.Teleport(shelf["helperPos"]);
          const json at = run.State()["player"]["position"];
          EXPECT_NEAR(at[0].get<double>(), shelf["helperPos"][0].get<double>(), 0.3) << shelf["name"];
          EXPECT_NEAR(at[2].get<double>(), shelf["helperPos"][2].get<double>(), 0.3) << shelf["name"];
        }
      for (const std::string& name : names) {
        const json m = run.Machine(name);
        ASSERT_TRUE(m["active"].get<bool>()) << name;
        std::vector<json> spots;
        for (const auto& input : m["inputs"]) spots.push_back(input["helperPos"]);
        for (const auto& output : m["outputs"]) spots.push_back(output["position"]);
        for (const json& spot : spots) {
          run.Teleport(spot);
          const json at = run.State()["player"]["position"];
          EXPECT_NEAR(at[0].get<double>(), spot[0].get<double>(), 0.3) << name << " " << spot.dump();
          EXPECT_NEAR(at[2].get<double>(), spot[2].get<double>(), 0.3) << name << " " << spot.dump();
        }
      }
    }
    EXPECT_EQ(run.game().Quit(), 0);
  }
  fs::remove_all(save);
}

}  // namespace
}  // namespace e2e
