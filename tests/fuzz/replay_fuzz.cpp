// A recording of arbitrary bytes played back as --replay plays it: the head's seed read, then every
// line run on a fresh headless game. A broken recording is refused with a message (status 2), a
// played one ends with a digest; nothing may crash (a deeply nested command once overflowed the
// stack). Frames past a few seconds are slow, not interesting: such lines are left out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "autopilot/autopilot.h"
#include "fuzz_support.h"
#include "runtime/game_runtime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::ScratchDir() / "recording.jsonl";
  fuzz::WriteFile(file, fuzz::WithoutSlowLines(std::string(reinterpret_cast<const char*>(data), size)));
  std::string error;
  const std::optional<unsigned> seed = app::RecordedSeed(file.string(), &error);
  if (!seed) {
    if (error.empty()) __builtin_trap();  // refused without a word
    return 0;
  }
  app::Options options;
  options.headless = true;
  options.seed = *seed;
  options.replayFile = file;
  auto runtime = app::GameRuntime::Create(options, &error);
  if (!runtime) __builtin_trap();
  std::ostringstream out;
  const int status = app::RunReplay(*runtime, options, out);
  if (status != 0 && status != 2 && status != 3) __builtin_trap();
  return 0;
}
