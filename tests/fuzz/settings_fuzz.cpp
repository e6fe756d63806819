// settings.txt of arbitrary bytes in the save folder: the ad id document's address read from it.
// Whatever the file holds, reading it ends, takes no NUL into the address and never crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = fuzz::ScratchDir() / "save";
  std::filesystem::create_directories(dir);
  fuzz::WriteFile(dir / "settings.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  const app::Options options;
  const std::string url = app::AdIdDocumentUrl(options, &dir, "/nonexistent-data");
  if (url.empty() || url.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
