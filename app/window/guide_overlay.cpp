/*
 * Adds the first session's guide to a frame's render list: chevrons along the path, a marker with
 * a ring on the floor, and the hint on a plate. Apply reads the guide's view, stops if something
 * covers the store, and collects the HUD's rectangles once, for placing both marker and hint. The
 * path helpers measure distance on the floor plane, so lengths and positions agree. Target and
 * HintRect report what the latest Apply placed.
 */
#include "window/guide_overlay.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include <engine/ads.h>
#include <engine/testing/test_ad_network.h>

#include "ads/panels/NewUI_Manager.h"
#include "core/CanvasUiManager.h"
#include "guide/FirstSessionGuide.h"
#include "render/camera_math.h"
#include "window/hud_rects.h"

namespace app {
namespace {

constexpr float kPi = 3.14159265f;
constexpr glm::vec4 kGuideColor{1.0f, 0.55f, 0.1f, 0.95f};
constexpr float kMarkerHeight = 3.1f;    // over the floor, where the bobbing marker sits
constexpr float kScreenMargin = 24.0f;   // pixels kept from the screen's edges
constexpr float kChevronGap = 1.1f;      // floor distance between chevrons
constexpr float kChevronReach = 7.5f;    // chevrons shown along this much of the path

// Rectangles are x, y, width, height. Touching edges do not count as meeting: one spanning 0 to 10
// and one starting at 10 are apart.
bool Meets(glm::vec4 a, glm::vec4 b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// A point that cannot be projected counts as not clear, and so does one exactly on the edge of a
// covered rectangle.
bool InClearView(const glm::mat4& vp, glm::vec3 p, glm::ivec2 screen, const std::vector<glm::vec4>& covered) {
  glm::vec2 at;
  if (!fe::WorldToScreen(vp, p, screen, &at)) return false;
  if (at.x < kScreenMargin || at.y < kScreenMargin || at.x > float(screen.x) - kScreenMargin ||
      at.y > float(screen.y) - kScreenMargin)
    return false;
  for (const glm::vec4& r : covered)
    if (at.x >= r.x && at.x <= r.x + r.z && at.y >= r.y && at.y <= r.y + r.w) return false;
  return true;
}

// The point `distance` along the path, and the direction of travel there.
glm::vec3 AlongPath(const std::vector<glm::vec3>& path, float distance, glm::vec3* direction) {
  // Example: along (0,0,0), (3,0,0), (3,0,4) a distance of 5 uses up 3 on the first segment and
  // lands halfway along the second, at (3,0,2), with direction (0,0,1).
  for (size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 d = path[i] - path[i - 1];
    const float len = glm::length(glm::vec2(d.x, d.z));
    // Repeated points would divide by zero below; skipping them also keeps the previous direction.
    if (len < 1e-4f) continue;
    if (direction) *direction = glm::vec3(d.x, 0, d.z) / len;
    // Distance is measured on the floor, but the whole step is scaled, so height is interpolated
    // too.
    if (distance <= len) return path[i - 1] + d * (distance / len);
    distance -= len;
  }
  // Past the end the last point is returned, with the direction of the last usable segment.
  return path.empty() ? glm::vec3(0.0f) : path.back();
}

float PathLength(const std::vector<glm::vec3>& path) {
  float total = 0;
  for (size_t i = 1; i < path.size(); ++i)
    total += glm::length(glm::vec2(path[i].x - path[i - 1].x, path[i].z - path[i - 1].z));
  return total;
}

void FloorRing(std::vector<fe::DrawItem>& items, glm::vec3 centre, float radius, int dashes) {
  for (int i = 0; i < dashes; ++i) {
    const float a = 2.0f * kPi * float(i) / float(dashes);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(centre.x, 0.03f, centre.z) +
                                                      glm::vec3(std::cos(a), 0, std::sin(a)) * radius);
    // Turning by -a lays the box's z axis along the circle's tangent, so the dashes follow the
    // ring.
    m = glm::rotate(m, -a, glm::vec3(0, 1, 0));
    // Each dash fills 0.6 of its share of the circumference: at radius 1.1 with 16 dashes, about
    // 0.26 of 0.43, and the rest is the gap.
    m = glm::scale(m, glm::vec3(0.13f, 0.02f, 2.0f * kPi * radius / float(dashes) * 0.6f));
    items.push_back({fe::Primitive::Box, m, kGuideColor});
  }
}

// A panel, the pause or a full-screen ad over the store: the guide waits until it is gone.
bool StoreCovered(eng::Engine& engine) {
  if (const auto* hud = engine.FindObjectOfType<game::NewUI_Manager>())
    if (hud->isPaused || !hud->OpenPanels().empty()) return true;
  // A banner leaves the store in view, so it does not hold the guide back.
  if (const auto* ads = engine.GetSystem<eng::TestAdNetwork>())
    if (const auto& showing = ads->Showing(); showing && showing->format != eng::AdFormat::Banner) return true;
  return false;
}

}  // namespace

bool ClearSpotAlongPath(const std::vector<glm::vec3>& path, const glm::mat4& viewProjection, glm::ivec2 screen,
                        const std::vector<glm::vec4>& covered, glm::vec3* spot) {
  if (path.empty()) return false;
  const float length = PathLength(path);
  // Both the floor point and the marker's height must be clear, since the ring lies at one and the
  // cone hangs at the other.
  auto clear = [&](glm::vec3 p) {
    const glm::vec3 floor(p.x, 0.0f, p.z);
    return InClearView(viewProjection, floor, screen, covered) &&
           InClearView(viewProjection, floor + glm::vec3(0, kMarkerHeight, 0), screen, covered);
  };
  // Walks back from the end and tests the start last: for length 1.2 it tries 1.2, 0.7, 0.2 and
  // then 0, as -0.3 is clamped.
  for (float d = length;; d -= 0.5f) {
    const glm::vec3 p = AlongPath(path, std::max(d, 0.0f), nullptr);
    if (clear(p)) {
      if (spot) *spot = p;
      return true;
    }
    if (d <= 0) return false;
  }
}

void GuideOverlay::Apply(eng::Engine& engine, fe::RenderList& list, glm::ivec2 screen, float seconds) {
  // A NaN added to time_ would stay there and spoil every later animation step.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Capped so that a long stall does not make the animation jump.
  time_ += std::min(seconds, 0.25f);
  // Cleared before any early return, so Target and HintRect never report a spot or plate from an
  // earlier frame.
  on_ = false;
  hintOn_ = false;
  const game::FirstSessionGuide* guide = game::FirstSessionGuide::Of(engine);
  if (!guide || screen.x <= 0 || screen.y <= 0) return;
  const game::GuideView& view = guide->View();
  if (!view.active || StoreCovered(engine)) return;

  const std::vector<glm::vec4> covered = HudCoverRects(engine);
  const glm::mat4 vp = fe::ViewProjection(list.camera, screen);
  const std::vector<glm::vec3>& path = view.path;
  // A path of fewer than two points gives no marker or chevrons, but the hint below can still
  // show.
  if (view.hasTarget && path.size() >= 2) {
    // The marker goes over the target, or over the last point of the way there in clear view.
    on_ = ClearSpotAlongPath(path, vp, screen, covered, &spot_);
    const float length = PathLength(path);
    // Chevrons walking along the path from the shopkeeper, round what it goes round.
    const float slide = std::fmod(time_ * 1.5f, kChevronGap);
    // The slide grows to one gap and wraps to 0, where each chevron has reached the next one's
    // starting place, so the row seems to flow on. With length 5 and slide 0 they stand at 1.2,
    // 2.3 and 3.4; 4.5 is past the limit of 4.
    for (float d = 1.2f + slide; d < std::min(length - 1.0f, kChevronReach); d += kChevronGap) {
      glm::vec3 dir(0, 0, 1);
      const glm::vec3 at = AlongPath(path, d, &dir);
      // A turn about y by this angle takes +z to the direction of travel, hence x before z.
      const float yaw = std::atan2(dir.x, dir.z);
      glm::mat4 head = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(at.x, 0.05f, at.z)), yaw,
                                   glm::vec3(0, 1, 0));
      // Tips the cone's y axis forward along the path; its z axis becomes vertical, so the 0.05
      // scale makes it flat.
      head = glm::rotate(head, glm::radians(90.0f), glm::vec3(1, 0, 0));
      // Full strength up to 5.5 along the path, half at 6.5, and never below a quarter.
      const float fade = std::clamp((kChevronReach - d) / 2.0f, 0.25f, 1.0f);
      list.items.push_back({fe::Primitive::Cone, glm::scale(head, {0.9f, 0.7f, 0.05f}),
                            glm::vec4(glm::vec3(kGuideColor), kGuideColor.a * fade)});
    }
    // The chevrons are already in the list: they show the way even when no point of the path is in
    // clear view.
    if (on_) {
      // Bobs between 2.8 and 3.4, around the height that was tested for clear view.
      glm::mat4 marker = glm::translate(glm::mat4(1.0f), glm::vec3(spot_.x, kMarkerHeight + 0.3f * std::sin(time_ * 4.0f),
                                                                   spot_.z));
      marker = glm::rotate(marker, time_ * 2.0f, glm::vec3(0, 1, 0));
      marker = glm::rotate(marker, glm::radians(180.0f), glm::vec3(1, 0, 0));
      list.items.push_back({fe::Primitive::Cone, glm::scale(marker, glm::vec3(0.8f, 1.0f, 0.8f)), kGuideColor});
      // Uses the marker's own sine, so the ring is widest when the marker is highest.
      FloorRing(list.items, spot_, 1.1f + 0.1f * std::sin(time_ * 4.0f), 16);
    }
  }

  // The hint waits while the first-run "drag to move" hint still shows.
  if (view.hint.empty()) return;
  // Returning here drops just the hint; the marker and chevrons stay.
  if (const auto* ui = engine.FindObjectOfType<game::CanvasUiManager>())
    if (const eng::GameObject* drag = ui->dragToMoveWindow.get(); drag && drag->ActiveInHierarchy()) return;
  const float fontPx = std::clamp(float(std::min(screen.x, screen.y)) * 0.045f, 16.0f, 64.0f);
  // Estimates 0.56 of the font size per character plus padding: 20 characters at 48.6 pixels give
  // about 622. The cap at 90% of the screen does not shrink the font.
  const float width = std::min(float(screen.x) * 0.9f, fontPx * 0.56f * float(view.hint.size()) + fontPx * 1.6f);
  const float height = fontPx * 1.7f;
  // The first band from the top down, then from the bottom up, that no HUD element covers.
  for (float band : {0.80f, 0.72f, 0.64f, 0.30f, 0.22f, 0.14f, 0.88f}) {
    // The band is the plate's middle as a share of the screen's height. If every band is covered,
    // no hint is shown this frame.
    const glm::vec4 rect{(float(screen.x) - width) * 0.5f, float(screen.y) * band - height * 0.5f, width, height};
    if (std::any_of(covered.begin(), covered.end(), [&](const glm::vec4& r) { return Meets(rect, r); })) continue;
    fe::HudRect plate;
    plate.rect = rect;
    plate.color = {0.1f, 0.12f, 0.16f, 0.85f};
    plate.cornerRadius = height * 0.5f;
    list.hud.emplace_back().item = plate;
    fe::HudText text;
    text.text = view.hint;
    // Inset by 0.6 of the font size on each side, less than the 0.8 allowed for in the width,
    // which leaves the text some slack.
    text.rect = {rect.x + fontPx * 0.6f, rect.y, rect.z - fontPx * 1.2f, rect.w};
    text.color = {1.0f, 0.78f, 0.45f, 1.0f};
    text.fontPx = fontPx;
    list.hud.emplace_back().item = text;
    hintOn_ = true;
    hintRect_ = rect;
    break;
  }
}

// `spot` may be null, and is left untouched when the marker is not showing.
bool GuideOverlay::Target(glm::vec3* spot) const {
  if (on_ && spot) *spot = spot_;
  return on_;
}

bool GuideOverlay::HintRect(glm::vec4* rect) const {
  if (hintOn_ && rect) *rect = hintRect_;
  return hintOn_;
}

}  // namespace app
