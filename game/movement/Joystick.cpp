// The on-screen stick: touch start, follow within reach, release.
#include "movement/Joystick.h"

namespace game {

void Joystick::ShowHide(bool state) {
  if (auto* c = center.get()) c->gameObject().SetActive(state);
  if (auto* k = knob.get()) k->gameObject().SetActive(state);
}

int Joystick::GetClickedUILayer() {
  eng::HudHitTest(engine(), engine().input().PointerPosition(), results);
  return results.empty() ? -1 : results.front().layer;
}

void Joystick::Update() {
  const eng::Input& in = engine().input();
  const glm::vec2 p = in.PointerPosition();
  auto* c = center.get();
  auto* k = knob.get();
  if (in.PointerWentDown()) {
    if (GetClickedUILayer() == kControlsLayer) return;  // the touch belongs to a HUD control
    ShowHide(true);
    start = p;
    if (k) k->SetPosition(p);
    if (c) c->SetPosition(p);
  } else if (in.PointerHeld()) {
    const int layer = GetClickedUILayer();
    if ((layer != kJoystickLayer && layer != -1) || !c || !k) return;
    k->SetPosition(p);
    glm::vec2 offset = k->Position() - c->Position();
    // The reach is in screen pixels, as drawn: the base's width in canvas units times the scale.
    const float reach = c->Size().x * c->ScaleFactor() * range;
    if (glm::dot(offset, offset) > reach * reach) offset = offset / glm::length(offset) * reach;
    k->SetPosition(c->Position() + offset);
    const glm::vec2 miss = p - k->Position();
    if (glm::dot(miss, miss) >= 1e-10f && !fixedJoystick) {
      // The base trails the finger; the knob stays on the rim under it.
      c->SetPosition(c->Position() + miss);
      k->SetPosition(k->Position() + miss);
    }
    const glm::vec2 d = k->Position() - c->Position();
    const float len = glm::length(d);
    direction = len <= 1e-5f ? glm::vec2(0.0f) : d / len;
  } else if (in.PointerWentUp()) {
    ShowHide(false);
    direction = glm::vec2(0.0f);
  }
}

void RegisterJoystick(eng::ComponentRegistry& r) {
  r.Register<Joystick>("Joystick")
      .Field("center", &Joystick::center)
      .Field("knob", &Joystick::knob)
      .Field("range", &Joystick::range)
      .Field("fixedJoystick", &Joystick::fixedJoystick)
      .Op("ShowHide", &Joystick::ShowHide);
}

}  // namespace game
