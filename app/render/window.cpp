/*
 * Opens one SDL window with an OpenGL context and splits the work between the calling thread and
 * render_. Create makes and checks the context on the calling thread, then releases it so that the
 * render thread can take it and build the renderer there. Draw and Submit fill drawing_ while that
 * thread is idle and post the drawing; Present posts the buffer swap behind it. PollEvents merges
 * mouse and touch into one pointer and also reports a render failure as a reason to stop. Reading
 * pixels works only between a draw and the next Present, which drawnSinceSwap_ tracks.
 */
#include "render/window.h"

#include "render/png_writer.h"
#include "render/text_cache.h"

#include <SDL.h>
#include <epoxy/gl.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace fe {
namespace {

bool gWindowOpen = false;  // one GL window per process: the renderer assumes its context

// Errors after which nothing more can be drawn (GL_CONTEXT_LOST is GL 4.5 and KHR_robustness).
constexpr unsigned kGlContextLost = 0x0507;

// Seconds and nanoseconds are joined as milliseconds: 2 s and 500,000,000 ns give 2500. Only
// differences between two readings of the same clock are meaningful, and a thread clock must be
// read on the thread it measures.
double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Letters and digits are mapped by offset, as their key codes are contiguous: SDLK_d is 3 past
// SDLK_a and gives 'D'. 0 means the key has no code here, and PollEvents drops it.
char KeyChar(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return char('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return char('0' + (key - SDLK_0));
  if (key == SDLK_SPACE) return ' ';
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return 27;
  return 0;
}

// Needs a current GL context, since the answer comes from the driver's own renderer string.
bool IsSoftwareRenderer() {
#if defined(__EMSCRIPTEN__)
  // WebGL names itself only; the driver underneath is behind an extension (when offered).
  const bool software = EM_ASM_INT({
    const gl = GLctx;
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    return /SwiftShader|llvmpipe|softpipe/i.test(name) ? 1 : 0;
  });
  if (software) return true;
#endif
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Without a name the renderer counts as hardware, so multisampling and the full scene scale stay
  // on.
  if (!name) return false;
  const std::string renderer(name);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SWR"}) {
    if (renderer.find(soft) != std::string::npos) return true;
  }
  return false;
}

std::string NoDisplayHint() {
  return " (no display? set SDL_VIDEODRIVER=offscreen to draw without one, or run --headless)";
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // Returns nullptr so that each failing step can be a single return. Once `w` exists, such a
  // return also runs ~Window, which undoes whatever its fields say was set up.
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
  };
  // Tested before a Window is constructed: the destructor of a second one never runs here, so the
  // open window's flag is left alone.
  if (gWindowOpen) return fail("a window is already open");
#ifdef __linux__
  // Without any display SDL would quietly fall back to an invisible offscreen window.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    return fail("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                "set SDL_VIDEODRIVER=offscreen to draw without one, or run --headless");
  }
#endif
  std::unique_ptr<Window> w(new Window());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return fail(std::string("cannot start SDL video: ") + SDL_GetError() + NoDisplayHint());
  }
  // Recorded at once, so that a later failure still shuts the video subsystem down.
  w->sdlVideo_ = true;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  const int width = options.width > 0 ? options.width : 540;
  const int height = options.height > 0 ? options.height : 960;
  std::string lastError;
  // Multisampled first; some drivers (EGL offscreen among them) may offer no such config.
  for (int samples : {options.msaaSamples, 0}) {
    if (samples < 0) continue;
    // SDL keeps attributes between windows, so the second attempt must start from the defaults and
    // not from the first one's settings.
    SDL_GL_ResetAttributes();
#if defined(__EMSCRIPTEN__)
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);  // WebGL 2
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // The window is made anew for each attempt because the GL attributes have to be set before the
    // window is created.
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w->window_) {
      w->context_ = SDL_GL_CreateContext(w->window_);
      if (w->context_ && samples > 0 && IsSoftwareRenderer()) {
        // Multisampling costs a software rasterizer more than the rest of the frame.
        SDL_GL_DeleteContext(w->context_);
        // Cleared because the next attempt may fail too, and ~Window would then free these handles
        // a second time.
        w->context_ = nullptr;
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        continue;
      }
      if (w->context_) break;
      lastError = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
    } else {
      lastError = std::string("cannot open a window: ") + SDL_GetError() + NoDisplayHint();
    }
    // With msaaSamples at 0 both list entries are the same, so a failed first pass is not
    // repeated.
    if (samples == 0) break;
  }
  if (!w->context_) return fail(lastError);
  // The version query and the renderer string below both need the context current on this thread.
  if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0) {
    return fail(std::string("cannot use the OpenGL context: ") + SDL_GetError());
  }
#if !defined(__EMSCRIPTEN__)
  // epoxy packs the version as major times 10 plus minor: 3.3 is 33, and a driver at 31 is
  // reported as 3.1.
  if (epoxy_gl_version() < 33) {
    return fail("OpenGL 3.3 is needed, the driver offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10));
  }
#endif
  // Asked while the context is still current here; after the release below this thread can make no
  // GL calls.
  w->software_ = IsSoftwareRenderer();
  w->sceneScale_ = options.sceneScale;
  w->maxScenePixels_ = options.maxScenePixels;
  // A software rasteriser draws the shadow map while it fills the picture: see GlRenderer.
  w->reuseShadows_ = w->software_;

  // From here on the context is the render thread's: a context is current on one thread at a time.
  SDL_GL_MakeCurrent(w->window_, nullptr);
  const std::string fontDir = options.fontDir.empty() ? TextCache::DefaultFontDir() : options.fontDir;
  // A plain pointer stays good when `w` is returned, since moving the unique_ptr does not move the
  // Window.
  Window* self = w.get();
  auto setUp = [self, fontDir, vsync = options.vsync](std::string* why) {
    if (SDL_GL_MakeCurrent(self->window_, self->context_) != 0) {
      *why = std::string("cannot use the OpenGL context: ") + SDL_GetError();
      SDL_TLSCleanup();  // the thread ends here: SDL frees its per-thread state only when asked
      return false;
    }
    // The swap interval belongs to the current context, so it is set on this thread. A refusal is
    // only logged: the window works without vsync.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync) {
      SDL_LogInfo(SDL_LOG_CATEGORY_VIDEO, "vsync unavailable: %s", SDL_GetError());
    }
    std::string rendererError;
    self->renderer_ = GlRenderer::Create(fontDir, &rendererError);
    if (!self->renderer_) {
      *why = "renderer set-up failed: " + rendererError;
      // Let go here so that ~Window can delete the context from the calling thread.
      SDL_GL_MakeCurrent(self->window_, nullptr);
      SDL_TLSCleanup();
      return false;
    }
    return true;
  };
  std::string setUpError;
  if (!w->render_.Start(setUp, &setUpError)) return fail(setUpError);
  // Three bytes per RGB pixel, 1,555,200 for 540x960. This is only a first reservation in window
  // units; a high-density drawable needs more.
  w->readback_.reserve(size_t(width) * size_t(height) * 3);
  gWindowOpen = true;
  return w;
}

// Tears down in the reverse order of Create: renderer, context, window, video subsystem. Each step
// is guarded, so a Window that Create gave up on halfway is handled as well.
Window::~Window() {
  if (context_) {
    // The renderer's GL objects go on the thread whose context they belong to.
    render_.Stop([this] {
      renderer_.reset();
      SDL_GL_MakeCurrent(window_, nullptr);
      // The render thread is ours, not SDL's, so SDL does not free its per-thread state itself.
      SDL_TLSCleanup();
    });
    SDL_GL_DeleteContext(context_);
    gWindowOpen = false;
  }
  if (window_) SDL_DestroyWindow(window_);
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

// Scales window units to drawable pixels and flips y, as SDL counts from the top and the pointer
// from the bottom. With a 540x960 window and a 1080x1920 drawable, (100, 200) becomes (200, 1520).
// A zero window size falls back to a scale of 1.
glm::vec2 Window::ToPixels(float windowX, float windowY) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const glm::vec2 pixels(Size());
  const glm::vec2 scale(ww > 0 ? pixels.x / float(ww) : 1.0f, wh > 0 ? pixels.y / float(wh) : 1.0f);
  return {windowX * scale.x, pixels.y - windowY * scale.y};
}

// Walking keys by position on the keyboard (W A S D sit in the same place on every layout).
static void ReadHeldKeys(std::vector<char>& out) {
  static constexpr std::pair<SDL_Scancode, char> kWalkKeys[] = {
      {SDL_SCANCODE_W, 'W'},           {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_S, 'S'},
      {SDL_SCANCODE_D, 'D'},           {SDL_SCANCODE_LEFT, kArrowLeft}, {SDL_SCANCODE_RIGHT, kArrowRight},
      {SDL_SCANCODE_UP, kArrowUp},     {SDL_SCANCODE_DOWN, kArrowDown}};
  out.clear();
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (!state) return;
  for (const auto& [code, key] : kWalkKeys)
    if (int(code) < count && state[code]) out.push_back(key);
}

// Flags and key lists are reset on each call, while the pointer's position and held state carry
// over. A press and release within one poll set both pointerDown and pointerUp and leave
// pointerHeld false.
bool Window::PollEvents(InputEvents& out) {
  out.quit = false;
  out.pointerDown = out.pointerUp = out.resized = false;
  out.keysDown.clear();
  // Does nothing when the pointer is not held, so a focus loss followed by a late button release
  // reports one pointerUp, not two.
  auto release = [&] {
    if (!pointerHeld_) return;
    pointerHeld_ = false;
    fingerActive_ = false;
    out.pointerUp = true;
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_KEYDOWN:
        // Repeats from a key held down are dropped: keysDown lists presses only.
        if (!e.key.repeat) {
          if (const char c = KeyChar(e.key.keysym.sym)) out.keysDown.push_back(c);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Touches also arrive as synthetic mouse events; the finger events handle them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // While a finger owns the pointer, a real mouse may neither move nor release it.
        if (fingerActive_) break;
        pointer_ = ToPixels(float(e.button.x), float(e.button.y));
        if (!pointerHeld_) out.pointerDown = true;
        pointerHeld_ = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (fingerActive_) break;
        pointer_ = ToPixels(float(e.button.x), float(e.button.y));
        release();
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
        pointer_ = ToPixels(float(e.motion.x), float(e.motion.y));
        break;
      case SDL_FINGERDOWN:
        if (pointerHeld_) break;  // a second finger, or the mouse already holds the pointer
        fingerActive_ = true;
        fingerId_ = (long long)e.tfinger.fingerId;
        // Finger positions are shares of the window from 0 to 1 with y downwards: (0.25, 0.25) on
        // a 540x960 drawable becomes (135, 720).
        pointer_ = glm::vec2(e.tfinger.x, 1.0f - e.tfinger.y) * glm::vec2(Size());
        pointerHeld_ = true;
        out.pointerDown = true;
        break;
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        // Only the finger that took the pointer may move or release it; others are ignored until
        // it lifts.
        if (!fingerActive_ || (long long)e.tfinger.fingerId != fingerId_) break;
        pointer_ = glm::vec2(e.tfinger.x, 1.0f - e.tfinger.y) * glm::vec2(Size());
        if (e.type == SDL_FINGERUP) release();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) out.resized = true;
        // A release outside a window that lost focus never arrives: let go now.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release();
        break;
      default:
        break;
    }
  }
  out.pointerHeld = pointerHeld_;
  out.pointer = pointer_;
  // Read after the event loop, because SDL updates its keyboard state as it gathers events.
  ReadHeldKeys(out.keysHeld);
  return !out.quit && render_.Failure().empty();
}

// The area shrinks with the square of the scale, hence the root. In software a 1080x1920 drawable
// has 2,073,600 pixels against a cap of 518,400, a quarter, so the scale is 0.5. An `asked` that
// is zero, negative or not finite means choose; a cap of 0 means no limit.
float ChooseSceneScale(float asked, bool software, glm::ivec2 size, float maxPixels) {
  if (std::isfinite(asked) && asked > 0.0f) return std::min(asked, 1.0f);
  // At least 1 pixel each way, so a zero-sized drawable cannot cause a division by zero.
  const float pixels = float(std::max(size.x, 1)) * float(std::max(size.y, 1));
  float cap = std::isfinite(maxPixels) && maxPixels > 0.0f ? maxPixels : 0.0f;
  if (software) cap = cap > 0.0f ? std::min(cap, kSoftwareScenePixels) : kSoftwareScenePixels;
  return cap > 0.0f ? std::min(1.0f, std::sqrt(cap / pixels)) : 1.0f;
}

template <class Fill>
void Window::HandOver(Fill&& fill) {
  render_.Wait();  // the frame in flight is shown: its list is free
  fill();
  const glm::ivec2 size = Size();
  // Kept for the pixel readers: the window may be resized before they run, but the picture has
  // this size.
  drawnSize_ = size;
  const float scale = ChooseSceneScale(sceneScale_, software_, size, maxScenePixels_);
  // Size, scale and the shadow setting are copied into the job, so the caller may change them
  // while the frame is drawn. drawing_ is read in place, which is why the next hand-over has to
  // wait first.
  render_.Post([this, size, scale, reuse = reuseShadows_] {
    frameCpuStart_ = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer_->SetReuseShadows(reuse);
    renderer_->Draw(drawing_, size, scale);
  });
  drawnSinceSwap_ = true;
}

void Window::Draw(const RenderList& list) {
  HandOver([&] { drawing_ = list; });
}

void Window::Submit(RenderList& list) {
  // Swapping only exchanges storage, so the caller refills a list whose memory is already
  // allocated.
  HandOver([&] { std::swap(drawing_, list); });
}

bool Window::ReadBack(glm::ivec2 size, std::vector<uint8_t>& rgb) {
  bool read = false;  // stays so when the render thread has stopped
  // Run returns after the job has finished, so it can use the caller's locals by reference.
  render_.Run([&] { read = renderer_->ReadBackBuffer(size, rgb); });
  return read;
}

bool Window::SaveScreenshot(const std::string& path) {
  // After a swap the back buffer's contents are undefined, so there would be no dependable picture
  // to save.
  if (!drawnSinceSwap_) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER,
                 "screenshot %s skipped: take it after Draw and before Present", path.c_str());
    return false;
  }
  const glm::ivec2 size = drawnSize_;
  std::string error;
  if (!ReadBack(size, readback_) ||
      !WritePngBottomUp(path, readback_, size, &error)) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "screenshot failed: %s", error.c_str());
    return false;
  }
  return true;
}

void Window::Present() {
  // The frame number and report flag are taken now, on the caller's thread. The first frame is
  // number 0, and switching reports on or off takes effect from the next Present.
  render_.Post([this, frame = presents_, report = frameReports_] {
    SDL_GL_SwapWindow(window_);
    // Waiting for the GPU makes the time below mean finished rather than queued; it is skipped
    // when nobody asked for reports.
    if (report) glFinish();
    const auto presented = std::chrono::steady_clock::now();
    // Measured before the shadow map below, so that work is not charged to this frame.
    const double renderCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - frameCpuStart_;
    const double processCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    renderer_->DrawNextShadowMap();  // in the time before the next frame
#if !defined(__EMSCRIPTEN__)
    // (WebGL's error query waits for the GPU process; the page hears of a lost context anyway.)
    for (int i = 0; i < 8; ++i) {
      const GLenum err = glGetError();
      if (err == GL_NO_ERROR) break;
      if (err == kGlContextLost || err == GL_OUT_OF_MEMORY) {
        char why[96];
        SDL_snprintf(why, sizeof why, "drawing stopped: %s (GL error 0x%x)",
                     err == GL_OUT_OF_MEMORY ? "the GPU ran out of memory" : "the OpenGL context was lost", err);
        // PollEvents sees this message on the calling thread and returns false.
        render_.Fail(why);
        break;
      }
      // Other errors do not stop drawing, and only the first is logged, so a fault in every frame
      // does not flood the log.
      if (!warnedGlError_) SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "GL error 0x%x while drawing", err);
      warnedGlError_ = true;
    }
#endif
    if (!report) return;
    FrameReport done;
    done.frame = frame;
    done.stats = renderer_->Stats();
    done.renderCpuMs = renderCpuMs;
    done.presented = presented;
    done.processCpuMs = processCpuMs;
    // The lock covers only the push, as the caller may be emptying the list at the same moment.
    std::lock_guard lock(reportsMutex_);
    reports_.push_back(done);
  });
  ++presents_;
  drawnSinceSwap_ = false;
}

void Window::Finish() {
  render_.Run([] { glFinish(); });
}

bool Window::ReadPixels(std::vector<uint8_t>& rgb) { return drawnSinceSwap_ && ReadBack(drawnSize_, rgb); }

// Appends to `out` without clearing it. A frame still in flight is not waited for; its report
// comes with a later call.
void Window::TakeFrameReports(std::vector<FrameReport>& out) {
  std::lock_guard lock(reportsMutex_);
  out.insert(out.end(), reports_.begin(), reports_.end());
  reports_.clear();
}

RenderStats Window::Stats() {
  // Once the thread is idle, the counters cannot change while they are copied.
  render_.Wait();
  return renderer_ ? renderer_->Stats() : RenderStats{};
}

void Window::SetWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "window size %dx%d ignored", width, height);
    return;
  }
  SDL_SetWindowSize(window_, width, height);
}

void Window::SetFullScreen(bool on) {
  // SDL's desktop full screen flag includes the plain full screen bit, so this test recognises
  // both modes.
  const bool isOn = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (on == isOn) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "full screen switch failed: %s", SDL_GetError());
}

}  // namespace fe
