// SQLite backend of the preferences store.
//
// Schema: prefs(key TEXT PRIMARY KEY, type INTEGER, value) with ints as INTEGER, floats as REAL
// and text as TEXT; prefs_meta holds a save counter. The file is read once at open and never
// again: memory is the truth, the file follows it.
//
// Each commit writes only the keys in `dirty` (set or deleted since the last commit, upserted if
// present in memory, deleted if not), after wiping the table if DeleteAll was called. Commits
// with synchronous=NORMAL append to the WAL without fsync. Save bumps the save counter inside a
// synchronous=FULL commit: that always writes a WAL frame, so the fsync that makes it durable
// also covers every earlier unsynced commit (fsync flushes the whole file). A FULL commit costs
// a fraction of a millisecond where a WAL checkpoint costs several (bench/prefs_bench.cpp).
//
// Checkpoints (copying the WAL back into the database) stall on disk I/O for milliseconds, which
// SQLite's automatic checkpoint would spend inside some frame's commit every ~1000 pages. A
// thread of the store's own runs them instead, woken by the WAL hook; while it holds the
// connection, EndFrame leaves its changes pending for the next frame rather than wait.
#include "engine/log.h"
#include "engine/prefs.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS prefs_meta("
    "name TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// A prepared statement that finalizes itself.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
  bool Prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) ==
           SQLITE_OK;
  }
  // Runs a statement that returns no rows and makes it ready to run again.
  bool Run() {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }
};

// Rows per multi-row upsert: one statement step costs about as much as the rows it writes, so a
// frame that changes many keys runs a few steps instead of one per key (60 keys: 3 + 3 steps).
constexpr std::size_t kBatchRows = 16;
constexpr std::size_t kSmallBatchRows = 4;

// WAL pages after which the checkpoint thread is woken (SQLite's own default interval).
constexpr int kCheckpointPages = 1000;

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
  bool failing = false;                  ///< the last commit failed (logged once per streak)
  std::vector<std::pair<const std::string*, const PrefValue*>> rows; ///< reused by each commit
  /// Nodes of committed dirty keys, reused so the same keys each frame allocate nothing.
  std::vector<std::unordered_set<std::string>::node_type> spareNodes;

  std::mutex dbMutex;               ///< the connection: loop commits or a checkpoint, never both
  std::mutex signalMutex;           ///< guards the two flags below
  std::condition_variable signal;   ///< wakes the checkpoint thread
  bool checkpointWanted = false;    ///< the WAL has grown past kCheckpointPages
  bool stopping = false;            ///< the store is closing
  std::thread checkpointer;         ///< runs CheckpointLoop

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

  void StartCheckpointer() {
    sqlite3_wal_hook(db, &Impl::OnWalCommit, this); // replaces SQLite's automatic checkpoint
    checkpointer = std::thread([this] { CheckpointLoop(); });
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
  // Called by SQLite on the committing thread, connection held.
  static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
      auto* impl = static_cast<Impl*>(self);
      {
        std::lock_guard lock(impl->signalMutex);
        impl->checkpointWanted = true;
      }
      impl->signal.notify_one();
    }
    return SQLITE_OK;
  }
  void CheckpointLoop() {
    bool warned = false;
    std::unique_lock lock(signalMutex);
    for (;;) {
      signal.wait(lock, [this] { return checkpointWanted || stopping; });
      if (stopping) return;
      checkpointWanted = false;
      lock.unlock();
      int rc;
      {
        std::lock_guard connection(dbMutex);
        // Truncate, so later commits append to fresh pages instead of rewriting old ones.
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (rc != SQLITE_OK && !warned)
          Log::Warning("prefs {}: WAL checkpoint failed: {}", file.string(), ErrorText(db));
      }
      warned = rc != SQLITE_OK;
      lock.lock();
    }
  }

  ~Impl() {
    StopCheckpointer();
    // Statements go before the connection; sqlite3_close would refuse otherwise.
    for (Statement* s : {&begin, &commit, &rollback, &upsert, &upsertSmall, &upsertBatch, &remove,
                         &removeAll, &bumpSaves, &syncFull, &syncNormal}) {
      sqlite3_finalize(s->stmt);
      s->stmt = nullptr;
    }
    sqlite3_close(db);
  }
};

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const std::filesystem::path& file,
                                               std::string* error) {
  const auto fail = [&](const std::string& why) -> std::unique_ptr<SqlitePrefs> {
    if (error) *error = "prefs " + file.string() + ": " + why;
    return nullptr;
  };

  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
      return fail("cannot create folder " + file.parent_path().string() + ": " + ec.message());
  }

  auto impl = std::make_unique<Impl>();
  impl->file = file;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr) != SQLITE_OK)
    return fail(ErrorText(impl->db));
  sqlite3_extended_result_codes(impl->db, 1);

  // One game process owns its save: an exclusive lock spares the file-lock calls on every commit
  // (a fifth of a small commit) and keeps a second copy of the game from interleaving writes.
  // It must come before WAL mode so the WAL index lives in memory instead of a shared file.
  // The first statement that reads the header is the one where a non-database file fails.
  if (sqlite3_exec(impl->db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return fail(ErrorText(impl->db));
  std::string mode;
  {
    Statement journal;
    if (!journal.Prepare(impl->db, "PRAGMA journal_mode=WAL") ||
        sqlite3_step(journal.stmt) != SQLITE_ROW)
      return fail(ErrorText(impl->db));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(journal.stmt, 0));
    mode = text ? text : "?";
  }
  if (mode != "wal")
    Log::Warning("prefs {}: WAL journal unavailable (mode {}), commits will be slower",
                 file.string(), mode);
  if (sqlite3_exec(impl->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(impl->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(ErrorText(impl->db));

  const bool prepared =
      impl->begin.Prepare(impl->db, "BEGIN") && impl->commit.Prepare(impl->db, "COMMIT") &&
      impl->rollback.Prepare(impl->db, "ROLLBACK") &&
      impl->upsert.Prepare(impl->db, UpsertSql(1).c_str()) &&
      impl->upsertBatch.Prepare(impl->db, UpsertSql(kBatchRows).c_str()) &&
      impl->upsertSmall.Prepare(impl->db, UpsertSql(kSmallBatchRows).c_str()) &&
      impl->remove.Prepare(impl->db, "DELETE FROM prefs WHERE key = ?1") &&
      impl->removeAll.Prepare(impl->db, "DELETE FROM prefs") &&
      impl->bumpSaves.Prepare(impl->db,
                              "INSERT INTO prefs_meta(name, value) VALUES('saves', 1) "
                              "ON CONFLICT(name) DO UPDATE SET value = value + 1") &&
      impl->syncFull.Prepare(impl->db, "PRAGMA synchronous=FULL") &&
      impl->syncNormal.Prepare(impl->db, "PRAGMA synchronous=NORMAL");
  if (!prepared) return fail(ErrorText(impl->db));

  std::unique_ptr<SqlitePrefs> prefs(new SqlitePrefs(std::move(impl)));
  Statement select;
  if (!select.Prepare(prefs->impl->db, "SELECT key, type, value FROM prefs"))
    return fail(ErrorText(prefs->impl->db));
  int rc;
  while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
    // The storage class first: reading the text converts the value and hides it.
    const bool textKey = sqlite3_column_type(select.stmt, 0) == SQLITE_TEXT;
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
    std::string key = keyText ? std::string(keyText, static_cast<std::size_t>(
                                                         sqlite3_column_bytes(select.stmt, 0)))
                              : std::string();
    std::string why;
    PrefValue value;
    if (!textKey) {
      why = "key is not text";
    } else if (ReadValue(select.stmt, value, why)) {
      prefs->LoadValue(std::move(key), std::move(value));
      continue;
    }
    Log::Warning("prefs {}: skipped unreadable row '{}': {}", file.string(), key, why);
  }
  if (rc != SQLITE_DONE) return fail(ErrorText(prefs->impl->db));
  prefs->impl->StartCheckpointer();
  return prefs;
}

SqlitePrefs::SqlitePrefs(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}

SqlitePrefs::~SqlitePrefs() {
  impl->StopCheckpointer();
  Commit(true);
}

void SqlitePrefs::Save() { Commit(true); }

void SqlitePrefs::EndFrame() { Commit(false); }

const std::filesystem::path& SqlitePrefs::File() const { return impl->file; }

bool SqlitePrefs::HasPendingChanges() const { return impl->clearAll || !impl->dirty.empty(); }

void SqlitePrefs::OnKeyChanged(const std::string& key) { impl->MarkDirty(key); }

void SqlitePrefs::OnAllDeleted() {
  impl->clearAll = true;
  impl->ClearDirty();
}

void SqlitePrefs::Commit(bool durable) {
  Impl& s = *impl;
  const bool changed = s.clearAll || !s.dirty.empty();
  if (!changed && !(durable && s.unsynced)) return;

  // A frame's commit never waits for a checkpoint: its changes simply go out next frame.
  std::unique_lock connection(s.dbMutex, std::defer_lock);
  if (durable) {
    connection.lock();
  } else if (!connection.try_lock()) {
    return;
  }
  if (durable) s.syncFull.Run();
  bool ok = s.begin.Run();
  if (ok && s.clearAll) ok = s.removeAll.Run();
  // Absent keys are deleted one by one (deletes are rare); present ones are upserted in batches.
  s.rows.clear();
  for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
    if (const PrefValue* value = Find(*it)) {
      s.rows.emplace_back(&*it, value);
    } else {
      BindText(s.remove.stmt, 1, *it);
      ok = s.remove.Run();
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
    const std::string why = ErrorText(s.db);
    s.rollback.Run();
    // Changes stay pending and go out with the next commit; one line per failing streak.
    if (!s.failing) Log::Error("prefs {}: commit failed, will retry: {}", s.file.string(), why);
    s.failing = true;
  } else {
    if (s.failing) Log::Info("prefs {}: commits work again", s.file.string());
    s.failing = false;
    s.ClearDirty();
    s.clearAll = false;
    s.unsynced = !durable;
  }
  if (durable) s.syncNormal.Run();
}

} // namespace eng
