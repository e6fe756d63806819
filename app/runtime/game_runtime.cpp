#include "runtime/game_runtime.h"

#include <engine/testing/test_ad_network.h>
#include <engine/camera.h>
#include <engine/clock.h>
#include <engine/effects.h>
#include <engine/hud.h>
#include <engine/log.h>
#include <engine/model.h>
#include <engine/navigation.h>
#include <engine/net.h>
#include <engine/prefs.h>
#include <engine/testing/worker_delay.h>
#include <engine/random.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>
#include <engine/tween.h>

#include <cmath>

#include "ads/service/GAdManager.h"
#include "away/AwayIncome.h"
#include "guide/FirstSessionGuide.h"
#include "register.h"

namespace app {

namespace {
// A line across the top of the screen for the first seconds of the run (over the loading screen
// and into the shop), telling the player their progress is not being saved. Shown once, whatever
// scenes load meanwhile.
class SaveNotice : public eng::EngineSystem {
 public:
  explicit SaveNotice(std::string text) : text_(std::move(text)) {}
  void FrameStep(eng::Engine& engine) override {
    const double now = engine.time().unscaledTime;
    if (!shown_) {
      shown_ = true;
      until_ = now + kSeconds;
      eng::GameObject* root = engine.CreateObject("SaveNotice");
      engine.DontDestroyOnLoad(root);
      root->AddComponent<eng::Canvas>()->sortOrder = 1000;
      root->AddComponent<eng::RectTransform>();
      eng::GameObject* band = engine.CreateObject("SaveNoticeText", &root->transform());
      auto* rect = band->AddComponent<eng::RectTransform>();
      rect->anchorMin = {0, 1};
      rect->anchorMax = {1, 1};
      rect->pivot = {0.5f, 1};
      rect->sizeDelta = {0, 90};
      auto* text = band->AddComponent<eng::Text>();
      text->text = text_;
      text->fontSize = 36;
      text->color = {1, 0.85f, 0.3f, 1};
      root_ = root;
    } else if (now >= until_) {
      if (eng::GameObject* root = root_.get()) engine.Destroy(root);
      root_ = {};
    }
  }
  static constexpr double kSeconds = 12;

 private:
  std::string text_;
  bool shown_ = false;
  double until_ = 0;
  eng::Ref<eng::GameObject> root_;
};
}  // namespace

std::filesystem::path DefaultDataDir() {
  // Relative to the program first, so an installed or unpacked copy runs from any prefix or folder:
  // PREFIX/bin/shopgame reads PREFIX/share/shopgame/data; a data folder beside the program also
  // counts. Then the source tree it was built from.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& dir : {exe.parent_path() / ".." / "share" / "shopgame" / "data", exe.parent_path() / "data"}) {
      if (std::filesystem::exists(dir / "build.json", ec)) return dir.lexically_normal();
    }
  }
  return SHOPGAME_DATA_DIR;
}

GameRuntime::~GameRuntime() {
  if (engine_) engine_->prefs().Save();
}

std::unique_ptr<GameRuntime> GameRuntime::Create(const Options& options, std::string* error,
                                                 const std::function<void(eng::Prefs&)>& onSaveOpened) {
  std::unique_ptr<GameRuntime> rt(new GameRuntime());
  // Only a driver asks for the log; a capture nobody reads would be a copy of every line for nothing.
  if (options.driver) rt->log_ = std::make_unique<eng::LogCapture>();
  rt->engine_ = std::make_unique<eng::Engine>();
  eng::Engine& engine = *rt->engine_;

  std::string err;
  std::optional<std::filesystem::path> usedSaveDir;
  if (!options.saveDir && options.headless) {
    // A headless run without --save-dir is a script or a test: it must never touch the player's save.
    engine.SetPrefs(std::make_unique<eng::MemoryPrefs>());
    eng::Log::Info("headless without --save-dir: progress is kept in memory only");
  } else {
    const std::filesystem::path saveDir = options.saveDir.value_or(DefaultSaveDir());
    usedSaveDir = saveDir;
    eng::OpenedSave save = eng::OpenSave(saveDir / "prefs.sqlite3");
    if (!save.prefs) {
      *error = "cannot open the saved progress in " + saveDir.string() + ": " + save.error;
      return nullptr;
    }
    engine.SetPrefs(std::move(save.prefs));
    if (onSaveOpened) onSaveOpened(engine.prefs());
    if (!save.notice.empty()) engine.AddSystem(std::make_shared<SaveNotice>(save.notice));
  }
  // Headless runs are repeatable by default; a window game plays differently each time.
  if (options.seed) eng::Random::InitState(*options.seed);
  else if (options.headless) eng::Random::InitState(1);
  if (options.headless) {
    // Nothing of a headless run may depend on the wall clock or on how fast a worker thread is:
    // its local clock starts at a fixed moment and follows the simulated time.
    engine.SetRepeatable(true);
    // Tests slow the worker threads or the loop down to show that the result does not change.
    if (const char* delay = std::getenv("SHOPGAME_TEST_WORKER_DELAY_MS"); delay && *delay)
      eng::SetWorkerDelayForTests(std::clamp(std::atoi(delay), 0, 1000));
    if (const char* delay = std::getenv("SHOPGAME_TEST_LOOP_DELAY_MS"); delay && *delay)
      eng::SetLoopDelayForTests(std::clamp(std::atoi(delay), 0, 1000));
    engine.SetClock(std::make_unique<eng::SimulatedLocalClock>(eng::HeadlessClockStart(),
                                                               [&engine] { return engine.time().unscaledTime; }));
  }
  engine.screen().SetSize(options.width, options.height);

  const std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  eng::Log::Info("data folder: {}", dataDir.string());
  std::vector<std::string> scenes;
  if (!eng::JsonSceneSource::ReadBuildList(dataDir, scenes, &err)) {
    *error = err;
    return nullptr;
  }
  engine.SetBuildList(scenes);
  engine.services().Get<eng::ModelLibrary>().SetRoot(dataDir);
  auto source = std::make_unique<eng::JsonSceneSource>(dataDir);
  game::AddSceneChecks(*source);
  engine.SetSceneSource(std::move(source));
  eng::RegisterCamera(engine.registry());
  eng::RegisterNavigationComponents(engine.registry());
  game::RegisterGameComponents(engine.registry());
  engine.AddSystem(std::make_shared<eng::HudEventSystem>());
  auto navigation = std::make_shared<eng::NavigationSystem>();
  navigation->storeDir = dataDir / "navmesh";  // the shipped scenes' stored bakes
  engine.AddSystem(navigation);
  engine.AddSystem(std::make_shared<eng::TweenSystem>());
  engine.AddSystem(std::make_shared<eng::Haptics>());
  engine.AddSystem(std::make_shared<game::FirstSessionGuide>());
  // The test network stands in for an ad network; the ad service of this run starts afresh.
  engine.AddSystem(std::make_shared<eng::TestAdNetwork>());
  engine.AddSystem(std::make_shared<eng::HttpClient>(engine.mainThreadShared(), options.headless));
  game::GAdManager::ResetForNewRun(engine);
  game::AwayIncome::ResetForNewRun(engine);
  game::GAdManager::SetDefaultJsonURL(engine, AdIdDocumentUrl(options, usedSaveDir ? &*usedSaveDir : nullptr, dataDir));
  eng::Log::Info("ad id document: {}", game::GAdManager::defaultJsonURL(engine));

  if (!engine.LoadSceneImmediate(scenes.front(), &err)) {
    *error = err;
    return nullptr;
  }
  return rt;
}

void GameRuntime::Advance(double seconds) {
  const long frames = std::lround(seconds / kFrameSeconds);
  for (long i = 0; i < frames; ++i) Frame(kFrameSeconds);
}

}  // namespace app
