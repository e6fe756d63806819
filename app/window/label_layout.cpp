#include "window/label_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/camera_math.h"
#include "window/hud_rects.h"

namespace app {
namespace {

// Widest advance, in ems, of a character in the bold label font, by kind. DejaVu Sans Bold:
// digits and '$' 0.70, '/' '.' ',' ':' and space under 0.40, '+' 0.84, no other glyph over 1.05.
float AdvanceBound(unsigned char c) {
  if ((c >= '0' && c <= '9') || c == '$') return 0.70f;
  if (c == '/' || c == '.' || c == ',' || c == ':' || c == ' ' || c == '!' || c == '|') return 0.40f;
  if (c == '+' || c == '-' || c == 'x') return 0.84f;
  if ((c & 0xC0) == 0x80) return 0.0f;  // a UTF-8 continuation byte: counted with its lead byte
  return 1.05f;
}

constexpr float kLineEms = 1.2f;       // the font's ascent plus descent is 1.164 em
constexpr float kCoinEms = 0.95f;      // the coin sign before a price
constexpr float kGapEms = 0.18f;       // between the coin, the digits and the icon
constexpr float kIconEms = 1.1f;       // an icon glyph is a square this wide
constexpr float kEdgeMargin = 3.0f;    // pixels kept free along the screen's edges
constexpr float kClearance = 2.0f;     // pixels between a moved label and what it moved off
constexpr float kShrinkSteps[] = {1.0f, 0.8f, 0.65f};

glm::vec4 Centred(glm::vec2 centre, glm::vec2 size) { return {centre - size * 0.5f, size}; }

// The pieces of one label, measured at its drawn font size.
struct Shape {
  float fontPx = 0;
  glm::vec2 text{0.0f};   // bound of the text itself
  glm::vec2 footprint{0.0f};
  float coin = 0;         // the coin's diameter, 0 without one
  float icon = 0;         // the icon's width, 0 without one
  float outline = 0;      // the outline's reach in pixels
  bool plate = false;
};

Shape Measure(const fe::WorldText& label, float fontPx) {
  Shape s;
  s.fontPx = fontPx;
  s.text = LabelTextBound(label.text, fontPx);
  s.coin = label.coin ? kCoinEms * fontPx : 0.0f;
  s.icon = label.icon.empty() ? 0.0f : kIconEms * fontPx;
  glm::vec2 content(s.text.x + (s.coin > 0 ? s.coin + kGapEms * fontPx : 0.0f) + (s.icon > 0 ? s.icon + kGapEms * fontPx : 0.0f),
                    std::max({s.text.y, s.coin, s.icon}));
  s.plate = label.backing.a > 0.0f;
  if (label.outline.a > 0.0f) s.outline = std::max(1.5f, 0.08f * fontPx);
  if (s.plate) content += glm::vec2(0.8f, 0.2f) * fontPx;
  else content += glm::vec2(2.0f * std::max(s.outline, 2.0f));  // the outline, or the drop shadow
  s.footprint = content;
  return s;
}

// The nearest spot to `anchor` for a label of `size` inside `bounds` that meets no covered
// rectangle: the anchor pulled inside the bounds, then pushed off each rectangle in its way
// (twice, for a label wedged between two buttons). False when none is within `reach`.
bool FreeSpot(glm::vec2 anchor, glm::vec2 size, const glm::vec4& bounds, const std::vector<glm::vec4>& covered,
              float reach, glm::vec2* spot) {
  if (size.x > bounds.z || size.y > bounds.w) return false;
  const glm::vec2 lo = glm::vec2(bounds) + size * 0.5f, hi = glm::vec2(bounds) + glm::vec2(bounds.z, bounds.w) - size * 0.5f;
  auto clampIn = [&](glm::vec2 p) { return glm::clamp(p, lo, hi); };
  auto blocker = [&](glm::vec2 c) -> const glm::vec4* {
    const glm::vec4 r = Centred(c, size);
    for (const glm::vec4& b : covered)
      if (RectsOverlap(r, b)) return &b;
    return nullptr;
  };
  glm::vec2 tries[1 + 4 + 16];
  int count = 0;
  tries[count++] = clampIn(anchor);
  for (int from = 0, level = 0; level < 2; ++level) {
    const int to = count;
    for (int i = from; i < to; ++i) {
      const glm::vec4* b = blocker(tries[i]);
      if (!b) continue;
      const glm::vec2 c = tries[i], half = size * 0.5f + kClearance;
      tries[count++] = clampIn({b->x - half.x, c.y});
      tries[count++] = clampIn({b->x + b->z + half.x, c.y});
      tries[count++] = clampIn({c.x, b->y - half.y});
      tries[count++] = clampIn({c.x, b->y + b->w + half.y});
    }
    from = to;
  }
  float best = reach;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const float d = glm::distance(tries[i], anchor);
    if (d <= best && !blocker(tries[i])) {
      best = d;
      *spot = tries[i];
      found = true;
    }
  }
  return found;
}

// Writes label items over last frame's, so their strings keep their buffers.
class LabelWriter {
 public:
  explicit LabelWriter(std::vector<fe::HudItem>& items) : items_(items) {}
  ~LabelWriter() { items_.resize(count_); }
  fe::HudRect& Rect() {
    fe::HudItem& slot = Next();
    if (auto* r = std::get_if<fe::HudRect>(&slot.item)) return *r = fe::HudRect{};
    return slot.item.emplace<fe::HudRect>();
  }
  fe::HudText& Text(const std::string& text) {
    fe::HudItem& slot = Next();
    fe::HudText* t = std::get_if<fe::HudText>(&slot.item);
    if (!t) t = &slot.item.emplace<fe::HudText>();
    t->text = text;
    t->align = 0;
    t->bold = true;
    t->icon = false;
    return *t;
  }

 private:
  fe::HudItem& Next() {
    if (count_ == items_.size()) items_.emplace_back();
    return items_[count_++];
  }
  std::vector<fe::HudItem>& items_;
  std::size_t count_ = 0;
};

glm::vec4 Faded(glm::vec4 color, float alpha) { return {glm::vec3(color), color.a * alpha}; }

void Emit(const fe::WorldText& label, const Shape& s, glm::vec2 centre, float alpha, LabelWriter& out) {
  const glm::vec4 box = Centred(centre, s.footprint);
  if (s.plate) {
    fe::HudRect& plate = out.Rect();
    plate.rect = box;
    plate.color = Faded(label.backing, alpha);
    plate.cornerRadius = box.w * 0.5f;
  }
  const float gap = kGapEms * s.fontPx;
  const float contentWidth = s.text.x + (s.coin > 0 ? s.coin + gap : 0.0f) + (s.icon > 0 ? s.icon + gap : 0.0f);
  float x = centre.x - contentWidth * 0.5f;
  if (s.coin > 0) {
    const float r = s.coin * 0.5f;
    fe::HudRect& rim = out.Rect();
    rim.rect = Centred({x + r, centre.y}, glm::vec2(s.coin));
    rim.color = Faded({0.86f, 0.55f, 0.04f, 1}, alpha);
    rim.cornerRadius = r;
    fe::HudRect& face = out.Rect();
    face.rect = Centred({x + r, centre.y}, glm::vec2(s.coin * 0.78f));
    face.color = Faded({1.0f, 0.8f, 0.16f, 1}, alpha);
    face.cornerRadius = r;
    static const std::string kDollar = "$";
    fe::HudText& sign = out.Text(kDollar);
    sign.rect = Centred({x + r, centre.y}, glm::vec2(s.coin * 0.7f));
    sign.color = Faded({0.62f, 0.38f, 0.02f, 1}, alpha);
    sign.fontPx = s.coin * 0.62f;
    x += s.coin + gap;
  }
  const glm::vec4 textRect(x, centre.y - s.text.y * 0.5f, s.text.x, s.text.y);
  auto copy = [&](glm::vec2 shift, glm::vec4 color) {
    fe::HudText& t = out.Text(label.text);
    t.rect = textRect + glm::vec4(shift, 0, 0);
    t.color = color;
    t.fontPx = s.fontPx;
  };
  if (s.outline > 0) {
    // Eight offset copies in the outline's colour: the text reads on any floor.
    const glm::vec4 edge = Faded(label.outline, alpha * label.color.a);
    for (int i = 0; i < 8; ++i) {
      const float a = 0.7853982f * float(i);
      copy(glm::vec2(std::cos(a), std::sin(a)) * s.outline, edge);
    }
  } else if (!s.plate) {
    copy({2.0f, -2.0f}, {0, 0, 0, 0.45f * label.color.a * alpha});  // a soft drop shadow
  }
  copy({0, 0}, Faded(label.color, alpha));
  if (s.icon > 0) {
    fe::HudText& icon = out.Text(label.icon);
    icon.rect = Centred({x + s.text.x + gap + s.icon * 0.5f, centre.y}, glm::vec2(s.icon));
    icon.color = Faded(label.color, alpha);
    icon.fontPx = s.icon * 0.9f;
    icon.bold = false;
    icon.icon = true;
  }
}

}  // namespace

glm::vec2 LabelTextBound(std::string_view text, float fontPx) {
  float ems = 0.1f;  // the last glyph's overhang
  float widest = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      widest = std::max(widest, ems);
      ems = 0.1f;
      continue;
    }
    ems += AdvanceBound(c);
  }
  widest = std::max(widest, ems);
  const auto lines = float(1 + std::count(text.begin(), text.end(), '\n'));
  return glm::vec2(widest, kLineEms * lines) * std::max(fontPx, 1.0f);
}

float WorldLabelScale(glm::ivec2 screen) { return std::max(0.5f, float(screen.y) / 960.0f); }

void LayOutWorldLabels(fe::RenderList& list, glm::ivec2 screen, const std::vector<glm::vec4>& covered,
                       std::vector<glm::vec4>* placed) {
  if (placed) placed->clear();
  LabelWriter out(list.labels);
  if (screen.x <= 0 || screen.y <= 0) {
    list.worldTexts.clear();
    return;
  }
  const glm::mat4 viewProjection = fe::ViewProjection(list.camera, screen);
  const float scale = WorldLabelScale(screen);
  const float margin = kEdgeMargin * scale;
  const glm::vec4 bounds(margin, margin, float(screen.x) - 2 * margin, float(screen.y) - 2 * margin);
  const glm::vec4 onScreen(0, 0, float(screen.x), float(screen.y));
  // Labels placed so far count as covered too, so two labels never share a spot. Those that fit
  // where they stand go first; the rest then move round them and the HUD.
  struct Pending {
    const fe::WorldText* label;
    glm::vec2 anchor;
    Shape full;
  };
  thread_local std::vector<Pending> pending;
  thread_local std::vector<glm::vec4> blockers;
  pending.clear();
  blockers.assign(covered.begin(), covered.end());
  auto place = [&](const Pending& p, const Shape& s, glm::vec2 spot, float alpha) {
    Emit(*p.label, s, spot, alpha, out);
    blockers.push_back(Centred(spot, s.footprint));
    if (placed) placed->push_back(blockers.back());
  };
  for (const fe::WorldText& label : list.worldTexts) {
    if (label.text.empty() || !(label.color.a > 0.0f) || !std::isfinite(label.fontPx)) continue;
    glm::vec2 anchor;
    if (!fe::WorldToScreen(viewProjection, label.position, screen, &anchor)) continue;
    if (std::isfinite(label.screenOffset.x) && std::isfinite(label.screenOffset.y)) anchor += label.screenOffset;
    const float fontPx = std::clamp(label.fontPx, 1.0f, 200.0f) * scale;
    const Shape full = Measure(label, fontPx);
    // A label whose point is well off screen belongs to something out of view: not pulled in.
    if (!RectsOverlap(Centred(anchor, full.footprint), onScreen)) continue;
    glm::vec2 spot;
    if (FreeSpot(anchor, full.footprint, bounds, blockers, 0.0f, &spot)) place({&label, anchor, full}, full, spot, 1.0f);
    else pending.push_back({&label, anchor, full});
  }
  for (const Pending& p : pending) {
    for (float shrink : kShrinkSteps) {
      const Shape s = shrink == 1.0f ? p.full : Measure(*p.label, p.full.fontPx * shrink);
      const float reach = 2.5f * s.footprint.y;
      glm::vec2 spot;
      if (!FreeSpot(p.anchor, s.footprint, bounds, blockers, reach, &spot)) continue;
      // Moved labels fade a little with the distance, so they read as displaced.
      const float moved = glm::distance(spot, p.anchor) / reach;
      place(p, s, spot, moved < 0.2f ? 1.0f : 1.0f - 0.2f * moved);
      break;
    }
    // No free spot near: the label fades out rather than sit under the HUD or be cut.
  }
  list.worldTexts.clear();
}

}  // namespace app
