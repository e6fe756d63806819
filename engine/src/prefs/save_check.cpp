// The check made on an existing save before anything writes to it: is it ours, whole and
// readable? Only SQLite's "corrupt" or "not a database" (or a header that is not ours) proves
// damage; a full disk, an I/O error, a lock or a permission leaves the file where it is.
#include "prefs/save_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "engine/log.h"

namespace eng::save_file {

namespace {

// ---- checking a save before it is written ---------------------------------------------------

// "20261224T031822Z": the time a damaged file was found, in its kept copy's name.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

bool Exists(const std::filesystem::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// "<file>.damaged-<UTC time>", with "-2", "-3"... if that name (or its -wal or -shm) is taken.
std::filesystem::path KeptName(const std::filesystem::path& file) {
  const std::string base = PathText(file) + ".damaged-" + UtcStamp();
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (!Exists(name) && !Exists(name + "-wal") && !Exists(name + "-shm")) return name;
  }
}

// Renames the file and its companions aside; false with a message if the file stays in place.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& kept, std::string& error) {
  kept = KeptName(file);
  if (std::rename(file.c_str(), kept.c_str()) != 0) {
    error = "cannot move it aside to " + PathText(kept) + ": " + std::strerror(errno);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string from = PathText(file) + suffix;
    if (Exists(from) && std::rename(from.c_str(), (PathText(kept) + suffix).c_str()) != 0)
      Log::Warning("prefs {}: could not move {} aside: {}", PathText(file), from,
                   std::strerror(errno));
  }
  return true;
}

// A WAL starts with one of two magic numbers; anything else there is not ours to replay.
bool WalIsGarbage(const std::filesystem::path& wal) {
  std::ifstream in(wal, std::ios::binary);
  if (!in) return false;
  unsigned char magic[4] = {};
  in.read(reinterpret_cast<char*>(magic), 4);
  if (in.gcount() == 0) return false;  // empty: what SQLite leaves after a truncating checkpoint
  if (in.gcount() < 4) return true;
  return !(magic[0] == 0x37 && magic[1] == 0x7f && magic[2] == 0x06 &&
           (magic[3] == 0x82 || magic[3] == 0x83));
}

namespace {

// Runs one pragma or query and returns its first column of the first row, or an error.
bool FirstText(sqlite3* db, const char* sql, std::string& out, int& rc) {
  Statement q;
  rc = sqlite3_prepare_v2(db, sql, -1, &q.stmt, nullptr);
  if (rc != SQLITE_OK) return false;
  rc = sqlite3_step(q.stmt);
  if (rc == SQLITE_DONE) {
    out.clear();
    rc = SQLITE_OK;
    return true;
  }
  if (rc != SQLITE_ROW) return false;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0));
  out = text ? text : "";
  rc = SQLITE_OK;
  return true;
}

// The column names of a table, in order.
std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
  std::vector<std::string> names;
  Statement q;
  const std::string sql = "PRAGMA table_info(\"" + table + "\")";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q.stmt, nullptr) != SQLITE_OK) return names;
  while (sqlite3_step(q.stmt) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 1));
    names.emplace_back(text ? text : "");
  }
  return names;
}

// Looks at an existing save on a read-only connection: nothing here can change the file.
// `uriQuery` ("?immutable=1") opens it by URI with those parameters. `openFlags` is
// SQLITE_OPEN_READONLY but for the second look CheckFile takes when the first needed recovery.
Check CheckFileWith(const std::filesystem::path& file, const char* uriQuery, int openFlags) {
  Check result;
  const auto damaged = [&](std::string why) {
    result.verdict = Verdict::Damaged;
    result.why = std::move(why);
    return result;
  };
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return result;  // gone: a fresh save
  if (!S_ISREG(st.st_mode)) return damaged("not a regular file");
  if (st.st_size == 0) return result;  // an empty file is an empty database
  const auto unreadable = [&](std::string why) {
    result.verdict = Verdict::Unreadable;
    result.why = std::move(why);
    return result;
  };
  {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unreadable(std::string("cannot open it: ") + std::strerror(errno));
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    const int readErrno = errno;
    close(fd);
    if (got < 0) return unreadable(std::string("cannot read it: ") + std::strerror(readErrno));
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
      return damaged("not a database");
    if (st.st_size < 100) return damaged("truncated inside its header");
  }
  // SQLite's verdict: only "corrupt" and "not a database" prove damage.
  const auto fromSqlite = [&](sqlite3* conn, int code) {
    // A game killed in the middle of a write leaves a hot journal to roll back (while the new
    // save is made, before it turns to WAL) or a WAL index to rebuild. A read-only connection may
    // do neither, and that says nothing about the file: a writable look does what any opening
    // would.
    if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY ||
        code == SQLITE_READONLY_CANTINIT) {
      result.needsRecovery = true;
      return unreadable(DescribeError(conn));
    }
    if (IsBusy(code)) {
      result.verdict = Verdict::Locked;
      result.why = ErrorText(conn);
      return result;
    }
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
      return damaged(ErrorText(conn));
    return unreadable(DescribeError(conn));
  };
  sqlite3* db = nullptr;
  const std::string openName = uriQuery ? FileUri(file) + uriQuery : PathText(file);
  int rc =
      sqlite3_open_v2(openName.c_str(), &db, openFlags | (uriQuery ? SQLITE_OPEN_URI : 0), nullptr);
  struct Closer {
    sqlite3*& db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  if (rc != SQLITE_OK) return fromSqlite(db, db ? sqlite3_extended_errcode(db) : rc);
  sqlite3_extended_result_codes(db, 1);
  // A writable look rebuilds the WAL index and must leave the rest as it found it: no checkpoint
  // into the file when it closes (a file then found damaged is kept aside as it was).
  if ((openFlags & SQLITE_OPEN_READWRITE) != 0)
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string text;
  if (!FirstText(db, "PRAGMA quick_check", text, rc)) return fromSqlite(db, rc);
  if (text != "ok") return damaged("quick_check: " + text.substr(0, text.find('\n')));

  // Ours: at most our two tables with our columns; indexes and triggers only on them.
  Statement q;
  if ((rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name FROM sqlite_schema", -1, &q.stmt,
                               nullptr)) != SQLITE_OK)
    return fromSqlite(db, rc);
  const auto ours = [](const std::string& table) {
    return table == "prefs" || table == "prefs_meta";
  };
  bool hasPrefs = false, hasMeta = false;
  while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
    const auto col = [&](int i) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, i));
      return std::string(t ? t : "");
    };
    const std::string type = col(0), name = col(1), table = col(2);
    if (type == "table") {
      if (name.rfind("sqlite_", 0) == 0) continue;
      if (!ours(name)) return damaged("another program's database (table '" + name + "')");
      (name == "prefs" ? hasPrefs : hasMeta) = true;
    } else if ((type == "index" || type == "trigger") && ours(table)) {
      continue;
    } else {
      return damaged("another program's database (" + type + " '" + name + "')");
    }
  }
  if (rc != SQLITE_DONE) return fromSqlite(db, rc);
  if (hasPrefs && Columns(db, "prefs") != std::vector<std::string>{"key", "type", "value"})
    return damaged("another program's database (table 'prefs' of another layout)");
  if (hasMeta && Columns(db, "prefs_meta") != std::vector<std::string>{"name", "value"})
    return damaged("another program's database (table 'prefs_meta' of another layout)");
  return result;
}

}  // namespace

Check CheckFile(const std::filesystem::path& file, const char* uriQuery) {
  Check first = CheckFileWith(file, uriQuery, SQLITE_OPEN_READONLY);
  if (!first.needsRecovery) return first;
  // Rolling the hot journal back restores the file as it was before the cut-short write, and
  // rebuilding the WAL index writes only the -shm file: both are what the game's own connection
  // would do on opening.
  return CheckFileWith(file, uriQuery, SQLITE_OPEN_READWRITE);
}

// "file:" URI of a path, for opening with URI parameters.
std::string FileUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  char hex[4];
  for (const unsigned char c : PathText(file)) {
    if (std::isalnum(c) != 0 || c == '/' || c == '.' || c == '_' || c == '-') {
      uri += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

}  // namespace eng::save_file
