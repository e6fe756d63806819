#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the input events of a
// frame (mouse and touch as one pointer, development keys) and the renderer that draws a
// RenderList into it. Runs without an X server through SDL_VIDEODRIVER=offscreen.
//
// One frame: PollEvents, Draw, optionally SaveScreenshot, then Present.
//
// The GL context lives on a render thread of the window's own (RenderThread; inline in the web
// build): Draw hands the list over and returns, the thread draws and presents it while the
// caller builds the next one. Drawing a frame first waits for the last to be shown, so at most
// one frame is in flight. What reads the picture (screenshots, pixels, counters) waits for the
// frame it asks about.

#include "render/gl_renderer.h"
#include "render/render_list.h"
#include "render/render_thread.h"

#include <glm/glm.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Window;

namespace fe {

/// The arrow keys in InputEvents::keysHeld (the engine's Input uses the same codes).
inline constexpr char kArrowLeft = 0x11, kArrowRight = 0x12, kArrowUp = 0x13, kArrowDown = 0x14;

/// How the window opens.
struct WindowOptions {
  std::string title = "Shop";  ///< window caption
  int width = 540;             ///< window width in screen units
  int height = 960;            ///< window height in screen units (portrait 9:16)
  bool resizable = true;       ///< the player may resize it
  bool vsync = true;           ///< wait for the display on Present
  int msaaSamples = 4;         ///< multisampling; none where unavailable or rendered in software
  /// Share of the drawable's width and height the 3D scene is drawn at before it is stretched
  /// over the window (labels and HUD are always drawn at full size). 0: 1 on a GPU; on a
  /// software rasteriser as much as keeps the scene within kSoftwareScenePixels.
  float sceneScale = 0;
  /// With sceneScale 0, the most scene pixels a GPU is given (0: no cap). The web build caps a
  /// high-density phone screen so that its scene holds the display's rate; the HUD stays sharp.
  float maxScenePixels = 0;
  /// The HUD fonts' folder; empty: TextCache::DefaultFontDir().
  std::string fontDir;
};

/// Scene pixels a phone's GPU is given at most in the browser: a 390x844 screen at a pixel ratio
/// of 3 is 3 Mpx, twice what a phone fills at 60 frames a second.
inline constexpr float kHighDensityScenePixels = 1.5e6f;

/// Scene pixels a software rasteriser is given at most when the scale is chosen for it: a
/// 540x960 picture, which it shades within a frame.
inline constexpr float kSoftwareScenePixels = 540.0f * 960.0f;

/// The scene scale for a drawable of `size` pixels: `asked` when above 0 (at most 1), else as
/// much as keeps the scene within `maxPixels` on a GPU (0: no cap, 1) or within the smaller of
/// that and kSoftwareScenePixels in software (at most 1).
float ChooseSceneScale(float asked, bool software, glm::ivec2 size, float maxPixels = 0);

/// What happened since the last poll. The pointer is the first mouse button or the first
/// finger on the screen; positions are drawable pixels with the origin bottom-left.
struct InputEvents {
  bool quit = false;          ///< the window was closed
  bool pointerDown = false;   ///< the pointer went down since the last poll
  bool pointerHeld = false;   ///< the pointer is down now
  bool pointerUp = false;     ///< the pointer went up since the last poll
  glm::vec2 pointer{0.0f};    ///< last known pointer position
  std::vector<char> keysDown; ///< keys pressed: 'A'..'Z', '0'..'9', ' ', 27 for Escape/Back
  std::vector<char> keysHeld; ///< walking keys held now: 'W', 'A', 'S', 'D' and the arrows (kArrow*)
  bool resized = false;       ///< the drawable size changed
};

/// One presented frame, as the render thread saw it (Window::SetFrameReports).
struct FrameReport {
  long frame = 0;             ///< presents before this one
  RenderStats stats;          ///< the frame's counters
  double renderCpuMs = 0;     ///< the render thread's CPU time for the frame: drawing to presented
  std::chrono::steady_clock::time_point presented;  ///< its GL work finished and shown
  double processCpuMs = 0;    ///< the process's CPU clock then (CLOCK_PROCESS_CPUTIME_ID)
};

class Window {
 public:
  /// Opens the window; nullptr with a readable `error` when there is no display or no GL 3.3.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Fills `out` with the events since the last call; false once quitting was asked for.
  bool PollEvents(InputEvents& out);
  /// Drawable size in pixels.
  glm::ivec2 Size() const;
  /// Draws a copy of `list` into the back buffer.
  void Draw(const RenderList& list);
  /// Draws `list` as Draw does without copying it: the list is swapped with the one drawn
  /// before, which the caller gets back to refill (its contents are an older frame's).
  void Submit(RenderList& list);
  /// Writes the frame drawn last as PNG; call after Draw and before Present.
  bool SaveScreenshot(const std::string& path);
  /// Shows the drawn frame.
  void Present();
  /// Waits until every GL command so far has run.
  void Finish();
  /// The frame drawn since the last Present as RGB rows, bottom row first; false if none.
  bool ReadPixels(std::vector<uint8_t>& rgb);
  /// On: after each Present the render thread waits for the frame's GL work to finish (the
  /// software rasteriser otherwise queues frames and stalls later) and keeps a FrameReport.
  void SetFrameReports(bool on) { frameReports_ = on; }
  /// Moves the reports of the frames presented since the last call to the end of `out`.
  void TakeFrameReports(std::vector<FrameReport>& out);
  /// Runs `job` on the thread that holds the GL context, after the frames handed over, and
  /// returns once it has run (GL work of the caller's own, such as a text cache of its own).
  void RunOnRenderThread(const std::function<void()>& job) { render_.Run(job); }
  /// Why drawing stopped (a lost GL context); empty while it goes on. PollEvents then quits.
  std::string Failure() const { return render_.Failure(); }
  /// Resizes the window (screen units).
  void SetWindowSize(int width, int height);
  /// true: full screen at the display's current resolution; false: back to a window.
  void SetFullScreen(bool on);
  /// Counters of the last drawn frame (waits for it).
  RenderStats Stats();
  /// Sets the scene scale as WindowOptions::sceneScale does (0: chosen for the renderer).
  void SetSceneScale(float scale) { sceneScale_ = scale; }
  /// Whether the eye's pass may read last frame's shadow map (GlRenderer::SetReuseShadows);
  /// on from the start on a software rasteriser. Applies from the next Draw.
  void SetReuseShadows(bool on) { reuseShadows_ = on; }
  /// True when GL is a software rasteriser.
  bool Software() const { return software_; }

 private:
  Window() = default;
  glm::vec2 ToPixels(float windowX, float windowY) const;
  /// Waits for the frame in flight, lets `fill` put the next list in `drawing_`, hands it over.
  template <class Fill>
  void HandOver(Fill&& fill);
  bool ReadBack(glm::ivec2 size, std::vector<uint8_t>& rgb);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool sdlVideo_ = false;
  // The render thread's own: the renderer, the list it draws, the frame's CPU clock at its start.
  std::unique_ptr<GlRenderer> renderer_;
  RenderList drawing_;
  double frameCpuStart_ = 0;
  bool warnedGlError_ = false;
  // Filled by the render thread, taken by the caller.
  std::mutex reportsMutex_;
  std::vector<FrameReport> reports_;
  // The caller's: what the next frame is drawn with.
  bool frameReports_ = false;
  bool reuseShadows_ = false;
  long presents_ = 0;
  glm::ivec2 drawnSize_{0};
  bool drawnSinceSwap_ = false;
  bool software_ = false;
  float sceneScale_ = 0;
  float maxScenePixels_ = 0;
  bool pointerHeld_ = false;
  long long fingerId_ = -1;  // finger that owns the pointer, -1 for the mouse or none
  bool fingerActive_ = false;
  glm::vec2 pointer_{0.0f};
  std::vector<uint8_t> readback_;
  RenderThread render_;  // last: stopped first, while the rest is still there
};

}  // namespace fe
