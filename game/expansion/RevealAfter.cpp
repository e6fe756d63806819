// Tiles that show once the tiles before them are bought, and the check of their order.
#include "expansion/RevealAfter.h"

#include <engine/log.h>
#include <engine/prefs.h>
#include <engine/tween.h>

#include <algorithm>
#include <map>
#include <set>

#include "expansion/BuyPointFamily.h"

namespace game {

namespace {

// The pop a tile appears with: a quick swell that settles back to its own size.
constexpr glm::vec3 kPopPunch{0.45f, 0.45f, 0.45f};
constexpr float kPopSeconds = 0.45f;
constexpr int kPopVibrato = 6;

/// The unlock point on `go` of whichever section, through `f(point)`; false when there is none.
template <class F>
bool WithUnlockPoint(const eng::GameObject& go, F&& f) {
  if (auto* p = go.GetComponent<BuyPointT<Section1>>()) return f(*p), true;
  if (auto* p = go.GetComponent<BuyPointT<Section2A>>()) return f(*p), true;
  if (auto* p = go.GetComponent<BuyPointT<Section2B>>()) return f(*p), true;
  if (auto* p = go.GetComponent<BuyPointT<Section3>>()) return f(*p), true;
  return false;
}

std::string PathOf(const eng::GameObject& go) {
  std::string path = "/" + go.name;
  for (const eng::Transform* t = go.transform().Parent(); t; t = t->Parent()) path = "/" + t->gameObject().name + path;
  return path;
}

}  // namespace

std::string BoughtKeyOf(const eng::GameObject& go) {
  std::string key;
  WithUnlockPoint(go, [&](const auto& point) { key = point.UnlockedKey(); });
  return key;
}

bool UnlockSerialOf(const eng::GameObject& go, int* srNo) {
  return WithUnlockPoint(go, [&](const auto& point) { *srNo = point.srNo; });
}

void RevealAfter::Awake() {
  boughtKeys_.clear();
  for (std::size_t i = 0; i < after.size(); ++i) {
    const eng::GameObject* need = after[i].get();
    const std::string key = need ? BoughtKeyOf(*need) : std::string();
    // The scene check refuses this; a rule made some other way shows its tile rather than hiding it for good.
    if (key.empty()) eng::Log::Error("{}: condition {} names no unlock tile; it is left out", PathOf(gameObject()), i);
    else boughtKeys_.push_back(key);
  }
  eng::GameObject* hidden = tile.get();
  if (hidden && !Ready()) hidden->SetActive(false);
}

void RevealAfter::Update() {
  eng::GameObject* hidden = tile.get();
  if (!hidden || hidden->ActiveSelf() || hidden->IsMarkedForDestroy() || !Ready()) return;
  hidden->SetActive(true);
  eng::tween::PunchScale(hidden->transform(), kPopPunch, kPopSeconds, kPopVibrato, 1);
  TileAttention& attention = engine().services().Get<TileAttention>();
  attention.name = hidden->name;
  attention.at = hidden->transform().Position();
  attention.since = engine().time().time;
  eng::Log::Info("tile {} shows", hidden->name);
}

bool RevealAfter::Hiding() const {
  const eng::GameObject* hidden = tile.get();
  return hidden && !hidden->ActiveSelf();
}

bool RevealAfter::OwnProgress() const {
  const eng::GameObject* hidden = tile.get();
  if (!hidden) return false;
  const eng::Prefs& prefs = engine().prefs();
  if (!shownByKey.empty() && prefs.HasKey(shownByKey)) return true;
  bool progress = false;
  WithUnlockPoint(*hidden, [&](const auto& point) {
    progress = prefs.HasKey(point.UnlockedKey()) || prefs.HasKey(point.PurchaseKey());
  });
  return progress;
}

bool RevealAfter::Ready() const {
  const eng::Prefs& prefs = engine().prefs();
  return std::all_of(boughtKeys_.begin(), boughtKeys_.end(), [&](const std::string& k) { return prefs.HasKey(k); }) ||
         OwnProgress();
}

bool RecentlyRevealed(eng::Engine& engine, TileAttention* out) {
  const TileAttention* attention = engine.services().Find<TileAttention>();
  if (!attention || engine.time().time - attention->since > TileAttention::kSeconds) return false;
  if (out) *out = *attention;
  return true;
}

// ---- scene check ---------------------------------------------------------------------------------

bool CheckRevealOrder(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  // Every tile of the scene with what it waits for: unlock points and whatever else carries a reveal.
  std::map<const eng::GameObject*, std::vector<const eng::GameObject*>> waits;
  std::vector<const eng::GameObject*> order;  // scene order, for errors that name the first tile
  auto add = [&](const eng::GameObject& go) {
    if (waits.emplace(&go, std::vector<const eng::GameObject*>{}).second) order.push_back(&go);
  };
  // Root by root, each root's points section by section.
  const auto points1 = scene.AllByRoot<BuyPointT<Section1>>();
  const auto points2A = scene.AllByRoot<BuyPointT<Section2A>>();
  const auto points2B = scene.AllByRoot<BuyPointT<Section2B>>();
  const auto points3 = scene.AllByRoot<BuyPointT<Section3>>();
  for (std::size_t root = 0; root < scene.Roots().size(); ++root) {
    for (auto* p : points1[root]) add(p->gameObject());
    for (auto* p : points2A[root]) add(p->gameObject());
    for (auto* p : points2B[root]) add(p->gameObject());
    for (auto* p : points3[root]) add(p->gameObject());
  }
  std::set<const eng::GameObject*> ruled;  // tiles that have a rule
  for (RevealAfter* reveal : scene.All<RevealAfter>()) {
    // The rule's path is spelt out only for a message.
    const auto path = [&] { return scene.PathOf(reveal->gameObject()) + "/RevealAfter"; };
    const eng::GameObject* go = reveal->tile.get();
    if (!go) return *error = path() + ".tile: names no object", false;
    const auto at = [&] { return path() + " (" + go->name + ")"; };
    if (!go->ActiveSelf())
      return *error = at() + ": the tile is switched off in the scene file; the rule decides when it shows", false;
    if (!ruled.insert(go).second) return *error = at() + ": the tile already has a rule", false;
    add(*go);
    for (std::size_t i = 0; i < reveal->after.size(); ++i) {
      const eng::GameObject* need = reveal->after[i].get();
      const auto cond = [&] { return at() + ".after[" + std::to_string(i) + "]"; };
      if (!need) return *error = cond() + ": names no object", false;
      if (need == go) return *error = cond() + ": the tile waits for itself", false;
      if (int srNo = 0; !UnlockSerialOf(*need, &srNo)) return *error = cond() + ": " + need->name + " is not an unlock tile", false;
      waits[go].push_back(need);
    }
  }
  // A fresh save buys every tile as it shows: whatever never shows waits, through its conditions,
  // for a tile that comes after it.
  std::set<const eng::GameObject*> bought;
  for (bool grew = true; grew;) {
    grew = false;
    for (const eng::GameObject* tile : order) {
      if (bought.count(tile)) continue;
      const auto& need = waits[tile];
      if (std::all_of(need.begin(), need.end(), [&](const eng::GameObject* t) { return bought.count(t) > 0; })) {
        bought.insert(tile);
        grew = true;
      }
    }
  }
  for (const eng::GameObject* tile : order) {
    if (bought.count(tile)) continue;
    std::string missing;
    for (const eng::GameObject* t : waits[tile])
      if (!bought.count(t)) missing += (missing.empty() ? "" : ", ") + t->name;
    return *error = scene.PathOf(*tile) + ": never shows from a fresh save: it waits for " + missing +
                    ", which comes after it", false;
  }
  return true;
}

void RegisterRevealAfter(eng::ComponentRegistry& r) {
  r.Register<RevealAfter>("RevealAfter")
      .Field("tile", &RevealAfter::tile)
      .Field("after", &RevealAfter::after)
      .Field("shownByKey", &RevealAfter::shownByKey);
}

}  // namespace game
