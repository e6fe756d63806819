// The store's in-memory half, shared by every backend, and the memory-only backend.
#include "engine/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace eng {

namespace {

// Same type and same bits: writing it again changes nothing on disk.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a))
  {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, f, sizeof x);
    std::memcpy(&y, &std::get<float>(b), sizeof y);
    return x == y;
  }
  return a == b;
}

} // namespace

int Prefs::GetInt(const std::string& key, int def) const {
  const PrefValue* value = Find(key);
  const int* stored = value ? std::get_if<int>(value) : nullptr;
  return stored ? *stored : def;
}

float Prefs::GetFloat(const std::string& key, float def) const {
  const PrefValue* value = Find(key);
  const float* stored = value ? std::get_if<float>(value) : nullptr;
  return stored ? *stored : def;
}

std::string Prefs::GetString(const std::string& key, std::string def) const {
  const PrefValue* value = Find(key);
  const std::string* stored = value ? std::get_if<std::string>(value) : nullptr;
  return stored ? *stored : def;
}

void Prefs::SetInt(const std::string& key, int value) { Store(key, value); }

void Prefs::SetFloat(const std::string& key, float value) { Store(key, value); }

void Prefs::SetString(const std::string& key, std::string value) { Store(key, std::move(value)); }

void Prefs::Store(const std::string& key, PrefValue value) {
  auto it = values.find(key);
  if (it == values.end()) {
    values.emplace(key, std::move(value));
  } else {
    // The game rewrites the same values every frame; only real changes go to disk.
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  }
  OnKeyChanged(key);
}

bool Prefs::HasKey(const std::string& key) const { return values.count(key) != 0; }

void Prefs::DeleteKey(const std::string& key) {
  if (values.erase(key) != 0) OnKeyChanged(key);
}

void Prefs::DeleteAll() {
  values.clear();
  // Reported even when memory was empty: the file may hold rows that could not be loaded.
  OnAllDeleted();
}

std::vector<PrefEntry> Prefs::Entries() const {
  std::vector<PrefEntry> entries;
  entries.reserve(values.size());
  for (const auto& [key, value] : values)
    entries.push_back(PrefEntry{key, static_cast<PrefType>(value.index()), value});
  std::sort(entries.begin(), entries.end(),
            [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
  return entries;
}

void Prefs::LoadValue(std::string key, PrefValue value) {
  values.insert_or_assign(std::move(key), std::move(value));
}

const PrefValue* Prefs::Find(const std::string& key) const {
  const auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

MemoryPrefs::MemoryPrefs(const std::vector<PrefEntry>& entries, std::string saveError_)
    : saveError(std::move(saveError_)) {
  for (const PrefEntry& e : entries) LoadValue(e.key, e.value);
}

void MemoryPrefs::Save() { ++saveCount; }

void MemoryPrefs::EndFrame() {}

} // namespace eng
