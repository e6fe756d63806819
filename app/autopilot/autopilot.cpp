#include "autopilot/autopilot.h"

#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/outside_file.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "autopilot/hands.h"
#include "autopilot/input_log.h"
#include "autopilot/policy.h"
#include "autopilot/report.h"
#include "autopilot/world.h"
#include "core/GameManager.h"
#include "driver/driver.h"

namespace app {

using nlohmann::json;
using namespace autopilot;

namespace {
// Ten decisions a simulated second while standing, two while walking to a goal (the walk itself is
// steered every frame), and one at once when a walk ends. Reading the world is most of the cost.
constexpr int kDecisionFrames = 12;
constexpr int kWalkingDecisionFrames = 30;
constexpr double kUntilLimitSeconds = 6 * 3600;  // --until without --seconds gives up after this
constexpr int kStuckFrames = 90;              // a walk without progress this long is given up
constexpr double kLongestWalk = 20;           // a walk across any store, or an errand, takes a few seconds
constexpr int kFailedTaps = 10;               // taps in a row that found their button covered or disabled
constexpr double kGiveUpSeconds = 60;         // how long a given-up plan is left alone
constexpr long kMaxReplayFrames = 60L * 3600 * 60;  // sixty simulated hours: a recording longer than that is refused
constexpr double kMaxPointer = 1e6;           // pointer pixels, as the driver takes them

/// The seed the runtime was started with (as GameRuntime::Create picks it).
unsigned SeedOf(const Options& o) { return o.seed.value_or(1); }

bool OpenRecording(InputLog& log, const Options& o, const char* mode) {
  if (!o.recordFile) return true;
  std::string error;
  if (log.Open(*o.recordFile, SeedOf(o), mode, &error)) return true;
  std::cerr << "shopgame: " << error << "\n";
  return false;
}

/// One thing that happened, and what it cost when it was a purchase (-1 otherwise).
struct Happened {
  std::string event;
  int price = -1;
};

/// Watches the world between decisions and names what happened: the events of the report and of --until.
class EventWatch {
 public:
  std::vector<Happened> Update(const World& w, const Memory& memory) {
    std::vector<Happened> out;
    auto add = [&](std::string event, int price = -1) { out.push_back({std::move(event), price}); };
    if (!w.InStore()) return out;
    int pile = 0;
    for (const Desk& d : w.desks) pile += d.pile;
    if (!firstSale_ && (pile > 0 || (started_ && w.money > lastMoney_ && w.scene == lastScene_))) {
      firstSale_ = true;
      add("first-sale");
    }
    std::map<int, int> now;  // tile -> full price
    for (const UnlockPoint& p : w.points) now[p.srNo] = p.price;
    if (w.scene == lastScene_)
      for (const auto& [sr, price] : points_)
        if (!now.count(sr)) add("unlock:" + std::to_string(sr), price);
    for (const HiringDesk& d : w.hiring) {
      if (d.hired && !hired_.count(d.srNo)) {
        hired_.insert(d.srNo);
        if (started_) add("hire:" + std::to_string(d.srNo), hirePrices_.count(d.srNo) ? hirePrices_[d.srNo] : d.hirePrice);
      }
      if (!d.hired) hirePrices_[d.srNo] = d.hirePrice;
    }
    for (const StoreEntry& s : w.stores) {
      const int n = StoreNumber(s.scene);
      if (s.bought && !bought_.count(n)) {
        bought_.insert(n);
        if (started_) add("store:" + std::to_string(n), s.price);
      }
    }
    const int store = StoreNumber(w.scene);
    if (StoreDone(w) && !done_.count(store)) {
      done_.insert(store);
      add("done:" + std::to_string(store));
    }
    // Upgrades (a level more in the running store: free when a rewarded ad for it paid just now),
    // rewarded ads paid, full-screen ads shown, spins claimed, looks bought.
    const bool adPaid = started_ && w.rewardsPaid > lastRewards_;
    if (started_ && w.scene == lastScene_) {
      if (w.capacityUp.level > lastCapacity_)
        add("capacity:" + std::to_string(w.capacityUp.level), adPaid && memory.lastAd == "capacity" ? 0 : capacityPrice_);
      if (w.speedUp.level > lastSpeed_)
        add("speed:" + std::to_string(w.speedUp.level), adPaid && memory.lastAd == "speed" ? 0 : speedPrice_);
    }
    if (adPaid) add("ad:" + (memory.lastAd.empty() ? std::string("reward") : memory.lastAd));
    // The network's counts start at zero with the run: the app-open ad behind the loading screen counts.
    for (int i = lastInterstitials_; i < w.interstitialsShown; ++i) add("interstitial");
    for (int i = lastAppOpens_; i < w.appOpensShown; ++i) add("app-open");
    if (started_ && w.spinClaimed != lastClaim_) add("spin");
    if (started_ && w.outfitsOwned > lastOutfits_) add("outfit:" + std::to_string(w.outfitsOwned));
    if (started_ && w.hatsOwned > lastHats_) add("hat:" + std::to_string(w.hatsOwned));
    if (w.capacityUp.Done() && w.speedUp.Done() && !upgraded_.count(store)) {
      upgraded_.insert(store);
      add("upgrades:" + std::to_string(store));
    }
    if (!looks_ && w.cosmetics.empty() && w.outfitsOwned > 0) {
      looks_ = true;
      add("looks");
    }
    lastCapacity_ = w.capacityUp.level;
    lastSpeed_ = w.speedUp.level;
    capacityPrice_ = w.capacityUp.nextPrice;
    speedPrice_ = w.speedUp.nextPrice;
    lastRewards_ = w.rewardsPaid;
    lastInterstitials_ = w.interstitialsShown;
    lastAppOpens_ = w.appOpensShown;
    lastOutfits_ = w.outfitsOwned;
    lastHats_ = w.hatsOwned;
    lastClaim_ = w.spinClaimed;
    if (!all_ && done_.size() == 3 && upgraded_.size() == 3 && looks_) {
      all_ = true;
      add("all");
    }
    points_ = std::move(now);
    lastScene_ = w.scene;
    lastMoney_ = w.money;
    started_ = true;
    return out;
  }

 private:
  bool started_ = false, firstSale_ = false, all_ = false, looks_ = false;
  std::map<int, int> points_, hirePrices_;
  std::set<int> hired_, bought_, done_, upgraded_;
  std::string lastClaim_;
  int lastCapacity_ = 0, lastSpeed_ = 0, lastRewards_ = 0, lastOutfits_ = 0, lastHats_ = 0;
  int lastInterstitials_ = 0, lastAppOpens_ = 0;
  int capacityPrice_ = -1, speedPrice_ = -1;
  std::string lastScene_;
  int lastMoney_ = 0;
};

// Kinds without a number match on the word alone. Others are joined the way Update writes them, so
// unlock with 7 matches unlock:7 and not unlock:70.
bool Matches(const std::string& event, const UntilEvent& until) {
  if (until.kind == "first-sale" || until.kind == "all" || until.kind == "looks") return event == until.kind;
  return event == until.kind + ":" + std::to_string(until.number);
}

/// The balance, from a ledger kept between frames (finding by type walks every object).
int MoneyOf(eng::Engine& engine, eng::Ref<game::GameManager>& ledger) {
  if (!ledger.get())
    if (auto* found = engine.FindObjectOfType<game::GameManager>()) ledger = eng::Ref<game::GameManager>(found);
  const game::GameManager* l = ledger.get();
  return l ? l->collectedMoney : -1;
}
}  // namespace

std::optional<UntilEvent> ParseUntil(const std::string& text) {
  if (text == "first-sale" || text == "all" || text == "looks") return UntilEvent{text, 0};
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string kind = text.substr(0, colon), number = text.substr(colon + 1);
  // Only these four numbered kinds can be waited for; hire, ad, spin and the rest are reported but
  // rejected here.
  if (kind != "unlock" && kind != "store" && kind != "done" && kind != "upgrades") return std::nullopt;
  // Six digits at most keep std::stoi within int, and the digit check refuses signs and spaces, so
  // unlock:12 passes and unlock:-1 does not.
  if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return UntilEvent{kind, std::stoi(number)};
}

int RunAutopilot(GameRuntime& rt, const Options& o, std::ostream& out) {
  eng::Engine& engine = rt.engine();
  Driver driver(rt);
  InputLog log;
  if (!OpenRecording(log, o, "autopilot")) return 2;
  Hands hands(log);
  Memory memory;
  memory.noRewardedAds = o.noAds;
  EventWatch watch;
  Report report;
  std::optional<UntilEvent> until;
  if (o.until) until = ParseUntil(*o.until);
  const double limit = o.seconds.value_or(until ? kUntilLimitSeconds : 60.0);
  const long lastFrame = std::lround(limit / GameRuntime::kFrameSeconds);

  std::string lastKey, stopReason = "time limit";
  bool reached = !until;
  Plan plan;
  eng::Ref<game::GameManager> ledger;
  long lastDecision = -kWalkingDecisionFrames;
  double planSince = 0;
  int failedTaps = 0;
  for (long frame = 0; frame < lastFrame; ++frame) {
    const long due = lastDecision + (hands.Walking() ? kWalkingDecisionFrames : kDecisionFrames);
    if (hands.TakeArrival() || frame >= due) {
      lastDecision = frame;
      const World w = ReadWorld(engine, driver.State());
      for (const Happened& e : watch.Update(w, memory)) {
        eng::Log::Info("autopilot: t={:.1f} event {} (money {})", w.time, e.event, w.money);
        report.Event(w.time, StoreNumber(w.scene), e.event, w.money, e.price);
        if (until && Matches(e.event, *until)) reached = true;
      }
      if (w.InStore()) report.Buyable(w.time, StoreNumber(w.scene), w.money, CheapestPurchase(w, memory));
      if (reached && until) {
        stopReason = "reached " + *o.until;
        break;
      }
      if (w.InStore() && !hands.Tapping()) {
        plan = Decide(w, memory);
        std::vector<glm::vec3> tiles;
        for (const UnlockPoint& p : w.points)
          if (plan.goal != "unlock" || p.name != plan.detail) tiles.push_back(p.position);
        for (const HiringDesk& d : w.hiring)
          if (plan.goal != "hire" && plan.goal != "helper-upgrade") tiles.push_back(d.position);
        // Walking through the bin empties the stack: only a player who means to throw it away goes in.
        if (plan.goal != "trash")
          for (glm::vec3 bin : w.trashBins) tiles.push_back(bin);
        hands.Avoid(std::move(tiles));
        static const std::set<std::string> kQuickGoals = {"gather", "stock", "trash", "unlock", "hire", "collect"};
        if (plan.Key() == lastKey && w.time - planSince > kLongestWalk &&
            (hands.Walking() || kQuickGoals.count(plan.goal))) {
          // A walk that never arrives (caught on a corner, a goal off the floor), or an errand that
          // does not get done (an item that came while the stack was full is taken only by walking
          // into it again): leave it a while.
          eng::Log::Info("autopilot: t={:.1f} gives up {} {} for {:.0f} s", w.time, plan.goal, plan.detail, kGiveUpSeconds);
          memory.givenUp[plan.Key()] = w.time + kGiveUpSeconds;
          hands.Stand();
          plan = Decide(w, memory);
        }
        if (plan.Key() != lastKey) {
          planSince = w.time;
          eng::Log::Info("autopilot: t={:.1f} {} {}{}{} (money {})", w.time, plan.goal, plan.detail,
                         plan.note.empty() ? "" : ", ", plan.note, w.money);
          lastKey = plan.Key();
        }
        if (plan.closeAd) {
          // The close button of the ad's overlay (drawn only in the window): the driver's close.
          hands.Stand();
          const json close = {{"cmd", "ads"}, {"action", "close"}};
          log.Command(engine, close);
          bool quit = false;
          driver.Handle(close.dump(), quit);
        } else if (!plan.tap.empty()) {
          if (!hands.Tap(engine, plan.tap)) {
            eng::Log::Info("autopilot: cannot tap {} now", plan.tap);
            // A button that stays covered or disabled: try something else a while.
            if (++failedTaps >= kFailedTaps) {
              eng::Log::Info("autopilot: t={:.1f} gives up {} {} for {:.0f} s", w.time, plan.goal, plan.detail, kGiveUpSeconds);
              memory.givenUp[plan.Key()] = w.time + kGiveUpSeconds;
              failedTaps = 0;
            }
          } else if (failedTaps = 0; plan.tap == "ReloadButton") {
            report.Event(w.time, StoreNumber(w.scene), "restart", w.money);
          }
        } else if (plan.walkTo) {
          hands.WalkTo(*plan.walkTo, plan.radius);
          if (hands.StuckFrames() > kStuckFrames) {
            // Blocked (a customer in a doorway, a corner of the floor): let go and plan again.
            eng::Log::Info("autopilot: t={:.1f} stuck on the way to {}", w.time, plan.detail);
            hands.Stand();
          }
        } else {
          hands.Stand();
        }
      }
    }
    hands.BeforeFrame(engine);
    rt.Frame(GameRuntime::kFrameSeconds);
    const Activity a = hands.Walking() ? Activity::Walking : plan.there;
    const int money = MoneyOf(engine, ledger);
    if (money >= 0) report.Frame(engine.time().time, StoreNumber(engine.ActiveSceneName()), money, int(a));
  }

  report.Finish(engine.time().time);
  const std::string digest = DigestOf(driver.State());
  log.Finish(engine, digest);
  eng::Log::Info("autopilot: stopped at t={:.1f} ({})", engine.time().time, stopReason);
  out << "autopilot: " << stopReason << " at t=" << engine.time().time << "\n";
  for (const Report::Row& r : report.Events()) out << "event " << r.time << " " << r.store << " " << r.event << "\n";
  out << "digest " << digest << "\n";
  if (o.reportDir) {
    std::string error;
    if (!report.Write(*o.reportDir, &error)) {
      std::cerr << "shopgame: " << error << "\n";
      return 2;
    }
    if (!MakeHtmlReport(*o.reportDir, &error))
      eng::Log::Warning("report: {}; the CSV files are in {}", error, o.reportDir->string());
  }
  return reached ? 0 : 3;
}

// A recording is read line by line, each line at most 1 MiB and the file at most 256 MiB.
constexpr std::size_t kMaxRecordingBytes = 256u * 1024 * 1024;

std::optional<unsigned> RecordedSeed(const std::string& file, std::string* error) {
  eng::OutsideLines lines(eng::kMaxOutsideLineBytes, kMaxRecordingBytes);
  std::string line, why;
  if (!lines.Open(file, &why)) return *error = "cannot read the recording: " + why, std::nullopt;
  const auto got = lines.Next(line, &why);
  if (got == eng::OutsideLines::Result::Error) return *error = "cannot read the recording: " + why, std::nullopt;
  json head;
  if (got != eng::OutsideLines::Result::Line || !eng::ParseJson(line, head, &why) || !head.is_object() ||
      !head.contains("replay") || !head["seed"].is_number_unsigned())
    return *error = file + " is not a recording (its first line names no seed)", std::nullopt;
  const std::uint64_t seed = head["seed"].get<std::uint64_t>();
  if (seed > UINT32_MAX) return *error = file + ": the seed " + std::to_string(seed) + " is not a 32-bit number", std::nullopt;
  return unsigned(seed);
}

int RunReplay(GameRuntime& rt, const Options& o, std::ostream& out) {
  eng::Engine& engine = rt.engine();
  Driver driver(rt);
  eng::OutsideLines in(eng::kMaxOutsideLineBytes, kMaxRecordingBytes);
  std::string line, recorded, why;
  if (!in.Open(*o.replayFile, &why) || in.Next(line, &why) != eng::OutsideLines::Result::Line) {
    std::cerr << "shopgame: cannot read the recording: " << why << "\n";  // the head, read by RecordedSeed
    return 2;
  }
  long end = -1;
  auto runTo = [&](long frame) {
    while (long(engine.time().frameCount) < frame) rt.Frame(GameRuntime::kFrameSeconds);
  };
  for (;;) {
    const auto got = in.Next(line, &why);
    if (got == eng::OutsideLines::Result::End) break;
    if (got == eng::OutsideLines::Result::Error) {
      std::cerr << "shopgame: " << why << "\n";
      return 2;
    }
    auto bad = [&](const std::string& what) {
      std::cerr << "shopgame: " << o.replayFile->string() << " line " << in.LineNumber() << ": " << what << "\n";
      return 2;
    };
    // Through the bounded reader: nesting past its limit is refused before anything recurses.
    json e;
    if (!eng::ParseJson(line, e, &why)) return bad(why);
    if (!e.is_object()) return bad("not a JSON object");
    if (e.contains("end")) {
      if (!e["end"].is_number_integer() || !e["digest"].is_string()) return bad("the end line needs a frame and a digest");
      end = e["end"].get<long>();
      if (end < 0 || end > kMaxReplayFrames) return bad("the end frame is out of range (at most sixty simulated hours)");
      recorded = e["digest"].get<std::string>();
      break;
    }
    if (!e.contains("f") || !e["f"].is_number_integer()) return bad("no frame");
    const long f = e["f"].get<long>();
    if (f > kMaxReplayFrames) return bad("frame out of range (at most sixty simulated hours)");
    if (f < long(engine.time().frameCount)) return bad("frames go backwards");
    runTo(f);
    if (e.contains("pointer")) {
      if (!e["x"].is_number() || !e["y"].is_number() || !e["pointer"].is_string()) return bad("a pointer needs x and y");
      if (std::fabs(e["x"].get<double>()) > kMaxPointer || std::fabs(e["y"].get<double>()) > kMaxPointer)
        return bad("pointer position out of range");
      const glm::vec2 p(e["x"].get<float>(), e["y"].get<float>());
      const std::string action = e["pointer"].get<std::string>();
      if (action == "down") engine.input().PointerDown(p);
      else if (action == "move") engine.input().PointerMove(p);
      else if (action == "up") engine.input().PointerUp(p);
      else return bad("unknown pointer action");
    } else if (e.contains("key")) {
      const std::string key = e["key"].is_string() ? e["key"].get<std::string>() : "";
      const char pressed = DriverKey(key == " " ? "space" : key);
      if (!pressed) return bad("a key is P, R, M or a space");
      engine.input().PressKey(pressed);
    } else if (e.contains("cmd")) {
      bool quit = false;
      driver.Handle(eng::DumpJson(e["cmd"]), quit);
    } else {
      return bad("neither pointer, key nor cmd");
    }
  }
  if (end < 0) {
    std::cerr << "shopgame: " << o.replayFile->string() << " has no end line (the recorded run did not finish)\n";
    return 2;
  }
  runTo(end);
  const std::string digest = DigestOf(driver.State());
  out << "digest " << digest << "\n";
  if (digest != recorded) {
    std::cerr << "shopgame: replay ended with digest " << digest << ", the recording with " << recorded << "\n";
    return 3;
  }
  eng::Log::Info("replay: the state matches the recording ({})", digest);
  return 0;
}

namespace {
/// The save files a replay starts from, copied into a new folder of the replay's own: whatever the
/// recording does (a wipe with P, a store bought), the folder given with --save-dir stays as it was.
bool CopySaveForReplay(const std::filesystem::path& from, std::filesystem::path& copy, std::string* error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "shopgame-replay-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return *error = "cannot make a folder for the replay's save", false;
  copy = pattern;
  for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-wal", "settings.txt"}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(from / name, ec))) continue;
    std::filesystem::copy_file(from / name, copy / name, ec);
    if (ec) return *error = "cannot copy " + (from / name).string() + " for the replay: " + ec.message(), false;
  }
  return true;
}
}  // namespace

int RunRecordable(Options options) {
  std::optional<std::filesystem::path> replaySave;
  struct RemoveReplaySave {
    std::optional<std::filesystem::path>& dir;
    ~RemoveReplaySave() {
      std::error_code ec;
      if (dir) std::filesystem::remove_all(*dir, ec);
    }
  } removeReplaySave{replaySave};
  if (options.replayFile) {
    std::string error;
    const std::optional<unsigned> seed = RecordedSeed(options.replayFile->string(), &error);
    if (!seed) {
      std::cerr << "shopgame: " << error << "\n";
      return 2;
    }
    options.seed = *seed;
    if (options.saveDir) {
      std::filesystem::path copy;
      const bool copied = CopySaveForReplay(*options.saveDir, copy, &error);
      if (!copy.empty()) replaySave = copy;
      if (!copied) {
        std::cerr << "shopgame: " << error << "\n";
        return 2;
      }
      options.saveDir = copy;
    }
  }
  std::string error;
  auto runtime = GameRuntime::Create(options, &error);
  if (!runtime) {
    std::cerr << "shopgame: " << error << "\n";
    return 1;
  }
  if (options.replayFile) return RunReplay(*runtime, options, std::cout);
  if (options.autopilot) return RunAutopilot(*runtime, options, std::cout);
  return RunDriver(*runtime, options);
}

int RunDriver(GameRuntime& rt, const Options& o) {
  Driver driver(rt);
  InputLog log;
  if (!OpenRecording(log, o, "driver")) return 2;
  eng::Engine& engine = rt.engine();
  // Registered before Run so the first command is logged too. The lambda refers to log and engine,
  // which outlive the run.
  if (log.Recording()) driver.OnCommand([&](const json& cmd) { log.Command(engine, cmd); });
  driver.Run(std::cin, std::cout);
  if (log.Recording()) log.Finish(engine, DigestOf(driver.State()));
  return 0;
}

}  // namespace app
