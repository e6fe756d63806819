/*
 * Prints a message pointing to --headless and returns 1.
 */
#include "runtime/window_runner.h"

#include <iostream>

namespace app {

int RunWindow(const Options&) {
  std::cerr << "shopgame: the window is not built yet; run with --headless (see --help).\n";
  return 1;
}

}  // namespace app
