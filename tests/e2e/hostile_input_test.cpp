// The driver against 40 hostile lines: numbers no type can hold, NaN, wrong types, deep nesting,
// a line of ten megabytes, paths for scene names, a key given twice, blank lines, keys the README
// does not list, a call missing its number. Each gets an error answer naming what was wrong, no
// work is done for any of them, and the game answers the next command as before.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>

#include "driver_process.h"

namespace e2e {
namespace {

using nlohmann::json;

TEST(HostileDriverInput, EveryLineGetsAnErrorAnswerAndTheGameStaysResponsive) {
  const std::string save = FreshDir();
  DriverProcess game(save);
  json s = game.Send(R"({"cmd":"step","seconds":9.1})");
  ASSERT_TRUE(s["ok"]) << s.dump();
  const long frames = s["frames"].get<long>();

  const std::string deep = R"({"cmd":"state","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string huge = R"({"cmd":"state","pad":")" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  const std::pair<std::string, std::string> cases[] = {
      // Numbers past a double: the JSON library throws out_of_range on these.
      {"7E2222", "number out of range"},
      {R"({"cmd":"step","seconds":1e400})", "number out of range"},
      {R"({"cmd":"frames","n":-7E2222})", "number out of range"},
      // Numbers a double holds but the command cannot honour.
      {R"({"cmd":"step","seconds":1e308})", R"(step: "seconds": expected a number from 0 to 3600)"},
      {R"({"cmd":"step","seconds":3600.5})", "from 0 to 3600"},
      {R"({"cmd":"step","seconds":-0.5})", "from 0 to 3600"},
      {R"({"cmd":"frames","n":1e300})", R"(frames: "n": out of range: expected a whole number from 0 to 216000)"},
      {R"({"cmd":"frames","n":9223372036854775807})", R"("n": out of range)"},
      {R"({"cmd":"frames","n":18446744073709551616})", R"("n": out of range)"},
      {R"({"cmd":"frames","n":-9223372036854775808})", R"("n": out of range)"},
      {R"({"cmd":"frames","n":216001})", R"("n": out of range)"},
      {R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":99999999999999})",
       R"(call: "arg": out of range: expected a whole number from -2147483648 to 2147483647)"},
      {R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":-2147483649})", R"("arg": out of range)"},
      {R"({"cmd":"walk","dx":1e300,"dy":0,"seconds":1})", R"(walk: "dx": expected a number)"},
      {R"({"cmd":"walk","dx":0,"dy":0,"seconds":1e9})", R"(walk: "seconds": expected a number from 0 to 3600)"},
      {R"({"cmd":"pointer","action":"down","x":1e39,"y":0})", R"(pointer: "x": expected a number)"},
      {R"({"cmd":"teleport","x":0,"z":-1e300})", R"(teleport: "z": expected a number)"},
      // NaN and infinity are not JSON.
      {R"({"cmd":"step","seconds":NaN})", "not valid JSON"},
      {R"({"cmd":"teleport","x":Infinity,"z":0})", "not valid JSON"},
      // Wrong types.
      {R"({"cmd":"step","seconds":"5"})", R"("seconds": expected a number)"},
      {R"({"cmd":"frames","n":null})", R"("n": expected a whole number)"},
      {R"({"cmd":"frames","n":[1]})", R"("n": expected a whole number)"},
      {R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":"5"})", R"("arg": expected a whole number)"},
      {R"({"cmd":"key","key":{}})", R"(key: "key": expected a text)"},
      {R"({"cmd":"load","scene":42})", R"(load: "scene": expected a text)"},
      {R"({"cmd":["step"]})", R"(expected {"cmd")"},
      {R"({"cmd":"tap"})", R"(tap: "object": missing)"},
      // Structure and size.
      {deep, "nested deeper than 256"},
      {huge, "line longer than 1048576 bytes"},
      {"{\"cmd\":\"\xff\xfe\"}", "not valid JSON"},
      // Paths for scene names.
      {R"({"cmd":"load","scene":"../../../../etc/passwd"})", "no scene named"},
      {R"({"cmd":"load","scene":"/etc/passwd"})", "no scene named"},
      // Accepted once, each of them wrongly: the last "cmd" won, a blank line had no answer, any
      // one character was a key, and a call without its number ran with 0.
      {R"({"cmd":"step","seconds":1,"cmd":"quit"})", R"(the key "cmd" is given twice)"},
      {R"({"cmd":"frames","n":1,"x":{"a":1,"a":2}})", R"(the key "a" is given twice)"},
      {"", "empty line"},
      {" \t ", "empty line"},
      {R"({"cmd":"key","key":"x"})", "unknown key 'x' (P, R, M or space)"},
      {R"({"cmd":"key","key":"\u0000"})", "unknown key"},
      {R"({"cmd":"call","type":"GameManager","op":"AddMoney"})", R"(GameManager.AddMoney takes a whole number "arg")"},
      {R"({"cmd":"call","type":"GameManager","op":"LessMoneyinBulk"})", "takes a whole number"},
  };
  static_assert(std::size(cases) == 40, "the opening comment gives the number of lines");
  for (const auto& [line, fragment] : cases) {
    SCOPED_TRACE(line.substr(0, 80));
    const json answer = game.Send(line);
    ASSERT_TRUE(answer.is_object()) << "no answer: the game ended or answered garbage";
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer.value("error", "").find(fragment), std::string::npos) << answer.dump().substr(0, 300);
  }
  // Nothing ran for the refused lines; the same session goes on as before.
  s = game.Send(R"({"cmd":"state"})");
  ASSERT_TRUE(s["ok"]);
  EXPECT_EQ(s["frames"], frames);
  EXPECT_EQ(s["money"], 100);
  EXPECT_EQ(s["scene"], "Game");
  s = game.Send(R"({"cmd":"frames","n":60})");
  EXPECT_EQ(s["frames"], frames + 60);
  // A charge below zero is no charge: the int minimum once filled the balance to the maximum.
  EXPECT_TRUE(game.Send(R"({"cmd":"call","type":"GameManager","op":"LessMoneyinBulk","arg":-2147483648})")["ok"]);
  EXPECT_EQ(game.Send(R"({"cmd":"state"})")["money"], 100);
  // The limits themselves are work the game does.
  EXPECT_TRUE(game.Send(R"({"cmd":"call","type":"GameManager","op":"AddMoney","arg":2147483647})")["ok"]);
  EXPECT_EQ(game.Send(R"({"cmd":"state"})")["money"], 2147483647) << "held at the int limit";
  const json log = game.Send(R"({"cmd":"log"})");
  EXPECT_TRUE(log["ok"]);
  EXPECT_EQ(log["dropped"], 0);
  EXPECT_EQ(game.Quit(), 0);
  std::filesystem::remove_all(save);
}

// Runs a shell command and returns its exit status and output together.
std::pair<int, std::string> Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(("timeout 120 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, output};
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(SaveLocation, HeadlessWithoutASaveDirWritesNothingAndTheWindowKeepsTheDataFolder) {
  const std::filesystem::path home = FreshDir();
  std::filesystem::create_directories(home);
  const std::string env = "env HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' ";
  const std::string bin = std::string("'") + SHOPGAME_BINARY + "'";
  // A script that earns money and saves: with no --save-dir none of it reaches the disk.
  auto [code, out] = Shell("printf '%s\\n' '{\"cmd\":\"step\",\"seconds\":9.1}' '{\"cmd\":\"key\",\"key\":\"M\"}' "
                           "'{\"cmd\":\"frames\",\"n\":2}' '{\"cmd\":\"prefs\"}' '{\"cmd\":\"quit\"}' | " +
                           env + bin + " --headless --driver");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find(R"("MoneyAmount":{"type":"int","value":600})"), std::string::npos) << out;
  EXPECT_NE(out.find("in memory only"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_empty(home)) << "headless wrote under the home folder";
  std::tie(code, out) = Shell(env + bin + " --headless --seconds 1");
  EXPECT_EQ(code, 0) << out;
  EXPECT_TRUE(std::filesystem::is_empty(home));

  std::tie(code, out) = Shell(bin + " --help");
  EXPECT_NE(out.find("in memory only with --headless"), std::string::npos) << out;

  // The window still keeps the player's save in the data folder.
  std::tie(code, out) = Shell(env + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + bin +
                              " --screenshot-after 0 '" + (home / "shot.png").string() + "'");
  EXPECT_EQ(code, 0) << out;
  EXPECT_TRUE(std::filesystem::exists(home / "data" / "shopgame" / "prefs.sqlite3")) << out;
  std::filesystem::remove_all(home);
}

TEST(HostileFlags, SecondsThatAreNoTimeAreRefusedAtStart) {
  const std::string bin = std::string("'") + SHOPGAME_BINARY + "'";
  for (const char* flags : {"--seconds nan", "--seconds inf", "--seconds 1e400", "--seconds 1e300", "--seconds -1",
                            "--screenshot-after nan x.png"}) {
    SCOPED_TRACE(flags);
    auto [code, out] = Shell(bin + " --headless " + flags);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("needs"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace e2e
