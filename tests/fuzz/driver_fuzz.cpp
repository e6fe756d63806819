// The driver on arbitrary input: each line of the input is a command, answered as the program
// answers standard input. Every line must get one JSON object with "ok", and nothing may crash.
// One game runs for the whole session, so commands also meet the state earlier ones left.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "driver/driver.h"
#include "runtime/game_runtime.h"

namespace {

struct Session {
  std::unique_ptr<app::GameRuntime> runtime;
  std::unique_ptr<app::Driver> driver;
};

Session& TheSession() {
  static Session session = [] {
    Session s;
    app::Options options;
    options.headless = true;
    options.driver = true;
    options.saveDir = fuzz::ScratchDir() / "save";
    std::string error;
    s.runtime = app::GameRuntime::Create(options, &error);
    if (!s.runtime) {
      eng::Log::SetConsoleEnabled(true);
      eng::Log::Error("fuzz set-up: " + error);
      std::abort();
    }
    s.driver = std::make_unique<app::Driver>(*s.runtime);
    return s;
  }();
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  TheSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Session& s = TheSession();
  std::istringstream all(std::string(reinterpret_cast<const char*>(data), size));
  std::string in, line;
  int commands = 0;
  while (std::getline(all, line)) {
    if (fuzz::TooSlow(line)) continue;
    ++commands;  // a blank line is answered too
    in += line + '\n';
  }
  std::istringstream input(in);
  std::ostringstream output;
  s.driver->Run(input, output);

  // One answer per line (fewer only when a quit ended the run), each an object with "ok".
  std::istringstream answers(output.str());
  int count = 0;
  while (std::getline(answers, line)) {
    ++count;
    const auto answer = nlohmann::json::parse(line);  // throws, and so fails, on a broken answer
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) __builtin_trap();
  }
  if (count > commands || (count < commands && in.find("quit") == std::string::npos)) __builtin_trap();
  return 0;
}
