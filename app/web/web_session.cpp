// The web build's loop and saves. The browser calls the frame once per display refresh. The
// save folder is an IndexedDB-backed file system that the page loaded before main started;
// it is copied back to IndexedDB after each durable save and when the page is hidden (a phone
// browser may drop a hidden page without another event).
#if defined(__EMSCRIPTEN__)
#include "web/web_session.h"

#include <emscripten.h>

#include <engine/engine.h>
#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/prefs.h>

#include <string>

#include "away/AwayIncome.h"
#include "driver/driver.h"

namespace app {
namespace {

WebSession* gSession = nullptr;
std::string gStateText;

// Copies the save folder to IndexedDB; a copy asked for while one runs follows it.
void SyncSaves() {
  EM_ASM({
    if (typeof Module.shopgameSync === 'function') Module.shopgameSync();
  });
}

// Every frame's commit reaches the save file in memory (natively it would survive a killed
// process); a copy to IndexedDB every few seconds gives the page the same: a closed tab loses
// at most those seconds. Durable saves and a hidden page copy at once.
constexpr double kSyncEveryMs = 3000;
double gLastSync = 0;

void RunFrame(void* self) {
  auto* frame = static_cast<std::function<bool()>*>(self);
  const double now = emscripten_get_now();
  if (now - gLastSync >= kSyncEveryMs) {
    gLastSync = now;
    SyncSaves();
  }
  if (!(*frame)()) {
    emscripten_cancel_main_loop();
    eng::Log::Info("the game has ended");
  }
}

}  // namespace

WebSession::WebSession(GameRuntime& runtime, std::function<bool()> frame)
    : runtime_(runtime), frame_(std::move(frame)) {
  gSession = this;
  if (auto* sqlite = dynamic_cast<eng::SqlitePrefs*>(&runtime_.engine().prefs()))
    sqlite->SetDurableSaveHook(SyncSaves);
}

void WebSession::Run() {
  // 0: at the display's rate (requestAnimationFrame); true: never return, the stack stays.
  emscripten_set_main_loop_arg(RunFrame, &frame_, 0, true);
}

}  // namespace app

extern "C" {

// The driver's "state" answer as JSON text, for the page's window.shopgame.state().
EMSCRIPTEN_KEEPALIVE const char* shopgame_state() {
  if (!app::gSession) return "null";
  app::Driver driver(app::gSession->runtimeForHook());
  app::gStateText = eng::DumpJson(driver.State());
  return app::gStateText.c_str();
}

// One driver command (a JSON line) against the running game; its answer as JSON text. For the
// browser test and the console: window.shopgame.command({...}).
EMSCRIPTEN_KEEPALIVE const char* shopgame_command(const char* line) {
  if (!app::gSession) return "null";
  app::Driver driver(app::gSession->runtimeForHook());
  bool quit = false;
  app::gStateText = eng::DumpJson(driver.Handle(line ? line : "", quit));
  return app::gStateText.c_str();
}

// The page is being hidden or left: make the progress durable now and copy it out.
EMSCRIPTEN_KEEPALIVE void shopgame_page_hidden() {
  if (!app::gSession) return;
  game::AwayIncome::PageHidden(app::gSession->runtimeForHook().engine());
  app::gSession->runtimeForHook().engine().prefs().Save();
  app::SyncSaves();
}

// The page is shown again: the stores earn for the time it was hidden.
EMSCRIPTEN_KEEPALIVE void shopgame_page_shown() {
  if (!app::gSession) return;
  game::AwayIncome::PageShown(app::gSession->runtimeForHook().engine());
}

}  // extern "C"
#endif
