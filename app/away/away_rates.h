#pragma once
// Measures what each store earns per minute while the shopkeeper stands idle, for the income
// while away: a fresh save with the store bought except the staff the set-up leaves out, played
// headless (repeatable) through a warm-up that sells the opening stock, then a measured stretch.
// `shopgame --headless --measure-away-rates` writes the results into the rate table
// (templates/away_income_rates.json); tools/measure_away_rates.sh runs it. Each entry is measured
// in a process of its own (`--measure-away-rate N` prints entry N's rate): a run repeats exactly
// only from a fresh program, since a few game objects keep state for the whole process.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// One entry of the rate table.
struct AwaySetup {
  std::string store;  ///< store scene
  std::string needs;  ///< saved keys of the set-up, space-separated
};

/// The measured stretch, from a store with full shelves.
inline constexpr double kAwayMeasureSeconds = 600;

/// Coins per minute of `setup`; `all` names the staff keys of the other set-ups of its store,
/// which stay unbought. nullopt with a reason when the store cannot be played.
std::optional<double> MeasureAwayRate(const AwaySetup& setup, const std::vector<AwaySetup>& all,
                                      const std::filesystem::path& dataDir, std::string* error);

/// Reads the rate table of `dataDir`, measures every entry with `program --measure-away-rate N`
/// and writes the table back. Returns the program's exit code; progress and errors go to the log.
int MeasureAwayRates(const std::filesystem::path& dataDir, const std::filesystem::path& program);
/// Measures entry `index` of the table and prints its rate, rounded to a tenth, on standard
/// output. Returns the program's exit code.
int PrintAwayRate(const std::filesystem::path& dataDir, int index);

/// The rate table's file.
std::filesystem::path AwayRatesFile(const std::filesystem::path& dataDir);
/// The entries of the rate table; false with a reason when it cannot be read.
bool ReadAwaySetups(const std::filesystem::path& dataDir, std::vector<AwaySetup>& out, std::vector<float>* rates,
                    std::string* error);

}  // namespace app
