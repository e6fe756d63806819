// The away income table holds what the game measures: re-measuring an entry of the shipped table
// with the program gives its number again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "away/away_rates.h"
#include "run_program.h"

namespace e2e {
namespace {

TEST(AwayRates, TheShippedTableIsWhatTheIdleStoresMeasure) {
  const std::string data = std::string(SHOPGAME_SOURCE_DIR) + "/data";
  std::vector<app::AwaySetup> setups;
  std::vector<float> rates;
  std::string error;
  ASSERT_TRUE(app::ReadAwaySetups(data, setups, &rates, &error)) << error;
  ASSERT_EQ(setups.size(), rates.size());
  ASSERT_GE(setups.size(), 3u);
  // The grocer with its cashier, and the cafe with its first cashier and helper.
  for (int i : {0, 2}) {
    SCOPED_TRACE(setups[std::size_t(i)].store + " with " + setups[std::size_t(i)].needs);
    const ProgramRun run =
        RunProgram(SHOPGAME_BINARY, {"--headless", "--measure-away-rate", std::to_string(i), "--data-dir", data});
    ASSERT_EQ(run.status, 0);
    EXPECT_FLOAT_EQ(std::strtof(run.out.c_str(), nullptr), rates[std::size_t(i)]) << run.out;
  }
  EXPECT_GT(rates[2], 0) << "the cafe's helper keeps a shelf stocked for its cashier";
  const ProgramRun beyond = RunProgram(SHOPGAME_BINARY, {"--headless", "--measure-away-rate", "99", "--data-dir", data});
  EXPECT_NE(beyond.status, 0);
}

TEST(AwayRates, AStoreThatCannotOpenIsAnError) {
  const std::filesystem::path data = std::filesystem::path(SHOPGAME_SOURCE_DIR) / "data";
  std::string error;
  const app::AwaySetup nowhere{"NoSuchStore", "7Unlocked"};
  EXPECT_FALSE(app::MeasureAwayRate(nowhere, {nowhere}, data, &error));
  EXPECT_NE(error.find("NoSuchStore"), std::string::npos) << error;
}

}  // namespace
}  // namespace e2e
