// The command line: flag combinations the program refuses, and what --help promises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/options.h"

namespace {

// Hands argument lists to the command-line parser as an argc and argv pair and checks the verdict,
// the parsed value and the wording of a refusal. Parse puts a program name in front and passes
// pointers into its own copy of the strings, which last until it returns. The table tests give
// each case a fresh Options and error string, so no case sees what another left behind.
bool Parse(std::vector<std::string> args, app::Options& o, std::string& error) {
  args.insert(args.begin(), "shopgame");
  std::vector<char*> argv;
  // The pointers are taken after the insert, which may move the strings and would leave earlier
  // pointers dangling.
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseOptions(int(argv.size()), argv.data(), o, &error);
}

TEST(Options, AHeadlessScreenshotIsRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--headless", "--screenshot-after", "3", "x.png"}, false},
      {{"--screenshot-after", "3", "x.png", "--headless"}, false},  // in either order
      {{"--screenshot-after", "3", "x.png"}, true},
      {{"--headless", "--seconds", "3"}, true},
  };
  for (const Case& c : cases) {
    app::Options o;
    std::string error;
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    EXPECT_EQ(Parse(c.args, o, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    }
  }
}

TEST(Options, TheSceneScaleIsAShareOfTheWindowForTheWindowOnly) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    float scale;
  };
  // 0.25 and 1 are accepted while 0.2 and 1.5 are not, which brackets the range. NaN has its own
  // row because every ordered comparison with it is false, so a check for "too small or too large"
  // would let it pass.
  const Case cases[] = {
      {{"--scene-scale", "0.5"}, true, 0.5f},
      {{"--scene-scale", "1"}, true, 1.0f},
      {{"--scene-scale", "0.25"}, true, 0.25f},
      {{"--scene-scale", "0.2"}, false, 0},
      {{"--scene-scale", "1.5"}, false, 0},
      {{"--scene-scale", "nan"}, false, 0},
      {{"--scene-scale", "half"}, false, 0},
      {{"--scene-scale"}, false, 0},
      {{"--headless", "--scene-scale", "0.5"}, false, 0},
  };
  for (const Case& c : cases) {
    app::Options o;
    std::string error;
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ASSERT_EQ(Parse(c.args, o, error), c.ok) << error;
    if (c.ok) EXPECT_FLOAT_EQ(o.sceneScale, c.scale);
    else EXPECT_NE(error.find("--scene-scale"), std::string::npos) << error;
  }
  app::Options defaults;
  std::string error;
  ASSERT_TRUE(Parse({}, defaults, error));
  EXPECT_EQ(defaults.sceneScale, 0.0f) << "chosen for the renderer unless asked";
}

TEST(Options, HelpSaysTheScreenshotSecondsAreSimulated) {
  const std::string help = app::UsageText();
  const auto at = help.find("--screenshot-after");
  ASSERT_NE(at, std::string::npos);
  // The search starts at the flag, so the same words earlier in the help do not count.
  EXPECT_NE(help.find("simulated seconds", at), std::string::npos) << help;
}

}  // namespace
