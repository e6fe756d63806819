// Saves against kill -9 at random moments: every press of M the driver has answered for must be
// in the save when the game starts again, on a normal disk and on one whose fsync takes 300 ms.
//
// One save lives through all rounds. Each round starts the game, reaches the shop, reads the
// committed balance, then presses M once a frame ("key" then "frames":1; the frames answer is the
// acknowledgement) while another thread kills the process at a random moment, startup included.
// The next round's balance must hold every acknowledged press and at most the one press whose
// answer the kill cut off. SHOPGAME_KILL_ROUNDS sets the rounds per disk (default 12).
#include "driver_process.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

using nlohmann::json;

constexpr int kPress = 500;  // M adds 500 coins
constexpr int kFreshBalance = 100;

int Rounds() {
  const char* text = std::getenv("SHOPGAME_KILL_ROUNDS");
  return text && *text ? std::atoi(text) : 12;
}

bool Preloaded(pid_t pid, const std::string& library) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

struct Tally {
  int kills = 0, acked = 0, lost = 0, worstLoss = 0;
};

/// How long this build takes from its start to the end of the loading screen, in ms: a sanitizer
/// build or a loaded machine is several times slower than a plain one.
int StartupMs() {
  const std::string save = FreshDir();
  const auto start = std::chrono::steady_clock::now();
  {
    DriverProcess game(save);
    game.Send(R"({"cmd":"step","seconds":9.1})");
    game.Quit();
  }
  std::filesystem::remove_all(save);
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Runs `rounds` kill rounds on `save`; the game gets `env`. `maxDelayMs` bounds the kill time.
Tally KillRounds(const std::string& save, const std::vector<std::string>& env, int rounds, int maxDelayMs,
                 std::mt19937& rng) {
  Tally tally;
  long low = kFreshBalance, high = kFreshBalance;  // what the save must hold, at least and at most
  for (int round = 0; round <= rounds; ++round) {
    const bool last = round == rounds;  // the last round only reads the save and quits
    DriverProcess game(save, {}, env);
    const pid_t pid = game.Pid();
    const int delay = std::uniform_int_distribution<int>(0, maxDelayMs)(rng);
    std::thread killer;
    if (!last)
      killer = std::thread([pid, delay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid, SIGKILL);
      });
    json step = game.Send(R"({"cmd":"step","seconds":9.1})");
    json prefs = step.is_null() ? json() : game.Send(R"({"cmd":"prefs"})");
    if (!prefs.is_null()) {
      if (!env.empty() && round == 0) {
        EXPECT_TRUE(Preloaded(pid, "slow_fsync"));
      }
      EXPECT_TRUE(prefs["committed"]) << prefs.dump();
      const json& entry = prefs["prefs"]["MoneyAmount"];
      const long balance = entry.is_object() ? entry["value"].get<long>() : kFreshBalance;
      EXPECT_LE(balance, high) << "round " << round << ": more presses saved than were made";
      if (balance < low) {
        const int lost = int((low - balance) / kPress);
        ADD_FAILURE() << "round " << round << ": " << lost << " acknowledged presses lost";
        tally.lost += lost;
        tally.worstLoss = std::max(tally.worstLoss, lost);
      }
      low = high = balance;
      while (!last) {
        if (game.Send(R"({"cmd":"key","key":"M"})").is_null()) break;
        high += kPress;  // this press may be saved from here on
        json frame = game.Send(R"({"cmd":"frames","n":1})");
        if (frame.is_null() || !frame["ok"].get<bool>()) break;
        low += kPress;  // acknowledged: it must be saved
        ++tally.acked;
      }
    } else {
      EXPECT_FALSE(last) << "the game did not start after a kill";
    }
    if (killer.joinable()) {
      killer.join();
      ++tally.kills;
    } else {
      EXPECT_EQ(game.Quit(), 0);
    }
  }
  return tally;
}

TEST(SaveKill, NoAcknowledgedPressIsLostToKillsOnANormalOrASlowDisk) {
  std::mt19937 rng(std::random_device{}());
  const int rounds = Rounds();
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  struct Disk {
    const char* name;
    std::vector<std::string> env;
    int maxDelayMs;
  };
  const Disk disks[] = {
      {"normal disk", {}, 400},
      // The sanitizers' runtime must come first in the library list; the shim is plain C++.
      {"fsync 300 ms", {std::string("LD_PRELOAD=") + SHOPGAME_SLOW_FSYNC, "SLOW_FSYNC_MS=300", asanOptions}, 3000},
  };
  const int startupMs = StartupMs();
  for (const Disk& disk : disks) {
    SCOPED_TRACE(disk.name);
    const std::string save = FreshDir();
    // Kills land anywhere from the start to well past the loading screen, however slow the build.
    const int maxDelayMs = std::max(disk.maxDelayMs, 2 * startupMs);
    const Tally t = KillRounds(save, disk.env, rounds, maxDelayMs, rng);
    std::printf("[kills] %s: %d kills, %d acknowledged presses, %d lost (worst round %d)\n", disk.name, t.kills,
                t.acked, t.lost, t.worstLoss);
    EXPECT_EQ(t.lost, 0);
    EXPECT_GT(t.acked, 0) << "no press was ever acknowledged: the rounds tested nothing";
    std::filesystem::remove_all(save);
  }
}

TEST(SaveKill, ThePrefsAnswerSaysWhatIsCommittedAndWhatIsPending) {
  const std::string save = FreshDir();
  DriverProcess game(save);
  game.Send(R"({"cmd":"step","seconds":9.1})");
  // A call runs between frames: its change is in memory, and in the file only after a frame.
  ASSERT_TRUE(game.Send(R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":5})")["ok"]);
  json prefs = game.Send(R"({"cmd":"prefs"})");
  EXPECT_EQ(prefs["prefs"]["MoneyAmount"]["value"], 105);
  EXPECT_FALSE(prefs["committed"]);
  EXPECT_EQ(prefs["pending"], json::array({"MoneyAmount"}));
  game.Send(R"({"cmd":"frames","n":1})");
  prefs = game.Send(R"({"cmd":"prefs"})");
  EXPECT_TRUE(prefs["committed"]);
  EXPECT_EQ(prefs["pending"], json::array());
  EXPECT_TRUE(game.Send(R"({"cmd":"state"})")["saveError"].is_null());
  EXPECT_EQ(game.Quit(), 0);
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace e2e
