// A headless run is the same whatever the machine's speed: slow worker threads and the wall clock
// change nothing in it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver_process.h"
#include "run_program.h"

namespace e2e {
namespace {

using RunResult = ProgramRun;

/// The game headless with these arguments (and "NAME=value" variables in `env`), its log thrown away.
RunResult Headless(std::vector<std::string> args, const std::string& env = "") {
  args.insert(args.begin(), "--headless");
  return RunProgram(SHOPGAME_BINARY, args, env);
}

std::string DigestOf(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("digest ([0-9a-f]{16})")) ? m[1].str() : "";
}

// The ad id document, the test ad network and the stores' background reads all run on worker
// threads. Slow workers, or a loop slow enough for them to finish early (a loaded machine), must
// not move anything by a frame, and a recording made either way replays on a plain run.
TEST(RepeatableRun, SlowWorkersOrASlowLoopGiveTheSameDigestAndTheirRecordingsReplay) {
  const auto dir = std::filesystem::path(FreshDir());
  std::filesystem::create_directories(dir);
  const std::vector<std::string> run = {"--autopilot", "--seconds", "150", "--seed", "5"};

  const RunResult plain = Headless(run);
  ASSERT_EQ(plain.status, 0);
  const std::string digest = DigestOf(plain.out);
  ASSERT_FALSE(digest.empty()) << plain.out;

  for (const std::string env : {"SHOPGAME_TEST_WORKER_DELAY_MS=40", "SHOPGAME_TEST_LOOP_DELAY_MS=5"}) {
    const std::string rec = (dir / "slow.jsonl").string();
    std::vector<std::string> recorded = run;
    recorded.insert(recorded.end(), {"--record", rec});
    const RunResult slow = Headless(recorded, env);
    ASSERT_EQ(slow.status, 0) << env;
    EXPECT_EQ(DigestOf(slow.out), digest) << env << " changed the run";
    const RunResult replayed = Headless({"--replay", rec});
    EXPECT_EQ(replayed.status, 0) << env << ": " << replayed.out;
    EXPECT_EQ(DigestOf(replayed.out), digest) << env;
  }
  std::filesystem::remove_all(dir);
}

// The local clock of a headless run (the daily spin's cooldown reads it) starts at a fixed moment
// and follows the simulated time, not the wall clock.
TEST(RepeatableRun, TheLocalClockFollowsTheSimulatedTimeFromAFixedStart) {
  DriverProcess game("");
  EXPECT_EQ(game.Send(R"({"cmd":"clock"})")["utc"], "2026-06-01T12:00:00Z");
  game.Send(R"({"cmd":"step","seconds":90.5})");
  EXPECT_EQ(game.Send(R"({"cmd":"clock"})")["utc"], "2026-06-01T12:01:30Z");
  // The driver's moves are on top of it.
  game.Send(R"({"cmd":"clock","advance":3600})");
  EXPECT_EQ(game.Send(R"({"cmd":"clock"})")["utc"], "2026-06-01T13:01:30Z");
  EXPECT_EQ(game.Send(R"({"cmd":"clock","set":"2026-07-01T00:00:00Z"})")["utc"], "2026-07-01T00:00:00Z");
  game.Send(R"({"cmd":"frames","n":90})");
  EXPECT_EQ(game.Send(R"({"cmd":"clock"})")["utc"], "2026-07-01T00:00:01Z");
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace e2e
