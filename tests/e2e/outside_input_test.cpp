// What the game reads from outside besides driver lines: recordings, scripts, settings.txt, the
// ad id document, the report folder. Each hostile form gets a clear message (or a log line) and
// a game that carries on or stops cleanly: never a crash, a hang, a file written through a link
// or a save wiped that was not the replay's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "driver_process.h"

namespace e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

/// Runs a shell command (at most 120 s) and returns its exit status and its output and log.
/// A game killed by a signal shows as 128 + the signal.
std::pair<int, std::string> RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(("timeout -s KILL 120 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, output};
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Game() { return std::string("'") + SHOPGAME_BINARY + "'"; }
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
  fs::path path = FreshDir();
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const char* kHead = R"({"replay":1,"seed":7,"mode":"driver"})";

TEST(HostileRecording, EveryBrokenRecordingIsRefusedWithAMessageAndNeverCrashes) {
  TempDir dir;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    std::string text;  // the recording; empty: made below
    const char* message;
  } cases[] = {
      // 200 KB: the command's dump() once recursed 100,000 deep and overflowed the stack.
      {"a command nested 100000 deep", std::string(kHead) + "\n{\"f\":1,\"cmd\":" + deep + "}\n", "nested deeper than 256"},
      {"a line of 2 MiB", std::string(kHead) + "\n{\"f\":1,\"cmd\":\"" + std::string(2 << 20, 'x') + "\"}\n",
       "is longer than 1 MiB"},
      {"a seed above 32 bits", R"({"replay":1,"seed":4294967296,"mode":"driver"})" "\n{\"end\":1,\"digest\":\"0\"}\n",
       "is not a 32-bit number"},
      {"a key that is no game key", std::string(kHead) + "\n{\"f\":1,\"key\":\"x\"}\n{\"end\":2,\"digest\":\"0\"}\n",
       "a key is P, R, M or a space"},
      {"a key given twice", std::string(kHead) + "\n{\"f\":1,\"f\":2,\"key\":\"M\"}\n", "given twice"},
      {"a FIFO", "", ": not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path / "rec.jsonl";
    fs::remove(file);
    if (c.text.empty()) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    else Write(file, c.text);
    const auto [status, out] = RunShell(Game() + " --headless --replay " + Quoted(file));
    EXPECT_EQ(status, 2) << out.substr(0, 2000);
    EXPECT_NE(out.find(c.message), std::string::npos) << out.substr(0, 2000);
    EXPECT_LT(out.size(), 100000u) << "the bad line was echoed";
  }
}

// A recording that presses the wipe key (P) wipes the save the replay runs on: a copy made for
// the replay, never the folder given with --save-dir.
TEST(HostileRecording, AWipeInARecordingLeavesTheGivenSaveFolderAsItWas) {
  TempDir dir;
  const fs::path save = dir.path / "save";
  {
    DriverProcess game(save.string());
    game.Send(R"({"cmd":"step","seconds":9.1})");
    game.Send(R"({"cmd":"key","key":"M"})");
    game.Send(R"({"cmd":"frames","n":2})");
    ASSERT_EQ(game.Send(R"({"cmd":"state"})")["money"], 600);
    game.Quit();
  }
  const fs::path rec = dir.path / "wipe.jsonl";
  Write(rec, std::string(kHead) + "\n{\"f\":560,\"key\":\"P\"}\n{\"end\":600,\"digest\":\"0\"}\n");
  const fs::path tmp = dir.path / "tmp";  // the replay's own temporary folder, to see it cleaned
  fs::create_directories(tmp);
  const auto [status, out] = RunShell("env TMPDIR=" + Quoted(tmp) + " " + Game() + " --headless --replay " +
                                      Quoted(rec) + " --save-dir " + Quoted(save));
  EXPECT_EQ(status, 3) << "played to its end (another digest)\n" << out.substr(0, 2000);
  DriverProcess again(save.string());
  again.Send(R"({"cmd":"step","seconds":9.1})");
  EXPECT_EQ(again.Send(R"({"cmd":"state"})")["money"], 600) << "the replay wiped the player's save";
  again.Quit();
  EXPECT_TRUE(fs::is_empty(tmp)) << "the replay's copy of the save was left behind";
}

// The driver's log lines from one game started on a save folder (its settings.txt) with `extra`.
std::string LogOf(const fs::path& save, std::vector<std::string> extra = {}, json* state = nullptr) {
  DriverProcess game(save.string(), std::move(extra));
  json s = game.Send(R"({"cmd":"frames","n":3})");
  if (!s.is_object()) return "the game did not answer";
  const json log = game.Send(R"({"cmd":"log"})");
  if (state) *state = game.Send(R"({"cmd":"state"})");
  std::string lines;
  for (const json& line : log["lines"]) lines += line["text"].get<std::string>() + "\n";
  if (!log.is_object()) lines = "no log answer";
  game.Quit();
  return lines;
}

TEST(HostileSettings, ASettingsFileThatCannotBeUsedGetsALogLineAndTheGameStarts) {
  TempDir dir;
  const fs::path save = dir.path / "save", settings = save / "settings.txt";
  fs::create_directories(save);
  const std::string ours = "file://" + (dir.path / "ids.json").string();
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* logged;  // a fragment of a log line
    bool urlUsed;        // the address in the file is the ad id document's
  } cases[] = {
      {"a FIFO (once hung the start)", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0); }, ": not a regular file", false},
      {"/dev/zero (once grew without end)", [&] { fs::create_symlink("/dev/zero", settings); }, ": not a regular file", false},
      {"larger than 64 KiB", [&] { Write(settings, "ads-url = " + ours + "\n" + std::string(70000, '#')); },
       "is larger than 64 KiB", false},
      {"a folder", [&] { fs::create_directories(settings / "x"); }, ": not a regular file", false},
      {"a byte-order mark", [&] { Write(settings, "\xEF\xBB\xBF" "ads-url = " + ours + "\n"); }, "byte-order mark", true},
      {"a NUL in the address", [&] { Write(settings, "ads-url = " + ours + std::string(1, '\0') + "x\n"); },
       "holds a NUL byte; refused", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(settings);
    c.make();
    json state;
    const std::string log = LogOf(save, {}, &state);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    ASSERT_TRUE(state.is_object()) << "the game did not start";
    EXPECT_EQ(state["ads"]["url"] == ours, c.urlUsed) << state["ads"]["url"];
  }
}

// Text from outside cannot forge log lines or drive the terminal: its control characters are
// written escaped.
TEST(HostileLog, ControlCharactersFromAnAdDocumentAndSettingsAreEscapedInTheLog) {
  TempDir dir;
  const fs::path save = dir.path / "save", doc = dir.path / "ids.json";
  fs::create_directories(save);
  Write(doc, R"({"Bannerid":"b/1","Native":"x\n[00:00:00.000] [error] forged\u001b[31m red"})");
  const std::string url = "file://" + doc.string();
  Write(save / "settings.txt", "ads-url = " + url + "\x1b]0;title\x07\n");
  DriverProcess game(save.string(), {"--ads-url", url});
  game.Send(R"({"cmd":"step","seconds":2})");
  const json lines = game.Send(R"({"cmd":"log"})")["lines"];
  game.Quit();
  bool nativeSeen = false;
  for (const json& line : lines) {
    const std::string text = line["text"].get<std::string>();
    for (const char c : text) EXPECT_FALSE((unsigned char)c < 0x20 || c == 0x7f) << "raw control byte in: " << text;
    if (text.rfind("Native", 0) == 0) {
      nativeSeen = true;
      EXPECT_EQ(text, R"(Nativex\n[00:00:00.000] [error] forged\x1b[31m red)");
    }
  }
  EXPECT_TRUE(nativeSeen) << lines.dump();
  // The settings file's address is logged escaped too (a run without --ads-url uses it).
  const std::string log = LogOf(save);
  EXPECT_NE(log.find(R"(ids.json\x1b]0;title\x07)"), std::string::npos) << log;
}

TEST(HostileScript, AScriptWithBadBytesOrAHugeLineEndsCleanly) {
  TempDir dir;
  const fs::path script = dir.path / "script.jsonl", shot = dir.path / "shot.png";
  const std::string window = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Game() + " --save-dir " +
                             Quoted(dir.path / "save") + " --script " + Quoted(script) + " --screenshot-after 0 " +
                             Quoted(shot);
  // Invalid UTF-8 echoed in the answer once threw from dump() and aborted the game.
  Write(script, "{\"cmd\":\"\xff\xfe\"}\n{\"cmd\":\"load\",\"scene\":\"\xc3\x28\"}\n");
  auto [status, out] = RunShell(window);
  EXPECT_EQ(status, 0) << out.substr(0, 2000);
  EXPECT_NE(out.find("script line 1:"), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("script line 2:"), std::string::npos) << out.substr(0, 2000);
  // A line past 1 MiB is refused unread, not echoed to stderr.
  Write(script, "{\"cmd\":\"state\",\"pad\":\"" + std::string(3 << 20, 'x') + "\"}\n");
  std::tie(status, out) = RunShell(window);
  EXPECT_EQ(status, 1) << out.substr(0, 2000);
  EXPECT_NE(out.find("line 1 is longer than 1 MiB"), std::string::npos) << out.substr(0, 2000);
  EXPECT_LT(out.size(), 100000u);
  fs::remove(script);
  ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
  std::tie(status, out) = RunShell(window);
  EXPECT_EQ(status, 1) << out.substr(0, 2000);
  EXPECT_NE(out.find(": not a regular file"), std::string::npos) << out.substr(0, 2000);
}

// --report DIR writes each file anew and renames it into place: a link planted in DIR is never
// written through, and what is not a regular file of ours is refused.
TEST(HostileReport, ALinkPlantedInTheReportFolderIsNeverWrittenThrough) {
  TempDir dir;
  const fs::path report = dir.path / "report", victim = dir.path / "victim.txt";
  fs::create_directories(report);
  Write(victim, "keep me\n");
  fs::create_symlink(victim, report / "money.csv");
  const std::string run = Game() + " --headless --autopilot --seconds 5 --report " + Quoted(report);
  auto [status, out] = RunShell(run);
  EXPECT_EQ(Read(victim), "keep me\n") << "the report wrote through a link";
  EXPECT_EQ(status, 2) << out.substr(0, 2000);
  EXPECT_NE(out.find("money.csv is not a report file this game wrote"), std::string::npos) << out.substr(0, 2000);
  EXPECT_TRUE(fs::is_symlink(report / "money.csv"));
  // Without the link the run writes its report, and writes it again over its own files.
  fs::remove(report / "money.csv");
  for (int i = 0; i < 2; ++i) {
    std::tie(status, out) = RunShell(run);
    EXPECT_NE(status, 2) << out.substr(0, 2000);
    for (const char* name : {"events.csv", "money.csv", "activity.csv", "buyable.csv"})
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report / name))) << name;
  }
  // The plots' page is written by tools/report.py, by the same rule.
  if (!fs::exists(report / "report.html")) GTEST_SKIP() << "no report.html here (python3-matplotlib missing)";
  fs::remove(report / "report.html");
  fs::create_symlink(victim, report / "report.html");
  std::tie(status, out) = RunShell(run);
  EXPECT_EQ(Read(victim), "keep me\n") << "report.py wrote through a link";
  EXPECT_NE(out.find("report.html is not a report file this game wrote"), std::string::npos) << out.substr(0, 2000);
}

// With a small file size limit the save's writes fail with EFBIG: the game logs the failed
// commit and retries, as for any other failing write, instead of dying of SIGXFSZ.
TEST(HostileLimits, AFileSizeLimitFailsTheCommitInsteadOfKillingTheGame) {
  TempDir dir;
  const fs::path commands = dir.path / "commands.jsonl", save = dir.path / "save";
  // 32 KiB holds the save's shared-memory index but not a WAL of twenty commits.
  std::string lines = "{\"cmd\":\"step\",\"seconds\":9.1}\n";
  for (int i = 0; i < 20; ++i) lines += "{\"cmd\":\"key\",\"key\":\"M\"}\n{\"cmd\":\"frames\",\"n\":2}\n";
  Write(commands, lines + "{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n");
  const auto [status, out] = RunShell("bash -c 'ulimit -f 32; exec \"$0\" --headless --driver --save-dir \"$1\" < \"$2\"' " +
                                      Game() + " " + Quoted(save) + " " + Quoted(commands));
  EXPECT_EQ(status, 0) << "128 + 25 is death by SIGXFSZ\n" << out.substr(0, 3000);
  EXPECT_NE(out.find("failed, will retry"), std::string::npos) << out.substr(0, 3000);
  EXPECT_NE(out.find(R"("saveError":")"), std::string::npos) << out.substr(0, 3000);
}

}  // namespace
}  // namespace e2e
