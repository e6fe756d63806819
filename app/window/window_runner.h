#pragma once
#include <iosfwd>
#include <string>

#include "runtime/options.h"

namespace app {
class GameRuntime;

/// Plays the game in a desktop window; returns the process exit code.
int RunWindow(const Options& options);
/// Runs the driver commands in a --script file (one JSON line each, blank lines skipped) on
/// `runtime`; refused lines are reported on `err`. False (with a message) when the file cannot be
/// read or a line or the file is past its limit; `quit` is set when a command quit.
bool RunScript(GameRuntime& runtime, const std::string& file, bool& quit, std::ostream& err);
}  // namespace app
