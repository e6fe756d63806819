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
#include "engine/log.h"
#include "engine/prefs.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <system_error>
#include <unordered_set>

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
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK;
  }
  // Runs a statement that returns no rows and makes it ready to run again.
  bool Run() {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  // Static: the strings outlive the step that reads them.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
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
  Statement begin, commit, rollback, upsert, remove, removeAll, bumpSaves, syncFull, syncNormal;
  std::unordered_set<std::string> dirty; ///< keys whose row must follow memory at next commit
  bool clearAll = false;                 ///< DeleteAll since the last commit
  bool unsynced = false;                 ///< committed without fsync since the last Save
  bool failing = false;                  ///< the last commit failed (logged once per streak)

  ~Impl() {
    // Statements go before the connection; sqlite3_close would refuse otherwise.
    for (Statement* s : {&begin, &commit, &rollback, &upsert, &remove, &removeAll, &bumpSaves,
                         &syncFull, &syncNormal}) {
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
    if (ec) return fail("cannot create folder " + file.parent_path().string() + ": " + ec.message());
  }

  auto impl = std::make_unique<Impl>();
  impl->file = file;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr) != SQLITE_OK)
    return fail(ErrorText(impl->db));
  sqlite3_extended_result_codes(impl->db, 1);

  // The first statement reads the header: a file that is not a database fails here.
  Statement journal;
  if (!journal.Prepare(impl->db, "PRAGMA journal_mode=WAL") ||
      sqlite3_step(journal.stmt) != SQLITE_ROW)
    return fail(ErrorText(impl->db));
  const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(journal.stmt, 0));
  if (!mode || std::string(mode) != "wal")
    Log::Warning("prefs {}: WAL journal unavailable (mode {}), commits will be slower",
                 file.string(), mode ? mode : "?");
  if (sqlite3_exec(impl->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(impl->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(ErrorText(impl->db));

  const bool prepared =
      impl->begin.Prepare(impl->db, "BEGIN") && impl->commit.Prepare(impl->db, "COMMIT") &&
      impl->rollback.Prepare(impl->db, "ROLLBACK") &&
      impl->upsert.Prepare(impl->db,
                           "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                           "value = excluded.value") &&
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
  return prefs;
}

SqlitePrefs::SqlitePrefs(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}

SqlitePrefs::~SqlitePrefs() { Commit(true); }

void SqlitePrefs::Save() { Commit(true); }

void SqlitePrefs::EndFrame() { Commit(false); }

const std::filesystem::path& SqlitePrefs::File() const { return impl->file; }

void SqlitePrefs::OnKeyChanged(const std::string& key) { impl->dirty.insert(key); }

void SqlitePrefs::OnAllDeleted() {
  impl->clearAll = true;
  impl->dirty.clear();
}

void SqlitePrefs::Commit(bool durable) {
  Impl& s = *impl;
  const bool changed = s.clearAll || !s.dirty.empty();
  if (!changed && !(durable && s.unsynced)) return;

  if (durable) s.syncFull.Run();
  bool ok = s.begin.Run();
  if (ok && s.clearAll) ok = s.removeAll.Run();
  for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
    const std::string& key = *it;
    if (const PrefValue* value = Find(key)) {
      sqlite3_stmt* up = s.upsert.stmt;
      BindText(up, 1, key);
      sqlite3_bind_int(up, 2, static_cast<int>(value->index()));
      if (const int* i = std::get_if<int>(value)) {
        sqlite3_bind_int(up, 3, *i);
      } else if (const float* f = std::get_if<float>(value)) {
        sqlite3_bind_double(up, 3, static_cast<double>(*f));
      } else {
        BindText(up, 3, std::get<std::string>(*value));
      }
      ok = s.upsert.Run();
    } else {
      BindText(s.remove.stmt, 1, key);
      ok = s.remove.Run();
    }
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
    s.dirty.clear();
    s.clearAll = false;
    s.unsynced = !durable;
  }
  if (durable) s.syncNormal.Run();
}

} // namespace eng
