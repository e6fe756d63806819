// The autopilot's goals, highest priority first. Each goal either proposes a plan or passes; the
// first that proposes wins, every decision. To teach the bot something new, add a row to kGoals.
#include "autopilot/policy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::autopilot {

namespace {

using Proposal = std::optional<Plan>;


constexpr double kStuckSeconds = 6;     // a stack that fits nowhere this long goes in the bin
constexpr int kBigPile = 8;             // notes on a pile worth a trip on their own
constexpr float kAtSpot = 1.2f;         // standing "at" a production point
constexpr double kJamSeconds = 120;     // a queue without a sale this long is jammed
constexpr double kAdCloseSeconds = 1;   // a full-screen ad is closed once its close button is found
constexpr double kOfferRest = 90;       // seconds an offer stepped on is left alone
constexpr int kUpgradeShare = 2;        // an upgrade costs at most half the next point's remainder
constexpr double kAdSpinEvery = 600;    // a spin for an ad at most this often
constexpr double kAdEvery = 90;         // a player sits through a rewarded ad at most this often

Plan WalkPlan(const char* goal, std::string detail, glm::vec3 where, Activity there, float radius = 0.35f) {
  Plan p;
  p.goal = goal;
  p.detail = std::move(detail);
  p.walkTo = where;
  p.radius = radius;
  p.there = there;
  return p;
}
Plan TapPlan(const char* goal, std::string detail, std::string button) {
  Plan p;
  p.goal = goal;
  p.detail = std::move(detail);
  p.tap = std::move(button);
  return p;
}

/// A carried good some active shelf has room for.
bool CanPlaceAny(const World& w) {
  return std::any_of(w.carry.begin(), w.carry.end(), [&](const std::string& f) { return w.RoomFor(f) > 0; });
}
/// Items of `food` still wanted: shelf room not already covered by the stack.
int Need(const World& w, const std::string& food) { return w.RoomFor(food) - w.Carried(food); }

/// A production point of a good still wanted, with an item there now, or one it makes again within a
/// second while the shopkeeper stands at it (machine trays make nothing on their own).
const Spawner* BestSpawner(const World& w) {
  if (int(w.carry.size()) >= w.capacity) return nullptr;
  const Spawner* best = nullptr;
  int bestNeed = 0;
  float bestDist = std::numeric_limits<float>::max();
  // Standing at a point that makes a wanted good again: stay and take the next one.
  for (const Spawner& s : w.spawners)
    if (!s.food.empty() && Flat(s.position, w.player) < kAtSpot && Need(w, s.food) > 0 &&
        (s.waiting || s.name.rfind("OutputTray", 0) != 0))
      return &s;
  for (const Spawner& s : w.spawners) {
    if (s.food.empty()) continue;
    const bool refills = s.name.rfind("OutputTray", 0) != 0 && Flat(s.position, w.player) < kAtSpot;
    if (!s.waiting && !refills) continue;
    const int need = Need(w, s.food);
    if (need <= 0) continue;
    const float d = Flat(s.position, w.player);
    if (need > bestNeed || (need == bestNeed && d < bestDist)) best = &s, bestNeed = need, bestDist = d;
  }
  return best;
}

// ---- the goals -----------------------------------------------------------------------------------

/// A stack nothing on any active shelf can take for a while (shelves full of it, or none for
/// it) blocks gathering: empty it in the bin.
Proposal TrashWhenStuck(const World& w, Memory& m) {
  if (w.carry.empty() || CanPlaceAny(w)) {
    m.unplaceableSince = -1;
    return std::nullopt;
  }
  if (m.unplaceableSince < 0) m.unplaceableSince = w.time;
  const bool full = int(w.carry.size()) >= w.capacity;
  const bool fitsNowhereEver = std::any_of(w.carry.begin(), w.carry.end(), [&](const std::string& f) {
    return std::none_of(w.shelves.begin(), w.shelves.end(), [&](const Shelf& s) { return s.food == f; });
  });
  if (w.time - m.unplaceableSince < kStuckSeconds || (!full && !fitsNowhereEver) || w.trashBins.empty())
    return std::nullopt;
  glm::vec3 bin = w.trashBins.front();
  for (glm::vec3 b : w.trashBins)
    if (Flat(b, w.player) < Flat(bin, w.player)) bin = b;
  Plan p = WalkPlan("trash", "TrashBin", bin, Activity::Waiting, 0.8f);
  p.note = std::to_string(w.carry.size()) + " items fit nowhere";
  return p;
}

/// This store is done: buy the next store when the money is there, or go to a bought store that
/// still has work. Taps the store menu's buttons.
Proposal NextStore(const World& w, Memory& m) {
  if (!w.InStore() || !StoreFinished(w)) return std::nullopt;
  m.doneStores.insert(w.scene);
  auto open = [&](const std::string& detail, const std::string& button) {
    if (!w.menuOpen) return TapPlan("store", detail + " (open the menu)", "StoreButton");
    return TapPlan("store", detail, button);
  };
  if (!m.doneStores.count("Game")) return open("Game (travel)", "Grocer_Store");
  for (const StoreEntry& s : w.stores) {
    if (!s.bought) {
      if (w.money < s.price) return std::nullopt;  // stores are bought in menu order
      return open(s.scene + " (buy " + std::to_string(s.price) + ")", s.button);
    }
    if (!m.doneStores.count(s.scene)) return open(s.scene + " (travel)", s.button);
  }
  return std::nullopt;
}

/// Customers queue but none has reached the counter or paid for two minutes: restart the store
/// from the settings panel (progress is kept; the customers start afresh).
Proposal RestartJammedStore(const World& w, Memory& m) {
  int paid = 0, queued = 0;
  for (const Desk& d : w.desks) {
    paid += d.pile;
    queued += d.queue + (d.serving ? 1 : 0);
  }
  paid += w.money;  // a note collected or a coin spent is progress too
  if (m.lastProgress < 0 || paid != m.lastPaid || queued == 0) {
    m.lastProgress = w.time;
    m.lastPaid = paid;
    return std::nullopt;
  }
  if (w.time - m.lastProgress < kJamSeconds) return std::nullopt;
  if (!w.settingsOpen) return TapPlan("restart", "settings", "SettingsButton");
  m.lastProgress = -1;
  Plan p = TapPlan("restart", "store", "ReloadButton");
  p.note = std::to_string(queued) + " customers queued without a sale for " + std::to_string(int(kJamSeconds)) + " s";
  return p;
}

/// A panel left open (the store menu, the settings) covers the shop floor.
Proposal CloseMenu(const World& w, Memory&) {
  if (w.settingsOpen) return TapPlan("menu", "close settings", "CloseSettings");
  if (!w.menuOpen) return std::nullopt;
  return TapPlan("menu", "close", "CloseStores");
}

/// The cheapest unlock point the balance pays in full (a part-paid one counts by its remainder).
Proposal PayUnlockPoint(const World& w, Memory&) {
  const UnlockPoint* best = nullptr;
  for (const UnlockPoint& p : w.points)
    if (!best || p.remaining < best->remaining || (p.remaining == best->remaining && p.srNo < best->srNo)) best = &p;
  if (!best || w.money < best->remaining) return std::nullopt;
  Plan p = WalkPlan("unlock", best->name, best->position, Activity::Paying, 0.4f);
  p.note = std::to_string(best->remaining) + " to pay";
  return p;
}

/// A helper not hired yet, once the balance pays for it: walk onto the desk, tap hire.
Proposal HireHelper(const World& w, Memory&) {
  for (const HiringDesk& d : w.hiring) {
    if (d.hired || w.money < d.hirePrice) continue;
    if (d.open && d.hireEnabled) return TapPlan("hire", d.name + " " + std::to_string(d.hirePrice), "helperBuybtn");
    return WalkPlan("hire", d.name + " " + std::to_string(d.hirePrice), d.position, Activity::Paying, 0.4f);
  }
  return std::nullopt;
}

/// The running store finished and every store bought and seen done.
bool EveryStoreDone(const World& w, const Memory& m) {
  return StoreFinished(w) && std::all_of(w.stores.begin(), w.stores.end(), [&](const StoreEntry& s) {
    return s.bought && m.doneStores.count(s.scene);
  });
}

/// Every hired helper's capacity and speed bought to the end.
bool HelpersUpgraded(const World& w) {
  return std::none_of(w.hiring.begin(), w.hiring.end(), [](const HiringDesk& d) { return !d.capacityFull || !d.speedFull; });
}

/// When nothing is left to buy anywhere: spare money goes into the helpers' capacity and speed.
Proposal UpgradeHelper(const World& w, Memory& m) {
  if (!EveryStoreDone(w, m)) return std::nullopt;
  for (const HiringDesk& d : w.hiring) {
    if (!d.hired) continue;
    const bool capacity = !d.capacityFull && w.money >= d.capacityPrice;
    const bool speed = !d.speedFull && w.money >= d.speedPrice;
    if (!capacity && !speed) continue;
    if (!d.open) return WalkPlan("helper-upgrade", d.name, d.position, Activity::Paying, 0.4f);
    if (capacity && d.capacityEnabled) return TapPlan("helper-upgrade", d.name + " capacity", "helperCapacityBtn");
    if (speed && d.speedEnabled) return TapPlan("helper-upgrade", d.name + " speed", "helperSpeedBtn");
  }
  return std::nullopt;
}

/// A full-screen ad on screen: an interstitial or app-open ad is closed at once (after a second to
/// find its close button), a rewarded one is watched until it has paid, then closed.
Proposal CloseAd(const World& w, Memory&) {
  if (!w.ad) return std::nullopt;
  const bool rewarded = w.ad->format == "rewarded";
  if (rewarded ? !w.ad->rewardEarned : w.ad->watched < kAdCloseSeconds) {
    Plan p;
    p.goal = "ad";
    p.detail = "watching " + w.ad->format;
    return p;
  }
  Plan p;
  p.goal = "ad";
  p.detail = "close " + w.ad->format;
  p.closeAd = true;
  return p;
}

/// A feature panel (or an ad notice) is open: a goal taps inside it or waits for it to close,
/// never opens another over it.
bool AnyPanelOpen(const World& w) { return !w.panels.empty(); }

/// The network holds a rewarded ad and the last one watched was long enough ago.
bool AdWanted(const World& w, const Memory& m) {
  return !m.noRewardedAds && w.rewardedReady && (m.lastAdAt < 0 || w.time - m.lastAdAt >= kAdEvery);
}

/// The cheapest unlock point's remainder, or nothing when all are paid.
std::optional<int> CheapestPoint(const World& w) {
  std::optional<int> best;
  for (const UnlockPoint& p : w.points) best = std::min(best.value_or(p.remaining), p.remaining);
  return best;
}

/// The running store's capacity and speed upgrades for the shopkeeper: free with a rewarded ad when
/// the network has one, else paid when the balance covers it and it costs at most half of the
/// next point still to pay (once every point is paid, whenever affordable). Capacity first: a
/// bigger stack saves trips. Taps the HUD's upgrade button, then the menu's.
Proposal BuyUpgrade(const World& w, Memory& m) {
  if (!w.InStore()) return std::nullopt;
  if (w.capacityUp.Done() && w.speedUp.Done()) {
    m.upgradedStores.insert(w.scene);
    return std::nullopt;
  }
  const std::optional<int> next = CheapestPoint(w);
  auto pays = [&](const UpgradeLine& l) {
    return !l.Done() && !l.full && w.money >= l.nextPrice && (!next || l.nextPrice * kUpgradeShare <= *next);
  };
  struct Line {
    const char* name;
    const UpgradeLine& line;
    const char *buy, *ad;
  };
  const Line lines[] = {{"capacity", w.capacityUp, "CapacityBuy", "CapacityAd"}, {"speed", w.speedUp, "SpeedBuy", "SpeedAd"}};
  for (const Line& l : lines) {
    if (l.line.Done()) continue;
    // Paid when the balance allows it; else free for an ad.
    const bool byAd = !pays(l.line) && AdWanted(w, m);
    if (!byAd && !pays(l.line)) continue;
    const std::string detail = std::string(l.name) + (byAd ? " (ad)" : " " + std::to_string(l.line.nextPrice));
    if (!w.PanelOpen("UpgradeMenuPanel")) {
      if (!w.Shows("OpenUpgradesButton") || AnyPanelOpen(w)) return std::nullopt;
      return TapPlan("upgrade", detail + " (open the menu)", "OpenUpgradesButton");
    }
    const char* button = byAd ? l.ad : l.buy;
    if (!w.Shows(button)) continue;
    if (byAd) m.lastAd = l.name, m.lastAdAt = w.time;
    return TapPlan("upgrade", detail, button);
  }
  return std::nullopt;
}

/// A rewarded ad when the test network holds one: the floor offers (the cash briefcase, the speed
/// shoes: walk onto them, then tap the offer's watch button) and the double-money button. A boost
/// already running is not bought again.
Proposal WatchTestAd(const World& w, Memory& m) {
  if (!w.InStore() || !AdWanted(w, m)) return std::nullopt;
  auto watch = [&](const char* what, const char* button) {
    m.lastAd = what;
    m.lastAdAt = w.time;
    return TapPlan("ad", what, button);
  };
  if (w.PanelOpen("PopUp_CashBriefcaseRV_Panel") && w.Shows("BriefcaseWatchAd")) return watch("briefcase", "BriefcaseWatchAd");
  if (w.PanelOpen("PopUp_PlayerSpeedRV_Panel")) {
    if (!w.speedBoostRunning && w.Shows("SpeedOfferAd")) return watch("speed boost", "SpeedOfferAd");
    if (!w.doubleMoneyRunning && w.Shows("DoubleOfferAd")) return watch("double money", "DoubleOfferAd");
  }
  if (w.doubleMoneyOffered && !w.doubleMoneyRunning && w.Shows("DoubleMoneyButton")) return watch("double money", "DoubleMoneyButton");
  // An offer on the floor opens its panel when stepped onto: walk there, then leave it alone a
  // while (stepping off and on again is not how a player takes it twice).
  const glm::vec3* best = nullptr;
  for (const glm::vec3& o : w.offers) {
    const std::string key = "ad:offer " + std::to_string(int(std::lround(o.x))) + "," + std::to_string(int(std::lround(o.z)));
    if (Flat(o, w.player) < 1.5f) m.givenUp[key] = w.time + kOfferRest;
    auto rest = m.givenUp.find(key);
    if (rest != m.givenUp.end() && rest->second > w.time) continue;
    if (!best || Flat(o, w.player) < Flat(*best, w.player)) best = &o;
  }
  if (!best) return std::nullopt;
  return WalkPlan("ad", "offer " + std::to_string(int(std::lround(best->x))) + "," + std::to_string(int(std::lround(best->z))),
                  *best, Activity::Waiting, 0.6f);
}

/// The daily spin once its cooldown is over, and a spin for a rewarded ad every ten minutes when
/// the network has one: open the panel, spin, wait the three seconds it turns (closing the panel
/// would cut it short), claim the prize.
Proposal Spin(const World& w, Memory& m, bool adSpin) {
  if (!w.InStore()) return std::nullopt;
  const bool open = w.PanelOpen("DailySpinScreenPanel");
  if (open && w.spinClaimable && w.Shows("SpinClaimButton")) return TapPlan("spin", "claim", "SpinClaimButton");
  if (open && w.spinning) {
    Plan p;
    p.goal = "spin";
    p.detail = "wheel turning";
    return p;
  }
  const bool byAd = adSpin && !w.spinFree && AdWanted(w, m) && (m.lastAdSpin < 0 || w.time - m.lastAdSpin >= kAdSpinEvery);
  if (!w.spinFree && !byAd) return std::nullopt;
  const char* what = w.spinFree ? "free" : "ad";
  if (!open)
    return w.Shows("OpenSpinButton") && !AnyPanelOpen(w) ? Proposal(TapPlan("spin", std::string(what) + " (open the panel)", "OpenSpinButton"))
                                     : std::nullopt;
  if (w.spinFree) return w.Shows("FreeSpin") ? Proposal(TapPlan("spin", "free", "FreeSpin")) : std::nullopt;
  if (!w.Shows("AdSpin")) return std::nullopt;
  m.lastAdSpin = m.lastAdAt = w.time;
  m.lastAd = "spin";
  return TapPlan("spin", "ad", "AdSpin");
}

Proposal TakeFreeSpin(const World& w, Memory& m) { return Spin(w, m, false); }
/// After the offers: a spin for an ad.
Proposal TakeAdSpin(const World& w, Memory& m) { return Spin(w, m, true); }

/// Outfits and hats, cheapest first, once every store is bought and finished and the helpers'
/// upgrades are bought too: the last money goes on looks.
Proposal BuyOutfit(const World& w, Memory& m) {
  if (!w.InStore()) return std::nullopt;
  if (w.cosmetics.empty()) {
    m.cosmeticsDone = true;
    return std::nullopt;
  }
  const bool everythingElse = EveryStoreDone(w, m) && HelpersUpgraded(w);
  const Cosmetic& c = w.cosmetics.front();
  if (!everythingElse || w.money < c.price) return std::nullopt;
  const std::string detail = c.button + " " + std::to_string(c.price);
  if (!w.PanelOpen("CUSTOMIZE_CANVAS_Panel")) {
    if (!w.Shows("OpenCustomiseButton") || AnyPanelOpen(w)) return std::nullopt;
    return TapPlan("outfit", detail + " (open the panel)", "OpenCustomiseButton");
  }
  if (c.hat && !w.Shows(c.button)) return TapPlan("outfit", detail + " (hats)", "HatsTab");
  if (!c.hat && !w.Shows(c.button)) return TapPlan("outfit", detail + " (outfits)", "OutfitsTab");
  return TapPlan("outfit", detail, c.button);
}

/// A feature panel left open (after an upgrade, a claim, a purchase, an offer not taken) covers
/// the shop floor.
Proposal ClosePanel(const World& w, Memory& m) {
  // Topmost first (the HUD draws them in this order, reversed): a panel under another cannot be tapped.
  static const std::pair<const char*, const char*> kPanels[] = {
      {"NoAdsPanel", "NoAdsOk"},
      {"WatchAdsPanel", "WatchAdsClose"},
      {"PopUp_CashBriefcaseRV_Panel", "BriefcaseClose"},
      {"PopUp_PlayerSpeedRV_Panel", "PopUp_PlayerSpeedRV_PanelClose"},
      {"CUSTOMIZE_CANVAS_Panel", "CUSTOMIZE_CANVAS_PanelClose"},
      {"DailySpinScreenPanel", "DailySpinScreenPanelClose"},
      {"UpgradeMenuPanel", "UpgradeMenuPanelClose"},
  };
  for (const auto& [panel, close] : kPanels) {
    if (!w.PanelOpen(panel)) continue;
    Plan p = TapPlan("panel", std::string("close ") + panel, close);
    auto given = m.givenUp.find(p.Key());
    if (given != m.givenUp.end() && given->second > w.time) continue;
    return p;
  }
  return std::nullopt;
}

/// A customer waits at a counter nobody serves.
Proposal ServeQueue(const World& w, Memory&) {
  for (const Desk& d : w.desks)
    if (d.serving && !d.staffed) return WalkPlan("serve", d.name, d.stand, Activity::Serving);
  return std::nullopt;
}

/// A pile big enough for a trip of its own, or one that pays for the next purchase.
Proposal CollectBigPile(const World& w, Memory&) {
  int cheapest = std::numeric_limits<int>::max();
  for (const UnlockPoint& p : w.points) cheapest = std::min(cheapest, p.remaining);
  for (const Desk& d : w.desks)
    if (d.pile >= kBigPile || (d.pile > 0 && w.money < cheapest && w.money + 5 * d.pile >= cheapest))
      return WalkPlan("collect", d.name, d.stand, Activity::Serving);
  return std::nullopt;
}

/// A full stack (or one with nothing more to fetch) goes to the emptiest shelf that takes it.
Proposal StockShelf(const World& w, Memory&) {
  if (w.carry.empty() || !CanPlaceAny(w)) return std::nullopt;
  if (int(w.carry.size()) < w.capacity && BestSpawner(w)) return std::nullopt;
  const Shelf* best = nullptr;
  for (const Shelf& s : w.shelves) {
    if (s.Room() <= 0 || !w.Carried(s.food)) continue;
    const float fill = float(s.count) / float(std::max(1, s.capacity));
    if (!best || fill < float(best->count) / float(std::max(1, best->capacity))) best = &s;
  }
  if (!best) return std::nullopt;
  return WalkPlan("stock", best->name, best->stand, Activity::Waiting, 0.5f);
}

/// Fetch the good the shelves want most from a production point or a machine's tray.
Proposal GatherGoods(const World& w, Memory&) {
  const Spawner* s = BestSpawner(w);
  if (!s) return std::nullopt;
  return WalkPlan("gather", s->name + " " + s->food, s->position, Activity::Waiting);
}

/// Anything on a pile, when there is nothing better to do.
Proposal CollectAnyPile(const World& w, Memory&) {
  for (const Desk& d : w.desks)
    if (d.pile > 0) return WalkPlan("collect", d.name, d.stand, Activity::Serving);
  return std::nullopt;
}

/// Wait at the desk of the first section, ready to serve.
Proposal WaitAtDesk(const World& w, Memory&) {
  if (w.desks.empty()) return std::nullopt;
  return WalkPlan("wait", w.desks.front().name, w.desks.front().stand, Activity::Waiting);
}

struct Goal {
  const char* name;
  Proposal (*propose)(const World&, Memory&);
};

const Goal kGoals[] = {
    {"ad", CloseAd},              // a full-screen ad covers everything
    {"restart", RestartJammedStore},
    {"menu", CloseMenu},          // a menu left open (not when the store row taps through it)
    {"trash", TrashWhenStuck},
    {"store", NextStore},
    {"unlock", PayUnlockPoint},
    {"hire", HireHelper},
    {"spin", TakeFreeSpin},       // before the ad rows: a turning wheel keeps its panel open
    {"upgrade", BuyUpgrade},
    {"ad", WatchTestAd},
    {"spin", TakeAdSpin},
    {"outfit", BuyOutfit},        // only once everything else is bought (see its row)
    {"panel", ClosePanel},        // a feature panel nobody above wants open
    {"serve", ServeQueue},
    {"collect", CollectBigPile},
    {"stock", StockShelf},
    {"gather", GatherGoods},
    {"helper-upgrade", UpgradeHelper},
    {"collect", CollectAnyPile},
    {"wait", WaitAtDesk},
};

}  // namespace

const char* ActivityName(Activity a) {
  switch (a) {
    case Activity::Walking: return "walking";
    case Activity::Serving: return "serving";
    case Activity::Paying: return "paying";
    case Activity::Waiting: break;
  }
  return "waiting";
}

bool StoreDone(const World& w) {
  return w.points.empty() && w.hiddenTiles == 0 && std::all_of(w.hiring.begin(), w.hiring.end(), [](const HiringDesk& d) { return d.hired; });
}

bool StoreFinished(const World& w) { return StoreDone(w) && w.capacityUp.Done() && w.speedUp.Done(); }

std::optional<int> CheapestPurchase(const World& w, const Memory& m) {
  std::optional<int> best;
  auto consider = [&](int price) {
    if (price >= 0) best = std::min(best.value_or(price), price);
  };
  for (const UnlockPoint& p : w.points) consider(p.remaining);
  for (const HiringDesk& d : w.hiring)
    if (!d.hired) consider(d.hirePrice);
  for (const UpgradeLine* l : {&w.capacityUp, &w.speedUp})
    if (!l->Done()) consider(l->nextPrice);
  if (StoreFinished(w))
    for (const StoreEntry& s : w.stores)
      if (!s.bought) {
        consider(s.price);  // stores are bought in menu order
        break;
      }
  if (best || !EveryStoreDone(w, m)) return best;
  for (const HiringDesk& d : w.hiring) {
    if (!d.hired) continue;
    if (!d.capacityFull) consider(d.capacityPrice);
    if (!d.speedFull) consider(d.speedPrice);
  }
  if (!best && !w.cosmetics.empty()) consider(w.cosmetics.front().price);
  return best;
}

Plan Decide(const World& w, Memory& memory) {
  for (const Goal& g : kGoals) {
    // The store row opens the menu and taps through it; the menu row closes it otherwise.
    if (g.propose == CloseMenu && !w.settingsOpen) {
      Memory probe = memory;
      if (NextStore(w, probe)) continue;
    }
    Proposal p = g.propose(w, memory);
    if (!p) continue;
    // Two panels open (an offer popped up over another): the top one goes first, whatever the plan.
    if (w.panels.size() > 1 && !p->closeAd && g.propose != CloseAd)
      if (Proposal close = ClosePanel(w, memory)) return *close;
    auto given = memory.givenUp.find(p->Key());
    if (given != memory.givenUp.end() && given->second > w.time) continue;  // try something else a while
    // A feature panel open covers the floor: a walk starts by closing it.
    if (p->walkTo)
      if (Proposal close = ClosePanel(w, memory)) return *close;
    return *p;
  }
  Plan idle;
  idle.goal = "wait";
  idle.detail = "nothing to do";
  return idle;
}

}  // namespace app::autopilot
