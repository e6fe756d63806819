// The command line: flag combinations the program refuses, and what --help promises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/options.h"

namespace {

bool Parse(std::vector<std::string> args, app::Options& o, std::string& error) {
  args.insert(args.begin(), "shopgame");
  std::vector<char*> argv;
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

TEST(Options, HelpSaysTheScreenshotSecondsAreSimulated) {
  const std::string help = app::UsageText();
  const auto at = help.find("--screenshot-after");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(help.find("simulated seconds", at), std::string::npos) << help;
}

}  // namespace
