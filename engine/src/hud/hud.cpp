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
  const float logW = std::log2(float(s.width) / referenceResolution.x);
  const float logH = std::log2(float(s.height) / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * matchWidthOrHeight);
}

glm::vec2 Canvas::SizeInUnits() const {
  const Screen& s = engine().screen();
  return glm::vec2(s.width, s.height) / ScaleFactor();
}

Canvas* RectTransform::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

float RectTransform::ScaleFactor() const {
  Canvas* c = GetCanvas();
  return c ? c->ScaleFactor() : 1.0f;
}

glm::vec4 RectTransform::RectInUnits() const {
  if (auto* canvas = gameObject().GetComponent<Canvas>()) {
    const glm::vec2 size = canvas->SizeInUnits();
    return {0, 0, size.x, size.y};
  }
  glm::vec4 parent{0, 0, 0, 0};
  Transform* p = transform().Parent();
  RectTransform* parentRect = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
  if (parentRect) {
    parent = parentRect->RectInUnits();
  } else {
    const Screen& s = engine().screen();
    const float scale = ScaleFactor();
    parent = {0, 0, s.width / scale, s.height / scale};
  }
  const glm::vec2 psize{parent.z, parent.w};
  const glm::vec2 size = (anchorMax - anchorMin) * psize + sizeDelta;
  const glm::vec2 pivotPoint = glm::vec2(parent.x, parent.y) + glm::mix(anchorMin, anchorMax, pivot) * psize + anchoredPosition;
  const glm::vec2 corner = pivotPoint - pivot * size;
  return {corner.x, corner.y, size.x, size.y};
}

glm::vec4 RectTransform::ScreenRect() const { return RectInUnits() * ScaleFactor(); }

glm::vec2 RectTransform::Position() const {
  const glm::vec4 r = ScreenRect();
  return glm::vec2(r.x, r.y) + pivot * glm::vec2(r.z, r.w);
}

void RectTransform::SetPosition(glm::vec2 pixels) {
  const float scale = ScaleFactor();
  anchoredPosition += (pixels - Position()) / (scale > 0 ? scale : 1.0f);
}

glm::vec2 RectTransform::Size() const {
  const glm::vec4 r = RectInUnits();
  return {r.z, r.w};
}

void Button::Click() {
  if (!interactable) return;
  for (const ButtonBinding& b : onClick) {
    GameObject* target = b.target.get();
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
  auto copy = listeners;
  for (auto& l : copy) l();
}

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine) {
  std::vector<Canvas*> canvases;
  for (GameObject* go : engine.Objects()) {
    if (!go->ActiveInHierarchy()) continue;
    Canvas* c = go->GetComponent<Canvas>();
    if (c && c->Enabled() && !(go->transform().Parent() && go->transform().Parent()->gameObject().GetComponentInParent<Canvas>()))
      canvases.push_back(c);
  }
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
      break;
    }
  }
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
    return hits.front().object->GetComponentInParent<Button>();
  };
  if (in.PointerWentDown()) pressed_ = Ref<Button>(buttonUnder());
  if (in.PointerWentUp()) {
    Button* b = pressed_.get();
    pressed_.Reset();
    if (b && b == buttonUnder() && b->IsActiveAndEnabled()) b->Click();
  }
}

}  // namespace eng
