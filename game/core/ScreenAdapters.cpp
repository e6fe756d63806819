// The safe-area and screen adapters.
#include "core/ScreenAdapters.h"

namespace game {

// Fits one panel to the screen's safe area by turning pixels into anchor fractions, and requests a
// screenshot on the space key. Awake has to find the RectTransform before it calls ApplySafeArea;
// Update then repeats that call, and lastSafeArea ends it early while nothing has changed.
void SafeArea::Awake() {
  panel = eng::Ref<eng::RectTransform>(gameObject().GetComponent<eng::RectTransform>());
  ApplySafeArea();
  engine().time().timeScale = 1;
}

void SafeArea::ApplySafeArea() {
  const eng::Screen& screen = engine().screen();
  const glm::vec4 safe = screen.safeArea;
  if (safe == lastSafeArea) return;
  lastSafeArea = safe;
  auto* rect = panel.get();
  if (!rect || screen.width <= 0 || screen.height <= 0) return;
  const glm::vec2 size(screen.width, screen.height);
  // On a 1000 x 2000 screen, a safe area of (0, 100, 1000, 1800) gives anchors (0, 0.05) and (1,
  // 0.95).
  rect->anchorMin = glm::vec2(safe.x, safe.y) / size;
  rect->anchorMax = glm::vec2(safe.x + safe.z, safe.y + safe.w) / size;
}

void ScreenshotCapture::Update() {
  if (!engine().input().KeyDown(' ')) return;
  eng::Screen& screen = engine().screen();
  const float w = float(width);
  // Works back to the height: 1080 / (1080 / 1920) = 1920. A height of zero or less skips the
  // division and requests 0.
  const int h = height > 0 ? int(w / (w / float(height))) : 0;
  screen.requestedWidth = width;
  screen.requestedHeight = h;
  screen.pendingScreenshot = fileName;
  screen.requestFullScreen = true;  // back to the display's own resolution afterwards
}

void RegisterScreenAdapters(eng::ComponentRegistry& r) {
  r.Register<SafeArea>("SafeArea").Op("ApplySafeArea", &SafeArea::ApplySafeArea);
  r.Register<ScreenshotCapture>("ScreenshotCapture")
      .Field("width", &ScreenshotCapture::width)
      .Field("height", &ScreenshotCapture::height)
      .Field("fileName", &ScreenshotCapture::fileName);
  r.Register<PanelSwitch>("PanelSwitch").Op("Show", &PanelSwitch::Show).Op("Hide", &PanelSwitch::Hide);
}

}  // namespace game
