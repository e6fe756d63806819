#include "window/world_overlay.h"

#include <engine/hud.h>
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/prefs.h>
#include <engine/visual.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "guide/FirstSessionGuide.h"
#include "core/CanvasUiManager.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "customers/Store_1/Customers_Store1.h"
#include "customers/Store_Part2/Customers_Part2.h"
#include "customers/Store_3/Customers_Part3.h"
#include "expansion/BuyPointFamily.h"
#include "expansion/RevealAfter.h"
#include "player/CarrierFamily.h"
#include "player/Shopkeeper.h"
#include "production/FoodFamily.h"
#include "production/Store_1/Production_Store1.h"
#include "production/Store_2/Production_Part2.h"
#include "production/Store_3/Production_Part3.h"
#include "render/camera_math.h"
#include "render/icon_glyphs.h"
#include "window/hud_rects.h"

namespace app {
namespace {

constexpr float kPi = 3.14159265f;

// The four store sections; each family is one class template over them.
template <class F>
void ForEachSection(F&& f) {
  f(static_cast<game::Section1*>(nullptr));
  f(static_cast<game::Section2A*>(nullptr));
  f(static_cast<game::Section2B*>(nullptr));
  f(static_cast<game::Section3*>(nullptr));
}

using Candidates = std::vector<std::pair<eng::GameObject*, eng::Component*>>;

// Each component of the family `Family<S>` (any section) among this frame's candidates.
template <template <class> class Family, class F>
void ForEachInFamily(const Candidates& candidates, F&& f) {
  for (const auto& candidate : candidates) {
    eng::GameObject* go = candidate.first;
    eng::Component* c = candidate.second;
    ForEachSection([&](auto* section) {
      using S = std::remove_pointer_t<decltype(section)>;
      if (auto* member = dynamic_cast<Family<S>*>(c)) f(*go, *member);
    });
  }
}

// The type names of the families the overlay reads; only these are cast.
bool OfInterest(const std::string& type) {
  for (const char* prefix : {"FoodPlaceManager", "FoodSpawner", "BillingDesk", "PlayerManager", "BuyPoint"})
    if (type.starts_with(prefix)) return true;
  return false;
}

glm::vec3 Flat(glm::vec3 p, float y = 0.0f) { return {p.x, y, p.z}; }

// A flat box lying on the floor.
void FloorBox(std::vector<fe::DrawItem>& items, glm::vec3 centre, glm::vec2 size, float yawDegrees, glm::vec4 color,
              float y = 0.025f) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), Flat(centre, y));
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  m = glm::scale(m, glm::vec3(size.x, 0.02f, size.y));
  items.push_back({fe::Primitive::Box, m, color});
}

// A dashed rectangle outline on the floor round `centre`, `size` across (x, z) before `yaw`.
void FloorFrame(std::vector<fe::DrawItem>& items, glm::vec3 centre, glm::vec2 size, float yawDegrees, glm::vec4 color,
                float width = 0.14f) {
  const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.0f), Flat(centre)), glm::radians(yawDegrees),
                                      glm::vec3(0, 1, 0));
  auto edge = [&](glm::vec2 from, glm::vec2 to) {
    const glm::vec2 d = to - from;
    const float len = glm::length(d);
    const int dashes = std::max(1, int(len / 0.7f));
    for (int i = 0; i < dashes; ++i) {
      const float t0 = float(i) / float(dashes), t1 = (float(i) + 0.6f) / float(dashes);
      const glm::vec2 a = from + d * t0, b = from + d * t1, mid = (a + b) * 0.5f;
      glm::mat4 m = glm::translate(frame, glm::vec3(mid.x, 0.03f, mid.y));
      const bool alongX = std::abs(d.x) > std::abs(d.y);
      m = glm::scale(m, alongX ? glm::vec3(glm::length(b - a), 0.02f, width) : glm::vec3(width, 0.02f, glm::length(b - a)));
      items.push_back({fe::Primitive::Box, m, color});
    }
  };
  const glm::vec2 h = size * 0.5f;
  edge({-h.x, -h.y}, {h.x, -h.y});
  edge({h.x, -h.y}, {h.x, h.y});
  edge({h.x, h.y}, {-h.x, h.y});
  edge({-h.x, h.y}, {-h.x, -h.y});
}

// A ring of short dashes on the floor.
void FloorRing(std::vector<fe::DrawItem>& items, glm::vec3 centre, float radius, glm::vec4 color, int dashes = 14) {
  for (int i = 0; i < dashes; ++i) {
    const float a = 2.0f * kPi * float(i) / float(dashes);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), Flat(centre, 0.03f) + glm::vec3(std::cos(a), 0, std::sin(a)) * radius);
    m = glm::rotate(m, -a, glm::vec3(0, 1, 0));
    m = glm::scale(m, glm::vec3(0.13f, 0.02f, 2.0f * kPi * radius / float(dashes) * 0.6f));
    items.push_back({fe::Primitive::Box, m, color});
  }
}

float YawOf(const eng::Transform& t) {
  const glm::vec3 f = t.Rotation() * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

// The icon of what an unlock point opens, from the opened object's name.
const char* UnlockIconName(const std::string& opens) {
  if (opens.find("Shelf") != std::string::npos) return "shopping_basket";
  if (opens.find("Cashier") != std::string::npos) return "person_add";
  if (opens.find("Machine") != std::string::npos || opens.find("Station") != std::string::npos) return "settings";
  if (opens.find("Farmer") != std::string::npos) return "person_add";  // a worker, like a cashier
  if (opens.find("Floor") != std::string::npos) return "storefront";
  return "lock_open";
}

constexpr glm::vec4 kServeColor{1.0f, 0.86f, 0.25f, 0.95f};
constexpr glm::vec4 kPadColor{1.0f, 1.0f, 1.0f, 0.9f};
constexpr glm::vec4 kTrashColor{0.9f, 0.3f, 0.25f, 0.9f};

}  // namespace

void WorldOverlay::Apply(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  seconds = std::min(seconds, 0.25f);
  time_ += seconds;
  // One pass over the scene: what the overlay reads this frame.
  candidates_.clear();
  keeper_ = nullptr;
  ledger_ = nullptr;
  trashBins_.clear();
  for (eng::GameObject* go : engine.Objects()) {
    if (!go->ActiveInHierarchy()) continue;
    if (go->tag == "TrashBin") trashBins_.push_back(go);
    for (auto& c : go->Components()) {
      if (!c->Enabled()) continue;
      if (!keeper_ && dynamic_cast<eng::CharacterMover*>(c.get())) keeper_ = go;
      else if (!ledger_ && c->TypeName() == "GameManager") ledger_ = c.get();
      else if (OfInterest(c->TypeName())) candidates_.emplace_back(go, c.get());
    }
  }
  FrameView(engine, list, screen, seconds);
  Markings(list);
  Labels(list);
  Money(list, screen, seconds);
  guide_.Apply(engine, list, screen, seconds);
}

// The game's camera follows the shopkeeper; the view eases from it towards the middle of what
// is open near the shopkeeper (production, shelves, the desk) and pulls back until those fit in
// the part of the screen the HUD leaves free, but never so far that the shopkeeper gets small.
// The shopkeeper, a tile that has just appeared and the guide's target come first: the farthest
// of the rest are left out when not all fit.
bool WorldOverlay::GuideTarget(eng::Engine& engine, glm::vec3* target) const {
  const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(engine);
  if (!guide || !guide->View().active || !guide->View().hasTarget) return false;
  *target = guide->View().target;
  return true;
}

void WorldOverlay::FrameView(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds) {
  framed_.clear();
  eng::GameObject* keeper = keeper_;
  if (!keeper || screen.x <= 0 || screen.y <= 0) {
    viewSet_ = false;
    return;
  }
  if (sceneMarker_ != keeper) viewSet_ = false;
  sceneMarker_ = keeper;
  const glm::vec3 me = keeper->transform().Position();
  framed_.push_back(Flat(me));
  // A tile that has just appeared comes next: the eye goes to what there is to buy now.
  game::TileAttention shown;
  if (game::RecentlyRevealed(engine, &shown) && glm::length(Flat(shown.at - me)) < 30.0f) framed_.push_back(Flat(shown.at));
  glm::vec3 target;
  if (GuideTarget(engine, &target) && glm::length(Flat(target - me)) < 30.0f) framed_.push_back(Flat(target));
  // The nearest open shelf, production point and serving spot, so one round of the game loop
  // is in view; nearest first.
  constexpr float kReach = 24;
  glm::vec3 nearest[3];
  float best[3] = {kReach, kReach, kReach};
  auto consider = [&](int kind, glm::vec3 p) {
    const float d = glm::length(Flat(p - me));
    if (d < best[kind]) {
      best[kind] = d;
      nearest[kind] = Flat(p);
    }
  };
  ForEachInFamily<game::FoodPlaceManagerT>(candidates_, [&](eng::GameObject& go, auto&) {
    if (go.tag.starts_with("Shelf")) consider(0, go.transform().Position());
  });
  ForEachInFamily<game::FoodSpawnerT>(candidates_, [&](eng::GameObject& go, auto&) { consider(1, go.transform().Position()); });
  ForEachInFamily<game::BillingDeskT>(candidates_, [&](eng::GameObject& go, auto& desk) {
    eng::GameObject* spot = desk.cashierPos.get();
    consider(2, (spot ? spot : &go)->transform().Position());
  });
  const size_t firstLoopPoint = framed_.size();
  for (int kind = 0; kind < 3; ++kind)
    if (best[kind] < kReach) framed_.push_back(nearest[kind]);
  std::sort(framed_.begin() + std::ptrdiff_t(firstLoopPoint), framed_.end(),
            [&](glm::vec3 a, glm::vec3 b) { return glm::length(a - Flat(me)) < glm::length(b - Flat(me)); });

  HudCoverRects(engine, hudCover_);
  const glm::vec2 size(screen);
  const float inset = 0.04f * std::min(size.x, size.y);
  const glm::vec4 free(inset, inset, size.x - 2 * inset, size.y - 2 * inset);
  auto clear = [&](const glm::vec4& r) {
    if (r.x < free.x || r.y < free.y || r.x + r.z > free.x + free.z || r.y + r.w > free.y + free.w) return false;
    for (const glm::vec4& b : hudCover_)
      if (RectsOverlap(r, b)) return false;
    return true;
  };
  fe::CameraView view = list.camera;
  const glm::vec3 forward = glm::normalize(view.rotation * glm::vec3(0, 0, 1));
  auto shiftFor = [&](size_t count) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < count; ++i) {
      lo = glm::min(lo, framed_[i]);
      hi = glm::max(hi, framed_[i]);
    }
    glm::vec3 shift = (lo + hi) * 0.5f - Flat(me);
    if (glm::length(shift) > 9.0f) shift = glm::normalize(shift) * 9.0f;
    return shift;
  };
  // The shopkeeper's figure on screen, from the feet to the top of the head; false if behind.
  auto keeperBox = [&](const glm::mat4& vp, glm::vec4* box, float* tallOut = nullptr) {
    glm::vec2 feet, head;
    if (!fe::WorldToScreen(vp, me, screen, &feet) || !fe::WorldToScreen(vp, me + glm::vec3(0, kKeeperHeight, 0), screen, &head))
      return false;
    const float tall = std::abs(head.y - feet.y);
    if (tallOut) *tallOut = tall;
    // With room round it, so the shopkeeper never walks against a button.
    *box = {std::min(feet.x, head.x) - 0.5f * tall, std::min(feet.y, head.y) - 0.4f * tall,
            std::abs(head.x - feet.x) + tall, 1.8f * tall};
    return true;
  };
  auto viewAt = [&](glm::vec3 shift, float back) {
    fe::CameraView v = view;
    v.position += shift - forward * back;
    return fe::ViewProjection(v, screen);
  };
  // The shopkeeper's height on screen falls as the view goes back, and towards the bottom of
  // the picture, where the view looks down on it more steeply.
  const float minTall = kMinKeeperPixels / 960.0f * size.y;
  auto tallEnough = [&](glm::vec3 shift, float back) {
    glm::vec4 figure;
    float tall = 0;
    return keeperBox(viewAt(shift, back), &figure, &tall) && tall >= minTall;
  };
  auto fits = [&](glm::vec3 shift, float back, size_t count) {
    const glm::mat4 vp = viewAt(shift, back);
    glm::vec4 figure;
    float tall = 0;
    if (!keeperBox(vp, &figure, &tall) || tall < minTall || !clear(figure)) return false;
    const float mark = 0.05f * std::min(size.x, size.y);  // room round each framed spot
    for (size_t i = 1; i < count; ++i) {
      glm::vec2 at;
      if (!fe::WorldToScreen(vp, framed_[i] + glm::vec3(0, 1.0f, 0), screen, &at)) return false;
      if (!clear({at.x - mark, at.y - mark, 2 * mark, 2 * mark})) return false;
    }
    return true;
  };
  // Bisection: the last value in [lo, hi] for which `ok` holds, `ok(lo)` being true.
  auto lastTrue = [](float lo, float hi, auto&& ok) {
    for (int i = 0; i < 10; ++i) {
      const float mid = 0.5f * (lo + hi);
      (ok(mid) ? lo : hi) = mid;
    }
    return lo;
  };
  constexpr float kMaxBack = 16;
  size_t count = framed_.size();
  glm::vec3 shift(0.0f);
  float back = 0;
  for (; count > 0; --count) {
    shift = count > 1 ? shiftFor(count) : glm::vec3(0.0f);
    if (!tallEnough(shift, 0)) continue;
    const float farthest = tallEnough(shift, kMaxBack)
                               ? kMaxBack
                               : lastTrue(0.0f, kMaxBack, [&](float b) { return tallEnough(shift, b); });
    if (!fits(shift, farthest, count)) continue;
    // The nearest view that still holds them all.
    back = fits(shift, 0, count)
               ? 0.0f
               : farthest - lastTrue(0.0f, farthest, [&](float d) { return fits(shift, farthest - d, count); });
    break;
  }
  if (count == 0) {  // nothing fits (a HUD over the middle): the plain follow
    count = 1;
    shift = glm::vec3(0.0f);
  }
  framed_.resize(count);
  const glm::vec3 goal = shift - forward * back;
  if (!viewSet_) viewShift_ = goal;
  else viewShift_ += (goal - viewShift_) * std::min(1.0f, seconds * 2.5f);
  viewSet_ = true;
  list.camera.position += viewShift_;
}

void WorldOverlay::Markings(fe::RenderList& list) {
  std::vector<fe::DrawItem>& items = list.items;
  // The desk: its serving volume framed on the floor, and a ring where the server stands.
  ForEachInFamily<game::BillingDeskT>(candidates_, [&](eng::GameObject& go, auto& desk) {
    for (auto& c : go.Components()) {
      auto* volume = dynamic_cast<eng::Collider*>(c.get());
      if (!volume || !volume->isTrigger || dynamic_cast<eng::CharacterMover*>(volume)) continue;
      const glm::vec3 centre = go.transform().TransformPoint(volume->center);
      FloorFrame(items, centre, {volume->size.x, volume->size.z}, YawOf(go.transform()), kServeColor);
      break;
    }
    if (eng::GameObject* spot = desk.cashierPos.get()) {
      const glm::vec3 at = spot->transform().Position();
      FloorBox(items, at, {1.2f, 1.2f}, YawOf(go.transform()), {1.0f, 0.86f, 0.25f, 0.45f});
      FloorRing(items, at, 0.75f, kServeColor);
    }
  });
  // Production pads: a white frame round each point's pad.
  ForEachInFamily<game::FoodSpawnerT>(candidates_, [&](eng::GameObject& go, auto&) {
    const eng::Visual* pad = go.GetComponent<eng::Visual>();
    const glm::vec2 size = pad ? glm::vec2(pad->size.x, pad->size.z) + 0.5f : glm::vec2(1.8f);
    FloorFrame(items, go.transform().Position(), size, YawOf(go.transform()), kPadColor, 0.12f);
  });
  // The trash bin's area.
  for (eng::GameObject* go : trashBins_) {
    float radius = 1.6f;
    if (auto* volume = go->GetComponent<eng::Collider>()) radius = 0.5f * std::max(volume->size.x, volume->size.z) + 0.2f;
    FloorRing(items, go->transform().Position(), radius, kTrashColor, 18);
  }
}

void WorldOverlay::Labels(fe::RenderList& list) {
  // An unlock point's price (its own label, from the scene): a coin sign, a plate and an icon of
  // what it opens.
  ForEachInFamily<game::BuyPointT>(candidates_, [&](eng::GameObject& go, auto& point) {
    const eng::GameObject* opens = point.objectToUnlock.get();
    const std::string_view icon = fe::IconGlyph(UnlockIconName(opens ? opens->name : std::string()));
    for (eng::Transform* child : go.transform().Children()) {
      const auto* price = child->gameObject().GetComponent<eng::Text>();
      if (!price || !child->gameObject().ActiveInHierarchy()) continue;
      const glm::vec3 at = child->Position();
      for (fe::WorldText& label : list.worldTexts)
        if (label.position == at && label.text == price->text) {
          label.coin = true;
          label.backing = {0.1f, 0.12f, 0.16f, 0.78f};
          label.icon = icon;
        }
    }
  });
  // Over each customers' shelf: how many items it holds of how many.
  ForEachInFamily<game::FoodPlaceManagerT>(candidates_, [&](eng::GameObject& go, auto& shelf) {
    if (!go.tag.starts_with("Shelf")) return;  // a machine's input shelf has its own look
    fe::WorldText& label = list.worldTexts.emplace_back();
    label.text = std::to_string(shelf.Count());
    label.text += '/';
    label.text += std::to_string(shelf.collectFoodCapacity);
    label.position = go.transform().TransformPoint({0, 1.95f, 0.6f});
    label.color = shelf.IsFull() ? glm::vec4(1.0f, 0.92f, 0.3f, 1) : glm::vec4(1);
    label.fontPx = 22;
    label.backing = {0.1f, 0.12f, 0.16f, 0.72f};
  });
  // Over a full carry stack: MAX.
  auto showMax = [&](glm::vec3 top) {
    fe::WorldText& label = list.worldTexts.emplace_back();
    label.text = "MAX";
    label.position = top + glm::vec3(0, 0.9f, 0);
    label.color = {1.0f, 0.3f, 0.25f, 1};
    label.fontPx = 26 + 2.0f * std::sin(time_ * 8.0f);
  };
  std::vector<const eng::GameObject*> carriers;
  // The cafe's shopkeeper keeps one stack of both sections' goods itself.
  if (keeper_)
    if (auto* cafe = keeper_->GetComponent<game::Player>()) {
      carriers.push_back(keeper_);
      int count = 0;
      glm::vec3 top = keeper_->transform().Position() + glm::vec3(0, 2.2f, 0);
      for (const auto& item : cafe->collectedFood)
        if (const eng::GameObject* food = item.get()) {
          ++count;
          const glm::vec3 p = food->transform().Position();
          top = {p.x, std::max(top.y, p.y), p.z};
        }
      if (cafe->maxFoodPlayerCarry > 0 && count >= cafe->maxFoodPlayerCarry) showMax(top);
    }
  ForEachInFamily<game::PlayerManagerT>(candidates_, [&](eng::GameObject& go, auto&) {
    if (std::find(carriers.begin(), carriers.end(), &go) != carriers.end()) return;
    carriers.push_back(&go);
    int count = 0, capacity = 0;
    glm::vec3 top = go.transform().Position() + glm::vec3(0, 2.2f, 0);
    for (auto& c : go.Components()) {
      ForEachSection([&](auto* section) {
        using S = std::remove_pointer_t<decltype(section)>;
        if (auto* carrier = dynamic_cast<game::PlayerManagerT<S>*>(c.get())) {
          for (const auto& item : carrier->collectedFood)
            if (const auto* food = item.get()) {
              ++count;
              top.y = std::max(top.y, food->transform().Position().y);
              top.x = food->transform().Position().x;
              top.z = food->transform().Position().z;
            }
          capacity = std::max(capacity, carrier->maxFoodPlayerCarry);
        }
      });
    }
    if (capacity > 0 && count >= capacity) showMax(top);
  });
}

namespace {

// The money label's rect and the pill it sits in, if the HUD has them.
eng::RectTransform* MoneyLabelRect(game::GameManager& ledger) {
  auto* ui = ledger._CanvasUiManager.get();
  eng::Text* label = ui ? ui->collectedMoney.get() : nullptr;
  return label ? label->gameObject().GetComponent<eng::RectTransform>() : nullptr;
}

eng::RectTransform* MoneyPillRect(game::GameManager& ledger) {
  eng::RectTransform* label = MoneyLabelRect(ledger);
  eng::Transform* parent = label ? label->transform().Parent() : nullptr;
  return parent ? parent->gameObject().GetComponent<eng::RectTransform>() : nullptr;
}

}  // namespace

// Where a flying coin lands: on the pill's own coin, beside the digits (over them it would hide
// the very number that changes); without one, just left of the label.
glm::vec2 WorldOverlay::CoinLanding(game::GameManager& ledger, glm::ivec2 screen) const {
  eng::RectTransform* label = MoneyLabelRect(ledger);
  if (!label) return {float(screen.x) * 0.5f, float(screen.y) - 48.0f};
  if (eng::Transform* pill = label->transform().Parent())
    for (eng::Transform* child : pill->Children()) {
      eng::GameObject& go = child->gameObject();
      auto* rect = go.GetComponent<eng::RectTransform>();
      if (rect == label || !rect || !go.ActiveInHierarchy() || !go.GetComponent<eng::Image>()) continue;
      const glm::vec4 r = rect->ScreenRect();
      return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    }
  const glm::vec4 r = label->ScreenRect();
  return {r.x - r.w * 0.3f, r.y + r.w * 0.5f};
}

// A short swell of the money pill (and what is drawn in it) when money arrives.
void WorldOverlay::PulsePill(game::GameManager& ledger, fe::RenderList& list, float seconds) {
  if (pulseAge_ < 0) return;
  pulseAge_ += seconds;
  if (pulseAge_ >= kPulseSeconds) {
    pulseAge_ = -1;
    return;
  }
  eng::RectTransform* pill = MoneyPillRect(ledger);
  if (!pill || !pill->gameObject().ActiveInHierarchy()) return;
  const glm::vec4 p = pill->ScreenRect();
  const glm::vec2 centre(p.x + p.z * 0.5f, p.y + p.w * 0.5f);
  const float s = 1.0f + kPulseGrowth * std::sin(kPi * pulseAge_ / kPulseSeconds);
  auto inside = [&](const glm::vec4& r) {
    return r.x >= p.x - 0.5f && r.y >= p.y - 0.5f && r.x + r.z <= p.x + p.z + 0.5f && r.y + r.w <= p.y + p.w + 0.5f;
  };
  auto grow = [&](glm::vec4& r) {
    const glm::vec2 lo = centre + (glm::vec2(r.x, r.y) - centre) * s;
    r = {lo, r.z * s, r.w * s};
  };
  for (fe::HudItem& item : list.hud) {
    if (auto* r = std::get_if<fe::HudRect>(&item.item); r && inside(r->rect)) {
      grow(r->rect);
      r->cornerRadius *= s;
    } else if (auto* t = std::get_if<fe::HudText>(&item.item); t && inside(t->rect)) {
      grow(t->rect);
      t->fontPx *= s;
    }
  }
}

// Each rise of the balance shows "+N" rising over the shopkeeper and sends a coin to the HUD's
// money pill, which pulses when it lands.
void WorldOverlay::Money(fe::RenderList& list, glm::ivec2 screen, float seconds) {
  auto* ledger = dynamic_cast<game::GameManager*>(ledger_);
  eng::GameObject* keeper = keeper_;
  if (!ledger || !keeper) {
    moneySeen_ = false;
    rising_.clear();
    flying_.clear();
    return;
  }
  const int money = ledger->collectedMoney;
  if (moneySeen_ && money > lastMoney_ && rising_.size() < 24) {
    const glm::vec3 at = keeper->transform().Position() + glm::vec3(0, 2.9f, 0);
    Rising& rise = rising_.emplace_back();
    rise.text = '+';
    rise.text += std::to_string(money - lastMoney_);
    rise.at = at;
    glm::vec2 from;
    const glm::mat4 vp = fe::ViewProjection(list.camera, screen);
    const glm::vec2 to = CoinLanding(*ledger, screen);
    if (fe::WorldToScreen(vp, at, screen, &from)) flying_.push_back({from, to, 0});
    else pulseAge_ = 0;  // no coin to wait for
  }
  lastMoney_ = money;
  moneySeen_ = true;

  constexpr float kRiseSeconds = 0.9f, kFlySeconds = 0.55f;
  for (Rising& r : rising_) r.age += seconds;
  for (Flying& f : flying_) f.age += seconds;
  std::erase_if(rising_, [&](const Rising& r) { return r.age >= kRiseSeconds; });
  for (const Flying& f : flying_)
    if (f.age >= kFlySeconds) pulseAge_ = 0;  // a coin landed: the pill takes it
  std::erase_if(flying_, [&](const Flying& f) { return f.age >= kFlySeconds; });
  PulsePill(*ledger, list, seconds);
  for (const Rising& r : rising_) {
    const float t = r.age / kRiseSeconds;
    fe::WorldText& label = list.worldTexts.emplace_back();
    label.text = r.text;
    label.position = r.at + glm::vec3(0, 1.6f * t, 0);
    // Bright green in a dark outline: it reads on light and dark floors alike.
    label.color = {0.45f, 1.0f, 0.3f, 1.0f - t * t};
    label.outline = {0.04f, 0.22f, 0.06f, 1.0f};
    label.fontPx = 30;
  }
  for (const Flying& f : flying_) {
    const float t = f.age / kFlySeconds;
    const float ease = 1.0f - (1.0f - t) * (1.0f - t);
    glm::vec2 p = glm::mix(f.from, f.to, ease);
    p.y += std::sin(t * kPi) * 60.0f;
    const float r = 16.0f;
    fe::HudRect coin;
    coin.rect = {p.x - r, p.y - r, 2 * r, 2 * r};
    coin.color = {1.0f, 0.76f, 0.03f, 1};
    coin.cornerRadius = r;
    list.hud.emplace_back().item = coin;
    fe::HudRect shine;
    shine.rect = {p.x - r * 0.55f, p.y - r * 0.55f, r * 1.1f, r * 1.1f};
    shine.color = {1.0f, 0.88f, 0.4f, 1};
    shine.cornerRadius = r;
    list.hud.emplace_back().item = shine;
  }
}

}  // namespace app
