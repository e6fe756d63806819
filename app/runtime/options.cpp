/*
 * Turns the command line into Options and works out the save folder and the ad id document's
 * address. ParseOptions works in two stages: a left-to-right pass that checks each value by
 * itself, then tests of the flags against one another, which therefore give the same answer in
 * whatever order the flags came. AdIdDocumentUrl is for later, once the save folder is known, and
 * may read settings.txt through SettingsAdsUrl. A bad flag comes back as false with a message;
 * trouble in settings.txt is only logged, and the next source of the address is used.
 */
#include "runtime/options.h"

#include "autopilot/autopilot.h"

#include <engine/log.h>
#include <engine/outside_file.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace app {

namespace {
// strtod leaves `end` at the first character it did not use. `end != text` refuses text with no
// number in it, and `*end == '\0'` refuses leftovers, as in "5s". Exponents pass, so "1e3" is
// 1000. `out` is written even when the answer is false.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && end != text;
}
/// Seconds from 0 to about four months of simulated time; refuses nan and inf, which strtod reads.
bool ParseSeconds(const char* text, double& out) { return ParseNumber(text, out) && out >= 0 && out <= 1e7; }

/// settings.txt is at most this large; a larger one is not read.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

/// The "ads-url = URL" line of a settings.txt. A file that is there but cannot be used (not a
/// regular file, too large, unreadable) and a line that is refused get a log line, never silence.
std::optional<std::string> SettingsAdsUrl(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling settings.txt link still counts as there
  // and goes on to the read below, whose failure is logged. Only a missing file is passed over
  // without a word.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
  std::string text, error;
  if (!eng::ReadOutsideFile(file, kMaxSettingsBytes, text, &error)) {
    eng::Log::Warning("settings.txt: {}; its settings are not used", error);
    return std::nullopt;
  }
  // With the mark left in, the first line's name would not compare equal to "ads-url" and the
  // setting would be missed.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    eng::Log::Info("settings.txt: starts with a UTF-8 byte-order mark, which is skipped");
    text.erase(0, 3);
  }
  // Dropping '\r' lets a file with Windows line ends work, since lines are split at '\n' alone.
  auto trim = [](const std::string& t) {
    const auto b = t.find_first_not_of(" \t\r");
    const auto e = t.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  };
  std::size_t start = 0;
  for (int lineNo = 1; start < text.size(); ++lineNo) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A last line without '\n' has `end` at text.size(), so `start` lands one past it and the loop
    // ends.
    start = end + 1;
    // The first '=' splits the line, so a value that holds another one, such as "x?a=1", stays
    // whole.
    const auto eq = line.find('=');
    if (eq == std::string::npos || trim(line.substr(0, eq)) != "ads-url") continue;
    const std::string url = trim(line.substr(eq + 1));
    // A refused line does not end the search; a later ads-url line can still supply the address.
    if (url.find('\0') != std::string::npos) {
      eng::Log::Warning("settings.txt line {}: the ads-url holds a NUL byte; refused", lineNo);
      continue;
    }
    // The first usable line wins. An empty value counts as not set, and the search goes on.
    if (!url.empty()) return url;
  }
  return std::nullopt;
}
}  // namespace

// ParseOptions does not read this text: a flag added or changed there has to be changed here by
// hand.
std::string UsageText() {
  return "Usage: shopgame [flags]\n"
         "  (no flags)                 play in a window (540x960)\n"
         "  --headless                 run without a window at 60 simulated frames a second\n"
         "  --seconds N                stop after N simulated seconds\n"
         "  --driver                   with --headless: JSON commands on stdin, answers on stdout\n"
         "  --save-dir DIR             keep the saved progress in DIR (default: the user's data\n"
         "                             folder in a window; in memory only with --headless)\n"
         "  --seed N                   seed the random numbers\n"
         "  --data-dir DIR             scenes and templates (default: the game's data folder)\n"
         "  --size WxH                 window or headless screen size in pixels (default 540x960)\n"
         "  --screenshot-after S FILE  window only: after S simulated seconds (fixed 1/60 s frames,\n"
         "                             not wall-clock time) save a PNG of the window and exit\n"
         "  --ads-url URL              where the ad id document is read (http, https or file;\n"
         "                             default: the \"ads-url\" line of settings.txt in the save\n"
         "                             folder, else data/ads/ad_ids.json)\n"
         "  --autopilot                with --headless: a bot plays from the save it is given\n"
         "  --no-ads                   autopilot: the bot watches no rewarded ad and spins only\n"
         "                             when the spin is free (interstitials still show: nothing\n"
         "                             was bought to remove them)\n"
         "  --measure-away-rates       with --headless: measure each store's income with the shopkeeper\n"
         "                             idle and write it to the data folder's away income table\n"
         "  --measure-away-rate N      with --headless: measure entry N of that table and print it\n"
         "  --until EVENT              autopilot: stop at first-sale, unlock:SRNO, store:N (bought),\n"
         "                             done:N (every point of store N paid) or all\n"
         "  --report DIR               autopilot: write events.csv, money.csv and report.html in DIR\n"
         "  --record FILE              autopilot or driver: write every input with its frame to FILE\n"
         "  --replay FILE              with --headless: play FILE back and check its end digest\n"
         "  --frame-times FILE         window only: write each frame's wall and CPU time (ms),\n"
         "                             draw calls and triangles to FILE as CSV\n"
         "  --scene-scale S            window only: draw the 3D scene at S (0.25 to 1) of the\n"
         "                             window's width and height, stretched over it (default: 1\n"
         "                             on a GPU, at most 540x960 pixels on a software rasteriser)\n"
         "  --script FILE              window only: run the driver commands in FILE (one JSON\n"
         "                             line each) before the first frame, e.g. to set a scene up\n"
         "  --help                     this text\n";
}

std::filesystem::path DefaultSaveDir() {
  // A variable that is set but empty counts as unset; otherwise the path would become the relative
  // "shopgame".
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "shopgame";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "shopgame";
  // With neither variable set, the save depends on the folder the program is started from.
  return std::filesystem::current_path() / "shopgame-save";
}

// `saveDir` may be null: GameRuntime::Create passes null when progress is kept in memory only, and
// settings.txt is then not looked for.
std::string AdIdDocumentUrl(const Options& options, const std::filesystem::path* saveDir,
                            const std::filesystem::path& dataDir) {
  if (options.adsUrl) return *options.adsUrl;
  if (saveDir) {
    if (std::optional<std::string> url = SettingsAdsUrl(*saveDir / "settings.txt")) return *url;
  }
  std::error_code ec;
  std::filesystem::path doc = std::filesystem::absolute(dataDir / "ads" / "ad_ids.json", ec);
  return "file://" + doc.lexically_normal().string();
}

// `error` must not be null, since it is written without a test. On failure `o` keeps what was set
// before the bad flag. A value flag given twice keeps its last value.
bool ParseOptions(int argc, char** argv, Options& o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Checks that `n` more words follow, before any `++i` steps onto them. For "shopgame --seed 7"
    // argc is 3 and 1 + 1 < 3 holds; without the 7 argc is 2 and it fails. It counts words and
    // does not look at what they say.
    auto need = [&](int n) {
      if (i + n < argc) return true;
      *error = std::string(a) + " needs " + (n == 1 ? "a value" : std::to_string(n) + " values");
      return false;
    };
    double number = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--driver") o.driver = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--seconds") {
      if (!need(1)) return false;
      // The assignment binds tighter than the comma: the message is stored first, then false is
      // returned. The refusals below use the same form.
      if (!ParseSeconds(argv[++i], number)) return *error = "--seconds needs a number of seconds from 0 to 10000000", false;
      o.seconds = number;
    } else if (a == "--save-dir") {
      if (!need(1)) return false;
      o.saveDir = argv[++i];
    } else if (a == "--data-dir") {
      if (!need(1)) return false;
      o.dataDir = argv[++i];
    } else if (a == "--seed") {
      if (!need(1)) return false;
      // The upper bound is the largest 32-bit unsigned value. The round trip through unsigned
      // refuses fractions: 2.5 becomes 2, which differs.
      if (!ParseNumber(argv[++i], number) || number < 0 || number > 4294967295.0 || number != double(unsigned(number)))
        return *error = "--seed needs a whole number", false;
      o.seed = unsigned(number);
    } else if (a == "--size") {
      if (!need(1)) return false;
      int w = 0, h = 0;
      // Both numbers must be read and lie from 64 to 8192. They go into locals first, so a refused
      // size leaves the default width and height alone.
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return *error = "--size needs WIDTHxHEIGHT, e.g. 540x960", false;
      o.width = w;
      o.height = h;
    } else if (a == "--ads-url") {
      if (!need(1)) return false;
      o.adsUrl = argv[++i];
      if (o.adsUrl->empty()) return *error = "--ads-url needs an address", false;
    } else if (a == "--screenshot-after") {
      // Both words are asked for at once, which covers the two `++i` steps below.
      if (!need(2)) return false;
      if (!ParseSeconds(argv[++i], number)) return *error = "--screenshot-after needs seconds and a file", false;
      o.screenshotAfter = number;
      o.screenshotFile = argv[++i];
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--no-ads") {
      o.noAds = true;
    } else if (a == "--measure-away-rates") {
      o.measureAwayRates = true;
    } else if (a == "--measure-away-rate") {
      if (!need(1)) return false;
      // Same round trip as for --seed: whole numbers from 0 to 1000 pass. Whether the table has
      // such an entry is not checked here.
      if (!ParseNumber(argv[++i], number) || number < 0 || number > 1000 || number != double(int(number)))
        return *error = "--measure-away-rate needs an entry number", false;
      o.measureAwayRate = int(number);
    } else if (a == "--until" || a == "--report" || a == "--record" || a == "--replay") {
      if (!need(1)) return false;
      const char* value = argv[++i];
      // These four share one empty-value check. The event name given to --until is checked after
      // the loop, by ParseUntil.
      if (!*value) return *error = std::string(a) + " needs a value", false;
      if (a == "--until") o.until = value;
      else if (a == "--report") o.reportDir = value;
      else if (a == "--record") o.recordFile = value;
      else o.replayFile = value;
    } else if (a == "--script") {
      if (!need(1)) return false;
      o.scriptFile = argv[++i];
      // An empty name has to be refused here, because the checks after the loop take an empty
      // scriptFile to mean the flag was not given.
      if (o.scriptFile.empty()) return *error = "--script needs a file", false;
    } else if (a == "--scene-scale") {
      if (!need(1)) return false;
      // Written as a negated range so that nan, for which both comparisons are false, is refused
      // too.
      if (!ParseNumber(argv[++i], number) || !(number >= 0.25 && number <= 1))
        return *error = "--scene-scale needs a share of the window from 0.25 to 1", false;
      o.sceneScale = float(number);
    } else if (a == "--frame-times") {
      if (!need(1)) return false;
      o.frameTimesFile = argv[++i];
      if (o.frameTimesFile.empty()) return *error = "--frame-times needs a file", false;
    } else {
      *error = "unknown flag " + std::string(a) + " (see --help)";
      return false;
    }
  }
  // From here on flags are checked against one another. The first rule broken supplies the
  // message, so the order of these tests decides what the user reads.
  if (o.driver && !o.headless) return *error = "--driver needs --headless", false;
  // measureAwayRate is tested for being set, not for its value, so entry 0 counts as given.
  if ((o.measureAwayRates || o.measureAwayRate) && !o.headless)
    return *error = "--measure-away-rates needs --headless", false;
  if ((o.autopilot || o.replayFile) && !o.headless) return *error = "--autopilot and --replay need --headless", false;
  // Adds one for each mode that is on: --autopilot with --replay makes 2 and is refused, while
  // none at all is fine.
  if (int(o.autopilot) + int(o.driver) + int(bool(o.replayFile)) > 1)
    return *error = "--autopilot, --driver and --replay are three different runs: pick one", false;
  if (o.until && !ParseUntil(*o.until))
    return *error = "--until needs first-sale, unlock:SRNO, store:N, done:N or all", false;
  // Since --autopilot itself needs --headless, these two flags need it as well.
  if ((o.until || o.reportDir) && !o.autopilot) return *error = "--until and --report need --autopilot", false;
  if (o.noAds && !o.autopilot) return *error = "--no-ads needs --autopilot (a player in a window chooses for themselves)", false;
  // This also rules out recording a replay, as --replay cannot be combined with either of the two.
  if (o.recordFile && !o.autopilot && !o.driver) return *error = "--record needs --autopilot or --driver", false;
  if (o.headless && !o.scriptFile.empty())
    return *error = "--script is for the window; a headless run takes commands with --driver", false;
  // 0 means the flag was not given; the smallest share accepted above is 0.25, so the two cannot
  // be confused.
  if (o.headless && o.sceneScale > 0)
    return *error = "--scene-scale needs the window: a headless run draws nothing (drop --headless)", false;
  if (o.headless && !o.frameTimesFile.empty())
    return *error = "--frame-times needs the window: a headless run draws nothing (drop --headless)", false;
  // Tests whether a time was given, so a time of 0 seconds is refused here too.
  if (o.headless && o.screenshotAfter)
    return *error = "--screenshot-after needs the window: a headless run draws nothing (drop --headless)", false;
  return true;
}

}  // namespace app
