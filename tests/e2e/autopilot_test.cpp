// The autopilot from a fresh save, its recordings played back, and the balance report it writes.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver_process.h"
#include "run_program.h"

namespace e2e {
namespace {

using nlohmann::json;

using Outcome = ProgramRun;

Outcome Game(std::vector<std::string> args) {
  args.insert(args.begin(), "--headless");
  return RunProgram(SHOPGAME_BINARY, args);
}

/// The simulated time of an event in the run's output ("event TIME STORE NAME"), or -1.
double EventTime(const std::string& out, const std::string& name) {
  std::istringstream lines(out);
  std::string word, event;
  double time = 0;
  int store = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    if (in >> word >> time >> store >> event && word == "event" && event == name) return time;
  }
  return -1;
}
std::string Digest(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("digest ([0-9a-f]{16})")) ? m[1].str() : "";
}
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Autopilot, AFreshSavePaysTheGrocersFirstPointsInTimeAndStepsOnNoOtherTile) {
  // The first point is paid from the starting 100 coins; the second needs coins earned by selling.
  struct Case {
    const char* until;
    double bound;  // simulated seconds from the start, loading screen included
    std::vector<int> paid;
  };
  for (const Case& c : {Case{"unlock:1", 20, {1}}, Case{"unlock:2", 400, {1, 2}}}) {
    SCOPED_TRACE(c.until);
    const std::string save = FreshDir();
    const Outcome run = Game({"--autopilot", "--save-dir", save, "--seed", "3", "--until", c.until, "--seconds", "900"});
    ASSERT_EQ(run.status, 0) << run.out;
    const double t = EventTime(run.out, c.until);
    EXPECT_GT(t, 9.0) << "nothing is paid behind the loading screen";
    EXPECT_LE(t, c.bound) << run.out;

    // What the save holds afterwards: those points paid, and not a coin in any other point (the
    // walks go around tiles; stepping on one spends money at once).
    DriverProcess game(save);
    game.Send(R"({"cmd":"step","seconds":9.2})");
    const json prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
    for (int sr : c.paid) EXPECT_EQ(prefs[std::to_string(sr) + "Unlocked"]["value"], "True") << sr;
    for (int sr = 1; sr <= 8; ++sr)
      if (std::find(c.paid.begin(), c.paid.end(), sr) == c.paid.end()) {
        EXPECT_FALSE(prefs.contains(std::to_string(sr) + "Unlocked")) << sr;
        EXPECT_FALSE(prefs.contains(std::to_string(sr) + "PurchaseAmount")) << "paid into point " << sr;
      }
    EXPECT_EQ(game.Quit(), 0);
    std::filesystem::remove_all(save);
  }
}

TEST(Autopilot, AFreshSaveClosesTheAppOpenAdBuysAnUpgradeAndWatchesARewardedAd) {
  const std::string save = FreshDir();
  const Outcome run = Game({"--autopilot", "--save-dir", save, "--seed", "3", "--seconds", "150"});
  ASSERT_EQ(run.status, 0) << run.out;
  // The app-open ad covers the store at start: the first point (paid from the starting coins) is
  // reached only once it is closed.
  EXPECT_GT(EventTime(run.out, "unlock:1"), 0) << run.out;
  const double upgrade = EventTime(run.out, "capacity:1");
  EXPECT_GT(upgrade, 9.0) << run.out;
  EXPECT_GT(EventTime(run.out, "ad:capacity"), 0) << "the first upgrade is free for a rewarded ad: " << run.out;

  DriverProcess game(save);
  game.Send(R"({"cmd":"step","seconds":9.2})");
  const json prefs = game.Send(R"({"cmd":"prefs"})")["prefs"];
  EXPECT_GE(prefs["Upgrade"]["value"].get<int>(), 1) << "the grocer's capacity level is saved";
  EXPECT_GE(prefs["PlayerCapacity"]["value"].get<int>(), 1);
  EXPECT_EQ(game.Quit(), 0);
  std::filesystem::remove_all(save);
}

TEST(Autopilot, WithoutAdsARunWatchesNoRewardedAdWhileInterstitialsKeepTheirSchedule) {
  // The same seed and time as the run above that watches an ad for its first upgrade.
  const auto dir = std::filesystem::path(FreshDir());
  const Outcome run = Game({"--autopilot", "--no-ads", "--seed", "3", "--seconds", "300", "--report", dir.string()});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(" ad:"), std::string::npos) << "no rewarded ad paid: " << run.out;
  EXPECT_GT(EventTime(run.out, "capacity:1"), 9.0) << "the first upgrade is paid with coins: " << run.out;
  // The first interstitial after 120 s of play and a 5 s countdown, the second 90 s and 5 s later.
  const double first = EventTime(run.out, "interstitial");
  EXPECT_GT(first, 120 + 5) << run.out;
  EXPECT_LT(first, 200) << run.out;
  const std::string events = ReadAll(dir / "events.csv");
  EXPECT_TRUE(std::regex_search(events, std::regex("\n[0-9.]+,1,capacity:1,[0-9]+,[1-9][0-9]*\n"))) << "paid, with its price: " << events;
  std::filesystem::remove_all(dir);
}

TEST(Autopilot, AnEventNotReachedInTimeEndsWithStatusThreeAndBadFlagsAreRefused) {
  const Outcome late = Game({"--autopilot", "--until", "store:2", "--seconds", "30"});
  EXPECT_EQ(late.status, 3) << late.out;
  EXPECT_LT(EventTime(late.out, "store:2"), 0);
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--autopilot", "--until", "unlock"},
           {"--autopilot", "--until", "store:x"},
           {"--autopilot", "--until", "sold-out"},
           {"--until", "all"},
           {"--no-ads"},
           {"--autopilot", "--driver"},
           {"--replay", "x.jsonl", "--autopilot"},
           {"--record", "x.jsonl"}}) {
    std::string joined;
    for (const auto& a : bad) joined += a + " ";
    EXPECT_EQ(Game(bad).status, 2) << joined;
  }
}

TEST(Autopilot, ARecordedRunReplaysToTheSameDigestAndAChangedInputDoesNot) {
  const auto dir = std::filesystem::path(FreshDir());
  std::filesystem::create_directories(dir);
  const std::string rec = (dir / "run.jsonl").string();

  // The autopilot's own inputs: joystick drags and HUD taps with their frames.
  const Outcome played = Game({"--autopilot", "--seconds", "150", "--seed", "5", "--record", rec});
  ASSERT_EQ(played.status, 0);
  const std::string digest = Digest(played.out);
  ASSERT_FALSE(digest.empty()) << played.out;
  const Outcome replayed = Game({"--replay", rec});
  EXPECT_EQ(replayed.status, 0);
  EXPECT_EQ(Digest(replayed.out), digest);

  // One drag sent elsewhere: the shopkeeper walks another way, so the end differs.
  std::string text = ReadAll(rec);
  const auto at = text.find("\"pointer\":\"move\",\"x\":");
  ASSERT_NE(at, std::string::npos);
  const auto x = at + std::string("\"pointer\":\"move\",\"x\":").size();
  text.replace(x, text.find(',', x) - x, "1.0");
  const std::string changed = (dir / "changed.jsonl").string();
  std::ofstream(changed) << text;
  const Outcome other = Game({"--replay", changed});
  EXPECT_EQ(other.status, 3) << other.out;
  EXPECT_NE(Digest(other.out), digest);

  // A driver session: its commands are kept with their frames and replay to its end state.
  const std::string driven = (dir / "driver.jsonl").string();
  {
    DriverProcess game("", {"--record", driven});
    game.Send(R"({"cmd":"step","seconds":9.2})");
    game.Send(R"({"cmd":"key","key":"M"})");
    game.Send(R"({"cmd":"walk","dx":100,"dy":40,"seconds":0.8})");
    game.Send(R"({"cmd":"step","seconds":3})");
    game.Send(R"({"cmd":"tap","object":"StoreButton"})");
    game.Send(R"({"cmd":"step","seconds":1})");
    EXPECT_EQ(game.Quit(), 0);
  }
  const std::string lines = ReadAll(driven);
  EXPECT_EQ(lines.find("\"step\""), std::string::npos) << "steps are not inputs: the replay runs the frames itself";
  EXPECT_NE(lines.find("\"walk\""), std::string::npos);
  const Outcome replayedDriver = Game({"--replay", driven});
  EXPECT_EQ(replayedDriver.status, 0) << replayedDriver.out;

  // Broken recordings are refused with a message, never run half-way as if they matched.
  ASSERT_NE(lines.find("\"end\""), std::string::npos);
  std::ofstream(dir / "cut.jsonl") << lines.substr(0, lines.rfind('\n', lines.size() - 2) + 1);
  EXPECT_EQ(Game({"--replay", (dir / "cut.jsonl").string()}).status, 2) << "no end line";
  std::ofstream(dir / "junk.jsonl") << "not json\n";
  EXPECT_EQ(Game({"--replay", (dir / "junk.jsonl").string()}).status, 2);
  EXPECT_EQ(Game({"--replay", (dir / "missing.jsonl").string()}).status, 2);
  std::ofstream(dir / "far.jsonl") << lines.substr(0, lines.find('\n') + 1) << "{\"f\":900000000000,\"key\":\"M\"}\n";
  EXPECT_EQ(Game({"--replay", (dir / "far.jsonl").string()}).status, 2) << "refused, not played for days";
  std::filesystem::remove_all(dir);
}

/// Debian's matplotlib is there (CI installs it: .ci/run exports SHOPGAME_WERROR); locally a
/// machine without it skips the picture checks.
bool CanPlot() {
  if (std::getenv("CI") || std::getenv("SHOPGAME_WERROR")) return true;
  return std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") == 0;
}

TEST(Autopilot, TheReportFolderHoldsTheEventsMoneyAndTimeSharesAndThePageWithItsPlots) {
  const auto dir = std::filesystem::path(FreshDir());
  const Outcome run = Game({"--autopilot", "--seconds", "240", "--seed", "2", "--report", dir.string()});
  ASSERT_EQ(run.status, 0);
  const std::string events = ReadAll(dir / "events.csv");
  EXPECT_EQ(events.rfind("time,store,event,money,price\n", 0), 0u) << events;
  EXPECT_TRUE(std::regex_search(events, std::regex("\n[0-9.]+,1,unlock:1,[0-9]+,[1-9][0-9]*\n"))) << "with the tile's price: " << events;
  EXPECT_TRUE(std::regex_search(events, std::regex("\n[0-9.]+,1,first-sale,[0-9]+,\n"))) << events;
  const std::string money = ReadAll(dir / "money.csv");
  EXPECT_EQ(money.rfind("minute,store,money,income,spent\n0,1,", 0), 0u) << money;
  EXPECT_TRUE(std::regex_search(money, std::regex("\n3,1,[0-9]+,[1-9][0-9]*,"))) << "coins came in during minute 4: " << money;
  const std::string activity = ReadAll(dir / "activity.csv");
  for (const char* kind : {"walking", "waiting", "serving", "paying"})
    EXPECT_NE(activity.find(std::string("1,") + kind + ","), std::string::npos) << kind;

  if (!CanPlot()) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "python3-matplotlib is not installed (scripts/install-deps.sh installs it)";
  }
  const std::string page = ReadAll(dir / "report.html");
  std::size_t plots = 0;
  for (auto at = page.find("data:image/png;base64,"); at != std::string::npos; at = page.find("data:image/png;base64,", at + 1))
    ++plots;
  EXPECT_EQ(plots, 4u) << "money, income, step times, time shares";
  EXPECT_NE(page.find("first-sale"), std::string::npos);

  // Several seeds through the script, with ads and without (both by default): one summary with
  // every step and how many runs of each reached it, and the headline table on standard output.
  const auto balance = dir / "balance";
  const Outcome sum = RunProgram(SHOPGAME_SOURCE_DIR "/tools/balance.sh", {"2", balance.string()},
                        "SHOPGAME='" SHOPGAME_BINARY "' UNTIL=unlock:2 UNTIL_SECONDS=600 JOBS=2");
  EXPECT_EQ(sum.status, 0) << sum.out;
  const std::string steps = ReadAll(balance / "steps.csv");
  for (const char* mode : {"with ads", "no ads"}) {
    EXPECT_TRUE(std::regex_search(steps, std::regex(std::string("\n") + mode + ",first-sale,2/2,2,[0-9.]+,"))) << steps;
    EXPECT_TRUE(std::regex_search(steps, std::regex(std::string("\n") + mode + ",unlock:2,2/2,2,[0-9.]+,"))) << steps;
  }
  EXPECT_TRUE(std::regex_search(sum.out, std::regex("\\| rewarded ads watched \\| [1-9][0-9.]* \\([0-9]+-[0-9]+\\) \\| 0 \\(0-0\\) \\|")))
      << "with ads some, without none: " << sum.out;
  EXPECT_TRUE(std::regex_search(sum.out, std::regex("\\| first sale \\(min\\) \\| [0-9.]+ \\([0-9.]+-[0-9.]+\\) \\|"))) << sum.out;
  const std::string tiles = ReadAll(balance / "tiles.csv");
  EXPECT_TRUE(std::regex_search(tiles, std::regex("\nno ads,1,unlock:2,[1-9][0-9]*,2,"))) << tiles;
  EXPECT_NE(ReadAll(balance / "report.html").find("data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(RunProgram(SHOPGAME_SOURCE_DIR "/tools/balance.sh", {"2", balance.string(), "--ads-only"}).status, 2)
      << "an unknown flag is refused";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace e2e
