#pragma once
// HUD widgets on overlay canvases. Positions are screen pixels, origin bottom-left, y up, like
// pointer positions; sizes are canvas units (pixels = units x the canvas scale factor).
//   size        = (anchorMax - anchorMin) * parentSize + sizeDelta
//   pivot point = parent corner + lerp(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition
// A Text with no canvas above it is a world-space label, drawn where its object stands.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace eng {

/// Root of a HUD tree; scales a reference resolution to the screen.
class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  ///< 0 follows width, 1 follows height
  /// Scales by the screen's shorter side over the reference's, whichever way the screen is held,
  /// so a widget keeps its size on a tall phone and when it is turned (matchWidthOrHeight unused).
  bool matchShorterSide = false;
  int sortOrder = 0;
  float ScaleFactor() const;
  glm::vec2 SizeInUnits() const;
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100, 100};
  /// Keeps the widget inside the screen's safe area, `fitMargin` canvas units in from its edges,
  /// `fitBottomClear` units above its bottom edge (a strip left to what the platform shows there)
  /// and `fitTopClear` units below its top (a strip left to what must stay in sight): moved in
  /// when it sticks out, and scaled down about its centre, with everything under it, when it is
  /// bigger than that.
  bool fitToScreen = false;
  float fitMargin = 0;
  float fitBottomClear = 0;
  float fitTopClear = 0;

  /// x, y, w, h in screen pixels.
  glm::vec4 ScreenRect() const;
  /// The pivot point in screen pixels (the widget's world position).
  glm::vec2 Position() const;
  /// Moves the widget so that its pivot lands on `pixels`.
  void SetPosition(glm::vec2 pixels);
  /// Width and height in the widget's own units (pixels = units x ScaleFactor()).
  glm::vec2 Size() const;
  /// Pixels per unit of this widget: the canvas's scale, times any fitting scale on the way down.
  float ScaleFactor() const;
  Canvas* GetCanvas() const;

 private:
  struct Placed {
    glm::vec4 rect;     // x, y, w, h in screen pixels
    float scale;        // pixels per unit of this widget and its children
    float parentScale;  // pixels per unit of the parent's space (anchoredPosition, sizeDelta)
  };
  Placed Place() const;
};

/// Something the HUD draws; a raycast target takes part in hit tests.
class Graphic : public Component {
 public:
  glm::vec4 color{1, 1, 1, 1};
  bool raycastTarget = true;
};

class Image : public Graphic {
 public:
  std::string sprite;      ///< picture name ("" for a plain panel)
  float fillAmount = 1;    ///< 0..1, drawn as a horizontal fill
  float cornerRadius = 12;
};

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 48;  ///< canvas units (world labels: pixels)
  int alignment = 0;    ///< -1 left, 0 centre, 1 right
  bool bold = false;
  std::string icon;     ///< a named glyph of the front end's icon font, drawn in place of `text`
};

/// A click binding from a scene file: an operation on a component of an object.
struct ButtonBinding {
  /// Empty when the binding names no object: the nearest of the button's own object and its
  /// ancestors that carries `type` is called (so a panel template can reach the HUD it sits in).
  Ref<GameObject> target;
  bool fromAncestor = false;
  std::string type;
  std::string op;
  std::optional<int> arg;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<ButtonBinding> onClick;
  std::vector<std::function<void()>> listeners;  ///< added by code
  /// Runs the bindings and listeners, as a click would (nothing when not interactable).
  void Click();
};

struct HudHit {
  GameObject* object;
  int layer;
};

/// Every active raycast-target graphic under `pixels`, topmost (drawn last) first.
std::vector<HudHit> HudHitTest(Engine& engine, glm::vec2 pixels);
void HudHitTest(Engine& engine, glm::vec2 pixels, std::vector<HudHit>& out);
/// Canvases in draw order, and the HUD's widgets in draw order under each.
std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine);

/// Turns pointer presses and releases over buttons into clicks (press and release on one button).
class HudEventSystem : public EngineSystem {
 public:
  void FrameStep(Engine& engine) override;

 private:
  Ref<Button> pressed_;
};

}  // namespace eng
