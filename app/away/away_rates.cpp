#include "away/away_rates.h"

#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/prefs.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "player/Shopkeeper.h"
#include "production/FoodFamily.h"
#include "production/Store_1/Production_Store1.h"
#include "production/Store_2/Production_Part2.h"
#include "production/Store_3/Production_Part3.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"

namespace app {

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Writes a key of a set-up the way the game does when it happens.
void Grant(eng::Prefs& prefs, const std::string& key) {
  if (StartsWith(key, "HasVisitedStore_")) prefs.SetInt(key, 1);
  else if (EndsWith(key, "Helper")) prefs.SetString(key, "");
  else prefs.SetString(key, "True");
}

/// The wallet and what waits on the desks' piles, in coins.
long Coins(GameRuntime& rt) {
  Driver driver(rt);
  const nlohmann::json state = driver.State();
  long coins = rt.engine().prefs().GetInt("MoneyAmount", 0);
  if (state.contains("desks"))
    for (const auto& d : state["desks"]) coins += long(d.value("pile", 0)) * game::kNoteValue;
  return coins;
}

struct TempSave {
  std::filesystem::path dir;
  TempSave() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shopgame-away-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
  }
  ~TempSave() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

/// Saves every shelf of the open store as full: the store a session of play leaves behind, which
/// its kept stock restores on the next load.
template <class... Shelves>
void SaveShelvesFull(eng::Engine& engine) {
  auto fill = [&engine](auto* shelf) {
    if (!shelf->StockKey().empty()) engine.prefs().SetInt(shelf->StockKey(), shelf->collectFoodCapacity);
  };
  (..., [&] {
    for (auto* shelf : engine.FindObjectsOfType<Shelves>(true)) fill(shelf);
  }());
}

bool LoadStore(GameRuntime& rt, const std::string& store, std::string* error) {
  rt.engine().LoadScene(store);
  rt.Advance(2 * GameRuntime::kFrameSeconds);
  if (rt.engine().ActiveSceneName() == store) return true;
  *error = "store '" + store + "' did not open: " + rt.engine().LastLoadError();
  return false;
}

}  // namespace

std::filesystem::path AwayRatesFile(const std::filesystem::path& dataDir) {
  return dataDir / "templates" / "away_income_rates.json";
}

bool ReadAwaySetups(const std::filesystem::path& dataDir, std::vector<AwaySetup>& out, std::vector<float>* rates,
                    std::string* error) {
  std::ifstream in(AwayRatesFile(dataDir));
  if (!in) return *error = "cannot read " + AwayRatesFile(dataDir).string(), false;
  std::stringstream body;
  body << in.rdbuf();
  nlohmann::json doc;
  std::string why;
  if (!eng::ParseJson(body.str(), doc, &why)) return *error = "not JSON: " + why, false;
  try {
    const auto& c = doc.at("components").at(0);
    const auto stores = c.at("rateStore").get<std::vector<std::string>>();
    const auto needs = c.at("rateNeeds").get<std::vector<std::string>>();
    if (stores.size() != needs.size()) return *error = "rateStore and rateNeeds differ in length", false;
    out.clear();
    for (std::size_t i = 0; i < stores.size(); ++i) out.push_back({stores[i], needs[i]});
    if (rates) *rates = c.at("rateCoinsPerMinute").get<std::vector<float>>();
  } catch (const nlohmann::json::exception& e) {
    return *error = std::string("unexpected form: ") + e.what(), false;
  }
  return true;
}

std::optional<double> MeasureAwayRate(const AwaySetup& setup, const std::vector<AwaySetup>& all,
                                      const std::filesystem::path& dataDir, std::string* error) {
  TempSave save;
  if (save.dir.empty()) return *error = "cannot make a temporary save folder", std::nullopt;
  Options options;
  options.headless = true;
  options.saveDir = save.dir;
  options.seed = 1;
  options.dataDir = dataDir;
  options.adsUrl = "file:///nonexistent/ad_ids.json";  // no ads: nothing pauses the store
  auto rt = GameRuntime::Create(options, error);
  if (!rt) return std::nullopt;
  for (int i = 0; i < 700 && rt->engine().ActiveSceneName() == "Loading"; ++i) rt->Frame(GameRuntime::kFrameSeconds);

  eng::Prefs& prefs = rt->engine().prefs();
  std::set<std::string> staff;  // the keys some set-up of this store names; the others' stay unbought
  for (const AwaySetup& other : all)
    if (other.store == setup.store)
      for (const std::string& key : Words(other.needs)) staff.insert(key);
  for (const std::string& key : Words(setup.needs)) Grant(prefs, key);
  if (!LoadStore(*rt, setup.store, error)) return std::nullopt;
  // Every other tile of the store bought: the finished store with this set-up's staff.
  Driver driver(*rt);
  const auto state = driver.State();  // kept: the loop walks into it
  for (const char* list : {"unlockPoints", "hiddenTiles"})
    for (const auto& point : state[list]) {
      if (!point.contains("srNo")) continue;  // a hiring desk
      const std::string key = std::to_string(point.value("srNo", 0)) + "Unlocked";
      if (!staff.count(key)) Grant(prefs, key);
    }
  if (!LoadStore(*rt, setup.store, error)) return std::nullopt;
  // Idle staff cannot make what a machine makes, and a customer waits at an empty shelf for good,
  // so an idle store sells down to a stall: the measure starts from the full shelves a session
  // leaves (kept stock) and counts what the staff sell from them over the measured stretch.
  SaveShelvesFull<game::FoodPlaceManager_Store1, game::FoodPlaceManager, game::FoodPlaceManager_Part2,
                  game::FoodPlaceManager_Part3>(rt->engine());
  if (!LoadStore(*rt, setup.store, error)) return std::nullopt;
  const long before = Coins(*rt);
  rt->Advance(kAwayMeasureSeconds);
  const long after = Coins(*rt);
  return double(after - before) / (kAwayMeasureSeconds / 60.0);
}

int PrintAwayRate(const std::filesystem::path& dataDir, int index) {
  std::vector<AwaySetup> setups;
  std::string error;
  if (!ReadAwaySetups(dataDir, setups, nullptr, &error)) {
    eng::Log::Error("Away rates: {}", error);
    return 1;
  }
  if (index < 0 || index >= int(setups.size())) {
    eng::Log::Error("Away rates: no entry {} (the table has {})", index, setups.size());
    return 2;
  }
  const std::optional<double> rate = MeasureAwayRate(setups[std::size_t(index)], setups, dataDir, &error);
  if (!rate) {
    eng::Log::Error("Away rates: {} ({}): {}", setups[std::size_t(index)].store, setups[std::size_t(index)].needs, error);
    return 1;
  }
  // One decimal: the table stays readable and a re-measure reproduces it exactly.
  std::printf("%.1f\n", std::round(*rate * 10) / 10);
  return 0;
}

int MeasureAwayRates(const std::filesystem::path& dataDir, const std::filesystem::path& program) {
  std::vector<AwaySetup> setups;
  std::string error;
  if (!ReadAwaySetups(dataDir, setups, nullptr, &error)) {
    eng::Log::Error("Away rates: {}", error);
    return 1;
  }
  nlohmann::json doc;
  {
    std::ifstream in(AwayRatesFile(dataDir));
    std::stringstream body;
    body << in.rdbuf();
    if (!eng::ParseJson(body.str(), doc, &error)) return 1;
  }
  nlohmann::json rates = nlohmann::json::array();
  for (std::size_t i = 0; i < setups.size(); ++i) {
    const std::string command = "'" + program.string() + "' --headless --measure-away-rate " + std::to_string(i) +
                                " --data-dir '" + dataDir.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
    const int status = pipe ? pclose(pipe) : -1;
    char* end = nullptr;
    const double rate = std::strtod(out.c_str(), &end);
    if (status != 0 || end == out.c_str() || !std::isfinite(rate) || rate < 0) {
      eng::Log::Error("Away rates: entry {} ({} with {}) could not be measured", i, setups[i].store, setups[i].needs);
      return 1;
    }
    eng::Log::Info("Away rates: {} with {}: {} coins a minute", setups[i].store, setups[i].needs, rate);
    rates.push_back(rate);
  }
  doc["components"][0]["rateCoinsPerMinute"] = rates;
  std::ofstream(AwayRatesFile(dataDir)) << doc.dump(1) << "\n";
  return 0;
}

}  // namespace app
