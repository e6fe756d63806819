#pragma once
// What the SQLite save's two halves share: the error texts and the prepared statement the file
// check and the store both use, and the check made on a save before anything writes to it
// (save_check.cpp). Internal to engine/src/prefs.
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace eng::save_file {

inline std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

inline bool ReadOnlyErrno(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// The connection's last error, saying "read-only" when that is the cause rather than the
// "disk I/O error" SQLite reports for a write the file system refused.
inline std::string DescribeError(sqlite3* db) {
  if (!db) return "out of memory";
  const int code = sqlite3_extended_errcode(db);
  std::string text = sqlite3_errmsg(db);
  if ((code & 0xff) == SQLITE_READONLY ||
      ((code & 0xff) == SQLITE_IOERR && ReadOnlyErrno(sqlite3_system_errno(db))))
    return "read-only: " + text;
  return text;
}

inline bool IsBusy(int code) {
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

inline std::string PathText(const std::filesystem::path& p) { return p.string(); }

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

// "<file>.damaged-<UTC time>", with "-2", "-3"... if that name (or its -wal or -shm) is taken.
std::filesystem::path KeptName(const std::filesystem::path& file);
bool Exists(const std::filesystem::path& p);
// Renames the file and its companions aside; false with a message if the file stays in place.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& kept, std::string& error);
// A WAL starts with one of two magic numbers; anything else there is not ours to replay.
bool WalIsGarbage(const std::filesystem::path& wal);

// Ours: use it. Damaged: proven not a whole save of ours, moved aside. Locked: in use.
// Unreadable: the disk refused (full, an I/O error, a permission): that proves nothing about the
// file, so it stays where it is.
enum class Verdict { Ours, Damaged, Locked, Unreadable };

struct Check {
  Verdict verdict = Verdict::Ours;
  std::string why;
  bool needsRecovery = false;  ///< the WAL index must be rebuilt, which a read-only look cannot do
};

// Looks at an existing save without changing what it holds: its header, PRAGMA quick_check and
// its schema. `uriQuery` ("?immutable=1") opens it by URI with those parameters.
Check CheckFile(const std::filesystem::path& file, const char* uriQuery = nullptr);

// "file:" URI of a path, for opening with URI parameters.
std::string FileUri(const std::filesystem::path& file);

}  // namespace eng::save_file
