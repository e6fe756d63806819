#pragma once
#include "runtime/options.h"

namespace app {
/// Plays the game in a desktop window; returns the process exit code.
int RunWindow(const Options& options);
}  // namespace app
