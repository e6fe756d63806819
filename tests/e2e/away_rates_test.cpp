// The away income table holds what the game measures: re-measuring an entry of the shipped table
// with the program gives its number again.
#include <gtest/gtest.h>

#include <cstdlib>

#include <engine/prefs.h>

#include <cmath>

#include "away/away_rates.h"
#include "away_rates_fixture.h"
#include "driver_process.h"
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
    // A store left with full shelves sells them down while the player is away.
    EXPECT_GT(rates[std::size_t(i)], 0.0f);
  }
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

// Through the driver, as the web page reports it: hidden, the clock moved, shown again.
TEST(AwayIncomeDriver, AHiddenPageEarnsForItsTimeAwayNothingForAClockMovedBackAndTwoHoursAtMost) {
  const std::string save = FreshDir();
  {
    // The cafe bought, its first cashier and its helper hired.
    auto prefs = eng::SqlitePrefs::Open(save + "/prefs.sqlite3");
    ASSERT_TRUE(prefs);
    prefs->SetInt("HasVisitedStore_2", 1);
    prefs->SetString("14Unlocked", "True");
    prefs->SetString("31Helper", "");
  }
  // The cafe's staff pay 30 coins a minute while away, whatever the shipped table measures.
  const float rate = 30;
  const std::string data = FreshDir();
  test_fixtures::DataWithAwayRate(std::string(SHOPGAME_SOURCE_DIR) + "/data", data, "Store_2", rate);
  DriverProcess game(save, {"--data-dir", data});
  game.Send(R"({"cmd":"step","seconds":10})");
  auto away = [&](double seconds) {
    game.Send(R"({"cmd":"page","shown":false})");
    game.SendJson({{"cmd", "clock"}, {"advance", seconds}});
    return game.Send(R"({"cmd":"page","shown":true})");
  };
  nlohmann::json a = away(30);
  EXPECT_EQ(a["awayPending"], 0) << "under a minute hidden earns nothing";
  EXPECT_EQ(a["awayPanelOpen"], false);
  a = away(600);
  const int tenMinutes = int(std::floor(rate * 600 / 60.0));
  EXPECT_EQ(a["awayPending"], tenMinutes) << a.dump();
  EXPECT_EQ(a["awayPanelOpen"], true);
  a = away(-3600);
  EXPECT_EQ(a["awayPending"], tenMinutes) << "a clock moved back gives nothing";
  game.SendJson({{"cmd", "clock"}, {"advance", 3600}});
  a = away(3 * 86400);
  EXPECT_EQ(a["awayPending"], tenMinutes + int(std::floor(rate * 7200 / 60.0))) << "three days pay two hours";
  const nlohmann::json paid = game.Send(R"({"cmd":"call","type":"AwayIncome","op":"Collect"})");
  EXPECT_EQ(paid["ok"], true) << paid.dump();
  a = game.Send(R"({"cmd":"page","shown":false})");
  EXPECT_EQ(a["awayPending"], 0);
  EXPECT_EQ(a["awayPanelOpen"], false);
  game.Quit();
  std::filesystem::remove_all(save);
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace e2e
