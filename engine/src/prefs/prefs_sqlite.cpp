// SQLite backend of the preferences store.
//
// Schema: prefs(key TEXT PRIMARY KEY, type INTEGER, value) with ints as INTEGER, floats as REAL
// and text as TEXT; prefs_meta holds a save counter. The file is read once at open and never
// again: memory is the truth, the file follows it.
//
// Each commit writes only the keys in `dirty` (set or deleted since the last commit, upserted if
// present in memory, deleted if not), after wiping the table if DeleteAll was called. Commits
// with synchronous=NORMAL append to the WAL without fsync: once written there they survive a
// killed process. Save bumps the save counter inside a synchronous=FULL commit: that always
// writes a WAL frame, so the fsync that makes it durable also covers every earlier unsynced
// commit (fsync flushes the whole file).
//
// Every EndFrame commits before it returns; nothing defers it. WAL checkpoints (copying the WAL
// back into the database, two fsyncs that can take milliseconds, or far longer on a slow disk)
// run on a thread of the store's own with a second connection, so they never take the commit's
// connection: a passive checkpoint and a commit run side by side. Only when the WAL reaches
// kBlockingCheckpointPages (a disk too slow for the checkpoints to catch up) does a checkpoint
// hold the next commit back until it is done: the game slows, the commit still happens.
// One game per save is kept by an flock on "<file>.lock".
//
// Opening checks the file before anything writes to it: the header, PRAGMA quick_check and the
// schema on a read-only connection. A damaged or foreign file (and a WAL that is not a WAL) is
// renamed aside and a fresh save starts; rows that cannot be read are copied aside with
// VACUUM INTO and dropped. Only SQLite's "corrupt" or "not a database" (or a header that is not
// ours) proves damage: a full disk, an I/O error, a lock or a permission leaves the file in place.
#include "engine/log.h"
#include "engine/prefs.h"
#include "prefs/save_file.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {

using namespace save_file;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS prefs_meta("
    "name TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

// Rows per multi-row upsert: one statement step costs about as much as the rows it writes, so a
// frame that changes many keys runs a few steps instead of one per key (60 keys: 3 + 3 steps).
constexpr std::size_t kBatchRows = 16;
constexpr std::size_t kSmallBatchRows = 4;

// WAL pages after which the checkpoint thread is woken (SQLite's own default interval).
constexpr int kCheckpointPages = 1000;
// WAL pages after which a checkpoint waits for the commit in progress and holds the next one back
// until it has copied everything, so the WAL starts again from its beginning. Only a disk too slow
// for the passive checkpoints to ever catch up with a commit every frame gets here.
constexpr int kBlockingCheckpointPages = 2000;
// WAL pages at which the loop waits, before its next commit, for that blocking checkpoint: a loop
// committing back to back (or a checkpoint thread the scheduler starves) would otherwise win every
// race for the write lock, and the WAL would keep growing.
constexpr int kLoopWaitPages = 2600;
// The longest such a wait may take; after it the commit goes ahead anyway.
constexpr int kLoopWaitMs = 2000;
// How long a commit waits for such a checkpoint before it fails (and is retried next frame).
constexpr int kBusyTimeoutMs = 30000;

std::string UpsertSql(std::size_t rows) {
  std::string sql = "INSERT INTO prefs(key, type, value) VALUES ";
  for (std::size_t i = 0; i < rows; ++i) sql += i == 0 ? "(?,?,?)" : ",(?,?,?)";
  sql += " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
  return sql;
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  // Static: the strings outlive the step that reads them.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds one (key, type, value) row starting at parameter `first`.
void BindRow(sqlite3_stmt* stmt, int first, const std::string& key, const PrefValue& value) {
  BindText(stmt, first, key);
  sqlite3_bind_int(stmt, first + 1, static_cast<int>(value.index()));
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(stmt, first + 2, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(stmt, first + 2, static_cast<double>(*f));
  } else {
    BindText(stmt, first + 2, std::get<std::string>(value));
  }
}

// Reads one row's value, or explains why it cannot be read.
bool ReadValue(sqlite3_stmt* row, PrefValue& out, std::string& why) {
  if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
    why = "type is not a number";
    return false;
  }
  const sqlite3_int64 type = sqlite3_column_int64(row, 1);
  const int storage = sqlite3_column_type(row, 2);
  switch (type) {
  case static_cast<int>(PrefType::Int): {
    if (storage != SQLITE_INTEGER) break;
    const sqlite3_int64 v = sqlite3_column_int64(row, 2);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      why = "int value out of 32-bit range";
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  case static_cast<int>(PrefType::Float): {
    // SQLite turns a NaN into NULL on the way in; read it back as NaN.
    if (storage == SQLITE_NULL) {
      out = std::numeric_limits<float>::quiet_NaN();
      return true;
    }
    if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) break;
    const double v = sqlite3_column_double(row, 2);
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
      why = "float value out of range";
      return false;
    }
    out = static_cast<float>(v);
    return true;
  }
  case static_cast<int>(PrefType::String): {
    if (storage != SQLITE_TEXT) break;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
    out = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 2)));
    return true;
  }
  default:
    why = "unknown type " + std::to_string(type);
    return false;
  }
  why = "value does not match its type";
  return false;
}

} // namespace

struct SqlitePrefs::Impl {
  std::filesystem::path file;
  sqlite3* db = nullptr;
  Statement begin, commit, rollback, upsert, upsertSmall, upsertBatch, remove, removeAll,
      bumpSaves, syncFull, syncNormal;
  std::unordered_set<std::string> dirty; ///< keys whose row must follow memory at next commit
  bool clearAll = false;                 ///< DeleteAll since the last commit
  bool unsynced = false;                 ///< committed without fsync since the last Save
  bool durableOwed = false;              ///< a Save failed: the next commit that works is durable
  std::string lastError;                 ///< why the last commit failed, "" if it worked
  int lockFd = -1;                       ///< flock on "<file>.lock": one game per save
  sqlite3* checkpointDb = nullptr;       ///< the checkpoint thread's own connection
  std::vector<std::pair<const std::string*, const PrefValue*>> rows; ///< reused by each commit
  /// Nodes of committed dirty keys, reused so the same keys each frame allocate nothing.
  std::vector<std::unordered_set<std::string>::node_type> spareNodes;

  void MarkDirty(const std::string& key) {
    if (dirty.count(key) != 0) return;
    if (spareNodes.empty()) {
      dirty.insert(key);
      return;
    }
    auto node = std::move(spareNodes.back());
    spareNodes.pop_back();
    node.value() = key; // reuses the node's string buffer
    dirty.insert(std::move(node));
  }
  void ClearDirty() {
    while (!dirty.empty()) spareNodes.push_back(dirty.extract(dirty.begin()));
  }

  std::mutex signalMutex;           ///< guards the flags below
  std::condition_variable signal;   ///< wakes the checkpoint thread
  std::condition_variable checkpointed; ///< a checkpoint pass has ended
  bool checkpointWanted = false;    ///< the WAL has grown past kCheckpointPages
  int walPages = 0;                 ///< its size then
  bool stopping = false;            ///< the store is closing
  std::thread checkpointer;         ///< runs CheckpointLoop on checkpointDb
  std::function<void()> onDurableSave; ///< called after each durable commit that worked
  std::function<void(const PrefsCommit&)> onCommit; ///< called after each commit that wrote rows
  PrefsCommit committed;               ///< what the commit in progress wrote, for onCommit

  void WaitForBlockingCheckpoint() {
    std::unique_lock lock(signalMutex);
    if (!checkpointer.joinable() || walPages < kLoopWaitPages) return;
    checkpointed.wait_for(lock, std::chrono::milliseconds(kLoopWaitMs),
                          [this] { return walPages < kLoopWaitPages || stopping; });
  }
  void StartCheckpointer() {
    sqlite3_wal_hook(db, &Impl::OnWalCommit, this); // replaces SQLite's automatic checkpoint
#if !defined(__EMSCRIPTEN__)
    checkpointer = std::thread([this] { CheckpointLoop(); });
#endif
  }
  // Without threads (the web build) the loop checkpoints itself, right after the commit that
  // grew the WAL past kCheckpointPages: between two commits, as the thread would.
  void CheckpointOnLoop() {
#if defined(__EMSCRIPTEN__)
    if (!checkpointWanted) return;
    checkpointWanted = false;
    const int mode = walPages >= kBlockingCheckpointPages ? SQLITE_CHECKPOINT_RESTART
                                                           : SQLITE_CHECKPOINT_PASSIVE;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, mode, nullptr, nullptr);
    if (rc != SQLITE_OK)
      Log::Warning("prefs {}: WAL checkpoint failed, will retry: {}", PathText(file),
                   DescribeError(checkpointDb));
    if (mode == SQLITE_CHECKPOINT_RESTART && rc == SQLITE_OK) walPages = 0;
#endif
  }
  void StopCheckpointer() {
    if (!checkpointer.joinable()) return;
    {
      std::lock_guard lock(signalMutex);
      stopping = true;
    }
    signal.notify_one();
    checkpointer.join();
  }
  // Called by SQLite on the loop inside each commit.
  static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
      auto* impl = static_cast<Impl*>(self);
      {
        std::lock_guard lock(impl->signalMutex);
        impl->checkpointWanted = true;
        impl->walPages = pages;
      }
      impl->signal.notify_one();
    }
    return SQLITE_OK;
  }
  // Checkpoints on a connection of its own: a passive one never holds a commit back, it copies
  // what was committed when it began while the loop goes on appending. The commit that follows a
  // complete one starts the WAL again from its beginning.
  void CheckpointLoop() {
    bool warned = false;
    std::unique_lock lock(signalMutex);
    for (;;) {
      signal.wait(lock, [this] { return checkpointWanted || stopping; });
      if (stopping) return;
      checkpointWanted = false;
      const int mode = walPages >= kBlockingCheckpointPages ? SQLITE_CHECKPOINT_RESTART
                                                             : SQLITE_CHECKPOINT_PASSIVE;
      lock.unlock();
      const int rc = sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, mode, nullptr, nullptr);
      if (rc != SQLITE_OK && !warned)
        Log::Warning("prefs {}: WAL checkpoint failed, will retry: {}", PathText(file),
                     DescribeError(checkpointDb));
      warned = rc != SQLITE_OK;
      lock.lock();
      if (mode == SQLITE_CHECKPOINT_RESTART) {
        if (rc == SQLITE_OK) walPages = 0;  // the next commit starts the WAL from its beginning
        else checkpointWanted = true;        // try again at once: the loop may be waiting for it
      }
      checkpointed.notify_all();
    }
  }

  // ---- opening, step by step (OpenOnce runs them in this order) ----------------------------
  // Each step gives nullopt to go on, or why opening stops: the kind and the text that follows
  // "prefs <file>: " in the message.
  struct OpenStop {
    PrefsOpenError kind = PrefsOpenError::None;
    std::string text;
  };
  using Step = std::optional<OpenStop>;

  // A WAL database needs its folder for the -wal file; without it no commit can work.
  Step TakeFolder() const {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
      return OpenStop{PrefsOpenError::Unwritable,
                      "cannot create folder " + PathText(folder) + ": " + ec.message()};
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      return OpenStop{PrefsOpenError::Unwritable,
                      "cannot write folder " + PathText(folder) + ": " + std::strerror(errno)};
    return std::nullopt;
  }

  // One game per save, before anything looks at the file: a second copy must not judge (or move
  // aside) a save the first is writing. The lock is on a file of its own so that SQLite's own
  // locks on the save stay SQLite's.
  Step TakeLock() {
    const std::string lockName = PathText(file) + ".lock";
    lockFd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0 && errno == EACCES) // another user's lock file still locks
      lockFd = ::open(lockName.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd < 0)
      return OpenStop{PrefsOpenError::Unwritable,
                      "cannot create " + lockName + ": " + std::strerror(errno)};
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0)
      return OpenStop{errno == EWOULDBLOCK ? PrefsOpenError::Locked : PrefsOpenError::Unwritable,
                      errno == EWOULDBLOCK ? "database is locked by another copy of the game"
                                           : "cannot lock " + lockName + ": " + std::strerror(errno)};
    return std::nullopt;
  }

  // Before anything opens the file for writing: is it ours, whole, and writable? A file proven
  // damaged is moved aside (a fresh save starts); one the disk will not let us read or write
  // stays where it is.
  Step CheckBeforeWriting() const {
    if (!Exists(file)) return std::nullopt;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), W_OK) != 0 &&
        ReadOnlyErrno(errno))
      return OpenStop{PrefsOpenError::ReadOnly, std::string("read-only: ") + std::strerror(errno)};
    const std::filesystem::path wal = PathText(file) + "-wal";
    if (WalIsGarbage(wal)) {
      const std::filesystem::path kept = KeptName(file).string() + "-wal";
      if (std::rename(wal.c_str(), kept.c_str()) != 0)
        return OpenStop{PrefsOpenError::Unwritable, "its WAL is not a WAL and cannot be moved aside: " +
                                                        std::string(std::strerror(errno))};
      Log::Warning("prefs {}: its WAL file is not a WAL, kept as {}", PathText(file),
                   PathText(kept));
    }
    // A read-only look at a WAL database may leave an empty WAL and a shared-memory index behind;
    // they are not the save's (a damaged file must be kept aside as it was), so they go.
    const std::filesystem::path shm = PathText(file) + "-shm";
    const bool hadWal = Exists(wal), hadShm = Exists(shm);
    const Check check = CheckFile(file);
    if (!hadShm) unlink(shm.c_str());
    std::error_code ec;
    if (!hadWal && std::filesystem::file_size(wal, ec) == 0 && !ec) unlink(wal.c_str());
    switch (check.verdict) {
    case Verdict::Ours: return std::nullopt;
    case Verdict::Locked: return OpenStop{PrefsOpenError::Locked, check.why};
    case Verdict::Unreadable:
      return OpenStop{PrefsOpenError::Unavailable, "its disk refused (full, or an I/O error): " + check.why};
    case Verdict::Damaged: break;
    }
    std::filesystem::path kept;
    std::string moveError;
    if (!MoveAside(file, kept, moveError))
      return OpenStop{PrefsOpenError::Unwritable, check.why + ", and " + moveError};
    Log::Warning("prefs {}: {}; kept as {}, starting a fresh save", PathText(file), check.why,
                 PathText(kept));
    return std::nullopt;
  }

  // Why a call on `conn` failed. Only corruption is damage; a full disk or an I/O error is not.
  static OpenStop DbStop(sqlite3* conn) {
    const int code = sqlite3_extended_errcode(conn);
    std::string text = DescribeError(conn);
    if (IsBusy(code)) return {PrefsOpenError::Locked, std::move(text)};
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
      return {PrefsOpenError::Damaged, std::move(text)};
    if (text.rfind("read-only", 0) == 0) return {PrefsOpenError::ReadOnly, std::move(text)};
    if ((code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR)
      return {PrefsOpenError::Unavailable, "its disk refused (full, or an I/O error): " + text};
    return {PrefsOpenError::None, std::move(text)};
  }

  // The commit connection: WAL journal, commits without fsync, the schema.
  Step OpenConnection() {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) return DbStop(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs); // only a blocking checkpoint makes it wait
    std::string mode;
    {
      Statement journal;
      if (!journal.Prepare(db, "PRAGMA journal_mode=WAL") || sqlite3_step(journal.stmt) != SQLITE_ROW)
        return DbStop(db);
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(journal.stmt, 0));
      mode = text ? text : "?";
    }
    if (mode != "wal")
      Log::Warning("prefs {}: WAL journal unavailable (mode {}), commits will be slower",
                   PathText(file), mode);
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
      return DbStop(db);
    return std::nullopt;
  }

  Step PrepareStatements() {
    const bool prepared =
        begin.Prepare(db, "BEGIN") && commit.Prepare(db, "COMMIT") &&
        rollback.Prepare(db, "ROLLBACK") && upsert.Prepare(db, UpsertSql(1).c_str()) &&
        upsertBatch.Prepare(db, UpsertSql(kBatchRows).c_str()) &&
        upsertSmall.Prepare(db, UpsertSql(kSmallBatchRows).c_str()) &&
        remove.Prepare(db, "DELETE FROM prefs WHERE key = ?1") &&
        removeAll.Prepare(db, "DELETE FROM prefs") &&
        bumpSaves.Prepare(db, "INSERT INTO prefs_meta(name, value) VALUES('saves', 1) "
                              "ON CONFLICT(name) DO UPDATE SET value = value + 1") &&
        syncFull.Prepare(db, "PRAGMA synchronous=FULL") &&
        syncNormal.Prepare(db, "PRAGMA synchronous=NORMAL");
    return prepared ? std::nullopt : Step(DbStop(db));
  }

  // Hands every readable row to `load`; the keys of the others, exactly as stored (so the very
  // rows can be dropped), go to `badKeys`.
  Step ReadRows(const std::function<void(std::string, PrefValue)>& load,
                std::vector<sqlite3_value*>& badKeys) {
    Statement select;
    if (!select.Prepare(db, "SELECT key, type, value FROM prefs")) return DbStop(db);
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
      // The storage class first: reading the text converts the value and hides it.
      // (and the key's own copy too, taken before the text read converts it).
      const bool textKey = sqlite3_column_type(select.stmt, 0) == SQLITE_TEXT;
      sqlite3_value* storedKey =
          textKey ? nullptr : sqlite3_value_dup(sqlite3_column_value(select.stmt, 0));
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
      std::string key = keyText ? std::string(keyText, static_cast<std::size_t>(
                                                           sqlite3_column_bytes(select.stmt, 0)))
                                : std::string();
      std::string reason;
      PrefValue value;
      if (!textKey) {
        reason = "key is not text";
      } else if (ReadValue(select.stmt, value, reason)) {
        load(std::move(key), std::move(value));
        continue;
      } else {
        storedKey = sqlite3_value_dup(sqlite3_column_value(select.stmt, 0));
      }
      Log::Warning("prefs {}: skipped unreadable row '{}': {}", PathText(file), key, reason);
      if (storedKey) badKeys.push_back(storedKey);
    }
    if (rc != SQLITE_DONE) return DbStop(db);
    return std::nullopt;
  }

  // The old values stay readable in a copy; the save itself forgets them, so each key reads as
  // its default and the next start finds nothing to copy again. A copy that fails leaves them.
  void SetAsideUnreadableRows(const std::vector<sqlite3_value*>& badKeys) {
    if (badKeys.empty()) return;
    const std::filesystem::path kept = KeptName(file);
    Statement vacuum;
    bool ok = vacuum.Prepare(db, "VACUUM INTO ?1");
    if (ok) {
      const std::string keptText = PathText(kept);
      sqlite3_bind_text(vacuum.stmt, 1, keptText.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(vacuum.stmt) == SQLITE_DONE;
    }
    if (!ok) {
      Log::Warning("prefs {}: could not copy the unreadable rows aside, leaving them: {}",
                   PathText(file), DescribeError(db));
      return;
    }
    ok = begin.Run();
    for (sqlite3_value* key : badKeys) {
      if (!ok) break;
      sqlite3_bind_value(remove.stmt, 1, key);
      ok = remove.Run();
    }
    ok = ok && commit.Run();
    if (!ok) rollback.Run();
    Log::Warning("prefs {}: {} unreadable row(s) kept in {}; their keys read as defaults",
                 PathText(file), badKeys.size(), PathText(kept));
  }

  // The checkpoint thread's own connection, then the thread.
  Step StartCheckpoints() {
    if (sqlite3_open_v2(file.c_str(), &checkpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(checkpointDb, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
      return DbStop(checkpointDb);
    sqlite3_busy_timeout(checkpointDb, kBusyTimeoutMs);
    StartCheckpointer();
    return std::nullopt;
  }

  ~Impl() {
    StopCheckpointer();
    sqlite3_close(checkpointDb);
    // Statements go before the connection; sqlite3_close would refuse otherwise.
    for (Statement* s : {&begin, &commit, &rollback, &upsert, &upsertSmall, &upsertBatch, &remove,
                         &removeAll, &bumpSaves, &syncFull, &syncNormal}) {
      sqlite3_finalize(s->stmt);
      s->stmt = nullptr;
    }
    sqlite3_close(db);
    if (lockFd >= 0) close(lockFd); // after the connections: closing drops the process's locks
  }
};

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const std::filesystem::path& file,
                                               std::string* error, PrefsOpenError* why) {
  std::string text;
  PrefsOpenError kind = PrefsOpenError::None;
  auto prefs = OpenOnce(file, &text, &kind);
  if (!prefs && kind == PrefsOpenError::Damaged) {
    // Damage the check did not see, found while opening for real: the same remedy.
    std::filesystem::path kept;
    std::string moveError;
    if (MoveAside(file, kept, moveError)) {
      Log::Warning("{}; kept as {}, starting a fresh save", text, PathText(kept));
      prefs = OpenOnce(file, &text, &kind);
    } else {
      text += ", and " + moveError;
      kind = PrefsOpenError::Unwritable;
    }
  }
  if (!prefs) {
    if (error) *error = text;
    if (why) *why = kind == PrefsOpenError::Damaged ? PrefsOpenError::None : kind;
  }
  return prefs;
}

std::unique_ptr<SqlitePrefs> SqlitePrefs::OpenOnce(const std::filesystem::path& file,
                                                   std::string* error, PrefsOpenError* why) {
  const auto fail = [&](const Impl::OpenStop& stop) -> std::unique_ptr<SqlitePrefs> {
    if (error) *error = "prefs " + PathText(file) + ": " + stop.text;
    if (why) *why = stop.kind;
    return nullptr;
  };
  if (why) *why = PrefsOpenError::None;

  auto impl = std::make_unique<Impl>();
  impl->file = file;
  if (auto stop = impl->TakeFolder()) return fail(*stop);
  if (auto stop = impl->TakeLock()) return fail(*stop);
  if (auto stop = impl->CheckBeforeWriting()) return fail(*stop);
  if (auto stop = impl->OpenConnection()) return fail(*stop);
  if (auto stop = impl->PrepareStatements()) return fail(*stop);

  std::unique_ptr<SqlitePrefs> prefs(new SqlitePrefs(std::move(impl)));
  Impl& s = *prefs->impl;
  std::vector<sqlite3_value*> badKeys;
  struct FreeValues {
    std::vector<sqlite3_value*>& values;
    ~FreeValues() {
      for (sqlite3_value* v : values) sqlite3_value_free(v);
    }
  } freeValues{badKeys};
  const auto load = [&](std::string key, PrefValue value) {
    prefs->LoadValue(std::move(key), std::move(value));
  };
  if (auto stop = s.ReadRows(load, badKeys)) return fail(*stop);
  s.SetAsideUnreadableRows(badKeys);
  if (auto stop = s.StartCheckpoints()) return fail(*stop);
  return prefs;
}

std::vector<PrefEntry> SqlitePrefs::ReadOnlyEntries(const std::filesystem::path& file) {
  std::vector<PrefEntry> entries;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return entries;
  // Read-only first (sees the WAL); immutable when the folder cannot hold the WAL index.
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    if (CheckFile(file, query).verdict != Verdict::Ours) continue;
    sqlite3* db = nullptr;
    const std::string uri = FileUri(file) + query;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
      Statement select;
      if (select.Prepare(db, "SELECT key, type, value FROM prefs")) {
        entries.clear();
        int rc;
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
          if (sqlite3_column_type(select.stmt, 0) != SQLITE_TEXT) continue;
          const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
          PrefValue value;
          std::string reason;
          if (key && ReadValue(select.stmt, value, reason))
            entries.push_back(PrefEntry{key, static_cast<PrefType>(value.index()), value});
        }
        if (rc == SQLITE_DONE) {
          sqlite3_finalize(select.stmt);
          select.stmt = nullptr;
          sqlite3_close(db);
          return entries;
        }
      }
    }
    sqlite3_close(db);
  }
  entries.clear();
  return entries;
}

SqlitePrefs::SqlitePrefs(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}

SqlitePrefs::~SqlitePrefs() {
  impl->StopCheckpointer();
  if (!Commit(true))
    Log::Error("prefs {}: progress since the last commit is lost: {}", PathText(impl->file),
               impl->lastError);
}

void SqlitePrefs::Save() { Commit(true); }

void SqlitePrefs::SetDurableSaveHook(std::function<void()> hook) { impl->onDurableSave = std::move(hook); }

void SqlitePrefs::SetCommitHook(std::function<void(const PrefsCommit&)> hook) {
  impl->onCommit = std::move(hook);
}

void SqlitePrefs::EndFrame() { Commit(impl->durableOwed); }

const std::filesystem::path& SqlitePrefs::File() const { return impl->file; }

bool SqlitePrefs::HasPendingChanges() const { return impl->clearAll || !impl->dirty.empty(); }

std::vector<std::string> SqlitePrefs::PendingKeys() const {
  std::vector<std::string> keys(impl->dirty.begin(), impl->dirty.end());
  std::sort(keys.begin(), keys.end());
  if (impl->clearAll) keys.insert(keys.begin(), "*");
  return keys;
}

std::string SqlitePrefs::SaveError() const { return impl->lastError; }

void SqlitePrefs::OnKeyChanged(const std::string& key) { impl->MarkDirty(key); }

void SqlitePrefs::OnAllDeleted() {
  impl->clearAll = true;
  impl->ClearDirty();
}

bool SqlitePrefs::Commit(bool durable) {
  Impl& s = *impl;
  const bool changed = s.clearAll || !s.dirty.empty();
  if (!changed && !(durable && (s.unsynced || s.durableOwed))) return true;

  s.WaitForBlockingCheckpoint();
  if (durable) s.syncFull.Run();
  bool ok = s.begin.Run();
  if (ok && s.clearAll) ok = s.removeAll.Run();
  // Absent keys are deleted one by one (deletes are rare); present ones are upserted in batches.
  s.rows.clear();
  s.committed.deleted.clear();
  for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
    if (const PrefValue* value = Find(*it)) {
      s.rows.emplace_back(&*it, value);
    } else {
      BindText(s.remove.stmt, 1, *it);
      ok = s.remove.Run();
      s.committed.deleted.push_back(&*it);
    }
  }
  for (std::size_t next = 0; ok && next < s.rows.size();) {
    const std::size_t left = s.rows.size() - next;
    Statement* batch = &s.upsert;
    std::size_t size = 1;
    if (left >= kBatchRows) {
      batch = &s.upsertBatch;
      size = kBatchRows;
    } else if (left >= kSmallBatchRows) {
      batch = &s.upsertSmall;
      size = kSmallBatchRows;
    }
    for (std::size_t i = 0; i < size; ++i, ++next)
      BindRow(batch->stmt, static_cast<int>(3 * i + 1), *s.rows[next].first, *s.rows[next].second);
    ok = batch->Run();
  }
  if (ok && durable) ok = s.bumpSaves.Run();
  if (ok) ok = s.commit.Run();
  if (!ok) {
    std::string why = DescribeError(s.db);
    s.rollback.Run();
    // Changes stay pending and go out with the next commit; one line per failing streak, and one
    // more if the reason changes.
    if (why != s.lastError)
      Log::Error("prefs {}: {} failed, will retry: {}", PathText(s.file),
                 durable ? "durable save" : "commit", why);
    s.lastError = std::move(why);
    if (durable) s.durableOwed = true;
  } else {
    if (!s.lastError.empty()) Log::Info("prefs {}: commits work again", PathText(s.file));
    s.lastError.clear();
    if (s.onCommit && changed) {
      s.committed.clearedAll = s.clearAll;
      s.committed.set.assign(s.rows.begin(), s.rows.end());
      s.onCommit(s.committed);
    }
    s.ClearDirty();
    s.clearAll = false;
    s.unsynced = !durable;
    if (durable) s.durableOwed = false;
  }
  if (durable) s.syncNormal.Run();
  s.CheckpointOnLoop();
  if (ok && durable && s.onDurableSave) s.onDurableSave();
  return ok;
}

OpenedSave OpenSave(const std::filesystem::path& file) {
  OpenedSave opened;
  std::string error;
  PrefsOpenError why = PrefsOpenError::None;
  opened.prefs = SqlitePrefs::Open(file, &error, &why);
  if (opened.prefs) return opened;
  if (why == PrefsOpenError::Locked) {
    opened.error = error;
    return opened;
  }
  // The player keeps playing on what could be read; only this run's progress is at stake.
  auto entries = SqlitePrefs::ReadOnlyEntries(file);
  Log::Warning("{}; playing on memory only, progress will not be saved", error);
  switch (why) {
  case PrefsOpenError::ReadOnly:
    opened.notice = "The save file is read-only: progress will not be saved";
    break;
  case PrefsOpenError::Unwritable:
    opened.notice = "The save folder cannot be written: progress will not be saved";
    break;
  case PrefsOpenError::Unavailable:
    opened.notice = "The save's disk is full or failing: progress will not be saved";
    break;
  default:
    opened.notice = "The save cannot be used: progress will not be saved";
    break;
  }
  opened.prefs = std::make_unique<MemoryPrefs>(entries, error);
  return opened;
}

} // namespace eng
