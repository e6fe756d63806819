#pragma once
// A copy of the shipped data whose income-while-away table pays a chosen rate, so the tests of
// what time away earns do not hang on what the stores happen to measure today.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_fixtures {

/// Copies `from` (a data folder) to `to` and sets every rate of `store` in the copy's table to
/// `coinsPerMinute`; returns `to`.
inline std::filesystem::path DataWithAwayRate(const std::filesystem::path& from, const std::filesystem::path& to,
                                              const std::string& store, float coinsPerMinute) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  const std::filesystem::path table = to / "templates" / "away_income_rates.json";
  nlohmann::json doc;
  std::ifstream(table) >> doc;
  for (auto& component : doc["components"]) {
    if (component["type"] != "AwayIncomeRates") continue;
    for (std::size_t i = 0; i < component["rateStore"].size(); ++i)
      if (component["rateStore"][i] == store) component["rateCoinsPerMinute"][i] = coinsPerMinute;
  }
  std::ofstream(table) << doc.dump(1);
  return to;
}

}  // namespace test_fixtures
