/*
 * Turns the engine's active objects into one frame's render list. FillRenderList makes a single
 * pass over the objects for looks, bursts, world texts and the camera, then walks the canvases in
 * draw order for the HUD. EmitLook asks LookMotion how a look moves, tries the visual's model
 * first and falls back on primitive shapes. LookMotion keeps its pulses in static storage from
 * frame to frame, and HudWriter reuses the entries already in the list, so both count on being
 * built once per fill.
 */
#include "window/scene_render.h"

#include <engine/camera.h>
#include <engine/effects.h>
#include <engine/hud.h>
#include <engine/visual.h>
#include <engine/animator.h>
#include <engine/navigation.h>
#include <engine/log.h>

#include <glm/gtc/matrix_transform.hpp>

#include "core/AnimParams.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <string_view>

#include "render/icon_glyphs.h"
#include "window/model_looks.h"

namespace app {
namespace {

fe::Primitive ToPrimitive(eng::Visual::Shape shape) {
  switch (shape) {
    case eng::Visual::Shape::Box: return fe::Primitive::Box;
    case eng::Visual::Shape::Sphere: return fe::Primitive::Sphere;
    case eng::Visual::Shape::Cylinder: return fe::Primitive::Cylinder;
    case eng::Visual::Shape::Capsule: return fe::Primitive::Capsule;
    case eng::Visual::Shape::RoundedBox: return fe::Primitive::RoundedBox;
    case eng::Visual::Shape::Cone: return fe::Primitive::Cone;
  }
  // A shape without a case above is drawn as a box.
  return fe::Primitive::Box;
}

// Writes HUD entries over last frame's, so label strings keep their buffers between frames.
class HudWriter {
 public:
  explicit HudWriter(std::vector<fe::HudItem>& hud) : hud_(hud) {}
  // Cuts off what is left of a longer previous frame, so the list is right only once the writer is
  // gone.
  ~HudWriter() { hud_.resize(count_); }

  fe::HudRect& Rect() {
    fe::HudItem& slot = Next();
    // A reused entry still holds last frame's values, so the caller has to set each field it
    // relies on; only a slot of the other kind is built anew.
    if (auto* r = std::get_if<fe::HudRect>(&slot.item)) return *r;
    return slot.item.emplace<fe::HudRect>();
  }
  fe::HudText& Text() {
    fe::HudItem& slot = Next();
    if (auto* t = std::get_if<fe::HudText>(&slot.item)) return *t;
    return slot.item.emplace<fe::HudText>();
  }

 private:
  fe::HudItem& Next() {
    if (count_ == hud_.size()) hud_.emplace_back();
    return hud_[count_++];
  }
  std::vector<fe::HudItem>& hud_;
  std::size_t count_ = 0;
};

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A switch picture ("music_on", "sound_off"): the button is drawn greyed when off, with an ON or OFF
// pill at its right end, so the state shows without picture files.
void EmitSwitchState(const eng::Image& image, fe::HudRect& button, HudWriter& out) {
  const bool on = EndsWith(image.sprite, "_on");
  // A sprite with neither ending is an ordinary picture and gets no pill.
  if (!on && !EndsWith(image.sprite, "_off")) return;
  if (!on) button.color = DimmedColor(button.color);
  const glm::vec4 r = button.rect;
  // Sizes follow the button's height, r.w: a button 100 high gets a pill 60 high and 114 wide, 20
  // in from its right end and centred vertically.
  const float h = r.w * 0.6f, w = h * 1.9f;
  fe::HudRect& pill = out.Rect();
  pill.rect = {r.x + r.z - w - r.w * 0.2f, r.y + (r.w - h) / 2, w, h};
  pill.color = on ? kSwitchOnColor : kSwitchOffColor;
  pill.fill = 1;
  pill.cornerRadius = h / 2;
  fe::HudText& label = out.Text();
  label.text = on ? "ON" : "OFF";
  label.icon = false;
  label.rect = pill.rect;
  label.color = {1, 1, 1, 1};
  label.fontPx = h * 0.55f;
  label.align = 0;
  label.bold = true;
}

// An icon's glyph; a name the font table lacks is reported once and draws nothing.
std::string_view IconText(const std::string& name) {
  const std::string_view glyph = fe::IconGlyph(name);
  static std::unordered_set<std::string> reported;
  if (glyph.empty() && reported.insert(name).second) eng::Log::Warning("HUD icon '{}' is not in the icon font's table", name);
  return glyph;
}

void EmitWidget(eng::GameObject& go, HudWriter& out) {
  auto* rect = go.GetComponent<eng::RectTransform>();
  if (!rect) return;  // a graphic without a rect has nowhere to be drawn
  // Font sizes and corner radii need this factor to become pixels; ScreenRect is in pixels
  // already.
  const float scale = rect->ScaleFactor();
  const eng::Button* button = go.GetComponent<eng::Button>();
  const bool dimmed = button && !button->interactable;
  for (auto& c : go.Components()) {
    if (!c->Enabled()) continue;
    if (auto* image = dynamic_cast<eng::Image*>(c.get())) {
      fe::HudRect& r = out.Rect();
      r.rect = rect->ScreenRect();
      r.color = dimmed ? DimmedColor(image->color) : image->color;
      r.fill = image->fillAmount;
      r.cornerRadius = image->cornerRadius * scale;
      // Comes after the fields above are set, because the switch state reads the button's rect and
      // dims its colour further. A disabled switch that is off is therefore dimmed twice.
      if (!image->sprite.empty()) EmitSwitchState(*image, r, out);
    } else if (auto* text = dynamic_cast<eng::Text*>(c.get())) {
      fe::HudText& t = out.Text();
      t.icon = !text->icon.empty();
      if (t.icon) t.text = IconText(text->icon);
      else t.text = text->text;
      t.rect = rect->ScreenRect();
      t.color = text->color;
      t.fontPx = text->fontSize * scale;
      t.align = text->alignment;
      t.bold = text->bold;
    }
  }
}

// Depth first in child order; an inactive object hides its whole subtree.
void WalkHud(eng::GameObject& go, HudWriter& out) {
  if (!go.ActiveInHierarchy()) return;
  EmitWidget(go, out);
  for (eng::Transform* child : go.transform().Children()) WalkHud(child->gameObject(), out);
}

// A playing burst: its particles fly out on fixed directions round the vertical, rise, fall back
// under gravity and fade.
void EmitBurst(const eng::ParticleEffect& burst, std::vector<fe::DrawItem>& items) {
  // A count of zero would also divide by zero in the angle below.
  if (!burst.IsPlaying() || burst.count <= 0) return;
  const float age = burst.Age();
  const float life = age / burst.duration;
  const glm::vec3 origin = burst.transform().Position();
  for (int i = 0; i < burst.count; ++i) {
    const float around = 6.2831853f * float(i) / float(burst.count);
    // Cycles through 0.6, 0.8 and 1.0, so neighbouring particles rise at different rates. The
    // direction is not normalised: all spread sideways equally fast, whatever their lift.
    const float lift = 0.6f + 0.4f * float(i % 3) / 2.0f;
    const glm::vec3 dir(std::cos(around), lift, std::sin(around));
    glm::vec3 p = origin + dir * (burst.speed * age);
    // Half of gravity times age squared, with gravity at 9.8.
    p.y -= 4.9f * age * age;
    glm::mat4 model = glm::translate(glm::mat4(1.0f), p);
    // Size falls to half over the burst's life, while the alpha below falls to zero.
    model = glm::scale(model, glm::vec3(burst.size * (1.0f - 0.5f * life)));
    items.push_back({fe::Primitive::Sphere, model, {glm::vec3(burst.color), burst.color.a * (1.0f - life)}});
  }
}

// How a look moves this frame, from its nearest animator's parameters: characters swing their
// limbs and bob while "Run" is on and breathe while it is off; anything fired "Play" pulses.
class LookMotion {
 public:
  explicit LookMotion(eng::Engine& engine) : time_(float(engine.time().time)) {
    // Forget animators gone since the last frame.
    for (auto it = pulses_.begin(); it != pulses_.end();) {
      // This runs before the counter moves on, so an entry last stamped in frame 5 is kept as
      // frames 6 and 7 start and erased as frame 8 does.
      if (it->second.frame + 1 < frame_) it = pulses_.erase(it);
      else ++it;
    }
    ++frame_;
  }

  struct Pose {
    glm::mat4 around{1.0f};  ///< applied in world space on top of the object's own transform
    float swingDegrees = 0;  ///< limb swing for parts with swing ±1
    float rim = 0;
  };

  // Gives the motion of one look and, on the way, stamps its animator's pulse entry for this
  // frame. It is called once per visual, so several visuals under one animator share the entry:
  // the first to see a new "Play" sets the start, and the others read the same start and pulse in
  // step.
  Pose PoseOf(const eng::GameObject& go) {
    Pose pose;
    const eng::Animator* anim = go.GetComponentInParent<eng::Animator>();
    if (!anim) return pose;
    const eng::GameObject& root = anim->gameObject();
    const glm::vec3 rootPos = root.transform().Position();
    // The animator's address sets the phase, so figures move out of step with each other while
    // each keeps its own phase for as long as it lives.
    const float phase = float(reinterpret_cast<std::uintptr_t>(anim) % 997) * 0.37f;
    const bool character = root.GetComponent<eng::NavMeshAgent>() || root.GetComponent<eng::CharacterMover>();
    if (character) {
      // Beyond lighting the edge, a rim above zero is how EmitModelLook recognises a character,
      // whose clips then replace the motion worked out here.
      pose.rim = 1;
      // Only the figure itself moves, not what stands in front of it (a trolley, a carried stack).
      glm::vec3 local = root.transform().InverseTransformPoint(go.transform().Position());
      // Measured in the root's own space and ignoring height, so a head high above the root still
      // counts as the figure.
      const bool figure = glm::length(glm::vec2(local.x, local.z)) < 0.5f;
      if (anim->GetBool(game::anim_params::Run)) {
        // Each half cycle lasts 1/2.6 s, about 0.38 s. The bob uses the cosine, so the body is
        // highest as the legs pass each other and lowest at full swing.
        const float cycle = time_ * kStepsPerSecond * 3.14159265f + phase;
        pose.swingDegrees = kSwingDegrees * std::sin(cycle);
        if (figure) pose.around = glm::translate(glm::mat4(1.0f), glm::vec3(0, kBob * std::abs(std::cos(cycle)), 0));
      } else if (figure) {
        // Height grows by the breath while both sides shrink by its square root, which keeps the
        // volume: at 1.018 high the sides are about 0.991.
        const float breath = 1.0f + kBreath * std::sin(time_ * 2.4f + phase);
        pose.around = glm::translate(glm::mat4(1.0f), rootPos) *
                      glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / std::sqrt(breath), breath, 1.0f / std::sqrt(breath))) *
                      glm::translate(glm::mat4(1.0f), -rootPos);
      }
    }
    Pulse& pulse = pulses_[anim];
    const int fired = anim->TriggerCount("Play");
    // The frame counter starts at 1 and is raised before any pose is asked for, so a stamp of 0
    // can only mean a new entry.
    if (pulse.frame == 0) pulse.fired = fired;  // first sight: no pulse for old triggers
    if (fired > pulse.fired) pulse.start = time_;
    pulse.fired = fired;
    pulse.frame = frame_;
    const float age = time_ - pulse.start;
    // The default start of -100 puts the age far past the end, so an entry that never fired stays
    // still. A clock earlier than the start gives a negative age and no pulse either.
    if (age >= 0 && age < kPulseSeconds) {
      const float s = 1.0f + kPulse * std::sin(3.14159265f * age / kPulseSeconds);
      // Scales about the root's position, so the object swells in place, up to 1.12 halfway
      // through. It multiplies from the left and so acts on top of the bob or breath.
      pose.around = glm::translate(glm::mat4(1.0f), rootPos) * glm::scale(glm::mat4(1.0f), glm::vec3(s)) *
                    glm::translate(glm::mat4(1.0f), -rootPos) * pose.around;
    }
    return pose;
  }

 private:
  static constexpr float kStepsPerSecond = 2.6f;  // half cycles: one per footfall
  static constexpr float kSwingDegrees = 38;
  static constexpr float kBob = 0.09f;
  static constexpr float kBreath = 0.018f;
  static constexpr float kPulse = 0.12f;
  static constexpr float kPulseSeconds = 0.35f;
  struct Pulse {
    int fired = 0;
    float start = -100;
    std::uint64_t frame = 0;
  };
  float time_;
  static inline std::unordered_map<const eng::Animator*, Pulse> pulses_;
  static inline std::uint64_t frame_ = 1;
};

// Read from the right: the unit shape is sized along its own axes, turned about its centre, moved
// by the offset and then placed with the object. Size therefore never stretches the offset.
glm::mat4 PartModel(const glm::mat4& objectToWorld, glm::vec3 offset, glm::vec3 size, glm::vec3 rotation) {
  glm::mat4 m = glm::translate(objectToWorld, offset);
  if (rotation != glm::vec3(0.0f)) m = m * glm::mat4_cast(glm::quat(glm::radians(rotation)));
  return glm::scale(m, size);
}

// Half the height of a unit shape of this kind (cylinders and capsules are 2 tall).
float HalfHeight(eng::Visual::Shape shape) {
  return shape == eng::Visual::Shape::Cylinder || shape == eng::Visual::Shape::Capsule ? 1.0f : 0.5f;
}

void EmitLook(eng::Engine& engine, const eng::GameObject& go, const eng::Visual& visual, LookMotion& motion,
              fe::RenderList& list) {
  // Asked for before the early returns, so the animator's pulse entry stays current even when a
  // model or a sibling draws the look.
  const LookMotion::Pose pose = motion.PoseOf(go);
  if (!visual.model.empty() && EmitModelLook(engine, go, visual, pose.around, pose.rim, list)) return;
  if (visual.fallback && SiblingShowsModel(engine, go)) return;
  std::vector<fe::DrawItem>& items = list.items;
  const glm::mat4 world = pose.around * go.transform().LocalToWorld();
  items.push_back({ToPrimitive(visual.shape), PartModel(world, visual.offset, visual.size, {}), visual.color, pose.rim});
  for (const eng::Visual::Part& part : visual.parts) {
    glm::mat4 base = world;
    if (part.swing != 0.0f && pose.swingDegrees != 0.0f) {
      // Without a pivot of its own a part swings from its top, as a limb does: a capsule of height
      // size 0.3 turns about a point 0.3 above its centre, a box of the same size 0.15 above.
      const glm::vec3 pivot =
          part.hasPivot ? part.pivot : part.offset + glm::vec3(0, part.size.y * HalfHeight(part.shape), 0);
      // Moves the pivot to the origin, turns about the x axis and moves it back. A swing of -1
      // turns the part the opposite way, so paired limbs alternate.
      base = glm::translate(base, pivot);
      base = glm::rotate(base, glm::radians(pose.swingDegrees * part.swing), glm::vec3(1, 0, 0));
      base = glm::translate(base, -pivot);
    }
    const glm::vec4 color = part.ownColor ? part.color : visual.color;
    items.push_back({ToPrimitive(part.shape), PartModel(base, part.offset, part.size, part.rotation), color, pose.rim});
  }
}

}  // namespace

// Blends 70% towards the colour's grey, darkens to three quarters and thins the alpha. Opaque red
// (1, 0, 0) has grey 0.299 and becomes about (0.38, 0.16, 0.16) at alpha 0.7.
glm::vec4 DimmedColor(glm::vec4 color) {
  const float grey = glm::dot(glm::vec3(color), glm::vec3(0.299f, 0.587f, 0.114f));
  const glm::vec3 rgb = glm::mix(glm::vec3(color), glm::vec3(grey), 0.7f) * 0.75f;
  return {rgb, color.a * 0.7f};
}

void FillRenderList(eng::Engine& engine, fe::RenderList& list) {
  // A scene without an enabled camera gets these values rather than the last frame's.
  const fe::RenderList defaults;
  list.camera = defaults.camera;
  list.clearColor = defaults.clearColor;
  // Clearing keeps the storage for the next fill. The HUD entries are left out here, because
  // HudWriter writes over them and trims the rest.
  list.items.clear();
  list.models.clear();
  list.joints.clear();
  list.worldTexts.clear();

  bool haveCamera = false;
  // Must be made exactly once per frame, since its constructor advances the frame count that ages
  // the pulses.
  LookMotion motion(engine);
  for (eng::GameObject* go : engine.Objects()) {
    if (!go->ActiveInHierarchy()) continue;
    for (auto& c : go->Components()) {
      if (!c->Enabled()) continue;
      if (auto* visual = dynamic_cast<eng::Visual*>(c.get())) {
        EmitLook(engine, *go, *visual, motion, list);
      } else if (auto* burst = dynamic_cast<eng::ParticleEffect*>(c.get())) {
        EmitBurst(*burst, list.items);
      } else if (auto* text = dynamic_cast<eng::Text*>(c.get())) {
        if (go->GetComponentInParent<eng::Canvas>()) continue;  // a HUD label, drawn below
        fe::WorldText& label = list.worldTexts.emplace_back();
        label.text = text->text;
        label.position = go->transform().Position();
        label.color = text->color;
        // Left unscaled, because LayOutWorldLabels applies the screen's scale: a size of 40
        // becomes 80 on a picture 1920 pixels high.
        label.fontPx = text->fontSize;
      } else if (auto* camera = dynamic_cast<eng::Camera*>(c.get()); camera && !haveCamera) {
        // The first enabled camera in object order wins; later ones are ignored.
        haveCamera = true;
        list.camera.position = go->transform().Position();
        list.camera.rotation = go->transform().Rotation();
        list.camera.fovYDegrees = camera->fieldOfView;
        list.camera.nearZ = camera->nearClip;
        list.camera.farZ = camera->farClip;
        list.clearColor = camera->background;
      }
    }
  }

  HudWriter hud(list.hud);
  for (eng::Canvas* canvas : eng::CanvasesInDrawOrder(engine)) WalkHud(canvas->gameObject(), hud);
}

// Sets the engine's screen size before filling, because HUD rects are laid out for that size. A
// size with a zero or negative side leaves the screen as it was. The list is new on each call, so
// a caller drawing every frame reuses storage only by keeping a list and calling FillRenderList
// itself.
fe::RenderList BuildRenderList(eng::Engine& engine, glm::ivec2 screenPixels) {
  eng::Screen& screen = engine.screen();
  if (screenPixels.x > 0 && screenPixels.y > 0 &&
      (screen.width != screenPixels.x || screen.height != screenPixels.y)) {
    screen.SetSize(screenPixels.x, screenPixels.y);
  }
  fe::RenderList list;
  FillRenderList(engine, list);
  return list;
}

}  // namespace app
