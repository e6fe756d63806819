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
  std::string scriptFile;                 ///< window: driver commands run before the first frame
  int width = 540, height = 960;
  bool help = false;
};

/// Parses argv; returns false with a message for a bad flag.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error);
std::string UsageText();
/// $XDG_DATA_HOME/shopgame, else ~/.local/share/shopgame.
std::filesystem::path DefaultSaveDir();

}  // namespace app
