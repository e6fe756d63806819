/*
 * Lays out the HUD in pixels and turns pointer input into button clicks. A rectangle is computed
 * on demand by recursing up through its parents, with a canvas supplying the scale from layout
 * units to pixels, so a changed field shows in the next query. Hit testing walks the objects under
 * each root canvas in draw order and reverses the result; the event step then uses the topmost hit
 * to match a press with its release.
 */
#include "engine/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/registry.h"

namespace eng {

float Canvas::ScaleFactor() const {
  const Screen& s = engine().screen();
  // No screen yet (a minimised window) or no reference: draw unscaled rather than divide by zero.
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0) || s.width <= 0 || s.height <= 0) return 1;
  if (matchShorterSide)
    return float(std::min(s.width, s.height)) / std::min(referenceResolution.x, referenceResolution.y);
  // Blending logarithms lets opposite ratios cancel: twice the reference width and half its height
  // give 1 and -1, so a match of 0.5 yields 2^0 = 1, where a plain average would yield 1.25.
  const float logW = std::log2(float(s.width) / referenceResolution.x);
  const float logH = std::log2(float(s.height) / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * matchWidthOrHeight);
}

glm::vec2 Canvas::SizeInUnits() const {
  const Screen& s = engine().screen();
  return glm::vec2(s.width, s.height) / ScaleFactor();
}

Canvas* RectTransform::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

RectTransform::Placed RectTransform::Place() const {
  const Screen& s = engine().screen();
  const glm::vec4 screenRect{0, 0, s.width, s.height};
  // An object with its own Canvas fills the screen, whatever its anchors say, which also ends the
  // recursion.
  if (auto* canvas = gameObject().GetComponent<Canvas>()) {
    const float scale = canvas->ScaleFactor();
    return {screenRect, scale, scale};
  }
  Transform* p = transform().Parent();
  // Only the direct parent is asked for a rectangle; if it has none, the anchors refer to the
  // whole screen.
  RectTransform* parentRect = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
  Placed parent;
  if (parentRect) {
    parent = parentRect->Place();
  } else {
    Canvas* canvas = GetCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    parent = {screenRect, scale, scale};
  }
  const float unit = parent.scale;
  const glm::vec2 psize{parent.rect.z, parent.rect.w};
  // Anchors stretch with the parent in pixels, while sizeDelta is in units: anchors 0 to 1 in an
  // 800 pixel parent with sizeDelta -20 at scale 2 give 800 - 40 = 760.
  glm::vec2 size = (anchorMax - anchorMin) * psize + sizeDelta * unit;
  const glm::vec2 pivotPoint =
      glm::vec2(parent.rect.x, parent.rect.y) + glm::mix(anchorMin, anchorMax, pivot) * psize + anchoredPosition * unit;
  glm::vec2 corner = pivotPoint - pivot * size;
  float fit = 1;
  if (fitToScreen && size.x > 0 && size.y > 0) {
    const glm::vec4 safe = s.safeArea;
    const glm::vec2 lo = glm::vec2(safe.x, safe.y) + glm::vec2(fitMargin, fitMargin + fitBottomClear) * unit;
    const glm::vec2 hi = glm::vec2(safe.x + safe.z, safe.y + safe.w) - glm::vec2(fitMargin, fitMargin + fitTopClear) * unit;
    const glm::vec2 room = glm::max(hi - lo, glm::vec2(1.0f));  // a screen smaller than the margins
    // Shrinks but never enlarges, by one factor for both axes to keep the proportions: 1200 pixels
    // in a room of 900 gives 0.75.
    fit = std::min({1.0f, room.x / size.x, room.y / size.y});
    const glm::vec2 centre = corner + size * 0.5f;
    size *= fit;
    corner = centre - size * 0.5f;
    // Slide in from whichever edge it sticks out of (it fits now, so one shift does).
    corner = glm::max(corner, lo);
    // Raising hi to lo + size makes the low edge win when the margins leave less room than the
    // rectangle needs.
    corner = glm::min(corner + size, glm::max(hi, lo + size)) - size;
  }
  // Children inherit the scale with the fit in it; the last value leaves it out, because this
  // object's own anchoredPosition was applied before fitting.
  return {{corner.x, corner.y, size.x, size.y}, unit * fit, unit};
}

float RectTransform::ScaleFactor() const { return Place().scale; }

glm::vec4 RectTransform::ScreenRect() const { return Place().rect; }

glm::vec2 RectTransform::Position() const {
  const glm::vec4 r = ScreenRect();
  return glm::vec2(r.x, r.y) + pivot * glm::vec2(r.z, r.w);
}

void RectTransform::SetPosition(glm::vec2 pixels) {
  // anchoredPosition is measured in the parent's scale, so the pixel offset is divided by that and
  // not by the fitted scale.
  const float scale = Place().parentScale;
  anchoredPosition += (pixels - Position()) / (scale > 0 ? scale : 1.0f);
}

glm::vec2 RectTransform::Size() const {
  const Placed placed = Place();
  const float scale = placed.scale > 0 ? placed.scale : 1.0f;
  return glm::vec2(placed.rect.z, placed.rect.w) / scale;
}

void Button::Click() {
  if (!interactable) return;
  for (const ButtonBinding& b : onClick) {
    GameObject* target = b.target.get();
    // The search applies only when the direct target is null; it starts at the button's own object
    // and stops at the nearest one holding the type.
    if (b.fromAncestor)
      for (Transform* t = &transform(); t && !target; t = t->Parent())
        for (auto& c : t->gameObject().Components())
          if (c->TypeName() == b.type) target = &t->gameObject();
    if (!target) {
      Log::Warning("Button '" + gameObject().name + "': click target is gone");
      continue;
    }
    Component* found = nullptr;
    for (auto& c : target->Components())
      if (c->TypeName() == b.type) found = c.get();
    std::string error;
    if (!found || !CallOperation(*found, b.op, b.arg, &error))
      Log::Warning("Button '" + gameObject().name + "': cannot call " + b.type + "." + b.op +
                   (error.empty() ? "" : ": " + error));
  }
  // Iterating over a copy lets a listener add or remove listeners while it runs.
  auto copy = listeners;
  for (auto& l : copy) l();
}

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine) {
  std::vector<Canvas*> canvases;
  for (GameObject* go : engine.Objects()) {
    if (!go->ActiveInHierarchy()) continue;
    Canvas* c = go->GetComponent<Canvas>();
    // Only root canvases are listed; nested ones are reached by walking down from their root, so
    // listing them too would report their objects twice.
    if (c && c->Enabled() && !(go->transform().Parent() && go->transform().Parent()->gameObject().GetComponentInParent<Canvas>()))
      canvases.push_back(c);
  }
  // A stable sort keeps engine order among canvases with equal sortOrder.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return canvases;
}

namespace {
void CollectHits(GameObject& go, glm::vec2 p, std::vector<HudHit>& out) {
  if (!go.ActiveInHierarchy()) return;
  for (auto& c : go.Components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !g->Enabled() || !g->raycastTarget) continue;
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) continue;
    const glm::vec4 r = rt->ScreenRect();
    if (p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w) {
      out.push_back({&go, go.layer});
      // One hit per object is enough, even if several of its graphics accept raycasts.
      break;
    }
  }
  // Children come after their parent, matching draw order; the reversal in HudHitTest relies on
  // this.
  for (Transform* child : go.transform().Children()) CollectHits(child->gameObject(), p, out);
}
}  // namespace

void HudHitTest(Engine& engine, glm::vec2 pixels, std::vector<HudHit>& out) {
  out.clear();
  for (Canvas* c : CanvasesInDrawOrder(engine)) CollectHits(c->gameObject(), pixels, out);
  std::reverse(out.begin(), out.end());  // drawn last = on top
}

std::vector<HudHit> HudHitTest(Engine& engine, glm::vec2 pixels) {
  std::vector<HudHit> out;
  HudHitTest(engine, pixels, out);
  return out;
}

void HudEventSystem::FrameStep(Engine& engine) {
  Input& in = engine.input();
  auto buttonUnder = [&]() -> Button* {
    auto hits = HudHitTest(engine, in.PointerPosition());
    if (hits.empty()) return nullptr;
    // Only the topmost hit counts, so a graphic outside any button blocks the buttons beneath it.
    return hits.front().object->GetComponentInParent<Button>();
  };
  if (in.PointerWentDown()) pressed_ = Ref<Button>(buttonUnder());
  if (in.PointerWentUp()) {
    Button* b = pressed_.get();
    pressed_.Reset();
    // A click needs press and release over the same button; dragging off before the release
    // cancels it.
    if (b && b == buttonUnder() && b->IsActiveAndEnabled()) b->Click();
  }
}

}  // namespace eng
