// A --script file of arbitrary bytes, run as the window runs it before its first frame, on one
// headless game for the whole session. Bad lines are reported, a line or file past its limit
// stops the script; nothing may crash or throw (invalid UTF-8 in an echoed answer once did).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "window/window_runner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  fuzz::TheRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::ScratchDir() / "script.jsonl";
  fuzz::WriteFile(file, fuzz::WithoutSlowLines(std::string(reinterpret_cast<const char*>(data), size)));
  bool quit = false;
  std::ostringstream err;
  app::RunScript(fuzz::TheRuntime(), file.string(), quit, err);
  return 0;
}
