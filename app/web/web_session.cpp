// The web build's loop and saves. The browser calls the frame once per display refresh. The
// save folder is an IndexedDB-backed file system that the page loaded before main started;
// it is copied back to IndexedDB every few seconds, after each durable save and when the page
// is hidden. That copy is asynchronous and a closing tab does not wait for it, so each commit
// also goes, before the frame ends, into the page's journal in localStorage (written
// synchronously, kept on close), which is replayed into the save at the next start.
#if defined(__EMSCRIPTEN__)
#include "web/web_session.h"

#include <emscripten.h>

#include <engine/engine.h>
#include <engine/json_read.h>
#include <engine/log.h>
#include <engine/prefs.h>

#include <algorithm>
#include <string>

#include "away/AwayIncome.h"
#include "driver/driver.h"
#include "web/safe_insets.h"
#include "web/save_journal.h"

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

// Each commit's keys reach the journal at once; the copy to IndexedDB every few seconds lets the
// page drop the journal entries it covers, so the journal stays small.
constexpr double kSyncEveryMs = 3000;

// One commit into the page's journal (Module.shopgameJournal in index.html).
void JournalCommit(const eng::PrefsCommit& commit) {
  if (commit.clearedAll) EM_ASM({ Module.shopgameJournal.clear(); });
  for (const auto& [key, value] : commit.set) {
    const std::string name = JournalKey(*key), text = JournalText(value);
    EM_ASM({ Module.shopgameJournal.put(UTF8ToString($0), UTF8ToString($1)); }, name.c_str(), text.c_str());
  }
  for (const std::string* key : commit.deleted) {
    const std::string name = JournalKey(*key);
    EM_ASM({ Module.shopgameJournal.put(UTF8ToString($0), "-"); }, name.c_str());
  }
}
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

SafeInsets gInsets;  // from the page, in drawable pixels

// The longest buzz asked of the browser: a stuck value must not keep the phone shaking.
constexpr int kMaxVibrateMs = 1000;

}  // namespace

void ApplyWebSafeArea(eng::Screen& screen, glm::ivec2 size) {
  screen.safeArea = SafeAreaFromInsets(size, gInsets);
}

void WebVibrate(int ms) {
  if (ms <= 0) return;
  EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, std::min(ms, kMaxVibrateMs));
}

void ReplayWebSaveJournal(eng::Prefs& prefs) {
  const int bytes = EM_ASM_INT({
    Module.shopgameJournalText = Module.shopgameJournal.dump();
    return lengthBytesUTF8(Module.shopgameJournalText) + 1;
  });
  std::string text(static_cast<std::size_t>(bytes), '\0');
  EM_ASM({ stringToUTF8(Module.shopgameJournalText, $0, $1); Module.shopgameJournalText = null; },
         text.data(), bytes);
  text.resize(static_cast<std::size_t>(bytes - 1));
  SaveJournal journal;
  std::string why;
  if (!ParseSaveJournal(text, journal, &why)) {
    eng::Log::Warning("the save journal in the browser cannot be read, not replayed: {}", why);
    return;
  }
  const int applied = ReplaySaveJournal(journal, prefs);
  if (applied > 0 || journal.clearedAll)
    eng::Log::Info("save journal: {} change(s) since the last copy replayed", applied);
  // A save that is not a file (it could not be opened) never reaches IndexedDB: the journal
  // then stays whole for a later start.
  if (!prefs.Persistent()) EM_ASM({ Module.shopgameJournal.keep = true; });
}

WebSession::WebSession(GameRuntime& runtime, std::function<bool()> frame)
    : runtime_(runtime), frame_(std::move(frame)) {
  gSession = this;
  if (auto* sqlite = dynamic_cast<eng::SqlitePrefs*>(&runtime_.engine().prefs())) {
    sqlite->SetDurableSaveHook(SyncSaves);
    sqlite->SetCommitHook(JournalCommit);
  }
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

// The page's env(safe-area-inset-*) in drawable pixels, at start and whenever it may change.
EMSCRIPTEN_KEEPALIVE void shopgame_set_safe_insets(float top, float right, float bottom, float left) {
  app::gInsets = {top, right, bottom, left};
}

// The page is shown again: the stores earn for the time it was hidden.
EMSCRIPTEN_KEEPALIVE void shopgame_page_shown() {
  if (!app::gSession) return;
  game::AwayIncome::PageShown(app::gSession->runtimeForHook().engine());
}

}  // extern "C"
#endif
