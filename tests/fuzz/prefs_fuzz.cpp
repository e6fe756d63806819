// The saved progress on arbitrary bytes: the bytes become the save file, the SQLite store opens
// it and every stored key is read back in every type. Opening may refuse the file; it must never
// crash, hang or leak.
#include <engine/log.h>
#include <engine/prefs.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dir = fuzz::ScratchDir() / "save";
  std::error_code ec;
  fs::remove_all(dir, ec);  // also whatever an earlier open moved aside or left beside it
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.sqlite3";
  fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));

  auto prefs = eng::SqlitePrefs::Open(file);
  if (!prefs) return 0;
  for (const eng::PrefEntry& e : prefs->Entries()) {
    if (!prefs->HasKey(e.key)) __builtin_trap();  // listed but not there
    (void)prefs->GetInt(e.key, -1);
    (void)prefs->GetFloat(e.key, -1.0f);
    (void)prefs->GetString(e.key, "default");
  }
  return 0;
}
