// shopgame: the idle shop game. Plays in a window, or headless for scripts and tests.
#include <engine/log.h>
#include <engine/net.h>

#include <csignal>

#include <iostream>

#include "autopilot/autopilot.h"
#include "away/away_rates.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"
#include "runtime/options.h"
#include "window/window_runner.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "web/web_session.h"
#endif

int main(int argc, char** argv) {
  eng::Log::Install();
  // A write past the file size limit (ulimit -f) fails with EFBIG instead of killing the game:
  // the save's failed commit is logged and retried like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  // Once, on this thread, before any worker could start a transfer.
  eng::InitNetwork();
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, &error)) {
    std::cerr << "shopgame: " << error << "\n" << app::UsageText();
#if defined(__EMSCRIPTEN__)
    EM_ASM({ if (Module.shopgameFailed) Module.shopgameFailed(); });  // a bad ?flag= on the page
#endif
    return 2;
  }
  if (options.help) {
    std::cout << app::UsageText();
    return 0;
  }
#if defined(__EMSCRIPTEN__)
  // In the page: the packed data, the save folder the page mounted, the page's size in CSS
  // pixels (the canvas follows the page and its pixel ratio from there).
  if (options.dataDir.empty()) options.dataDir = app::kWebDataDir;
  if (!options.saveDir) options.saveDir = app::kWebSaveDir;
  options.width = EM_ASM_INT({ return window.innerWidth; });
  options.height = EM_ASM_INT({ return window.innerHeight; });
#endif
#if defined(__EMSCRIPTEN__)
  // In the page RunWindow returns only when the game could not start: the page says so.
  if (!options.headless) {
    const int code = app::RunWindow(options);
    EM_ASM({ if (Module.shopgameFailed) Module.shopgameFailed(); });
    return code;
  }
#endif
  if (!options.headless) return app::RunWindow(options);
  if (options.autopilot || options.replayFile || options.recordFile) return app::RunRecordable(options);
  if (options.measureAwayRate || options.measureAwayRates) {
    const std::filesystem::path data = options.dataDir.empty() ? app::DefaultDataDir() : options.dataDir;
    if (options.measureAwayRate) return app::PrintAwayRate(data, *options.measureAwayRate);
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return app::MeasureAwayRates(data, ec ? std::filesystem::path(argv[0]) : self);
  }

  auto runtime = app::GameRuntime::Create(options, &error);
  if (!runtime) {
    std::cerr << "shopgame: " << error << "\n";
    return 1;
  }
  if (options.driver) {
    app::Driver driver(*runtime);
    driver.Run(std::cin, std::cout);
    return 0;
  }
  runtime->Advance(options.seconds.value_or(60.0));
  return 0;
}
