// The preferences store: the game's save data as typed key/value pairs (32-bit int, float,
// text), kept in memory and written to disk by the backend.
//
//  - Reads and writes act on memory at once; nothing on the loop waits for a disk.
//  - A get returns the default when the key is absent or holds another type.
//  - A set replaces both value and type; HasKey is true for any type, "" included.
//  - EndFrame (called by the engine loop once per frame) commits what changed this frame in one
//    transaction, so a killed process loses at most the last frame or two. Save commits durably
//    (through a power cut); the game calls it on pause and at exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

/// Type of a stored value; the order matches PrefValue's alternatives.
enum class PrefType : std::uint8_t { Int = 0, Float = 1, String = 2 };

/// A stored value.
using PrefValue = std::variant<int, float, std::string>;

/// One key with its value, for debug dumps.
struct PrefEntry {
  std::string key;  ///< the key
  PrefType type;    ///< its type
  PrefValue value;  ///< its value
};

/// The store's contract; backends decide how changes reach disk. Loop thread only.
class Prefs {
public:
  virtual ~Prefs() = default;
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  /// The stored int, or def if absent or not an int.
  int GetInt(const std::string& key, int def = 0) const;
  /// The stored float, or def if absent or not a float.
  float GetFloat(const std::string& key, float def = 0.0f) const;
  /// The stored text, or def if absent or not text.
  std::string GetString(const std::string& key, std::string def = {}) const;

  /// Stores an int, replacing any value of any type.
  void SetInt(const std::string& key, int value);
  /// Stores a float, replacing any value of any type.
  void SetFloat(const std::string& key, float value);
  /// Stores text, replacing any value of any type.
  void SetString(const std::string& key, std::string value);

  /// True if the key holds a value of any type.
  bool HasKey(const std::string& key) const;
  /// Removes one key (no effect if absent).
  void DeleteKey(const std::string& key);
  /// Removes every key.
  void DeleteAll();

  /// Commits everything now, durably.
  virtual void Save() = 0;
  /// Commits what changed since the last commit, in one transaction; cheap when nothing did.
  virtual void EndFrame() = 0;

  /// Every key with its type and value, sorted by key.
  std::vector<PrefEntry> Entries() const;

protected:
  Prefs() = default;

  /// Told after a key's value or type changed, or it was deleted.
  virtual void OnKeyChanged(const std::string& key) = 0;
  /// Told after DeleteAll.
  virtual void OnAllDeleted() = 0;

  /// Puts a value loaded from disk into memory without reporting a change.
  void LoadValue(std::string key, PrefValue value);
  /// The value in memory, or nullptr.
  const PrefValue* Find(const std::string& key) const;

private:
  void Store(const std::string& key, PrefValue value);

  std::unordered_map<std::string, PrefValue> values;
};

/// Memory only, for tests: nothing is written anywhere.
class MemoryPrefs final : public Prefs {
public:
  MemoryPrefs() = default;
  void Save() override;
  void EndFrame() override;
  /// How many times Save was called (tests check the game saves when it should).
  int SaveCount() const { return saveCount; }

protected:
  void OnKeyChanged(const std::string&) override {}
  void OnAllDeleted() override {}

private:
  int saveCount = 0;
};

/// One SQLite file in WAL mode. Everything is read into memory at open; EndFrame commits with
/// synchronous=NORMAL (survives a killed process), Save with synchronous=FULL (survives a power
/// cut). A commit that fails is logged once and retried with the next commit. WAL checkpoints run
/// on a thread of the store's own; an EndFrame that meets one leaves its changes for the next
/// frame instead of waiting, Save waits. The file is locked while open: a second store (or
/// program) opening it is refused with "database is locked".
class SqlitePrefs final : public Prefs {
public:
  /// Opens or creates the file, creating missing parent folders. On failure returns nullptr
  /// and, if error is given, a message naming the file and the cause.
  static std::unique_ptr<SqlitePrefs> Open(const std::filesystem::path& file,
                                           std::string* error = nullptr);
  /// Commits pending changes durably and closes the file.
  ~SqlitePrefs() override;

  void Save() override;
  void EndFrame() override;

  /// The file this store writes.
  const std::filesystem::path& File() const;
  /// True if changes are waiting for a commit (after EndFrame: it was deferred by a checkpoint).
  bool HasPendingChanges() const;

protected:
  void OnKeyChanged(const std::string& key) override;
  void OnAllDeleted() override;

private:
  struct Impl;
  explicit SqlitePrefs(std::unique_ptr<Impl> impl);
  void Commit(bool durable);

  std::unique_ptr<Impl> impl;
};

} // namespace eng
