#pragma once
// Command-line flags of the shopgame program.
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct Options {
  bool headless = false;
  bool driver = false;
  std::optional<double> seconds;          ///< stop after this much simulated time
  std::optional<std::filesystem::path> saveDir;
  std::optional<unsigned> seed;
  std::filesystem::path dataDir;          ///< scenes and templates
  std::optional<double> screenshotAfter;  ///< window: save a PNG after this many seconds, then exit
  std::string screenshotFile;
  std::string frameTimesFile;             ///< window: each frame's wall and CPU time as CSV
  float sceneScale = 0;                   ///< window: share of its size the scene is drawn at (0: chosen)
  std::string scriptFile;                 ///< window: driver commands run before the first frame
  int width = 540, height = 960;
  std::optional<std::string> adsUrl;     ///< where the ad id document is read (http, https or file)
  bool help = false;
  bool autopilot = false;                 ///< with --headless: the bot plays (app/autopilot)
  std::optional<std::string> until;       ///< autopilot: stop at this event
  bool noAds = false;                     ///< autopilot: the player never chooses a rewarded ad
  std::optional<std::filesystem::path> reportDir;   ///< autopilot: write the balance report here
  std::optional<std::filesystem::path> recordFile;  ///< autopilot or driver: write every input here
  std::optional<std::filesystem::path> replayFile;  ///< play a recording back
  bool measureAwayRates = false;          ///< with --headless: measure the away income table and write it
  std::optional<int> measureAwayRate;     ///< with --headless: measure one entry of it and print the rate
};

/// Parses argv; returns false with a message for a bad flag.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error);
std::string UsageText();
/// $XDG_DATA_HOME/shopgame, else ~/.local/share/shopgame.
std::filesystem::path DefaultSaveDir();
/// The ad id document's address: --ads-url, else the "ads-url = URL" line of settings.txt in the
/// save folder, else the document shipped in the data folder (as a file:// address).
std::string AdIdDocumentUrl(const Options& options, const std::filesystem::path* saveDir,
                            const std::filesystem::path& dataDir);

}  // namespace app
