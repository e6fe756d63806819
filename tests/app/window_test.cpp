// The shopgame program in its window, run as a player would start it: a timed screenshot drawn
// off screen, its frame times, and a clear way out when there is no display at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command line with a time limit, so a hung window fails the test instead of CI.
ProgramRun RunCommand(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(("timeout 120 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::filesystem::path TempFolder() {
  std::string pattern = ::testing::TempDir() + "shopgame_window_XXXXXX";
  if (!mkdtemp(pattern.data())) return ::testing::TempDir();
  return pattern;
}

std::string Binary() { return std::string("'") + SHOPGAME_BINARY + "'"; }

TEST(WindowProgram, TimedScreenshotSavesTheDrawnWindowAndExits) {
  const auto dir = TempFolder();
  const auto shot = dir / "shot.png";
  const ProgramRun run = RunCommand("env SDL_VIDEODRIVER=offscreen " + Binary() + " --size 450x800" +
                             " --screenshot-after 10 '" + shot.string() + "' --save-dir '" +
                             (dir / "save").string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(std::filesystem::exists(shot)) << run.output;

  int w = 0, h = 0, comp = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &comp, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 450);
  EXPECT_EQ(h, 800);
  // A store with a HUD over it, not a cleared screen: many colours, none covering it all.
  std::set<unsigned> colours;
  unsigned first = 0, sameAsFirst = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned rgb = unsigned(pixels[3 * i]) << 16 | unsigned(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2];
    if (i == 0) first = rgb;
    sameAsFirst += rgb == first;
    colours.insert(rgb);
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 16u);
  EXPECT_LT(sameAsFirst, unsigned(w * h) * 9 / 10);
  std::filesystem::remove_all(dir);
}

// One frame-times row: the numbers after the frame number, by column.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> values;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) values.push_back(std::atof(cell.c_str()));
  return values;
}

TEST(WindowProgram, FrameTimesHaveTheirColumnsAndARowForEveryFramePresented) {
  const auto dir = TempFolder();
  const auto csv = dir / "times.csv";
  const ProgramRun run = RunCommand("env SDL_VIDEODRIVER=offscreen " + Binary() + " --frame-times '" + csv.string() +
                                    "' --screenshot-after 1 '" + (dir / "shot.png").string() + "' --save-dir '" +
                                    (dir / "save").string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream file(csv);
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_EQ(line, "frame,wall_ms,cpu_ms,thread_ms,render_ms,items,width,height,scene_width,scene_height,"
                  "draw_calls,triangles,shadow_triangles");
  int rows = 0;
  while (std::getline(file, line)) {
    SCOPED_TRACE(line);
    const std::vector<double> v = Numbers(line);
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(v[0], rows) << "frames in order, none missing";
    const double wall = v[1], cpu = v[2], thread = v[3], render = v[4];
    EXPECT_GT(thread, 0);
    EXPECT_GT(render, 0);
    // Both threads' time lies within the frame's, and all of it is the process's.
    EXPECT_LE(thread + render, cpu + 0.05);
    EXPECT_LE(render, wall + 0.05);
    ++rows;
  }
  // 60 frames of 1/60 s; the last is saved, not presented.
  EXPECT_EQ(rows, 59);
  std::filesystem::remove_all(dir);
}

TEST(WindowProgram, WithoutADisplayItExitsSayingHowToRunHeadless) {
  const auto dir = TempFolder();
  const ProgramRun run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + Binary() +
                             " --save-dir '" + dir.string() + "'");
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_NE(run.exitCode, -1) << "crashed or hung: " << run.output;
  EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
  std::filesystem::remove_all(dir);
}

TEST(WindowProgram, AScreenshotThatCannotBeWrittenIsAnErrorNotACrash) {
  const auto dir = TempFolder();
  const ProgramRun run = RunCommand("env SDL_VIDEODRIVER=offscreen " + Binary() +
                             " --screenshot-after 0 '" + (dir / "missing" / "shot.png").string() +
                             "' --save-dir '" + dir.string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("cannot save the screenshot"), std::string::npos) << run.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
