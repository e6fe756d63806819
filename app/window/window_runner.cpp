// The desktop game: one window, one loop. Each frame polls the window, feeds the pointer and
// keys to the engine, ticks it, turns the scene into a render list and draws it. Sound goes
// through SDL_mixer when a device opens; otherwise the game stays on its silent backend.
//
// --screenshot-after S FILE runs fixed 1/60 s frames without vsync, so the picture after S
// seconds is the same on every machine, then saves it and exits.
//
// The window draws on its render thread: the loop hands each frame's list over and goes on to
// the next frame while the last one is drawn (Window::Submit).
#include "window/window_runner.h"

#include <engine/effects.h>

#include "render/frame_counts.h"
#include "render/rumble.h"

#include <engine/audio.h>
#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/outside_file.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "audio/sound_player.h"
#include "render/window.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "window/ad_overlay.h"
#include "window/game_screenshot.h"
#include "window/hud_rects.h"
#include "window/label_layout.h"
#include "window/scene_render.h"
#include "window/world_overlay.h"
#include "window/sdl_audio.h"
#if defined(__EMSCRIPTEN__)
#include "web/web_session.h"
#endif

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

constexpr float kMaxFrameSeconds = 0.25f;  // a stall (window drag, debugger) is not a time jump
constexpr std::size_t kMaxScriptBytes = 64u * 1024 * 1024;  // a --script file
constexpr std::size_t kMaxEchoBytes = 1000;  // of a refused script line's answer on stderr
#if !defined(__EMSCRIPTEN__)
constexpr int kDefaultFrameRate = 60;      // when the game asks for none
#endif

// Opens the sound device and moves the sources the first scene already started onto it. The
// engine begins on its silent backend, so looping music started at load would be lost.
void OpenSound(eng::Engine& engine) {
  std::string error;
  auto player = fe::SoundPlayer::Open(&error);
  if (!player) {
    eng::Log::Warning("sound off: {}", error.empty() ? "no audio device" : error);
    return;
  }
  std::vector<eng::AudioSource*> replay;
  for (eng::AudioSource* source : engine.FindObjectsOfType<eng::AudioSource>(true)) {
    if (source->loop && source->IsPlaying()) replay.push_back(source);
  }
  engine.SetAudio(std::make_unique<SdlAudio>(std::move(player)));
  for (eng::AudioSource* source : engine.FindObjectsOfType<eng::AudioSource>(true)) {
    engine.audio().SetMuted(source->SourceId(), source->mute);
  }
  for (eng::AudioSource* source : replay) source->Play();
}

// One poll's pointer and keys, in the order they happened.
void FeedInput(const fe::InputEvents& events, eng::Input& input) {
  input.PointerMove(events.pointer);
  if (events.pointerDown && events.pointerUp && events.pointerHeld) {
    // Released, then pressed again, within one poll.
    input.PointerUp(events.pointer);
    input.PointerDown(events.pointer);
  } else {
    if (events.pointerDown) input.PointerDown(events.pointer);
    if (events.pointerUp) input.PointerUp(events.pointer);
  }
  for (char key : events.keysDown) input.PressKey(key);
  input.SetKeysHeld(events.keysHeld);
}
static_assert(fe::kArrowLeft == eng::Input::kLeft && fe::kArrowRight == eng::Input::kRight &&
              fe::kArrowUp == eng::Input::kUp && fe::kArrowDown == eng::Input::kDown);

// The window as the screenshot aid sees it.
class ShotWindow : public ScreenshotWindow {
 public:
  explicit ShotWindow(fe::Window& window) : window_(window) {}
  void SetWindowSize(int width, int height) override { window_.SetWindowSize(width, height); }
  void SetFullScreen(bool on) override { window_.SetFullScreen(on); }
  bool SaveScreenshot(const std::string& path) override { return window_.SaveScreenshot(path); }

 private:
  fe::Window& window_;
};

}  // namespace

// Everything a frame uses, on the heap: in the browser the loop outlives the call that set it up.
struct WindowGame {
  Options options;
  std::unique_ptr<fe::Window> window;
  std::unique_ptr<GameRuntime> runtime;
  fe::Rumble rumble;
  fe::RenderList list;
  fe::InputEvents events;
  GameScreenshot gameShot;
  WorldOverlay overlay;
  std::vector<glm::vec4> hudCover;  // this frame's HUD rectangles, kept clear by the world labels
  std::unique_ptr<ShotWindow> shotWindow;
  double elapsed = 0;
  Clock::time_point lastFrame;
  std::ofstream frameTimes;
  // The frames handed over whose picture is not yet reported, for the frame times.
  struct PendingFrame {
    long frame = 0;
    Clock::time_point start;
    double cpuStart = 0, threadMs = 0;
    std::size_t items = 0;
    glm::ivec2 size{0};
  };
  std::deque<PendingFrame> pendingTimes;
  std::vector<fe::FrameReport> reports;
  fe::FrameCounts counts;  // with the frame times: draw calls and triangles
  long frameNo = 0;
  int exitCode = 0;
};

namespace {

// Writes a row for each handed-over frame the window has reported presented.
void WriteFrameTimes(WindowGame& g) {
  g.reports.clear();
  g.window->TakeFrameReports(g.reports);
  for (const fe::FrameReport& done : g.reports) {
    while (!g.pendingTimes.empty() && g.pendingTimes.front().frame < done.frame) g.pendingTimes.pop_front();
    if (g.pendingTimes.empty() || g.pendingTimes.front().frame != done.frame) continue;
    const WindowGame::PendingFrame& f = g.pendingTimes.front();
    const double wall = std::chrono::duration<double, std::milli>(done.presented - f.start).count();
    const fe::RenderStats& stats = done.stats;
    g.frameTimes << f.frame << ',' << wall << ',' << done.processCpuMs - f.cpuStart << ',' << f.threadMs << ','
                 << done.renderCpuMs << ',' << f.items << ',' << f.size.x << ',' << f.size.y << ','
                 << stats.sceneSize.x << ',' << stats.sceneSize.y << ',' << stats.drawCalls << ','
                 << stats.trianglesDrawn << ',' << stats.shadowTriangles << '\n';
    g.counts.Add(stats);
    g.pendingTimes.pop_front();
  }
}

}  // namespace

bool RunScript(GameRuntime& runtime, const std::string& file, bool& quit, std::ostream& err) {
  eng::OutsideLines script(eng::kMaxOutsideLineBytes, kMaxScriptBytes);
  std::string line, why;
  if (!script.Open(file, &why)) {
    err << "shopgame: cannot read the script: " << why << "\n";
    return false;
  }
  Driver driver(runtime);
  quit = false;
  for (;;) {
    const auto got = script.Next(line, &why);
    if (got == eng::OutsideLines::Result::End) return true;
    if (got == eng::OutsideLines::Result::Error) {
      err << "shopgame: script: " << why << "\n";
      return false;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const nlohmann::json answer = driver.Handle(line, quit);
    // The answer may echo the line's bytes: not UTF-8 is replaced, and a long one is cut.
    if (!answer.value("ok", false))
      err << "shopgame: script line " << script.LineNumber() << ": " << eng::DumpJson(answer).substr(0, kMaxEchoBytes)
          << "\n";
    if (quit) return true;
  }
}

int RunWindow(const Options& runOptions) {
  auto game = std::make_unique<WindowGame>();
  game->options = runOptions;
  const Options& options = game->options;
  const bool timedShot = options.screenshotAfter.has_value();
  fe::WindowOptions windowOptions;
  windowOptions.title = "Little Corner Shop";
  windowOptions.width = options.width > 0 ? options.width : 540;
  windowOptions.height = options.height > 0 ? options.height : 960;
  windowOptions.resizable = true;
  windowOptions.vsync = !timedShot;
  windowOptions.sceneScale = options.sceneScale;
#if defined(__EMSCRIPTEN__)
  windowOptions.maxScenePixels = fe::kHighDensityScenePixels;
#endif

  std::string error;
  game->window = fe::Window::Create(windowOptions, &error);
  if (!game->window) {
    std::cerr << "shopgame: " << error << "\n";
    if (error.find("--headless") == std::string::npos) {
      std::cerr << "shopgame: to play without a window run with --headless, or set "
                   "SDL_VIDEODRIVER=offscreen to draw off screen.\n";
    }
    return 1;
  }
#if defined(__EMSCRIPTEN__)
  game->runtime = GameRuntime::Create(options, &error, ReplayWebSaveJournal);
#else
  game->runtime = GameRuntime::Create(options, &error);
#endif
  if (!game->runtime) {
    std::cerr << "shopgame: " << error << "\n";
    return 1;
  }
  eng::Engine& gameEngine = game->runtime->engine();
  OpenSound(gameEngine);
  AddAdOverlay(gameEngine);
  if (eng::Haptics* haptics = eng::HapticsOf(gameEngine)) {
#if defined(__EMSCRIPTEN__)
    haptics->output = [](int ms) { WebVibrate(ms); };
#else
    haptics->output = [rumble = &game->rumble](int ms) { rumble->Play(ms); };
#endif
  }
  game->shotWindow = std::make_unique<ShotWindow>(*game->window);
  if (!options.frameTimesFile.empty()) {
    game->frameTimes.open(options.frameTimesFile, std::ios::trunc);
    if (!game->frameTimes) {
      std::cerr << "shopgame: cannot write the frame times to " << options.frameTimesFile << "\n";
      return 1;
    }
    // wall: from the frame's start to its picture presented, GL work finished; cpu: all the
    // program's threads (the software rasteriser's too) over that time; thread: the game loop's
    // own thread, to the list handed over; render: the render thread's, drawing to presented.
    game->frameTimes << "frame,wall_ms,cpu_ms,thread_ms,render_ms,items,width,height,scene_width,scene_height,"
                        "draw_calls,triangles,shadow_triangles\n";
    game->window->SetFrameReports(true);
  }
  if (!options.scriptFile.empty()) {
    bool quit = false;
    if (!RunScript(*game->runtime, options.scriptFile, quit, std::cerr)) return 1;
    if (quit) return 0;
  }
  game->lastFrame = Clock::now();

  // One frame; false once the window closes or the timed screenshot is taken (exitCode says how).
  auto frame = [g = game.get(), timedShot](Clock::time_point frameStart) -> bool {
    fe::Window* window = g->window.get();
    eng::Engine& engine = g->runtime->engine();
    fe::InputEvents& events = g->events;
    Clock::time_point& lastFrame = g->lastFrame;
    if (!window->PollEvents(events)) return false;
    const double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID), threadStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    float seconds = GameRuntime::kFrameSeconds;
    if (!timedShot) {
      seconds = std::clamp(std::chrono::duration<float>(frameStart - lastFrame).count(), 0.0f,
                           kMaxFrameSeconds);
    }
    lastFrame = frameStart;

    // The HUD follows the drawable size, so a resized window keeps its anchors.
    const glm::ivec2 size = window->Size();
    eng::Screen& screen = engine.screen();
    if (size.x > 0 && size.y > 0 && (screen.width != size.x || screen.height != size.y)) {
      screen.SetSize(size.x, size.y);
    }
#if defined(__EMSCRIPTEN__)
    ApplyWebSafeArea(screen, size);  // the notch, from the page
#endif
    FeedInput(events, engine.input());
    engine.Tick(seconds);
    g->elapsed += seconds;

    FillRenderList(engine, g->list);
    g->overlay.Apply(engine, g->list, size, seconds);
    HudCoverRects(engine, g->hudCover);
    LayOutWorldLabels(g->list, size, g->hudCover);
    const std::size_t items = g->list.items.size();
    window->Submit(g->list);  // g->list now holds an older frame's, to refill next time
    g->gameShot.AfterDraw(*g->shotWindow, screen, size);
    if (timedShot && g->elapsed + 1e-6 >= *g->options.screenshotAfter) {
      if (!window->SaveScreenshot(g->options.screenshotFile)) {
        std::cerr << "shopgame: cannot save the screenshot to " << g->options.screenshotFile << "\n";
        g->exitCode = 1;
      }
      return false;
    }
    window->Present();
    if (g->frameTimes.is_open()) {
      g->pendingTimes.push_back(
          {g->frameNo, frameStart, cpuStart, CpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart, items, size});
      WriteFrameTimes(*g);
    }
    ++g->frameNo;
    return true;
  };

#if defined(__EMSCRIPTEN__)
  // The browser owns the loop: it calls back once per display frame. The stack of this call
  // stays as it is (the loop never returns here), so the frame keeps its references.
  // The game and the session stay for the page's life.
  WindowGame* kept = game.release();
  auto* web = new WebSession(*kept->runtime, [frame] { return frame(Clock::now()); });
  web->Run();
  return 0;
#else
  // The frames of a timed screenshot run as fast as they can, except when their times are
  // written: then they keep the game's rate as play does, so that a frame's wall time is not
  // spent waiting for the frame before it to be drawn.
  const bool keepRate = !timedShot || game->frameTimes.is_open();
  for (;;) {
    const Clock::time_point frameStart = Clock::now();
    if (!frame(frameStart)) break;
    if (keepRate) {
      // Present may not wait for the display (vsync off or unavailable): keep to the game's rate.
      const int rate = gameEngine.time().targetFrameRate > 0 ? gameEngine.time().targetFrameRate : kDefaultFrameRate;
      std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(1.0 / rate)));
    }
  }
  if (const std::string failure = game->window->Failure(); !failure.empty()) {
    std::cerr << "shopgame: " << failure << "\n";
    game->exitCode = 1;
  }
  if (game->frameTimes.is_open()) {
    game->window->Finish();  // the last frame's report
    WriteFrameTimes(*game);
    std::cerr << "shopgame: " << game->counts.Summary() << "\n";
  }
  return game->exitCode;
#endif
}

}  // namespace app
