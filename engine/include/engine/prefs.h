// The preferences store: the game's save data as typed key/value pairs (32-bit int, float,
// text), kept in memory and written to disk by the backend.
//
//  - Reads and writes act on memory at once; nothing on the loop waits for a disk.
//  - A get returns the default when the key is absent or holds another type.
//  - A set replaces both value and type; HasKey is true for any type, "" included.
//  - EndFrame (called by the engine loop once per frame) commits what changed this frame in one
//    transaction before it returns, so a killed process loses at most the frame it was in. A slow
//    disk makes that frame slower; it never skips the commit. Save commits durably (through a
//    power cut); the game calls it on pause and at exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

  /// True if commits reach a file (false: this run keeps nothing).
  virtual bool Persistent() const { return false; }
  /// Keys changed since the last commit that worked, sorted; "*" stands for a pending DeleteAll.
  virtual std::vector<std::string> PendingKeys() const { return {}; }
  /// Why saving does not work right now ("" while it does), e.g. "read-only: ...".
  virtual std::string SaveError() const { return {}; }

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

/// Memory only: nothing is written anywhere. For tests, and for runs whose save cannot be
/// written (then it starts from what could be read and says why in SaveError).
class MemoryPrefs final : public Prefs {
public:
  MemoryPrefs() = default;
  /// Starts from `entries`, reporting `saveError` as the reason nothing is saved.
  MemoryPrefs(const std::vector<PrefEntry>& entries, std::string saveError);
  void Save() override;
  void EndFrame() override;
  std::string SaveError() const override { return saveError; }
  /// How many times Save was called (tests check the game saves when it should).
  int SaveCount() const { return saveCount; }

protected:
  void OnKeyChanged(const std::string&) override {}
  void OnAllDeleted() override {}

private:
  int saveCount = 0;
  std::string saveError;
};

/// Why SqlitePrefs::Open gave no store.
enum class PrefsOpenError : std::uint8_t {
  None,       ///< opened
  Locked,     ///< another store (another copy of the game) has the file open
  ReadOnly,   ///< the file exists but cannot be written (permissions, immutable, read-only disk)
  Unwritable, ///< the folder cannot be written (nor created), or a damaged file cannot be moved
  Unavailable, ///< the disk refused a read or a write (full, an I/O error): not damage, kept in place
  Damaged,    ///< (only inside Open: damage found after the check, so the file is moved aside)
};

/// One SQLite file in WAL mode. Everything is read into memory at open; EndFrame commits with
/// synchronous=NORMAL (survives a killed process), Save with synchronous=FULL (survives a power
/// cut). A commit that fails is logged when it fails, shown by SaveError, and retried with the
/// next EndFrame (durably if a Save failed). WAL checkpoints run on a thread of the store's own
/// with a second connection, beside the commits; no commit skips one, and only a disk too slow
/// for them to keep up makes a commit wait. The save is locked while open ("<file>.lock"): a
/// second store opening it is refused with "database is locked".
///
/// At open the file is checked (header, quick_check, schema, every row). A file that is not a
/// database, is damaged or belongs to another program is never written: it is moved aside with
/// its -wal and -shm as "<file>.damaged-<UTC time>" and a fresh save starts. Rows that cannot be
/// read are copied to such a file and then dropped, so their keys read as their defaults. A disk
/// that refuses (full, an I/O error, a permission) proves nothing about the file: it stays where
/// it is and Open fails with the reason (Unavailable, ReadOnly or Unwritable).
/// What one commit that worked wrote: the keys set (with their new value) and deleted, after a
/// wipe of every key if `clearedAll`. For a copy of the save kept elsewhere (the web build keeps
/// one in the browser's synchronous storage so that a closed tab loses nothing).
struct PrefsCommit {
  bool clearedAll = false;
  std::vector<std::pair<const std::string*, const PrefValue*>> set; ///< valid during the call
  std::vector<const std::string*> deleted;                         ///< valid during the call
};

class SqlitePrefs final : public Prefs {
public:
  /// Opens or creates the file, creating missing parent folders. On failure returns nullptr
  /// and, if given, a message naming the file and the cause and the kind of failure.
  static std::unique_ptr<SqlitePrefs> Open(const std::filesystem::path& file,
                                           std::string* error = nullptr,
                                           PrefsOpenError* why = nullptr);
  /// The rows of a save that cannot be opened for writing, read without changing anything;
  /// empty if it cannot be read either.
  static std::vector<PrefEntry> ReadOnlyEntries(const std::filesystem::path& file);
  /// Commits pending changes durably and closes the file.
  ~SqlitePrefs() override;

  void Save() override;
  /// Called after each durable save that reached the file (the web build copies the save
  /// folder to the browser's storage then).
  void SetDurableSaveHook(std::function<void()> hook);
  /// Called after each commit that wrote something, before EndFrame or Save returns.
  void SetCommitHook(std::function<void(const PrefsCommit&)> hook);
  void EndFrame() override;

  /// The file this store writes.
  const std::filesystem::path& File() const;
  /// True if changes are waiting for a commit (after EndFrame: that commit failed).
  bool HasPendingChanges() const;

  bool Persistent() const override { return true; }
  std::vector<std::string> PendingKeys() const override;
  std::string SaveError() const override;

protected:
  void OnKeyChanged(const std::string& key) override;
  void OnAllDeleted() override;

private:
  struct Impl;
  explicit SqlitePrefs(std::unique_ptr<Impl> impl);
  static std::unique_ptr<SqlitePrefs> OpenOnce(const std::filesystem::path& file,
                                               std::string* error, PrefsOpenError* why);
  bool Commit(bool durable);

  std::unique_ptr<Impl> impl;
};

} // namespace eng

namespace eng {

/// The save the game runs on, and what the player should be told about it.
struct OpenedSave {
  std::unique_ptr<Prefs> prefs; ///< never null unless `error` is set
  std::string notice;           ///< one line for the screen, "" when all is well
  std::string error;            ///< set only when the game must not start (the save is in use)
};

/// Opens the save file; a file or folder that cannot be written gives a memory store holding what
/// could be read, with a warning in the log and a notice for the screen, instead of failing.
OpenedSave OpenSave(const std::filesystem::path& file);

} // namespace eng
