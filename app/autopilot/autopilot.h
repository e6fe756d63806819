#pragma once
// The autopilot run (--autopilot), the replay of a recorded run (--replay) and the recording of a
// driver session (--record with --driver).
#include <iosfwd>
#include <optional>
#include <string>

#include "runtime/game_runtime.h"
#include "runtime/options.h"

namespace app {

/// An --until event: "first-sale", "unlock:SRNO", "store:N" (bought), "done:N" (every point of
/// store N paid and its helpers hired), "all" (every store bought and done).
struct UntilEvent {
  std::string kind;
  int number = 0;
};
/// Parses an --until value; nothing for a bad one.
std::optional<UntilEvent> ParseUntil(const std::string& text);

/// --autopilot, --replay, and --driver with --record: starts the runtime (with a recording's seed
/// for a replay) and runs the one asked for. Returns the exit status.
int RunRecordable(Options options);

/// Plays from the runtime's save until the event, the time limit or the end; writes the report
/// and the recording when asked. Prints "digest HEX" at the end. Returns the exit status: 0, or 3
/// when an --until event was not reached in time.
int RunAutopilot(GameRuntime& runtime, const Options& options, std::ostream& out);

/// Plays a recording back and checks the digest of the state at its end. 0 when it matches,
/// 3 when it does not, 2 for a recording that cannot be read.
int RunReplay(GameRuntime& runtime, const Options& options, std::ostream& out);

/// The seed a recording was made with (to start the runtime with), or nothing.
std::optional<unsigned> RecordedSeed(const std::string& file, std::string* error);

/// The driver protocol on stdin/stdout, every command written to the recording when one is asked for.
int RunDriver(GameRuntime& runtime, const Options& options);

}  // namespace app
