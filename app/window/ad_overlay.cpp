/*
 * Shows the test ad network's banner and full-screen ads as HUD objects and passes taps on them
 * back to the network. AddAdOverlay registers the overlay as an engine system that shares
 * ownership of the network. Each frame step builds the objects if their root is gone, then copies
 * the network's current state into them: what is visible, the texts and the card's colour. The
 * buttons change no object themselves; they call the network, and a later frame step shows the
 * result.
 */
#include "window/ad_overlay.h"

#include <engine/hud.h>

#include <cmath>
#include <string>

namespace app {

namespace {

// Equal anchors pin the box to one point of its parent, so `size` is its whole size; the
// full-screen cover instead anchors from 0 to 1 with size 0, which stretches it over the parent. A
// colour with zero alpha adds no Image, which is how labels get a rectangle without a background.
eng::GameObject* OverlayBox(eng::Engine& engine, const char* name, eng::Transform* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                     glm::vec2 pivot, glm::vec2 position, glm::vec2 size, glm::vec4 colour, float corner = 0) {
  eng::GameObject* go = engine.CreateObject(name, parent);
  go->layer = 5;
  auto* rect = go->AddComponent<eng::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  if (colour.a > 0) {
    auto* image = go->AddComponent<eng::Image>();
    image->color = colour;
    image->cornerRadius = corner;
  }
  return go;
}

// The pivot is the centre, so `position` is the offset of the text box's middle from the anchor,
// not of its corner.
eng::GameObject* OverlayLabel(eng::Engine& engine, const char* name, eng::Transform* parent, const std::string& text, float size,
                       glm::vec4 colour, glm::vec2 anchor, glm::vec2 position, glm::vec2 box, bool bold = true) {
  eng::GameObject* go = OverlayBox(engine, name, parent, anchor, anchor, {0.5f, 0.5f}, position, box, glm::vec4(0));
  auto* t = go->AddComponent<eng::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = colour;
  t->bold = bold;
  return go;
}

// Does nothing if the object is gone or has no Text.
void SetLabel(eng::Ref<eng::GameObject>& go, const std::string& text) {
  if (eng::GameObject* g = go.get())
    if (auto* t = g->GetComponent<eng::Text>()) t->text = text;
}

// Acts only on a change, so FrameStep can call it every frame without switching an object that is
// already right.
void ShowObject(eng::Ref<eng::GameObject>& go, bool on) {
  if (eng::GameObject* g = go.get(); g && g->ActiveSelf() != on) g->SetActive(on);
}

}  // namespace

// The banner and the full-screen cover are siblings under the root, while the card and the close
// button sit under the cover, so FrameStep needs just two switches. Objects start active; the same
// frame step then sets what shows.
void AdOverlay::Build(eng::Engine& engine) {
  eng::GameObject* root = engine.CreateObject("TestAdOverlay");
  engine.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<eng::Canvas>();
  canvas->sortOrder = 900;  // above the game's HUD, under the unsaved-progress notice
  canvas->matchShorterSide = true;  // the banner keeps its size on tall phones and turned ones, like the HUD
  root->AddComponent<eng::RectTransform>();
  eng::Transform* r = &root->transform();

  // The standard banner: 320x50 at the bottom centre (canvas units are half pixels at 540 wide).
  eng::GameObject* banner = OverlayBox(engine, "TestAdBanner", r, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {640, 100},
                                {0.96f, 0.96f, 0.94f, 1});
  OverlayBox(engine, "TestAdBannerBadge", &banner->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {84, 56},
      {0.98f, 0.76f, 0.18f, 1}, 8);
  // Centred on the badge: that box starts at 12 and is 84 wide, so its middle is 12 + 42 = 54.
  OverlayLabel(engine, "TestAdBannerBadgeText", &banner->transform(), "Ad", 34, {0.2f, 0.15f, 0.05f, 1}, {0, 0.5f}, {54, 0}, {84, 56});
  // Shifted 40 right to clear the badge: the middle is at 320 + 40 = 360, so the 520 wide box runs
  // from 100 to 620, and the badge ends at 96.
  OverlayLabel(engine, "TestAdBannerText", &banner->transform(), "Test banner - 320x50", 36, {0.15f, 0.2f, 0.3f, 1}, {0.5f, 0.5f},
        {40, 0}, {520, 90});
  // The listener holds its own shared pointer, so the network stays alive as long as the button
  // can be pressed.
  banner->AddComponent<eng::Button>()->listeners.push_back([net = network_] { net->Click(); });

  // Full-screen ads: a dark cover over the whole game, a card, and the close button.
  eng::GameObject* full = OverlayBox(engine, "TestAdFullScreen", r, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0},
                              {0.03f, 0.04f, 0.08f, 0.82f});
  full->AddComponent<eng::Button>();  // swallows touches meant for the game underneath
  eng::GameObject* card = OverlayBox(engine, "TestAdCard", &full->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                              {0, 40}, {880, 1180}, {0.18f, 0.42f, 0.78f, 1}, 40);
  // On a turned phone the card is shrunk to the screen, below the close button.
  auto* cardRect = card->GetComponent<eng::RectTransform>();
  cardRect->fitToScreen = true;
  cardRect->fitMargin = 20;
  // The close button hangs 30 below the top and is 110 tall, so it ends at 140; this leaves 10
  // between it and the card.
  cardRect->fitTopClear = 150;
  OverlayLabel(engine, "TestAdBadge", &card->transform(), "TEST AD", 44, {1, 0.85f, 0.3f, 1}, {0.5f, 1}, {0, -80}, {600, 80});
  // Title, unit and countdown start empty because FrameStep fills them for the ad showing. On the
  // 1180 high card they span about 602 to 862, 496 to 566 and 235 to 355, so they do not overlap.
  eng::GameObject* title =
      OverlayLabel(engine, "TestAdTitle", &card->transform(), "", 84, {1, 1, 1, 1}, {0.5f, 0.62f}, {0, 0}, {840, 260});
  eng::GameObject* unit =
      OverlayLabel(engine, "TestAdUnit", &card->transform(), "", 34, {0.85f, 0.9f, 1, 1}, {0.5f, 0.45f}, {0, 0}, {840, 70}, false);
  eng::GameObject* countdown =
      OverlayLabel(engine, "TestAdCountdown", &card->transform(), "", 64, {1, 0.95f, 0.6f, 1}, {0.5f, 0.25f}, {0, 0}, {840, 120});
  // At the top centre, over the money pill and clear of the HUD's rails of buttons: a tap meant
  // for one never reaches the other.
  eng::GameObject* close = OverlayBox(engine, "TestAdClose", &full->transform(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {200, 110},
                               {0.92f, 0.3f, 0.28f, 1}, 55);
  eng::GameObject* closeLabel =
      OverlayLabel(engine, "TestAdCloseLabel", &close->transform(), "X", 52, {1, 1, 1, 1}, {0.5f, 0.5f}, {0, 0}, {200, 110});
  close->AddComponent<eng::Button>()->listeners.push_back([net = network_] { net->CloseShowing(); });
  // The same call as the banner's: the network is not told which of the two was tapped.
  card->AddComponent<eng::Button>()->listeners.push_back([net = network_] { net->Click(); });

  // FrameStep tests root_ alone to decide whether to build, so all the references must be set
  // together here.
  root_ = root;
  banner_ = banner;
  full_ = full;
  card_ = card;
  title_ = title;
  unit_ = unit;
  countdown_ = countdown;
  closeLabel_ = closeLabel;
}

void AdOverlay::FrameStep(eng::Engine& engine) {
  if (!root_.get()) Build(engine);
  const auto& showing = network_->Showing();
  // The banner gives way while a full-screen ad shows and returns by itself afterwards if the
  // network still has one.
  ShowObject(banner_, network_->BannerShown().has_value() && !showing);
  ShowObject(full_, showing.has_value());
  // The last ad's texts stay in the hidden objects; they are rewritten in the same step that shows
  // the next ad.
  if (!showing) return;
  const bool rewarded = showing->format == eng::AdFormat::Rewarded;
  SetLabel(title_, showing->format == eng::AdFormat::AppOpen ? "Hello!\nApp-open ad"
                  : rewarded                                 ? "Rewarded video"
                                                             : "Interstitial ad");
  SetLabel(unit_, "unit " + showing->unitId);
  if (rewarded) {
    const double left = network_->RewardSecondsLeft();
    // Rounded up, so 4.2 seconds left reads "5 s" and "0 s" cannot appear while time remains.
    SetLabel(countdown_, showing->rewardEarned ? "Reward earned!"
                                              : "Reward in " + std::to_string(int(std::ceil(left))) + " s");
    SetLabel(closeLabel_, showing->rewardEarned ? "Close" : "Skip");
  } else {
    // The objects are shared by all formats, so a countdown left by an earlier rewarded ad must be
    // emptied.
    SetLabel(countdown_, "");
    SetLabel(closeLabel_, "X");
  }
  if (eng::GameObject* card = card_.get())
    if (auto* image = card->GetComponent<eng::Image>())
      image->color = rewarded ? glm::vec4(0.55f, 0.25f, 0.7f, 1)
                     : showing->format == eng::AdFormat::AppOpen ? glm::vec4(0.1f, 0.55f, 0.45f, 1)
                                                                  : glm::vec4(0.18f, 0.42f, 0.78f, 1);
}

// Without a test ad network the loop body never runs and nothing is added. The network must
// already be owned by a shared pointer, or shared_from_this throws.
void AddAdOverlay(eng::Engine& engine) {
  for (auto* sys = engine.GetSystem<eng::TestAdNetwork>(); sys;) {
    // The system list holds the network as a shared pointer; find that one.
    engine.AddSystem(std::make_shared<AdOverlay>(sys->shared_from_this()));
    // Needed to end the loop: its header never moves `sys` on.
    break;
  }
}

}  // namespace app
